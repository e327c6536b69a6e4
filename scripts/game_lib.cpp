// The game library: see the header of each module.

// The studio kit library: see the header of each singleton.

// Screenshots of the game: the last drawn frame as an image and, beside it, the visible
// interface as "<base>.ui.json" (engine/ui/ui_snapshot.h). Used by F12 in a window, the
// autoplay driver's --shots= and the --menushot= mode. The same interface document also goes to
// a browser page's tests.
#pragma once
#include <string>

namespace zul {

// Writes the last drawn frame to path (PNG when png is true, else JPEG at the quality) and the
// interface beside it. False when nothing could be captured (headless) or written.
bool save_shot(const std::string& path, bool png, double jpeg_quality = 0.88);
// The F12 screenshot: a PNG named after the local time in "screenshots/" of the user folder
// ("zultanks-20261230-091502.png", "-2", "-3", ... when taken within the same second).
// Returns the image's path, or empty when it could not be saved.
std::string save_user_shot();
// The visible interface as one line of JSON (the document a screenshot writes beside itself),
// for the display's interface_snapshot; empty before the interface exists.
std::string interface_snapshot_text();

}  // namespace zul

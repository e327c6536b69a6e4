// The visible interface as data: every visible control under a canvas, in tree order, with its
// class, name, shown text, rectangle in canvas units and disabled state. Written beside every
// screenshot as "<base>.ui.json" so that a test or a bug report can say what was on the screen
// without reading pixels:
//   {"canvas": [w, h], "window": [w, h], "controls": [{"class", "name", "text", "rect", "disabled",
//    "font", "hit"}]}
// Canvas (0, 0) is the window's top-left corner and (w, h) its bottom-right. "font" (labels and
// buttons with text) is the drawn text size in canvas units; "hit" (controls that take a press)
// is the part of the rectangle a press reaches, given only where it differs from "rect" (a
// control partly scrolled out of its list).
#pragma once
#include <string>
#include <vector>

#include "engine/core/json_read.h"
#include "engine/ui/control.h"

namespace zul {

class UiCanvas;

struct UiControlInfo {
    std::string cls;    // "Label", "Button", "Panel", ...
    std::string name;   // the node's name
    std::string text;   // the text as shown (labels and buttons), else empty
    Rect2 rect;         // as drawn, in canvas units
    bool disabled = false;
    float font = 0.0f;        // drawn text size in canvas units; 0 without text
    bool pressable = false;   // a button, or a control with its own press handler
    Rect2 hit;                // where a press reaches it: rect inside the clip of its scroll areas
    float scale = 1.0f;       // visual scale from its own and its ancestors' transforms
    Control* control = nullptr;  // the control itself, valid until the tree next changes
};

// The class name of a control of the engine's set ("Control" for a plain one).
std::string control_class(const Control& c);
// Every control below root (root itself excluded) that is drawn: visible with all its
// ancestors, not faded out, and not wholly clipped away by a scroll area. Tree order.
std::vector<UiControlInfo> visible_controls(Control& root);
// The document described above for the canvas shown in a window of window_w x window_h pixels.
Json ui_snapshot(UiCanvas& canvas, int window_w, int window_h);
// Writes ui_snapshot to path; false when the file cannot be written.
bool write_ui_snapshot(const std::string& path, UiCanvas& canvas, int window_w, int window_h);
// The snapshot's path beside an image: "a/shot01.png" -> "a/shot01.ui.json".
std::string ui_snapshot_path(const std::string& image_path);

}  // namespace zul

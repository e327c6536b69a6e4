// The output of the interface's draw pass: a flat list of commands in canvas units, already
// transformed, tinted and clipped in order. The GL renderer turns it into triangles; tests can
// read it without any GL.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/image.h"
#include "engine/render/color.h"
#include "engine/text/text_layout.h"
#include "engine/ui/style_box.h"
#include "engine/ui/ui_geom.h"

namespace zul {

enum class DrawKind { BOX, GRADIENT, TEXT, IMAGE, CLIP_PUSH, CLIP_POP };

struct DrawCmd {
    DrawKind kind = DrawKind::BOX;
    Rect2 rect;         // where it lands on the canvas
    float scale = 1.0f; // the visual scale applied to the control (radii, borders, text)
    StyleBox style;     // BOX: colours already tinted
    Color color;        // GRADIENT top, TEXT fill, IMAGE tint
    Color color2;       // GRADIENT bottom, TEXT outline
    float outline = 0.0f;              // TEXT: outline width in canvas units (before scale)
    const TextLayout* text = nullptr;  // TEXT: glyphs relative to rect's top left (before scale)
    Font* font = nullptr;
    std::shared_ptr<const Image> image;  // IMAGE
    Rect2 uv = {0, 0, 1, 1};             // IMAGE: part of the image, fractions
};

struct DrawList {
    std::vector<DrawCmd> cmds;
    void clear() { cmds.clear(); }
};

}  // namespace zul

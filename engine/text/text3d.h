// Text3D: text floating in the 3D scene for the effects (damage numbers, captions). The text
// is rasterised from the font's distance images into two alpha masks (fill, and fill plus
// outline), shown on two camera-facing quads drawn without depth testing, the outline quad at
// a lower render priority so it is drawn first. The text and outline colours (and alphas) are
// material tints, so fading needs no new raster. Rasterising happens only when a renderer
// exists (or when asked), so headless runs never shape these texts.
#pragma once
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/render/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/node3d.h"

namespace zul {

class Text3D : public Node3D {
public:
    // Most raster pixels per em: about the size the largest texts cover on screen.
    static constexpr float RASTER_MAX_EM = 80.0f;

    Text3D();
    explicit Text3D(std::string node_name);

    void set_text(const std::string& t);
    const std::string& text() const { return _text; }
    void set_font(const std::string& res_path);
    void set_font_size(int px);
    int font_size() const { return _font_size; }
    void set_font_weight(float w);
    void set_outline_size(int px);
    int outline_size() const { return _outline_size; }
    // Scene units per font pixel.
    void set_pixel_size(float s);
    float pixel_size() const { return _pixel_size; }

    // Colour (and alpha) of the text and of the outline.
    void set_modulate(Color c);
    Color modulate() const { return _modulate; }
    void set_outline_modulate(Color c);
    Color outline_modulate() const { return _outline_modulate; }
    void set_text_alpha(float a);
    void set_outline_alpha(float a);
    // Render priorities among the depth-test-free surfaces: the outline before the text.
    void set_render_priority(int text_priority, int outline_priority);

    // Rasterises now when something changed (called by itself once a renderer exists).
    // False when there is nothing to show (empty text, unreadable font).
    bool rasterize();
    // The masks of the last raster (white with alpha), and its size in scene units.
    const Image& fill_image() const;
    const Image& outline_image() const;
    glm::vec2 world_size() const { return _world_size; }
    // Raster pixels per font pixel (1 up to RASTER_MAX_EM, less above).
    float raster_scale() const;
    MeshInstance3D* text_quad() const { return _text_quad; }
    MeshInstance3D* outline_quad() const { return _outline_quad; }

    void enter_tree() override;
    void process(double dt) override;

private:
    void _make_quads();
    void _apply_tints();
    std::string _text;
    std::string _font_path = "assets/fonts/InterVariable.ttf";
    int _font_size = 96;
    float _weight = 800.0f;
    int _outline_size = 0;
    float _pixel_size = 0.0055f;
    Color _modulate = Color(1, 1, 1, 1);
    Color _outline_modulate = Color(0, 0, 0, 1);
    bool _dirty = true;
    glm::vec2 _world_size{0.0f};
    MeshInstance3D* _text_quad = nullptr;
    MeshInstance3D* _outline_quad = nullptr;
    MaterialPtr _text_mat;
    MaterialPtr _outline_mat;
    std::shared_ptr<Texture> _fill_tex;
    std::shared_ptr<Texture> _outline_tex;
};

}  // namespace zul

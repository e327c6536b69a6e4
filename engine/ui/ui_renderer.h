// The interface's GL renderer: turns a draw list into batched triangles drawn over the current
// framebuffer. Boxes are rounded, bordered, shadowed and anti-aliased in the fragment shader
// (a rounded-box distance); text samples the shared distance-field glyph atlas (fill and
// outline in one pass); images are copied once into a shared image atlas (those too large for it
// get a texture each). Boxes sample nothing, text samples the glyph atlas and images the image
// atlas, each on its own texture unit, so a whole interface is normally one draw call; only clip
// changes and large images break the batch. Written to the GLES 3.0 subset; needs a current GL
// context, and nothing of it runs in headless mode.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/draw_list.h"

namespace zul {

class UiCanvas;

class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws the list onto a framebuffer of fb_w x fb_h pixels; canvas units are multiplied by
    // px_per_unit. False when the GL objects could not be made (the frame is left as it was).
    bool render(const DrawList& list, int fb_w, int fb_h, float px_per_unit);

    // Why the GL objects could not be made (the shader build's log); empty while they could.
    const std::string& error() const { return _error; }

    // Number of GL draw calls of the last render (for benchmarks and tests).
    int last_draw_calls() const { return _draw_calls; }

    struct Vertex {
        float pos[2];
        float uv[2];
        float color[4];
        float color2[4];
        float local[2];
        float half[2];
        float radius[4];
        float params[4];  // mode, border / outline width, shadow softness, distance scale
    };

    static constexpr int IMAGE_ATLAS_SIZE = 2048;
    static constexpr int IMAGE_ATLAS_MAX = 512;  // larger images keep a texture of their own
    static constexpr int IMAGE_PAD = 4;          // repeated edge pixels around each image
    static constexpr int IMAGE_ATLAS_LEVELS = 2; // mip levels below the full size (the padding holds at 1 px)

private:
    struct AtlasSlot {
        std::weak_ptr<const Image> image;
        int x = 0, y = 0, w = 0, h = 0;  // the image's pixels in the atlas, padding excluded
    };
    bool _init();
    uint32_t _image_texture(const std::shared_ptr<const Image>& img);
    // The image's place in the image atlas (copied in on first use); nullptr when it is too
    // large for the atlas or the atlas cannot hold it even when started again.
    const AtlasSlot* _atlas_slot(const std::shared_ptr<const Image>& img);
    void _flush();
    // The steps of one render, in order.
    struct SavedState {
        bool depth = false, cull = false, blend = false, scissor = false;
    };
    void _upload_glyphs(const DrawList& list);
    SavedState _begin_2d(int fb_w, int fb_h);
    void _set_clip(const DrawCmd& c, const Rect2& px, int fb_h);
    void _add_box(const DrawCmd& c, const Rect2& px, float k);
    void _add_gradient(const DrawCmd& c, const Rect2& px);
    void _add_image(const DrawCmd& c, const Rect2& px);
    void _add_text(const DrawCmd& c, const Rect2& px, float k);
    void _use_image(uint32_t tex);
    void _release_unused_images();
    void _end_2d(const SavedState& saved);

    bool _ready = false;
    bool _failed = false;
    std::string _error;
    uint32_t _program = 0;
    uint32_t _vao = 0;
    uint32_t _vbo = 0;
    uint32_t _atlas_tex = 0;
    uint32_t _image_atlas = 0;
    int _loc_screen = -1;
    int _loc_tex = -1;
    int _loc_img = -1;
    uint32_t _atlas_generation = 0;
    std::vector<Vertex> _verts;
    uint32_t _batch_img = 0;       // the image texture of the batch (normally the image atlas)
    bool _batch_has_image = false;  // the batch holds an image quad
    std::unordered_map<const Image*, AtlasSlot> _slots;
    int _shelf_x = 0, _shelf_y = 0, _shelf_h = 0;  // the packer: rows of images, left to right
    int _draw_calls = 0;
    struct CachedImage {
        std::weak_ptr<const Image> image;
        uint32_t tex = 0;
    };
    std::unordered_map<const Image*, CachedImage> _images;
};

// Draws the canvas's interface over the current framebuffer of w x h pixels: the canvas lays
// out for that viewport and hands over its draw list (the one its signature was taken of in this
// frame, if any). False when the renderer's GL objects could not be made.
bool render_canvas(UiRenderer& renderer, UiCanvas& canvas, int w, int h);

}  // namespace zul

// The forward renderer. attach() hooks it into a SceneTree's draw step: every frame it renders
// each off-screen view, then the tree's own 3D world (camera, environment, sun with shadow map,
// point lights, meshes batched into instanced draws by mesh surface and material; each world's
// camera is told the pixel size it is seen at), then calls
// the overlay hook (the 2D interface draws there into the same target), and finally scales the
// frame to the window. The frame is kept in an off-screen target so that capture_frame() can
// read it back. A renderer exists only with a live GL context; headless runs never create one.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/render/gpu_work.h"
#include "engine/render/render_target.h"

namespace zul {

class Display;
class Node;
class SceneTree;

struct RenderStats {
    int draw_calls = 0;      // every draw call of the frame (shadow, sky, meshes)
    int shadow_draw_calls = 0;
    int instances = 0;       // mesh surfaces drawn in the main passes
    int64_t triangles = 0;   // triangles drawn in the main passes (not the shadow pass)
    int views = 0;           // worlds rendered (the main one and off-screen views)
    // What the frame was drawn with: the shadow map's side in texels (0: no shadow pass), the
    // 3D scene's scale of the frame's pixels, and the multisampling of the 3D scene (1: none).
    int shadow_map = 0;
    float render_scale = 1.0f;
    int msaa_samples = 1;
    bool world_kept = false;  // the 3D scene was the kept copy of an unchanged world
};

// The pixel work of the drawn frames since measuring began (see Renderer::measure_work).
struct WorkTotals {
    int frames = 0;            // frames whose counts were read
    int64_t fragments = 0;     // fragment-shader invocations, summed (-1: the driver cannot count)
    int64_t samples = 0;       // samples written, summed (-1: the driver cannot count)
    double fragments_per_frame() const { return fragments < 0 || frames == 0 ? -1.0 : double(fragments) / frames; }
    double samples_per_frame() const { return samples < 0 || frames == 0 ? -1.0 : double(samples) / frames; }
};

// Pixel size of the main view as last rendered (the capture size when one is set); zero
// before the first frame.
glm::ivec2 main_view_size();

class Renderer {
public:
    // Creates the renderer for the current GL context; nullptr (and a message in `error`) when
    // there is no context or a shader does not build.
    static std::unique_ptr<Renderer> create(std::string* error = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Sets tree.draw to render the tree at the display's content size (the capture size when
    // one is set), then show it in the window. A frame whose inputs are the same as the last
    // drawn one's (see frame_signature) is skipped: the window keeps its picture and tree.draw
    // reports that nothing was drawn. The display's redraw request forces a frame. The
    // renderer must outlive the tree's frames, or detach() first.
    void attach(SceneTree& tree, Display& display);
    void detach(SceneTree& tree);
    // Called after the 3D world with the frame target bound and the viewport set.
    std::function<void(int w, int h)> draw_overlay;
    // A hash of what draw_overlay will draw at w x h pixels; without it every frame is drawn.
    std::function<uint64_t(int w, int h)> overlay_signature;
    // False: every frame is drawn, changed or not.
    bool skip_unchanged_frames = true;

    // A hash of everything the 3D passes would draw under root at w x h pixels (cameras, sky,
    // lights, surfaces with their materials and transforms, off-screen views) and of the
    // overlay's signature. `known` becomes false when part of the frame cannot be hashed (an
    // off-screen view with its own 2D layers, or no overlay signature for an overlay).
    uint64_t frame_signature(Node* root, int w, int h, bool& known);
    // The same without the overlay: what the 3D passes alone would draw.
    uint64_t world_signature(Node* root, int w, int h, bool& known);

    // Renders the off-screen views under root and then root's world into the frame target of
    // w x h pixels (through the scene target at render_scale), then the overlay hook. When
    // attached, a world the same as the last kept one is copied instead of drawn. Does not
    // touch the window.
    void render_frame(Node* root, int w, int h);
    // Copies the frame target to the window's framebuffer, scaled to fit and centred.
    void blit_to_window(int window_w, int window_h);
    // The last drawn frame, RGBA, top row first.
    Image capture_frame() const;
    const RenderStats& stats() const { return _stats; }
    // Waits until the GL work handed over so far is done (for timing a frame; costs the overlap
    // of the driver's work with the next frame, so only developer statistics use it).
    void finish();
    // Multisampling of the main frame's 3D scene (off-screen views choose their own).
    bool msaa_4x = false;
    // The largest shadow map; the one drawn is sized to the frame.
    int shadow_map_size = 2048;
    // The 3D scene's share of the frame's pixels (0.1..1): below 1 it is drawn smaller and scaled
    // up; the overlay always draws at the frame's full size.
    float render_scale = 1.0f;

    // Counts the pixel work of every drawn frame (the 3D passes and the overlay, not the copy
    // to the window) with the driver's queries; off by default.
    bool measure_work = false;
    // The last measured frame's counts (read one frame late) and the sums since measuring began.
    const GpuWork& last_work() const { return _work.last(); }
    const WorkTotals& work_totals() const { return _work_totals; }
    // Reads the last frame's counts into the sums (waits for the driver): the end of a run.
    void collect_work();
    // Whether the driver can count fragments / samples (false without the queries).
    bool can_count_fragments() { return _work.can_count_fragments(); }
    bool can_count_samples() { return _work.can_count_samples(); }

    struct Impl;

private:
    Renderer() = default;
    std::unique_ptr<Impl> _impl;
    void _render_views(Node* root);
    RenderTarget _frame;
    RenderTarget _scene;  // the 3D scene when drawn apart from the frame, or a kept copy of it
    uint64_t _scene_sig = 0;
    bool _scene_valid = false;
    uint64_t _prev_sig = 0;  // the world of the last drawn frame
    bool _prev_known = false;
    uint64_t _hint_sig = 0;  // the world of the frame about to be drawn (set by the attached draw)
    bool _hint_known = false;
    bool _have_hint = false;
    int _kept_shadow_map = 0;
    RenderStats _stats;
    GpuWorkMeter _work;
    WorkTotals _work_totals;
    void _add_fresh_work();
    uint64_t _last_signature = 0;
    bool _have_last = false;
};

// The renderer of the running program, or nullptr (headless).
Renderer* current_renderer();

}  // namespace zul

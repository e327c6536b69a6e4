// The forward renderer. attach() hooks it into a SceneTree's draw step: every frame it renders
// each off-screen view, then the tree's own 3D world (camera, environment, sun with shadow map,
// point lights, meshes batched into instanced draws by mesh surface and material), then calls
// the overlay hook (the 2D interface draws there into the same target), and finally scales the
// frame to the window. The frame is kept in an off-screen target so that capture_frame() can
// read it back. A renderer exists only with a live GL context; headless runs never create one.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/image.h"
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

    // Sets tree.draw to render the tree every frame at the display's content size (the capture
    // size when one is set), then show it in the window. The renderer must outlive the tree's
    // frames, or detach() first.
    void attach(SceneTree& tree, Display& display);
    void detach(SceneTree& tree);
    // Called after the 3D world with the frame target bound and the viewport set.
    std::function<void(int w, int h)> draw_overlay;

    // Renders the off-screen views under root and then root's world into the frame target of
    // w x h pixels, then the overlay hook. Does not touch the window.
    void render_frame(Node* root, int w, int h);
    // Copies the frame target to the window's framebuffer, scaled to fit and centred.
    void blit_to_window(int window_w, int window_h);
    // The last drawn frame, RGBA, top row first.
    Image capture_frame() const;
    const RenderStats& stats() const { return _stats; }
    // Multisampling of the main frame (off-screen views choose their own).
    bool msaa_4x = false;
    int shadow_map_size = 2048;

    struct Impl;

private:
    Renderer() = default;
    std::unique_ptr<Impl> _impl;
    RenderTarget _frame;
    RenderStats _stats;
};

// The renderer of the running program, or nullptr (headless).
Renderer* current_renderer();

}  // namespace zul

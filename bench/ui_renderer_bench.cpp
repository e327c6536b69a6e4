// Setting up the interface renderer on an off-screen GL context: its shader, buffers, the glyph
// atlas and the image atlas, then a first frame with one image and one box (what the first menu
// frame pays once). Milliseconds of real time, the driver's work finished (glFinish) before the
// renderer is let go.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/os/display.h"
#include "engine/render/renderer.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_renderer.h"

using namespace zul;

namespace {

void BM_UiRendererSetUpAndFirstFrame(benchmark::State& state) {
    WindowOptions window{"bench", 64, 64};
    window.offscreen = true;
    auto display = make_window_display(window);
    std::string err;
    auto renderer = display ? Renderer::create(&err) : nullptr;
    if (!renderer) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    auto icon = std::make_shared<Image>(make_image(96, 96));
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) icon->set(x, y, Image::Rgba{uint8_t(x * 2), uint8_t(y * 2), 200, 255});
    DrawList list;
    DrawCmd box;
    box.kind = DrawKind::BOX;
    box.rect = {0, 0, 64, 64};
    box.color = Color(0.2f, 0.3f, 0.4f, 1);
    list.cmds.push_back(box);
    DrawCmd image;
    image.kind = DrawKind::IMAGE;
    image.rect = {8, 8, 48, 48};
    image.color = Color(1, 1, 1, 1);
    image.image = icon;
    list.cmds.push_back(image);
    for (auto _ : state) {
        UiRenderer ui;
        if (!ui.render(list, 64, 64, 1.0f)) {
            state.SkipWithError("the interface renderer did not set up");
            return;
        }
        glFinish();
    }
}
BENCHMARK(BM_UiRendererSetUpAndFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

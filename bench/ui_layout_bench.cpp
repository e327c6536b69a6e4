// Interface costs: laying out a HUD-sized control tree after one number changed, a layout query
// when nothing changed (what headless frames pay), building the draw list, shaping a label,
// making one distance-field glyph and rasterising a floating 3D damage number.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/res.h"
#include "engine/text/font.h"
#include "engine/text/text3d.h"
#include "engine/text/text_layout.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"

using namespace zul;

namespace {

// About 200 controls: a top bar of pills, a grid of 8 gear tiles, a card, buttons, a scroll list.
struct Hud {
    UiCanvas canvas;
    Label* coins = nullptr;
    Hud() {
        set_res_root(ZUL_SOURCE_DIR);
        auto* col = canvas.make_child<VBox>();
        col->set_anchors_preset(AnchorPreset::FULL_RECT);
        auto* bar = col->make_child<HBox>();
        for (int i = 0; i < 4; ++i) {
            auto* p = bar->make_child<Panel>();
            auto* l = p->make_child<Label>(std::to_string(1000 * (i + 1)));
            if (i == 0) coins = l;
        }
        auto* grid = col->make_child<Grid>();
        grid->set_columns(4);
        for (int i = 0; i < 8; ++i) {
            auto* tile = grid->make_child<Panel>();
            auto* v = tile->make_child<VBox>();
            v->make_child<TextureRect>();
            v->make_child<Label>("Lv " + std::to_string(i + 3));
        }
        auto* scroll = col->make_child<Scroll>();
        scroll->set_size_flags(SIZE_FILL, SIZE_EXPAND_FILL);
        auto* list = scroll->make_child<VBox>();
        for (int i = 0; i < 30; ++i) {
            auto* row = list->make_child<HBox>();
            auto* name = row->make_child<Label>("Quest number " + std::to_string(i));
            name->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
            row->make_child<ProgressBar>()->set_custom_minimum_size({200, 20});
            row->make_child<Button>("CLAIM");
        }
        canvas.ensure_layout();
    }
};

void BM_UiRelayoutAfterTextChange(benchmark::State& state) {
    Hud hud;
    int n = 0;
    for (auto _ : state) {
        hud.coins->set_text(std::to_string(1000 + (++n % 500)));
        hud.canvas.ensure_layout();
    }
}
BENCHMARK(BM_UiRelayoutAfterTextChange);

void BM_UiLayoutQueryUnchanged(benchmark::State& state) {
    Hud hud;
    for (auto _ : state) benchmark::DoNotOptimize(hud.coins->rect());
}
BENCHMARK(BM_UiLayoutQueryUnchanged);

void BM_UiBuildDrawList(benchmark::State& state) {
    Hud hud;
    DrawList list;
    for (auto _ : state) {
        hud.canvas.build_draw_list(list);
        benchmark::DoNotOptimize(list.cmds.data());
    }
}
BENCHMARK(BM_UiBuildDrawList);

void BM_TextShapeLabel(benchmark::State& state) {
    set_res_root(ZUL_SOURCE_DIR);
    auto font = Font::shared("assets/fonts/InterVariable.ttf");
    TextParams p;
    p.wrap_width = 600;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layout_text(*font, "Forge better gear between stages: Nâng cấp nhà máy", p));
    }
}
BENCHMARK(BM_TextShapeLabel);

void BM_TextGlyphDistanceImage(benchmark::State& state) {
    set_res_root(ZUL_SOURCE_DIR);
    auto font = Font::shared("assets/fonts/InterVariable.ttf");
    const uint32_t g = font->glyph_index(U'ế');
    GlyphSdf out;
    for (auto _ : state) benchmark::DoNotOptimize(font->render_sdf(g, 800, out));
}
BENCHMARK(BM_TextGlyphDistanceImage);

// A floating damage number of the effects' largest size (glyphs already in the atlas after
// the first run, as during play).
void BM_Text3DRasterDamageNumber(benchmark::State& state) {
    set_res_root(ZUL_SOURCE_DIR);
    Text3D t;
    t.set_font_size(129);
    t.set_outline_size(37);
    int n = 0;
    for (auto _ : state) {
        t.set_text("CRIT!\n" + std::to_string(1000 + (++n % 9000)));
        benchmark::DoNotOptimize(t.rasterize());
    }
}
BENCHMARK(BM_Text3DRasterDamageNumber);

}  // namespace

// Loading costs of the baked resources against making the same from the source files, as the
// game did before it had baked files: a model template read from its baked file or imported
// with assimp, and the game font read from its baked file or opened with FreeType and HarfBuzz
// plus the distance images of the glyphs the first menu shows.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/res.h"
#include "engine/render/model.h"
#include "engine/render/model_bake.h"
#include "engine/render/model_file.h"
#include "engine/text/font.h"
#include "engine/text/font_bake.h"
#include "engine/text/font_file.h"

using namespace zul;

namespace {

const char* const TANK = "assets/models/q_tanks/Tank2.fbx";
const char* const TREE = "assets/models/q_nature/CommonTree_1.fbx";
const char* const FONT = "assets/fonts/InterVariable.ttf";
// About what the first menu draws: its title, buttons and top bar.
const char* const MENU_TEXT = "ZUL TANKS Forge parts, build the toughest tank Play Map Settings Watch ad: +30 bolts 0123456789";

void BM_ModelFromBakedFile(benchmark::State& state, const char* rel) {
    set_res_root(ZUL_SOURCE_DIR);
    const std::string full = res_path(rel);
    std::string bytes;
    read_file_bytes(baked_path(full, MODEL_TEMPLATE_SUFFIX), bytes);
    for (auto _ : state) {
        std::string b;
        read_file_bytes(baked_path(full, MODEL_TEMPLATE_SUFFIX), b);
        benchmark::DoNotOptimize(decode_model_template(b, full));
    }
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
}
BENCHMARK_CAPTURE(BM_ModelFromBakedFile, tank, TANK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelFromBakedFile, tree, TREE)->Unit(benchmark::kMillisecond);

void BM_ModelImport(benchmark::State& state, const char* rel) {
    set_res_root(ZUL_SOURCE_DIR);
    const std::string full = res_path(rel);
    for (auto _ : state) benchmark::DoNotOptimize(import_model_file(full));
}
BENCHMARK_CAPTURE(BM_ModelImport, tank, TANK)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModelImport, tree, TREE)->Unit(benchmark::kMillisecond);

void BM_FontFromBakedFileAndMenuGlyphs(benchmark::State& state) {
    set_res_root(ZUL_SOURCE_DIR);
    std::vector<ShapedGlyph> shaped;
    GlyphSdf sdf;
    for (auto _ : state) {
        std::shared_ptr<Font> f = Font::load(res_path(FONT));
        f->shape(MENU_TEXT, 800, shaped);
        for (const ShapedGlyph& g : shaped) f->render_sdf(g.glyph, 800, sdf);
        benchmark::DoNotOptimize(sdf.pixels.data());
    }
}
BENCHMARK(BM_FontFromBakedFileAndMenuGlyphs)->Unit(benchmark::kMillisecond);

void BM_FontFromFontFileAndMenuGlyphs(benchmark::State& state) {
    set_res_root(ZUL_SOURCE_DIR);
    std::vector<ShapedGlyph> shaped;
    GlyphSdf sdf;
    for (auto _ : state) {
        std::unique_ptr<FontSource> f = FontSource::load(res_path(FONT));
        f->shape(MENU_TEXT, 800, shaped);
        for (const ShapedGlyph& g : shaped) f->render_sdf(g.glyph, 800, sdf);
        benchmark::DoNotOptimize(sdf.pixels.data());
    }
}
BENCHMARK(BM_FontFromFontFileAndMenuGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_FontFromBakedFileOnly(benchmark::State& state) {
    set_res_root(ZUL_SOURCE_DIR);
    for (auto _ : state) benchmark::DoNotOptimize(Font::load(res_path(FONT)));
    std::string bytes;
    read_file_bytes(baked_path(res_path(FONT), FONT_BAKED_SUFFIX), bytes);
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
}
BENCHMARK(BM_FontFromBakedFileOnly)->Unit(benchmark::kMillisecond);
void BM_FontSourceOpenOnly(benchmark::State& state) {
    set_res_root(ZUL_SOURCE_DIR);
    for (auto _ : state) benchmark::DoNotOptimize(FontSource::load(res_path(FONT)));
}
BENCHMARK(BM_FontSourceOpenOnly)->Unit(benchmark::kMillisecond);
}  // namespace

// Floating 3D text: the raster (caption above the number, an outline around the fill), the
// tints and priorities of its two quads, laziness without a renderer, and a render of an
// outlined number over a model with no depth test.
#include <gtest/gtest.h>

#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance.h"
#include "engine/text/text3d.h"
#include "render_test_util.h"

using namespace zul;

namespace {

// Rows of the mask that hold any ink above the alpha threshold.
int inked_rows(const Image& img, int threshold = 128) {
    int rows = 0;
    bool in_run = false;
    for (int y = 0; y < img.height; ++y) {
        bool any = false;
        for (int x = 0; x < img.width && !any; ++x) any = img.at(x, y).a > threshold;
        if (any && !in_run) ++rows;
        in_run = any;
    }
    return rows;  // number of separate bands of ink
}

int ink(const Image& img, int threshold = 128) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += img.at(x, y).a > threshold ? 1 : 0;
    return n;
}

}  // namespace

TEST(Text3DRaster, OutlineSurroundsFillAndCaptionMakesTwoLines) {
    set_res_root(ZUL_SOURCE_DIR);
    Text3D t;
    t.set_text("1250");
    t.set_font_size(96);
    t.set_outline_size(28);
    ASSERT_TRUE(t.rasterize());
    const Image& fill = t.fill_image();
    const Image& outline = t.outline_image();
    ASSERT_FALSE(fill.empty());
    EXPECT_EQ(fill.width, outline.width);
    // Every inked fill pixel is inked in the outline mask too, and the outline reaches further.
    for (int y = 0; y < fill.height; y += 3) {
        for (int x = 0; x < fill.width; x += 3) {
            if (fill.at(x, y).a > 200) {
                EXPECT_GT(outline.at(x, y).a, 200) << x << "," << y;
            }
        }
    }
    EXPECT_GT(ink(outline), ink(fill) * 2);
    EXPECT_NEAR(t.world_size().x, float(fill.width) * 0.0055f / t.raster_scale(), 1e-5);
    const float one_line_h = t.world_size().y;

    t.set_text("CRIT!\n1250");
    ASSERT_TRUE(t.rasterize());
    EXPECT_EQ(inked_rows(t.fill_image()), 2);
    EXPECT_GT(t.world_size().y, one_line_h * 1.6f);

    // The effects' largest size keeps its whole outline (129 px text, 37 px outline).
    t.set_text("HIT");  // the H's left side is straight: the outline's width is measured across it
    t.set_font_size(129);
    t.set_outline_size(37);
    ASSERT_TRUE(t.rasterize());
    const Image& big = t.outline_image();
    // Walk in from the left edge on the middle row: the outline is about 37 font pixels wide
    // before the fill begins.
    const int y = big.height / 2;
    int first_outline = -1;
    int first_fill = -1;
    for (int x = 0; x < big.width; ++x) {
        if (first_outline < 0 && big.at(x, y).a > 128) first_outline = x;
        if (first_fill < 0 && t.fill_image().at(x, y).a > 128) first_fill = x;
    }
    EXPECT_NEAR(float(first_fill - first_outline) / t.raster_scale(), 37, 3);
}

TEST(Text3DRaster, TintsPrioritiesAndNoWorkWithoutRenderer) {
    set_res_root(ZUL_SOURCE_DIR);
    SceneTree tree;
    auto* t = tree.root()->make_child<Text3D>();
    t->set_text("MISS");
    t->set_outline_size(20);
    t->set_modulate(Color(1, 0.8f, 0.2f, 1));
    t->set_outline_modulate(Color(0.06f, 0.04f, 0.1f, 1));
    tree.frame(1.0 / 60.0);
    // Headless: nothing rasterised, nothing shown.
    EXPECT_TRUE(t->fill_image().empty());
    EXPECT_FALSE(t->text_quad()->visible);
    t->set_text_alpha(0.25f);
    t->set_outline_alpha(0.5f);
    const MaterialPtr text_mat = t->text_quad()->material_override;
    const MaterialPtr outline_mat = t->outline_quad()->material_override;
    EXPECT_FLOAT_EQ(text_mat->albedo.a, 0.25f);
    EXPECT_FLOAT_EQ(text_mat->albedo.g, 0.8f);
    EXPECT_FLOAT_EQ(outline_mat->albedo.a, 0.5f);
    EXPECT_TRUE(text_mat->no_depth_test && outline_mat->no_depth_test);
    EXPECT_TRUE(text_mat->billboard && outline_mat->billboard);
    EXPECT_LT(outline_mat->render_priority, text_mat->render_priority);
    EXPECT_NE(text_mat, outline_mat);
    t->set_text("");
    EXPECT_FALSE(t->rasterize());
}

TEST(Text3DRender, OutlinedNumberShowsOverAModel) {
    set_res_root(ZUL_SOURCE_DIR);
    constexpr int W = 540;
    constexpr int H = 960;
    ZUL_REQUIRE_GL(gl, W, H);
    SceneTree tree;
    auto* cam = tree.root()->make_child<Camera3D>();
    cam->position = {0, 0, 6};
    cam->fov = 50;
    cam->make_current();
    // A big green block in front of the text's position: without depth testing the text
    // still shows over it.
    auto* block = tree.root()->make_child<MeshInstance3D>("block", make_box_mesh({4, 4, 1}));
    block->material_override = make_unshaded_material(Color(0.1f, 0.7f, 0.2f, 1));
    block->position = {0, 0, 1};
    auto* t = tree.root()->make_child<Text3D>();
    t->set_text("888");
    t->set_font_size(96);
    t->set_outline_size(28);
    t->set_modulate(Color(1, 1, 1, 1));
    t->set_outline_modulate(Color(0, 0, 0, 1));
    t->set_pixel_size(0.01f);
    const Image img = test::draw_frame(gl, tree, W, H);
    ASSERT_FALSE(img.empty());
    int white = 0;
    int black = 0;
    int green = 0;
    for (int y = H / 2 - 120; y < H / 2 + 120; ++y) {
        for (int x = 0; x < W; ++x) {
            const Image::Rgba p = img.at(x, y);
            white += (p.r > 230 && p.g > 230 && p.b > 230) ? 1 : 0;
            black += (p.r < 25 && p.g < 25 && p.b < 25) ? 1 : 0;
            green += (p.g > 150 && p.r < 80) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 2000) << "the text's fill";
    EXPECT_GT(black, 2000) << "the outline";
    EXPECT_GT(green, 5000) << "the model around it";
    // The centre of the middle "8" stroke area is covered (fill or outline), not the model.
    const Image::Rgba c = img.at(W / 2, H / 2);
    EXPECT_FALSE(c.g > 150 && c.r < 80);
}

// The interface's GL renderer on an off-screen context (SDL_VIDEODRIVER=offscreen): text fill,
// outline and Vietnamese marks; a rounded, bordered, anti-aliased panel. Without a GL context
// the tests are skipped, except in CI (CI=true), where that is a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/res.h"
#include "engine/os/gl_context.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/widgets.h"

using namespace zul;

namespace {

constexpr int W = 1080;
constexpr int H = 1920;

// An off-screen GL context with a frame buffer of W x H pixels.
struct UiRender : ::testing::Test {
    static SDL_Window* window;
    static SDL_GLContext context;
    static GLuint fbo;
    static GLuint color;
    static std::string why;
    static bool is_gles;
    // Draws the canvases of a test, as the program's interface renderer does beside the 3D one.
    UiRenderer ui;

    static void SetUpTestSuite() {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("no video: ") + SDL_GetError();
            return;
        }
        for (int attempt = 0; attempt < 2 && !context; ++attempt) {
            const bool gles = attempt == 1;
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
            if (!window) window = SDL_CreateWindow("ui test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window) break;
            context = SDL_GL_CreateContext(window);
            is_gles = gles;
        }
        if (!context) {
            why = std::string("no GL context: ") + SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(window, context);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) why = "frame buffer incomplete";
    }
    static void TearDownTestSuite() {
        if (context) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &color);
            gl_context_lost();
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
    }
    void SetUp() override {
        if (!context || !why.empty()) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << why;
            GTEST_SKIP() << why;
        }
        set_res_root(ZUL_SOURCE_DIR);
        SDL_GL_MakeCurrent(window, context);  // other suites may have made their own current
        gl_context_created(is_gles);  // the render layer builds programs only for a live context
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, W, H);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The frame, top row first.
    std::vector<uint8_t> read() {
        std::vector<uint8_t> px(size_t(W) * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        std::vector<uint8_t> flipped(px.size());
        for (int y = 0; y < H; ++y) std::memcpy(&flipped[size_t(y) * W * 4], &px[size_t(H - 1 - y) * W * 4], size_t(W) * 4);
        return flipped;
    }
    struct Px {
        int r, g, b;
    };
    static Px at(const std::vector<uint8_t>& f, int x, int y) {
        const size_t i = (size_t(y) * W + size_t(x)) * 4;
        return {f[i], f[i + 1], f[i + 2]};
    }
    // Pixels in the rectangle matching the test.
    template <class Pred>
    static int count(const std::vector<uint8_t>& f, int x0, int y0, int x1, int y1, Pred pred) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x) n += pred(at(f, x, y)) ? 1 : 0;
        return n;
    }
};
SDL_Window* UiRender::window = nullptr;
SDL_GLContext UiRender::context = nullptr;
GLuint UiRender::fbo = 0;
GLuint UiRender::color = 0;
std::string UiRender::why;
bool UiRender::is_gles = false;

bool white(UiRender::Px p) { return p.r > 235 && p.g > 235 && p.b > 235; }
bool black(UiRender::Px p) { return p.r < 30 && p.g < 30 && p.b < 30; }

}  // namespace

TEST_F(UiRender, TextHasFillAndOutlineAround) {
    UiCanvas canvas;
    auto* label = canvas.make_child<Label>("ZUL 1250");
    label->set_font_size(120);
    label->set_outline(8, Color(0, 0, 0, 1));
    label->set_offsets(100, 200, 1000, 400);
    ASSERT_TRUE(render_canvas(ui, canvas, W, H)) << ui.error();
    EXPECT_EQ(ui.error(), "");
    const auto f = read();
    const int fill = count(f, 100, 200, 1000, 400, white);
    const int outline = count(f, 100, 200, 1000, 400, black);
    EXPECT_GT(fill, 3000);
    EXPECT_GT(outline, 1500);
    // The outline surrounds the fill: every row with fill starts with outline to its left.
    int rows_checked = 0;
    for (int y = 220; y < 380; y += 10) {
        int first_white = -1;
        for (int x = 100; x < 1000 && first_white < 0; ++x)
            if (white(at(f, x, y))) first_white = x;
        if (first_white < 0) continue;
        ++rows_checked;
        bool dark_left = false;
        for (int x = first_white - 12; x < first_white; ++x) dark_left |= black(at(f, x, y));
        EXPECT_TRUE(dark_left) << "row " << y;
    }
    EXPECT_GT(rows_checked, 5);
    // Outside the label's block the frame is untouched.
    EXPECT_EQ(count(f, 0, 0, W, 150, [](Px p) { return p.r != 127 && p.r != 128; }), 0);
}

TEST_F(UiRender, VietnameseMarksAreDrawn) {
    // The same words with and without their marks: the marks add ink above the letters (the
    // stacked circumflex and acute of "ấ") and below the baseline (the dot of "ệ").
    struct Ink {
        int above = 0;
        int below = 0;
    };
    auto ink = [&](const std::string& text) {
        glClear(GL_COLOR_BUFFER_BIT);
        UiCanvas canvas;
        auto* label = canvas.make_child<Label>(text);
        label->set_font_size(100);
        label->set_valign(0.0f);
        label->set_offsets(50, 500, 1050, 800);
        render_canvas(ui, canvas, W, H);
        const auto f = read();
        const TextLayout& l = label->text_layout();
        const int baseline = 500 + int(l.glyphs.front().y);
        Ink r;
        r.above = count(f, 50, baseline - 100, 1050, baseline - 80, white);  // above 0.8 em
        r.below = count(f, 50, baseline + 4, 1050, baseline + 24, white);
        return r;
    };
    const Ink plain = ink("cap Viet");
    const Ink marked = ink("cấp Việt");
    EXPECT_EQ(plain.above, 0);
    EXPECT_GT(marked.above, 40);
    // "p" descends in both; the dot below adds to it.
    EXPECT_GT(marked.below, plain.below + 20);
}

TEST_F(UiRender, RoundedBorderedPanelWithSmoothEdges) {
    UiCanvas canvas;
    auto* panel = canvas.make_child<Panel>();
    StyleBox s;
    s.bg = Color(0, 0, 1, 1);
    s.border_width = 10;
    s.border_color = Color(1, 0, 0, 1);
    s.set_radius(60);
    panel->set_style(s);
    panel->set_offsets(100, 100, 500, 400);
    render_canvas(ui, canvas, W, H);
    const auto f = read();
    auto is = [](Px p, int r, int g, int b) { return std::abs(p.r - r) < 8 && std::abs(p.g - g) < 8 && std::abs(p.b - b) < 8; };
    EXPECT_TRUE(is(at(f, 300, 250), 0, 0, 255)) << "fill";
    EXPECT_TRUE(is(at(f, 104, 250), 255, 0, 0)) << "left border";
    EXPECT_TRUE(is(at(f, 300, 395), 255, 0, 0)) << "bottom border";
    EXPECT_TRUE(is(at(f, 115, 250), 0, 0, 255)) << "inside the border";
    EXPECT_TRUE(is(at(f, 103, 103), 128, 128, 128)) << "the corner is rounded off";
    EXPECT_TRUE(is(at(f, 98, 250), 128, 128, 128)) << "outside";
    // Along the curved corner some pixels are blends: anti-aliased, not stair-stepped.
    const int blends = count(f, 100, 100, 160, 160, [](Px p) { return p.r > 140 && p.r < 245 && p.b < 120; });
    EXPECT_GT(blends, 20);
}

TEST_F(UiRender, ScaledCanvasDrawsAtHalfSize) {
    // At 540 x 960 the same layout lands at half the pixel size.
    UiCanvas canvas;
    auto* panel = canvas.make_child<Panel>();
    StyleBox s;
    s.bg = Color(0, 1, 0, 1);
    panel->set_style(s);
    panel->set_offsets(200, 200, 400, 400);
    glViewport(0, 0, 540, 960);
    render_canvas(ui, canvas, 540, 960);
    std::vector<uint8_t> px(size_t(540) * 960 * 4);
    glReadPixels(0, 0, 540, 960, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto g_at = [&](int x, int y) { return px[(size_t(959 - y) * 540 + size_t(x)) * 4 + 1]; };
    EXPECT_GT(g_at(150, 150), 240);
    EXPECT_LT(g_at(95, 150), 140);
    EXPECT_LT(g_at(205, 150), 140);
}

TEST_F(UiRender, TextStaysCrispFromSmallestToLargestSize) {
    // Crisp text has solid cores and a thin anti-aliased rim: few grey pixels per white one.
    struct Case { float size; float max_grey_per_white; };
    for (Case c : {Case{22, 1.2f}, Case{34, 0.75f}, Case{58, 0.35f}, Case{129, 0.15f}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        UiCanvas canvas;
        auto* label = canvas.make_child<Label>("Hello 1250");
        label->set_font_size(c.size);
        label->set_offsets(20, 20, 1060, 400);
        render_canvas(ui, canvas, W, H);
        const auto f = read();
        const int full = count(f, 0, 0, W, 420, white);
        const int grey = count(f, 0, 0, W, 420, [](Px p) { return p.r > 140 && p.r < 230; });
        ASSERT_GT(full, 0) << c.size;
        EXPECT_LT(float(grey) / float(full), c.max_grey_per_white) << "size " << c.size << ": " << grey << "/" << full;
    }
}

namespace {

// A w x h image: left half one colour, right half another (so the part drawn shows which).
std::shared_ptr<const Image> two_tone(int w, int h, Image::Rgba left, Image::Rgba right) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->pixels.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->set(x, y, x < w / 2 ? left : right);
    return img;
}

DrawCmd image_cmd(std::shared_ptr<const Image> img, Rect2 rect, Rect2 uv = {0, 0, 1, 1}) {
    DrawCmd c;
    c.kind = DrawKind::IMAGE;
    c.rect = rect;
    c.color = Color(1, 1, 1, 1);
    c.image = std::move(img);
    c.uv = uv;
    return c;
}

DrawCmd box_cmd(Rect2 rect, Color bg) {
    DrawCmd c;
    c.kind = DrawKind::BOX;
    c.rect = rect;
    c.style.bg = bg;
    return c;
}

}  // namespace

TEST_F(UiRender, BoxesTextAndImagesInterleavedAreOneDrawAndEachImageShowsItsOwnPixels) {
    UiCanvas canvas;
    auto* label = canvas.make_child<Label>("ZUL");
    label->set_font_size(120);
    label->set_offsets(100, 1500, 900, 1700);
    DrawList list;
    canvas.build_draw_list(list);  // the label's text
    ASSERT_FALSE(list.cmds.empty());
    const Image::Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    auto a = two_tone(64, 64, red, green);
    auto b = two_tone(32, 48, blue, yellow);
    std::vector<DrawCmd> cmds = {
        box_cmd({50, 50, 300, 300}, Color(0, 0, 0, 1)),
        image_cmd(a, {100, 100, 200, 200}),
        box_cmd({400, 50, 300, 300}, Color(1, 1, 1, 1)),
        image_cmd(b, {450, 100, 200, 200}),
        image_cmd(a, {750, 100, 200, 200}, {0.5f, 0, 0.5f, 1}),  // only the right half: green
    };
    list.cmds.insert(list.cmds.begin() + 1, cmds.begin(), cmds.end());
    list.cmds.push_back(image_cmd(b, {750, 400, 200, 200}, {0, 0, 0.5f, 1}));  // left half: blue

    UiRenderer r;
    ASSERT_TRUE(r.render(list, W, H, 1.0f));
    EXPECT_EQ(r.last_draw_calls(), 1) << "one batch for boxes, text and atlas images";
    const auto f = read();
    auto is = [](Px p, int rr, int g, int bb) { return std::abs(p.r - rr) < 10 && std::abs(p.g - g) < 10 && std::abs(p.b - bb) < 10; };
    EXPECT_TRUE(is(at(f, 130, 200), 255, 0, 0)) << "first image, left";
    EXPECT_TRUE(is(at(f, 270, 200), 0, 255, 0)) << "first image, right";
    EXPECT_TRUE(is(at(f, 480, 200), 0, 0, 255)) << "second image, left";
    EXPECT_TRUE(is(at(f, 620, 200), 255, 255, 0)) << "second image, right";
    EXPECT_TRUE(is(at(f, 850, 200), 0, 255, 0)) << "a part of the first image";
    EXPECT_TRUE(is(at(f, 850, 500), 0, 0, 255)) << "a part of the second image";
    // The image edges do not pick up their atlas neighbours or the padding: a crisp colour up to
    // one pixel from the edge.
    EXPECT_TRUE(is(at(f, 101, 101), 255, 0, 0));
    EXPECT_TRUE(is(at(f, 298, 298), 0, 255, 0));
    EXPECT_TRUE(is(at(f, 451, 298), 0, 0, 255));
    EXPECT_TRUE(is(at(f, 60, 60), 0, 0, 0)) << "the box under the first image";
    EXPECT_GT(count(f, 100, 1500, 900, 1700, white), 2000) << "the text";

    // Drawing again after the images were dropped and others came: still right.
    a.reset();
    list.cmds[2].image.reset();
    list.cmds[5] = image_cmd(two_tone(16, 16, yellow, yellow), {750, 100, 200, 200});
    ASSERT_TRUE(r.render(list, W, H, 1.0f));
    EXPECT_TRUE(is(at(read(), 850, 200), 255, 255, 0));
}

TEST_F(UiRender, ImagesDrawnSmallShowTheirOwnColoursFromTheSmallerMipLevels) {
    // Solid images of odd sizes side by side in the atlas, then drawn at a quarter and an eighth
    // of their size (the atlas's smaller levels) and one too large for the atlas drawn small
    // (its own texture's smaller levels): each shows its own colour, up to its edges.
    const Image::Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    struct Case {
        std::shared_ptr<const Image> img;
        Px want;
    };
    const std::vector<Case> cases = {{two_tone(37, 23, red, red), {255, 0, 0}},
                                     {two_tone(50, 50, green, green), {0, 255, 0}},
                                     {two_tone(41, 61, blue, blue), {0, 0, 255}},
                                     {two_tone(UiRenderer::IMAGE_ATLAS_MAX + 88, 96, yellow, yellow), {255, 255, 0}}};
    DrawList list;
    for (size_t i = 0; i < cases.size(); ++i) list.cmds.push_back(image_cmd(cases[i].img, {float(i) * 200, 0, 150, 150}));
    UiRenderer r;
    ASSERT_TRUE(r.render(list, W, H, 1.0f));
    for (const float scale : {0.25f, 0.125f}) {
        DrawList small;
        float y = 400;
        for (const Case& c : cases) {
            const float w = std::max(8.0f, std::round(float(c.img->width) * scale));
            const float h = std::max(8.0f, std::round(float(c.img->height) * scale));
            small.cmds.push_back(image_cmd(c.img, {300, y, w, h}));
            y += h + 40;
        }
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(r.render(small, W, H, 1.0f));
        const auto f = read();
        y = 400;
        for (const Case& c : cases) {
            const int w = int(std::max(8.0f, std::round(float(c.img->width) * scale)));
            const int h = int(std::max(8.0f, std::round(float(c.img->height) * scale)));
            for (const auto& [px, py] : {std::pair{300 + w / 2, int(y) + h / 2}, std::pair{301, int(y) + 1},
                                         std::pair{300 + w - 2, int(y) + h - 2}}) {
                const Px p = at(f, px, py);
                EXPECT_TRUE(std::abs(p.r - c.want.r) < 12 && std::abs(p.g - c.want.g) < 12 && std::abs(p.b - c.want.b) < 12)
                    << c.img->width << "x" << c.img->height << " at scale " << scale << ", pixel " << px << "," << py
                    << ": " << p.r << " " << p.g << " " << p.b;
            }
            y += float(h) + 40;
        }
    }
}

TEST_F(UiRender, ImagesPlacedAfterTheAtlasStartsAgainShowTheirOwnColoursWhenSmall) {
    // More of the largest atlas images than the atlas holds, in alternating colours, each drawn
    // small (from the smallest level). The ones after the atlas starts again take the places of
    // the first ones: each must show its own colour, not what was there before (its smaller
    // levels are written with it; nothing is cleared in between).
    const Image::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const int side = UiRenderer::IMAGE_ATLAS_MAX;
    const int per_row = UiRenderer::IMAGE_ATLAS_SIZE / (side + 2 * UiRenderer::IMAGE_PAD);
    const int count = per_row * per_row + 4;
    std::vector<std::shared_ptr<const Image>> images;
    DrawList list;
    for (int i = 0; i < count; ++i) {
        images.push_back(two_tone(side, side, i % 2 ? blue : red, i % 2 ? blue : red));
        list.cmds.push_back(image_cmd(images.back(), {float(20 + (i % 16) * 64), float(100 + (i / 16) * 80), 40, 40}));
    }
    UiRenderer r;
    ASSERT_TRUE(r.render(list, W, H, 1.0f));
    const auto f = read();
    for (int i = 0; i < count; ++i) {
        const Px p = at(f, 20 + (i % 16) * 64 + 20, 100 + (i / 16) * 80 + 20);
        const bool want_blue = i % 2 == 1;
        EXPECT_TRUE(want_blue ? (p.b > 240 && p.r < 15) : (p.r > 240 && p.b < 15))
            << "image " << i << " of " << count << ": " << p.r << " " << p.g << " " << p.b;
    }
}

TEST_F(UiRender, ImagesTooLargeForTheAtlasAndClipsStillDrawRight) {
    const Image::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    auto big = two_tone(UiRenderer::IMAGE_ATLAS_MAX + 100, 64, red, blue);
    auto small = two_tone(8, 8, blue, blue);
    DrawList list;
    list.cmds.push_back(image_cmd(small, {0, 0, 100, 100}));
    list.cmds.push_back(image_cmd(big, {100, 0, 400, 100}));
    list.cmds.push_back(image_cmd(small, {500, 0, 100, 100}));
    DrawCmd clip;
    clip.kind = DrawKind::CLIP_PUSH;
    clip.rect = {0, 200, 300, 100};
    list.cmds.push_back(clip);
    list.cmds.push_back(box_cmd({0, 200, 600, 100}, Color(1, 0, 0, 1)));
    DrawCmd unclip;
    unclip.kind = DrawKind::CLIP_POP;
    unclip.rect = {0, 0, 1e9f, 1e9f};
    list.cmds.push_back(unclip);
    UiRenderer r;
    ASSERT_TRUE(r.render(list, W, H, 1.0f));
    // small | big (own texture) | small, then the clipped box and what follows the clip.
    EXPECT_EQ(r.last_draw_calls(), 4);
    const auto f = read();
    EXPECT_EQ(at(f, 50, 50).b, 255);
    EXPECT_EQ(at(f, 150, 50).r, 255) << "the large image's left half";
    EXPECT_EQ(at(f, 450, 50).b, 255) << "the large image's right half";
    EXPECT_EQ(at(f, 550, 50).b, 255);
    EXPECT_EQ(at(f, 150, 250).r, 255) << "inside the clip";
    EXPECT_NEAR(at(f, 450, 250).r, 128, 2) << "outside the clip: untouched";
}

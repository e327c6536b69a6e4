// The icon baker: its plan for --only=, the tint and framing rules, the app icon's backdrop, and
// real runs of the program off-screen into a scratch resource folder (sizes, transparent corners,
// an opaque subject in the middle, one line per picture, byte-identical repeats).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/image.h"
#include "engine/core/res.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model.h"
#include "scenes/tools/lib/icon_baker.h"

using namespace zul;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exit_code = -1;
    std::string out;
};

// A resource folder holding only what the baker reads (models, the studio badge), so its
// pictures land in a scratch folder and never over the committed ones.
std::string make_scratch_res() {
    char tmpl[] = "/tmp/zul_bake_XXXXXX";
    const fs::path root = mkdtemp(tmpl);
    fs::create_directories(root / "assets");
    fs::create_directory_symlink(fs::path(ZUL_SOURCE_DIR) / "assets/models", root / "assets/models");
    fs::create_directory_symlink(fs::path(ZUL_SOURCE_DIR) / "addons", root / "addons");
    return root.string();
}

ToolRun bake(const std::string& res, const std::string& args) {
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true '" ZUL_BAKE_ICONS
                            "' --res='" + res + "' " + args + " 2>/dev/null";
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<std::string> pngs_under(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".png") out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string file_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The icon's four corners are fully transparent and its middle shows the opaque subject (thin
// subjects such as the key cover a bit over a third of the middle quarter).
void expect_icon_picture(const Image& img, int size, const std::string& what) {
    ASSERT_EQ(img.width, size) << what;
    ASSERT_EQ(img.height, size) << what;
    for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
        EXPECT_EQ(img.at(x, y).a, 0) << what << " corner " << x << "," << y;
    int opaque = 0;
    for (int y = size * 3 / 8; y < size * 5 / 8; ++y)
        for (int x = size * 3 / 8; x < size * 5 / 8; ++x) opaque += img.at(x, y).a == 255 ? 1 : 0;
    const int area = (size / 4) * (size / 4);
    EXPECT_GT(opaque, area / 4) << what << ": the subject should cover the middle of the picture";
}

}  // namespace

TEST(IconBakerPlan, OnlyKeepsOneKnownPictureAndTheLastArgumentCounts) {
    // Every baked row of the icon list in its order, then the app icons.
    std::vector<std::string> want;
    for (const IconDef& icon : icon_list())
        if (is_baked(icon)) want.push_back(icon.name);
    want.push_back("app");
    want.push_back("app_maskable");
    EXPECT_EQ(icon_baker::plan(""), want);
    struct Case {
        const char* only;
        std::vector<std::string> want;
    };
    const Case cases[] = {{"coin", {"coin"}}, {"slot_radar", {"slot_radar"}}, {"tank", {"tank"}},
                          {"app", {"app"}},   {"app_maskable", {"app_maskable"}}, {"nothing", {}}, {"COIN", {}}};
    for (const Case& c : cases) EXPECT_EQ(icon_baker::plan(c.only), c.want) << c.only;
}

TEST(IconBakerTint, ScalesTheTintByTheSurfacesOwnBrightness) {
    struct Case {
        Color own;
        float k;
    };
    const Color tint = Color::from_hex("#7d8ea6");
    const Case cases[] = {{Color(0, 0, 0, 1), 0.6f},
                          {Color(1, 1, 1, 1), 1.0f},
                          {Color(0.2f, 0.5f, 0.1f, 0.3f), 0.8f},  // brightness is the largest channel
                          {Color(0.25f, 0.0f, 0.0f, 1), 0.7f}};
    for (const Case& c : cases) {
        const Color got = icon_baker::tinted_albedo(tint, c.own);
        EXPECT_NEAR(got.r, tint.r * c.k, 1e-5f);
        EXPECT_NEAR(got.g, tint.g * c.k, 1e-5f);
        EXPECT_NEAR(got.b, tint.b * c.k, 1e-5f);
        EXPECT_FLOAT_EQ(got.a, 1.0f) << "tinted surfaces are opaque";
    }
}

TEST(IconBakerTint, GivesEachSurfaceItsOwnCopyAndLeavesTheSharedModelAlone) {
    set_res_root(ZUL_SOURCE_DIR);
    ModelPtr model = load_model("assets/models/q_icons/Key.gltf");
    ASSERT_TRUE(model);
    std::vector<std::string> template_colours;
    for (const MaterialPtr& m : model->materials) template_colours.push_back(m ? m->albedo.to_hex_rgba() : "");
    std::unique_ptr<Node3D> inst = instantiate_model(*model);
    const Color tint = Color::from_hex("#f2c14e");
    icon_baker::tint_model(inst.get(), tint);
    int tinted = 0;
    std::vector<Node*> todo{inst.get()};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        for (const auto& c : n->children()) todo.push_back(c.get());
        auto* mi = dynamic_cast<MeshInstance3D*>(n);
        if (!mi) continue;
        for (size_t i = 0; i < mi->surface_count(); ++i) {
            MaterialPtr own = mi->mesh->surface_material(i);
            if (!own || !own->is_standard()) continue;
            MaterialPtr used = mi->surface_override_material(i);
            ASSERT_TRUE(used) << "a standard surface gets an override";
            EXPECT_NE(used.get(), own.get());
            const Color want = icon_baker::tinted_albedo(tint, own->albedo);
            EXPECT_NEAR(used->albedo.r, want.r, 1e-5f);
            EXPECT_NEAR(used->albedo.b, want.b, 1e-5f);
            ++tinted;
        }
    }
    EXPECT_GT(tinted, 0);
    // The template's own materials (shared by every instance of the file) keep their colours.
    for (size_t i = 0; i < model->materials.size(); ++i)
        if (model->materials[i]) {
            EXPECT_EQ(model->materials[i]->albedo.to_hex_rgba(), template_colours[i]) << i;
        }
}

TEST(IconBakerFraming, CameraStandsInFrontOfTheBoxAtTheDistanceThatFitsIt) {
    Aabb box;
    box.position = {-1.0f, 2.0f, -3.0f};
    box.size = {2.0f, 2.0f, 1.0f};  // diagonal 3, so r = 1.5
    box.empty = false;
    const glm::vec3 p = icon_baker::framing_camera_position(box);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_NEAR(p.z, -2.5f + 1.5f / std::tan(15.0f * 3.14159265f / 180.0f) * 0.92f, 1e-4f);
}

TEST(IconBakerBackdrop, RadialGradientRunsFromTheInnerToTheOuterColour) {
    const Color inner = Color::from_hex("#ffd27a");
    const Color outer = Color::from_hex("#c4541f");
    const Image img = icon_baker::radial_gradient(100, inner, outer, {0.5f, 0.38f}, {1.1f, 1.1f});
    ASSERT_EQ(img.width, 100);
    const Image::Rgba c = img.at(50, 38);
    EXPECT_NEAR(c.r, 255, 2);
    EXPECT_NEAR(c.g, 0xd2, 3);
    EXPECT_NEAR(c.b, 0x7a, 3);
    // The bottom-right corner lies 0.84 of the way from the centre to the end point.
    const Image::Rgba far = img.at(99, 99);
    const glm::vec2 p(0.995f, 0.995f);
    const float t = glm::length(p - glm::vec2(0.5f, 0.38f)) / glm::length(glm::vec2(0.6f, 0.72f));
    const Color want = inner.lerp(outer, t);
    EXPECT_NEAR(far.r, want.r * 255.0f, 2.0f);
    EXPECT_NEAR(far.g, want.g * 255.0f, 2.0f);
    EXPECT_NEAR(far.b, want.b * 255.0f, 2.0f);
    EXPECT_EQ(far.a, 255);
    // Beyond the end point the outer colour stays.
    const Image beyond = icon_baker::radial_gradient(10, inner, outer, {0.0f, 0.0f}, {0.3f, 0.0f});
    EXPECT_NEAR(beyond.at(9, 9).g, 0x54, 2);
    // Halfway along the gradient lies between the two.
    const Image::Rgba mid = img.at(80, 74);
    EXPECT_LT(mid.g, c.g);
    EXPECT_GT(mid.g, far.g);
}

TEST(IconBakerRun, OnlyWritesThatOnePictureWithTheRightShape) {
    struct Out {
        const char* file;
        int size;
    };
    struct Case {
        const char* only;
        std::vector<Out> files;  // in the order they are baked
        bool transparent;
    };
    const Case cases[] = {{"coin", {{"assets/ui/icons/coin.png", 256}}, true},
                          {"slot_plating", {{"assets/ui/icons/slot_plating.png", 256}, {"assets/ui/icons/slot_plating_empty.png", 256}}, true},
                          {"tank", {{"assets/ui/icons/tank.png", 256}}, true},
                          {"app", {{"assets/ui/app_icon.png", 512}, {"assets/ui/app_icon_192.png", 192}}, false},
                          {"app_maskable", {{"assets/ui/app_icon_maskable.png", 512}}, false}};
    for (const Case& c : cases) {
        const std::string res = make_scratch_res();
        const ToolRun r = bake(res, std::string("--only=") + c.only);
        EXPECT_EQ(r.exit_code, 0) << c.only;
        std::string want_out;
        std::vector<std::string> want_files;
        for (const Out& o : c.files) {
            want_out += "baked " + std::string(o.file) + " (" + std::to_string(o.size) + ", " + std::to_string(o.size) + ")\n";
            want_files.push_back(fs::relative(o.file, "assets/ui").string());
        }
        std::sort(want_files.begin(), want_files.end());
        EXPECT_EQ(r.out, want_out);
        EXPECT_EQ(pngs_under(fs::path(res) / "assets/ui"), want_files);
        for (const Out& o : c.files) {
            const Image img = load_image((fs::path(res) / o.file).string());
            if (c.transparent && std::string(o.file).ends_with("_empty.png")) {
                ASSERT_EQ(img.width, o.size);
                EXPECT_EQ(img.at(0, 0).a, 0) << o.file << ": an outline on clear ground";
            } else if (c.transparent) {
                expect_icon_picture(img, o.size, c.only);
            } else {
                ASSERT_EQ(img.width, o.size);
                ASSERT_EQ(img.height, o.size);
                EXPECT_EQ(img.at(0, 0).a, 255) << o.file << ": app icons are opaque to their corners";
                // The top-left is the warm backdrop.
                EXPECT_GT(int(img.at(4, 4).r), int(img.at(4, 4).b) + 60) << o.file;
            }
        }
        fs::remove_all(res);
    }
}

TEST(IconBakerResize, AreaAveragingWeighsEachOldPixelByTheShareItCovers) {
    // Three pixels across into two: the middle one is split half and half.
    Image img = make_image(3, 1);
    img.set(0, 0, {30, 0, 0, 255});
    img.set(1, 0, {90, 0, 0, 255});
    img.set(2, 0, {240, 60, 0, 0});
    const Image two = icon_baker::resize_area(img, 2, 1);
    ASSERT_EQ(two.width, 2);
    ASSERT_EQ(two.height, 1);
    EXPECT_EQ(two.at(0, 0).r, 50);   // (30 * 2 + 90) / 3
    EXPECT_EQ(two.at(1, 0).r, 190);  // (90 + 240 * 2) / 3
    EXPECT_EQ(two.at(1, 0).g, 40);
    EXPECT_EQ(two.at(1, 0).a, 85);
    // A flat picture stays flat at any size, and a same-size resize is a copy.
    const Image flat = make_image(512, 512, {200, 100, 50, 255});
    const Image small = icon_baker::resize_area(flat, 192, 192);
    for (auto [x, y] : {std::pair{0, 0}, {191, 191}, {77, 140}}) {
        EXPECT_EQ(small.at(x, y).r, 200);
        EXPECT_EQ(small.at(x, y).b, 50);
    }
    Image mixed = make_image(4, 4);
    for (int i = 0; i < 16; ++i) mixed.set(i % 4, i / 4, {uint8_t(i * 9), uint8_t(255 - i), 7, uint8_t(i * 16)});
    EXPECT_EQ(icon_baker::resize_area(mixed, 4, 4).pixels, mixed.pixels);
}

TEST(IconBakerRun, UnknownNameBakesNothing) {
    const std::string res = make_scratch_res();
    const ToolRun r = bake(res, "--only=coin --only=no_such_icon");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(pngs_under(fs::path(res) / "assets/ui").empty());
    fs::remove_all(res);
}

// One full run into a scratch folder, shared by the tests that read its pictures.
class IconBakerFullRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        res_ = new std::string(make_scratch_res());
        first_ = new ToolRun(bake(*res_, ""));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*res_);
        delete res_;
        delete first_;
        res_ = nullptr;
        first_ = nullptr;
    }
    static fs::path ui_dir() { return fs::path(*res_) / "assets/ui"; }
    static std::string* res_;
    static ToolRun* first_;
};
std::string* IconBakerFullRun::res_ = nullptr;
ToolRun* IconBakerFullRun::first_ = nullptr;

TEST_F(IconBakerFullRun, WritesEveryPictureOnceAndRepeatsItByteForByte) {
    EXPECT_EQ(first_->exit_code, 0);
    // One line per picture: each baked row of the icon list (a slot's empty outline after it),
    // then the three app icons.
    std::string want;
    std::vector<std::string> want_files;
    for (const IconDef& icon : icon_list()) {
        if (!is_baked(icon)) continue;
        std::vector<std::string> outs{icon_file(icon)};
        if (icon.empty_look) outs.push_back(empty_icon_file(icon));
        for (const std::string& f : outs) {
            want += "baked " + f + " (256, 256)\n";
            want_files.push_back(fs::relative(f, "assets/ui").string());
        }
    }
    want += "baked assets/ui/app_icon.png (512, 512)\nbaked assets/ui/app_icon_192.png (192, 192)\n"
            "baked assets/ui/app_icon_maskable.png (512, 512)\n";
    for (const char* f : {"app_icon.png", "app_icon_192.png", "app_icon_maskable.png"}) want_files.push_back(f);
    std::sort(want_files.begin(), want_files.end());
    EXPECT_EQ(first_->out, want);
    const std::vector<std::string> files = pngs_under(ui_dir());
    ASSERT_EQ(files, want_files);
    for (const IconDef& icon : icon_list())
        if (is_baked(icon)) expect_icon_picture(load_image((fs::path(*res_) / icon_file(icon)).string()), 256, icon.name);
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(file_bytes(ui_dir() / f));
    EXPECT_EQ(bake(*res_, "").exit_code, 0);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(file_bytes(ui_dir() / files[i]) == before[i]) << files[i] << " changed on a second run";
}

// The committed pictures are what the baker makes today: a model, the badge or the baker changed
// without `make icons` shows here, by the number of pixels that differ.
TEST_F(IconBakerFullRun, CommittedPicturesEqualAFreshBake) {
    const std::vector<std::string> files = pngs_under(ui_dir());
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        const Image fresh = load_image((ui_dir() / f).string());
        const Image kept = load_image((fs::path(ZUL_SOURCE_DIR) / "assets/ui" / f).string());
        ASSERT_FALSE(kept.empty()) << f << " is not committed";
        ASSERT_EQ(kept.width, fresh.width) << f;
        ASSERT_EQ(kept.height, fresh.height) << f;
        int differ = 0;
        for (size_t i = 0; i < fresh.pixels.size(); i += 4)
            if (std::memcmp(&fresh.pixels[i], &kept.pixels[i], 4) != 0) ++differ;
        EXPECT_EQ(differ, 0) << f << ": pixels that differ from a fresh bake (run make icons)";
    }
}

// The small app icon is the big one scaled down; the maskable one shows nothing but its
// backdrop outside the launcher's safe circle, so no mask cuts the tank or the badge.
TEST_F(IconBakerFullRun, InstallIconsComeFromTheAppIconAndKeepTheSafeCircle) {
    const Image big = load_image((ui_dir() / "app_icon.png").string());
    const Image small = load_image((ui_dir() / "app_icon_192.png").string());
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(small.pixels, icon_baker::resize_area(big, icon_baker::APP_SMALL_PX, icon_baker::APP_SMALL_PX).pixels);
    const Image mask = load_image((ui_dir() / "app_icon_maskable.png").string());
    ASSERT_EQ(mask.width, icon_baker::APP_PX);
    ASSERT_EQ(mask.height, icon_baker::APP_PX);
    const Image backdrop = icon_baker::app_backdrop(icon_baker::APP_PX);
    const float c = float(icon_baker::APP_PX) * 0.5f, r = c * icon_baker::MASKABLE_SAFE;
    int outside = 0, off = 0, inside_off = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const Image::Rgba m = mask.at(x, y), b = backdrop.at(x, y);
            const bool same = m.a == 255 && std::abs(m.r - b.r) <= 3 && std::abs(m.g - b.g) <= 3 && std::abs(m.b - b.b) <= 3;
            if (std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) > r) {
                ++outside;
                off += same ? 0 : 1;
            } else {
                inside_off += same ? 0 : 1;
            }
        }
    EXPECT_EQ(off, 0) << "of " << outside << " pixels outside the safe circle";
    EXPECT_GT(inside_off, int(3.14159f * r * r * 0.3f)) << "the tank and badge fill the circle";
}

namespace {

// The committed picture of an icon row (equal to a fresh bake, see above).
Image committed(const std::string& rel) { return load_image((fs::path(ZUL_SOURCE_DIR) / rel).string()); }

// What an icon's picture covers: the box round its pixels at least half covered, and how many
// of its pixels are, both as shares of the square.
struct Cover {
    float box = 0.0f;
    float ink = 0.0f;
};
Cover cover_of(const Image& img) {
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1, ink = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y).a >= 128) {
                ++ink;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    const float area = float(img.width) * float(img.height);
    if (x1 < 0) return {};
    return {float(x1 - x0 + 1) * float(y1 - y0 + 1) / area, float(ink) / area};
}

// An icon seen at 32 x 32: colour multiplied by coverage, so two pictures compare by what shows.
std::vector<float> thumb(const Image& img) {
    const Image t = icon_baker::resize_area(img, 32, 32);
    std::vector<float> out;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Image::Rgba p = t.at(x, y);
            const float a = float(p.a) / 255.0f;
            for (float c : {float(p.r), float(p.g), float(p.b)}) out.push_back(c / 255.0f * a);
            out.push_back(a);
        }
    return out;
}

}  // namespace

// Every baked icon reads at 64 pixels: a bold subject framed to fill its square (the box round
// it at least 60 %, at least 30 % of the square solidly covered, so no thin line), with the light
// rim round it that keeps it apart from dark tiles and blue or yellow buttons alike.
TEST(IconLooks, EveryIconFillsItsSquareBoldlyInsideALightRim) {
    for (const IconDef& icon : icon_list()) {
        if (!is_baked(icon)) continue;
        const Image img = committed(icon_file(icon));
        ASSERT_EQ(img.width, icon_baker::ICON_PX) << icon.name;
        const Cover c = cover_of(img);
        EXPECT_GE(c.box, 0.60f) << icon.name;
        EXPECT_GE(c.ink, 0.30f) << icon.name;
        // Walking in from the left edge along the middle row (and the middle column when the
        // row misses the subject), the first solid pixel is the light rim.
        bool found = false;
        for (int pass = 0; pass < 2 && !found; ++pass)
            for (int i = 0; i < img.width && !found; ++i) {
                const Image::Rgba p = pass == 0 ? img.at(i, img.height / 2) : img.at(img.width / 2, i);
                if (p.a < 250) continue;
                found = true;
                EXPECT_GT(std::min({p.r, p.g, p.b}), 200) << icon.name << ": the edge of the subject is its light rim";
            }
        EXPECT_TRUE(found) << icon.name;
    }
}

// An empty slot shows its icon's outline: a light ring round the silhouette, and inside it the
// tile shows through a see-through dark fill (never a faded copy of the icon).
TEST(IconLooks, EmptySlotsAreALightOutlineOfTheirIcon) {
    int slots = 0;
    for (const IconDef& icon : icon_list()) {
        if (!icon.empty_look) continue;
        ++slots;
        const Image full = committed(icon_file(icon));
        const Image empty = committed(empty_icon_file(icon));
        ASSERT_EQ(empty.width, full.width) << icon.name;
        int inside = 0, see_through = 0, ring = 0;
        for (int y = 0; y < full.height; ++y)
            for (int x = 0; x < full.width; ++x) {
                const Image::Rgba f = full.at(x, y), e = empty.at(x, y);
                const bool light = e.a == 255 && std::min({e.r, e.g, e.b}) > 200;
                ring += light ? 1 : 0;
                // Where the full icon shows its own subject (not its rim), the empty one is clear-ish.
                const bool subject = f.a == 255 && std::min({f.r, f.g, f.b}) <= 200;
                if (!subject) continue;
                ++inside;
                see_through += e.a < 160 ? 1 : 0;
            }
        EXPECT_GT(ring, full.width * 4) << icon.name << ": a light ring";
        ASSERT_GT(inside, 0) << icon.name;
        EXPECT_GT(see_through, inside * 9 / 10) << icon.name << ": the tile shows inside the outline";
    }
    EXPECT_GT(slots, 0);
}

// No two icons look alike at a glance: seen at 32 pixels, any two differ by a clear share of
// what they show (the raid is not the cannon, the engine not the turbo's can and so on).
TEST(IconLooks, EveryIconLooksUnlikeEveryOther) {
    std::vector<std::pair<std::string, std::vector<float>>> seen;
    for (const IconDef& icon : icon_list())
        if (is_baked(icon)) seen.push_back({icon.name, thumb(committed(icon_file(icon)))});
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) {
            float diff = 0.0f;
            for (size_t k = 0; k < seen[i].second.size(); ++k) diff += std::abs(seen[i].second[k] - seen[j].second[k]);
            diff /= float(seen[i].second.size());
            EXPECT_GT(diff, 0.08f) << seen[i].first << " and " << seen[j].first << " look alike";
        }
}

// The platform pieces around the renderer: node transforms, cameras and screen projection,
// bounding boxes of primitives, noise textures, images on disk, project settings, web
// addresses, the window display's facts and events, off-screen views and the capture size.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <glm/gtc/matrix_transform.hpp>

#include "addons/vemo_core/remote.h"
#include "engine/core/res.h"
#include "engine/os/os.h"
#include "engine/os/project_settings.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/sub_viewport.h"
#include "render_test_util.h"

using namespace zul;
using namespace zul::test;

namespace {

void expect_vec(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("zul_platform_" + std::to_string(::getpid()) + "_" + name)).string();
}

}  // namespace

TEST(RenderNode3D, GlobalTransformsComposeAndInvert) {
    SceneTree tree;
    auto* parent = tree.root()->make_child<Node3D>("p");
    parent->position = {10, 0, 0};
    parent->set_rotation_degrees({0, 90, 0});  // +X of the child becomes -Z of the world
    parent->scale = glm::vec3(2.0f);
    auto* child = parent->make_child<Node3D>("c");
    child->position = {1, 0, 0};
    expect_vec(child->global_position(), {10, 0, -2});
    child->set_global_position({0, 4, 0});
    expect_vec(child->global_position(), {0, 4, 0});
    expect_vec(parent->rotation_degrees(), {0, 90, 0});
    // Decomposing a transform gives the same parts back.
    Node3D other("o");
    other.set_transform(child->global_transform());
    expect_vec(other.scale, {2, 2, 2});
}

TEST(RenderNode3D, LookAtPointsMinusZAtTheTarget) {
    SceneTree tree;
    auto* cam = tree.root()->make_child<Camera3D>("cam");
    cam->look_at_from_position({0, 5, 5}, {0, 0, 0});
    glm::mat4 g = cam->global_transform();
    glm::vec3 fwd = -glm::normalize(glm::vec3(g[2]));
    expect_vec(fwd, glm::normalize(glm::vec3(0, -5, -5)));
    EXPECT_NEAR(glm::vec3(g[0]).y, 0.0f, 1e-5);  // no roll: right stays horizontal
    // Straight down with the default up still gives a valid frame.
    cam->look_at_from_position({0, 5, 0}, {0, 0, 0});
    g = cam->global_transform();
    expect_vec(-glm::normalize(glm::vec3(g[2])), {0, -1, 0});
    EXPECT_NEAR(glm::length(glm::vec3(g[0])), 1.0f, 1e-5);
}

TEST(RenderCamera, ProjectsPointsToPixelsAndTellsBehind) {
    SceneTree tree;
    auto* cam = tree.root()->make_child<Camera3D>("cam");
    cam->position = {0, 0, 10};
    cam->fov = 90;
    cam->keep_aspect = KeepAspect::KEEP_HEIGHT;
    glm::vec2 vp(200, 100);
    glm::vec2 centre = cam->unproject_position({0, 0, 0}, vp);
    EXPECT_NEAR(centre.x, 100, 1e-3);
    EXPECT_NEAR(centre.y, 50, 1e-3);
    // 90 degrees vertical: at distance 10 the top edge is y = 10 (pixel row 0).
    EXPECT_NEAR(cam->unproject_position({0, 10, 0}, vp).y, 0, 1e-3);
    EXPECT_NEAR(cam->unproject_position({10, 0, 0}, vp).x, 150, 1e-3);  // x grows to the right
    EXPECT_FALSE(cam->is_position_behind({0, 0, 0}));
    EXPECT_TRUE(cam->is_position_behind({0, 0, 11}));
    // Keeping the width makes the field of view horizontal.
    cam->keep_aspect = KeepAspect::KEEP_WIDTH;
    EXPECT_NEAR(cam->unproject_position({10, 0, 0}, vp).x, 200, 1e-3);
    // Orthogonal: size is the kept extent.
    cam->projection = Projection::ORTHOGONAL;
    cam->size = 20;
    EXPECT_NEAR(cam->unproject_position({10, 0, -50}, vp).x, 200, 1e-3);
    cam->keep_aspect = KeepAspect::KEEP_HEIGHT;
    EXPECT_NEAR(cam->unproject_position({0, 10, 0}, vp).y, 0, 1e-3);
}

TEST(RenderCamera, CurrentCameraIsOnePerWorld) {
    SceneTree tree;
    auto* a = tree.root()->make_child<Camera3D>("a");
    auto* b = tree.root()->make_child<Camera3D>("b");
    auto* view = tree.root()->make_child<SubViewport>(64, 64);
    auto* c = view->make_child<Camera3D>("c");
    EXPECT_EQ(find_world_camera(tree.root()), a);  // none marked: the first
    b->make_current();
    c->make_current();  // another world: b stays current
    EXPECT_TRUE(b->current);
    EXPECT_EQ(find_world_camera(tree.root()), b);
    EXPECT_EQ(find_world_camera(view), c);
    a->make_current();
    EXPECT_FALSE(b->current);
    EXPECT_EQ(c->viewport_size(), glm::vec2(64, 64));
}

// A camera projects for the view it is told it is shown in, never for the display: the same
// camera framed for a phone held upright and turned sideways sees the width that aspect gives.
TEST(RenderCamera, ProjectsForTheViewportItIsGiven) {
    // A display of another shape is current: none of the answers below may come from it.
    std::unique_ptr<Display> display = make_headless_display(300, 100);
    set_current_display(display.get());
    struct Unset {
        ~Unset() { set_current_display(nullptr); }
    } unset;
    SceneTree tree;
    auto* cam = tree.root()->make_child<Camera3D>("cam");
    cam->position = {0, 0, 10};
    cam->fov = 90;  // keeping the height: the view's top edge is 10 up at distance 10
    cam->keep_aspect = KeepAspect::KEEP_HEIGHT;

    // Without a viewport the camera has no size: points land on (0, 0) and the aspect is 1.
    EXPECT_EQ(cam->viewport_size(), glm::vec2(0, 0));
    EXPECT_FLOAT_EQ(cam->viewport_aspect(), 1.0f);
    EXPECT_EQ(cam->unproject_position({3, 4, 0}), glm::vec2(0, 0));

    struct Case {
        const char* what;
        glm::vec2 size;
        float aspect;
    };
    for (const Case& c : {Case{"portrait", {540, 960}, 0.5625f}, Case{"landscape", {960, 540}, 960.0f / 540.0f}}) {
        SCOPED_TRACE(c.what);
        cam->set_viewport_size(c.size);
        EXPECT_EQ(cam->viewport_size(), c.size);
        EXPECT_FLOAT_EQ(cam->viewport_aspect(), c.aspect);
        // The right edge of the view lies 10 x aspect to the side; the top edge 10 up.
        const glm::vec2 right = cam->unproject_position({10.0f * c.aspect, 0, 0});
        EXPECT_NEAR(right.x, c.size.x, 1e-2);
        EXPECT_NEAR(right.y, c.size.y * 0.5f, 1e-2);
        EXPECT_NEAR(cam->unproject_position({0, 10, 0}).y, 0.0f, 1e-2);
        const glm::vec2 centre = cam->unproject_position({0, 0, 0});
        EXPECT_NEAR(centre.x, c.size.x * 0.5f, 1e-3);
        EXPECT_NEAR(centre.y, c.size.y * 0.5f, 1e-3);
        // The projection matrix for that aspect says the same.
        const glm::vec4 clip = cam->projection_matrix(cam->viewport_aspect()) * cam->view_matrix() *
                               glm::vec4(10.0f * c.aspect, 10.0f, 0.0f, 1.0f);
        EXPECT_NEAR(clip.x / clip.w, 1.0f, 1e-4);
        EXPECT_NEAR(clip.y / clip.w, 1.0f, 1e-4);
    }

    // A size without area forgets the viewport again; a camera inside an off-screen view then
    // takes the view's size.
    cam->set_viewport_size({0, 200});
    EXPECT_EQ(cam->viewport_size(), glm::vec2(0, 0));
    auto* view = tree.root()->make_child<SubViewport>(80, 40);
    auto* inner = view->make_child<Camera3D>("inner");
    EXPECT_EQ(inner->viewport_size(), glm::vec2(80, 40));
    inner->set_viewport_size({20, 10});
    EXPECT_EQ(inner->viewport_size(), glm::vec2(20, 10)) << "a given size wins over the view's";
}

TEST(RenderMesh, PrimitiveBoxesMatchTheirParameters) {
    struct Case {
        const char* name;
        MeshPtr mesh;
        glm::vec3 size;
        float eps = 2e-3f;  // coarse round meshes fall short of their radius between segments
    };
    Case cases[] = {
        {"plane", make_plane_mesh({4, 2}), {4, 0, 2}},
        {"box", make_box_mesh({1, 2, 3}), {1, 2, 3}},
        {"sphere", make_sphere_mesh(0.11f, 0.22f, 10, 5), {0.22f, 0.22f, 0.22f}, 0.025f},
        {"ellipsoid", make_sphere_mesh(1.0f, 4.0f, 16, 8), {2, 4, 2}},
        {"cylinder", make_cylinder_mesh(0.025f, 0.025f, 0.95f, 12), {0.05f, 0.95f, 0.05f}},
        {"cone", make_cylinder_mesh(0.0f, 1.0f, 2.0f, 64), {2, 2, 2}},
        {"prism", make_prism_mesh({0.5f, 0.32f, 0.04f}), {0.5f, 0.32f, 0.04f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Aabb box = c.mesh->aabb();
        EXPECT_NEAR(box.size.x, c.size.x, c.eps);
        EXPECT_NEAR(box.size.y, c.size.y, c.eps);
        EXPECT_NEAR(box.size.z, c.size.z, c.eps);
        expect_vec(box.center(), {0, 0, 0}, c.eps);
        EXPECT_GT(c.mesh->triangle_count(), 0u);
        // Every triangle faces outward: its normal points away from the centre.
        const Surface& s = c.mesh->surfaces[0];
        for (size_t i = 0; i < s.indices.size(); i += 3) {
            glm::vec3 a = s.vertices[s.indices[i]].pos, b = s.vertices[s.indices[i + 1]].pos, d = s.vertices[s.indices[i + 2]].pos;
            glm::vec3 n = glm::cross(b - a, d - a);
            if (glm::length(n) < 1e-9f) continue;
            glm::vec3 mid = (a + b + d) / 3.0f;
            if (std::string(c.name) == "plane") EXPECT_GT(n.y, 0.0f);
            else EXPECT_GE(glm::dot(n, mid), -1e-6f);
        }
    }
}

TEST(RenderMesh, BoxInAnotherNodesFrameFollowsTransforms) {
    SceneTree tree;
    auto* tank = tree.root()->make_child<Node3D>("tank");
    tank->position = {5, 0, 0};
    auto* gfx = tank->make_child<Node3D>("gfx");
    gfx->set_rotation_degrees({0, 180, 0});
    gfx->scale = glm::vec3(2.0f);
    auto* part = gfx->make_child<MeshInstance3D>("part", make_box_mesh({1, 1, 1}));
    part->position = {1, 0, 0};
    Aabb in_tank = subtree_aabb(gfx, tank);  // the part sits at x = -2 in the tank's frame
    EXPECT_NEAR(in_tank.center().x, -2.0f, 1e-4);
    EXPECT_NEAR(in_tank.size.x, 2.0f, 1e-4);
    // Outside the tree the chain of local transforms gives the same box.
    auto detached = tree.root()->remove_child(tank);
    Aabb local = subtree_aabb(gfx, static_cast<Node3D*>(detached.get()));
    EXPECT_NEAR(local.center().x, -2.0f, 1e-4);
    Node3D empty("e");
    Aabb none = subtree_aabb(&empty, &empty);
    EXPECT_TRUE(none.empty);
    expect_vec(none.position, {0, 0, 0});
}

TEST(RenderTexture, NoiseTilesAndRecoloursWithoutNewNoise) {
    NoiseTexture tex(64, 3, 0.06, 5);
    // Seamless: the wrap-around step is no larger than steps inside the picture.
    double inner = 0, wrap = 0;
    for (int y = 0; y < 64; ++y) {
        inner = std::max(inner, static_cast<double>(std::abs(tex.noise_at(31, y) - tex.noise_at(32, y))));
        wrap = std::max(wrap, static_cast<double>(std::abs(tex.noise_at(63, y) - tex.noise_at(0, y))));
    }
    EXPECT_LT(wrap, inner * 2.0 + 0.02);
    float before = tex.noise_at(10, 20);
    uint64_t v = tex.version();
    tex.set_gradient(Color(0, 0, 0), Color(1, 0, 0));
    EXPECT_GT(tex.version(), v);
    EXPECT_EQ(tex.noise_at(10, 20), before);
    Image::Rgba p = tex.image().at(10, 20);
    EXPECT_NEAR(p.r, std::lround(before * 255.0f), 1);
    EXPECT_EQ(p.g, 0);
    tex.set_gradient(Color(0, 0, 1), Color(0, 0, 1));
    EXPECT_EQ(tex.image().at(10, 20).b, 255);
}

namespace {

// The noise of a NoiseTexture written the plain way: every texel sums its octaves, each the
// gradient noise of the four lattice points around it, each gradient's angle from the lattice
// point's hash. The texture must give these values exactly (the ground's look is made of them).
uint32_t plain_lattice_hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float plain_gradient_noise(double x, double y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto grad = [&](int ix, int iy, double dx, double dy) {
        const int px = ((ix % period) + period) % period, py = ((iy % period) + period) % period;
        const double ang = (plain_lattice_hash(px, py, seed) & 0xffff) / 65536.0 * 6.283185307179586;
        return std::cos(ang) * dx + std::sin(ang) * dy;
    };
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const double n00 = grad(x0, y0, fx, fy), n10 = grad(x0 + 1, y0, fx - 1, fy);
    const double n01 = grad(x0, y0 + 1, fx, fy - 1), n11 = grad(x0 + 1, y0 + 1, fx - 1, fy - 1);
    const double u = fade(fx), v = fade(fy);
    const double nx0 = n00 + (n10 - n00) * u, nx1 = n01 + (n11 - n01) * u;
    return static_cast<float>((nx0 + (nx1 - nx0) * v) * 1.41421356);
}

std::vector<float> plain_noise(int size, int octaves, double frequency, uint32_t seed) {
    const int period = std::max(1, static_cast<int>(std::lround(size * frequency)));
    std::vector<float> out(static_cast<size_t>(size) * size);
    float lo = 1e9f, hi = -1e9f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum = 0.0, amp = 1.0, norm = 0.0;
            int p = period;
            for (int o = 0; o < octaves; ++o) {
                const double cells = static_cast<double>(p) / size;
                sum += amp * plain_gradient_noise(x * cells, y * cells, p, seed + static_cast<uint32_t>(o) * 101u);
                norm += amp;
                amp *= 0.5;
                p *= 2;
            }
            const float v = static_cast<float>(sum / norm);
            out[static_cast<size_t>(y) * size + x] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const float span = hi - lo > 1e-6f ? hi - lo : 1.0f;
    for (float& v : out) v = (v - lo) / span;
    return out;
}

}  // namespace

TEST(RenderTexture, NoiseIsExactlyThePlainSumOfOctaves) {
    struct Case {
        int size, octaves;
        double frequency;
        uint32_t seed;
    };
    // The arena's ground and road, a tiny period, one cell, many octaves, a large seed.
    const Case cases[] = {{256, 3, 0.035, 11}, {256, 3, 0.06, 23}, {64, 3, 0.06, 5}, {32, 2, 0.1, 3},
                          {16, 1, 0.01, 0},    {40, 6, 0.2, 7},     {24, 4, 0.5, 0xfffffff0u}};
    for (const Case& c : cases) {
        NoiseTexture tex(c.size, c.octaves, c.frequency, c.seed);
        const std::vector<float> want = plain_noise(c.size, c.octaves, c.frequency, c.seed);
        int wrong = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                if (tex.noise_at(x, y) != want[static_cast<size_t>(y) * c.size + x]) ++wrong;
        EXPECT_EQ(wrong, 0) << c.size << " texels, " << c.octaves << " octaves, frequency " << c.frequency;
    }
}

TEST(RenderImage, HalfSizeAveragesEachTwoByTwoBlockRounded) {
    // Pixels given as grey levels (r = g = b = alpha) row by row.
    struct Case {
        int w, h;
        std::vector<int> in;
        int ow, oh;
        std::vector<int> out;
    };
    const Case cases[] = {
        {4, 2, {0, 4, 10, 11, 8, 12, 10, 11}, 2, 1, {6, 11}},   // (0+4+8+12)/4, (10+11+10+11+2)/4 rounded
        {2, 2, {0, 0, 0, 1}, 1, 1, {0}},                       // 1/4 rounds down
        {2, 2, {0, 0, 1, 1}, 1, 1, {1}},                       // 2/4 rounds up
        {3, 1, {10, 20, 200}, 1, 1, {15}},                     // odd width: the last column is left out
        {1, 3, {9, 30, 90}, 1, 1, {20}},                       // one column: the column is its own pair
        {1, 1, {77}, 1, 1, {77}},                              // 1 x 1 stays 1 x 1
        {2, 2, {255, 255, 255, 255}, 1, 1, {255}},             // no overflow
    };
    for (const Case& c : cases) {
        Image img = make_image(c.w, c.h);
        for (int i = 0; i < c.w * c.h; ++i) {
            const uint8_t v = uint8_t(c.in[size_t(i)]);
            img.set(i % c.w, i / c.w, {v, v, v, v});
        }
        const Image half = half_size(img);
        ASSERT_EQ(half.width, c.ow) << c.w << "x" << c.h;
        ASSERT_EQ(half.height, c.oh) << c.w << "x" << c.h;
        for (int i = 0; i < c.ow * c.oh; ++i) {
            const Image::Rgba p = half.at(i % c.ow, i / c.ow);
            EXPECT_EQ(int(p.r), c.out[size_t(i)]) << c.w << "x" << c.h << " pixel " << i;
            EXPECT_EQ(int(p.a), c.out[size_t(i)]) << c.w << "x" << c.h << " pixel " << i;
        }
    }
    EXPECT_TRUE(half_size(Image{}).empty());
    // Channels stay apart.
    Image rgba = make_image(2, 2, {10, 20, 30, 40});
    const Image::Rgba p = half_size(rgba).at(0, 0);
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 20);
    EXPECT_EQ(p.b, 30);
    EXPECT_EQ(p.a, 40);
}

TEST(RenderImage, PngAndJpegRoundTripTopRowFirst) {
    Image img = make_image(8, 4, {0, 0, 255, 255});
    for (int x = 0; x < 8; ++x) img.set(x, 0, {255, 0, 0, 128});  // the top row is red, half transparent
    std::string png = temp_path("a.png"), jpg = temp_path("a.jpg");
    ASSERT_TRUE(write_image(img, png));
    ASSERT_TRUE(write_image(img, jpg, 0.88));
    Image back = load_image(png);
    ASSERT_EQ(back.width, 8);
    EXPECT_EQ(back.at(3, 0).r, 255);
    EXPECT_EQ(back.at(3, 0).a, 128);
    EXPECT_EQ(back.at(3, 3).b, 255);
    Image j = load_image(jpg);
    ASSERT_EQ(j.height, 4);
    EXPECT_GT(j.at(3, 3).b, 180);
    EXPECT_EQ(j.at(3, 3).a, 255);
    std::ifstream f(jpg, std::ios::binary);
    unsigned char soi[2] = {0, 0};
    f.read(reinterpret_cast<char*>(soi), 2);
    EXPECT_EQ(soi[0], 0xFF);
    EXPECT_EQ(soi[1], 0xD8);
    flip_rows(back);
    EXPECT_EQ(back.at(3, 3).r, 255);
    EXPECT_FALSE(write_png(img, "/nonexistent-dir/zul/x.png"));
    EXPECT_TRUE(load_image("/nonexistent-dir/zul/x.png").empty());
}

TEST(RenderPlatform, ProjectSettingsReadTheVersion) {
    std::string dir = temp_path("res");
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/project.json") << R"({"application/config/version": "1.2.3", "display/w": 540})";
    std::string old = res_root();
    set_res_root(dir);
    EXPECT_EQ(project_setting("application/config/version"), "1.2.3");
    EXPECT_EQ(project_setting("display/w"), "540");
    EXPECT_EQ(project_setting("missing/key", "none"), "none");
    set_res_root(old);
    EXPECT_FALSE(project_setting("application/config/version").empty());  // the repository's own file
}

TEST(RenderPlatform, OnlyWebAddressesAreOpenable) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://example.org/games?from=settings", true},
                 {"http://example.org", true},
                 {"HTTPS://EXAMPLE.ORG", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"https://", false},
                 {"https://a.org/x y", false},
                 {"https://a.org/\n--flag", false},
                 {"", false},
                 {"ftp://a.org", false},
                 {"http:///etc/passwd", false},  // no host: the remote configuration refused it, this did not
                 {"https://a.org/\"quoted\"", false},
                 {"https://a.org/`x`", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(is_openable_url(c.url), c.ok) << c.url;
        EXPECT_EQ(RemoteConfig::is_web_address(c.url), c.ok) << c.url;  // one filter for both
    }
}

// The launcher gets the address as its one argument (no shell between), a missing launcher is
// reported as a failure, and an address that is not openable never reaches a launcher.
TEST(RenderPlatform, WebAddressGoesToTheLauncherAsOneArgumentAndAMissingLauncherFails) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/zul_launcher_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path got = dir / "got.txt";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << got.string() << ".tmp\" && /bin/mv \""
               << got.string() << ".tmp\" \"" << got.string() << "\"\n";
    }
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const char* old_path = getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    setenv("PATH", dir.c_str(), 1);
    const std::string url = "https://example.org/games?from=settings&a=$(touch%20x);b";
    EXPECT_TRUE(open_web_address(url));
    std::string text;
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::ifstream in(got);
        std::getline(in, text, '\0');
        if (text.empty()) usleep(10'000);
    }
    EXPECT_EQ(text, "1|" + url);
    fs::remove(got);
    EXPECT_FALSE(open_web_address("file:///etc/passwd"));
    const fs::path empty = dir / "empty";
    fs::create_directory(empty);
    setenv("PATH", empty.c_str(), 1);
    EXPECT_FALSE(open_web_address("https://example.org"));  // no launcher: a failure, not a success
    // A launcher that runs and fails (no browser, no handler) is a failure too, told on stderr.
    {
        std::ofstream script(empty / "xdg-open");
        script << "#!/bin/sh\nexit 3\n";
    }
    fs::permissions(empty / "xdg-open", fs::perms::owner_all);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_web_address("https://example.org"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "cannot open https://example.org: the launcher xdg-open failed (exit code 3)\n");
    setenv("PATH", saved.c_str(), 1);
    usleep(50'000);
    EXPECT_FALSE(fs::exists(got));
    fs::remove_all(dir);
}

TEST(RenderPlatform, WindowDisplayReportsFactsAndBackgrounding) {
    ZUL_REQUIRE_GL(gl, 90, 160);
    Display& d = *gl.display;
    EXPECT_FALSE(d.is_headless());
    EXPECT_EQ(d.server_name(), "offscreen");
    EXPECT_EQ(d.width(), 90);
    EXPECT_EQ(d.height(), 160);
    EXPECT_GT(d.content_scale(), 0.0);
    double dt = d.next_dt();
    EXPECT_GE(dt, 0.0);
    EXPECT_LE(dt, 0.1);
    SceneTree tree;
    d.poll_events(tree);  // drain whatever the window produced on its own first
    int backgrounded = 0;
    tree.went_to_background.connect([&backgrounded]() { ++backgrounded; });
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&ev);
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&bg);
    EXPECT_TRUE(d.poll_events(tree));
    EXPECT_EQ(backgrounded, 2);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(d.poll_events(tree));
    EXPECT_FALSE(d.open_url("file:///etc/passwd"));
}

TEST(RenderPlatform, CaptureSizeRendersAtExactlyThatSize) {
    ZUL_REQUIRE_GL(gl, 50, 50);
    SceneTree tree;
    auto* env = tree.root()->make_child<WorldEnvironment>();
    env->environment->background_color = Color(0, 1, 0);
    tree.root()->make_child<Camera3D>("cam");
    gl.display->set_capture_size(120, 80);
    gl.renderer->attach(tree, *gl.display);
    int overlay_w = 0, overlay_h = 0;
    gl.renderer->draw_overlay = [&](int w, int h) {
        overlay_w = w;
        overlay_h = h;
    };
    tree.frame(1.0 / 60.0);
    gl.display->present();
    Image img = gl.renderer->capture_frame();
    EXPECT_EQ(img.width, 120);
    EXPECT_EQ(img.height, 80);
    EXPECT_EQ(overlay_w, 120);
    EXPECT_EQ(overlay_h, 80);
    EXPECT_EQ(img.at(60, 40).g, 255);
    EXPECT_EQ(main_view_size(), glm::ivec2(120, 80));
}

TEST(RenderPlatform, OffscreenViewHasItsOwnWorldMsaaAndTransparentClear) {
    ZUL_REQUIRE_GL(gl, 32, 32);
    SceneTree tree;
    // The main world: a red background and a big white box that must not leak into the view.
    auto* env = tree.root()->make_child<WorldEnvironment>();
    env->environment->background_color = Color(1, 0, 0);
    tree.root()->make_child<Camera3D>("main_cam")->position = {0, 0, 5};
    tree.root()->make_child<MeshInstance3D>("main_box", make_box_mesh({3, 3, 3}))
        ->set_surface_override_material(0, make_unshaded_material(Color(1, 1, 1)));
    // The view: transparent, with a green diamond drawn with 4x multisampling.
    auto* view = tree.root()->make_child<SubViewport>(48, 48);
    view->transparent_bg = true;
    view->msaa_4x = true;
    auto* cam = view->make_child<Camera3D>("cam");
    cam->position = {0, 0, 5};
    cam->projection = Projection::ORTHOGONAL;
    cam->size = 4;
    auto* d = view->make_child<MeshInstance3D>("diamond", make_box_mesh({1.5f, 1.5f, 0.1f}));
    d->set_rotation_degrees({0, 0, 45});
    d->set_surface_override_material(0, make_unshaded_material(Color(0, 1, 0)));
    EXPECT_TRUE(view->capture().empty());  // nothing rendered yet
    draw_frame(gl, tree, 32, 32);
    Image pic = view->capture();
    ASSERT_EQ(pic.width, 48);
    EXPECT_EQ(pic.at(1, 1).a, 0);          // transparent clear
    EXPECT_EQ(pic.at(24, 24).g, 255);      // the view's own mesh
    EXPECT_EQ(pic.at(24, 24).r, 0);        // and not the main world's box
    // Multisampling leaves partly covered pixels along the diagonal edges.
    int partial = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (pic.at(x, y).a > 0 && pic.at(x, y).a < 255) ++partial;
    EXPECT_GT(partial, 8);
    EXPECT_EQ(view->frames_rendered(), 1u);
    // The main frame shows the main world only.
    Image main = gl.renderer->capture_frame();
    EXPECT_EQ(main.at(16, 16).r, 255);
    EXPECT_EQ(main.at(16, 16).g, 255);
    EXPECT_EQ(main.at(0, 0).g, 0);
}

TEST(RenderPlatform, ViewBackgroundLayerShowsBehindAndHiddenNodesVanish) {
    ZUL_REQUIRE_GL(gl, 16, 16);
    SceneTree tree;
    tree.root()->make_child<Camera3D>("main");
    auto* view = tree.root()->make_child<SubViewport>(32, 32);
    // A 2D layer drawn first (here a plain blue fill), kept by the environment's background.
    view->draw_background = [](int, int) {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    auto* env = view->make_child<WorldEnvironment>();
    env->environment->background = Background::KEEP;
    auto* cam = view->make_child<Camera3D>("cam");
    cam->position = {0, 0, 4};
    auto* holder = view->make_child<Node3D>("holder");
    auto* box = holder->make_child<MeshInstance3D>("box", make_box_mesh({1, 1, 1}));
    box->set_surface_override_material(0, make_unshaded_material(Color(1, 0, 0)));
    draw_frame(gl, tree, 16, 16);
    Image pic = view->capture();
    ASSERT_FALSE(pic.empty());
    EXPECT_EQ(pic.at(1, 1).b, 255);
    EXPECT_EQ(pic.at(16, 16).r, 255);
    EXPECT_EQ(pic.at(16, 16).b, 0);
    holder->visible = false;  // hiding a parent hides everything under it
    draw_frame(gl, tree, 16, 16);
    EXPECT_EQ(view->capture().at(16, 16).b, 255);
    EXPECT_FALSE(box->is_visible_in_tree());
}

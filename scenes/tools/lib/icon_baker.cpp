#include "scenes/tools/lib/icon_baker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "addons/vemo_core/game_look.h"
#include "engine/core/cli.h"
#include "engine/core/res.h"
#include "engine/os/os.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_renderer.h"
#include "scenes/tools/lib/tool_runtime.h"
#include "scripts/tank_model.h"

namespace zul::icon_baker {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;
constexpr double TOON_STRENGTH = 4.0;
// Frames drawn after a stage is set up before its picture is taken.
constexpr uint64_t SETTLE_FRAMES = 5;
// The app icon's studio badge: in the bottom-right corner, 12 pixels in from both edges; on the
// maskable icon, in from the corner so its outer corner stays inside the safe circle (radius 205
// about the centre: the corner at 392, 392 lies 192 from it).
const Rect2 CORNER_BADGE{382.0f, 382.0f, 118.0f, 118.0f};
const Rect2 MASKABLE_BADGE{296.0f, 296.0f, 96.0f, 96.0f};
// Icons are drawn this many times larger and scaled down, which smooths their edges further.
constexpr int SUPERSAMPLE = 2;
// Icons get more ambient light than a scene: their darkest faces must still read on dark tiles.
constexpr float ICON_AMBIENT = 0.75f;
// The light rim round every icon's silhouette, the thin dark edge outside it and the clear air
// left to the picture's border, in icon pixels (at 256; a quarter of that at 64 on screen).
constexpr int RIM_PX = 10;
constexpr int EDGE_PX = 4;
constexpr int AIR_PX = 3;
constexpr const char* DEFAULT_RIM = "#fff8e8";
const Color EDGE_COLOR(0.08f, 0.09f, 0.14f, 0.85f);
// Inside an empty slot's outline: a see-through dark fill, so the shape reads as a hole.
const Color EMPTY_FILL(0.02f, 0.03f, 0.06f, 0.35f);
// How much smaller the maskable icon draws the tank than the app icon does.
constexpr float MASKABLE_TANK_SCALE = 0.78f;

// An off-screen square view with a world of its own: environment, ambient light and one sun.
struct Stage {
    SubViewport* view = nullptr;
    Environment* env = nullptr;
    DirectionalLight3D* sun = nullptr;
    Camera3D* camera = nullptr;
};

Stage make_stage(ToolRuntime& rt, int n, bool transparent) {
    Stage s;
    s.view = rt.tree().root()->make_child<SubViewport>(n, n);
    s.view->name = "Stage";
    s.view->msaa_4x = true;
    s.view->transparent_bg = transparent;
    auto* we = s.view->make_child<WorldEnvironment>();
    s.env = we->environment.get();
    s.env->background = transparent ? Background::TRANSPARENT : Background::COLOR;
    s.env->ambient_color = Color(1, 1, 1, 1);
    s.env->ambient_energy = 0.55f;
    s.env->tonemap = ToneMap::LINEAR;
    s.sun = s.view->make_child<DirectionalLight3D>("Sun");
    s.sun->set_rotation_degrees({-40.0f, 35.0f, 0.0f});
    s.sun->energy = 1.15f;
    return s;
}

Camera3D* add_camera(Stage& s) {
    s.camera = s.view->make_child<Camera3D>("Camera");
    s.camera->fov = 30.0f;
    s.camera->keep_aspect = KeepAspect::KEEP_HEIGHT;
    s.camera->make_current();
    return s.camera;
}

// Transparent captures come back with colours multiplied by their coverage (edges blend toward
// the clear colour, black); PNG keeps colour and alpha apart, so divide the coverage out.
void unpremultiply(Image& img) {
    for (size_t i = 0; i + 3 < img.pixels.size(); i += 4) {
        uint8_t a = img.pixels[i + 3];
        if (a == 0 || a == 255) continue;
        for (size_t c = 0; c < 3; ++c) {
            int v = (img.pixels[i + c] * 255 + a / 2) / a;
            img.pixels[i + c] = uint8_t(std::min(v, 255));
        }
    }
}

// Writes a picture that was made on the processor.
bool save_image(const Image& img, const std::string& rel_path) {
    const std::string path = res_path(rel_path);
    if (!make_dirs(std::filesystem::path(path).parent_path().string()) || !write_png(img, path)) {
        print_error("bake_icons: cannot write " + path);
        return false;
    }
    print_line("baked " + rel_path + " (" + std::to_string(img.width) + ", " + std::to_string(img.height) + ")");
    return true;
}

// Waits until the view has drawn a few more frames, writes its picture and removes the stage.
// Waits until the view has drawn a few more frames, takes its picture and removes the stage;
// empty (with a message) when nothing was drawn.
Image take_stage(ToolRuntime& rt, Stage& s, const std::string& rel_path) {
    const uint64_t start = s.view->frames_rendered();
    for (int guard = 0; s.view->frames_rendered() < start + SETTLE_FRAMES && guard < 100; ++guard) rt.frame();
    Image img = s.view->capture();
    rt.tree().root()->remove_child(s.view);
    s = Stage{};
    if (img.empty()) print_error("bake_icons: nothing was drawn for " + rel_path);
    return img;
}

// The picture written is also handed back through `out` when given.
bool save_stage(ToolRuntime& rt, Stage& s, const std::string& rel_path, Image* out = nullptr) {
    const bool transparent = s.view->transparent_bg;
    Image img = take_stage(rt, s, rel_path);
    if (img.empty()) return false;
    if (transparent) unpremultiply(img);
    if (!save_image(img, rel_path)) return false;
    if (out) *out = std::move(img);
    return true;
}

// Writes an icon drawn SUPERSAMPLE times larger (colours still multiplied by coverage): framed,
// rimmed and, for a slot, its empty-slot outline beside it.
bool save_icon(ToolRuntime& rt, Stage& s, const IconDef& e) {
    const Image drawn = take_stage(rt, s, icon_file(e));
    if (drawn.empty()) return false;
    const Color rim = Color::from_hex(e.rim[0] ? e.rim : DEFAULT_RIM);
    const Image subject = fit_subject(drawn, ICON_PX, RIM_PX + EDGE_PX + AIR_PX);
    Image icon = add_rim(subject, rim, RIM_PX, EDGE_PX);
    unpremultiply(icon);
    if (!save_image(icon, icon_file(e))) return false;
    if (!e.empty_look) return true;
    Image empty = outline_of(subject, rim, RIM_PX, EDGE_PX);
    unpremultiply(empty);
    return save_image(empty, empty_icon_file(e));
}

// Every mesh instance under a node, the node included.
void collect_meshes(Node* n, std::vector<MeshInstance3D*>& out) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) out.push_back(mi);
    for (const auto& c : n->children()) collect_meshes(c.get(), out);
}

bool bake_model_icon(ToolRuntime& rt, const IconDef& e) {
    const std::string model_path = std::string(M) + e.model;
    std::string err;
    ModelPtr model = load_model(model_path, &err);
    if (!model) {
        print_error("bake_icons: cannot read " + model_path + (err.empty() ? "" : ": " + err));
        return false;
    }
    Stage s = make_stage(rt, ICON_PX * SUPERSAMPLE, true);
    s.env->ambient_energy = ICON_AMBIENT;
    Node3D* inst = s.view->add_child(instantiate_model(*model));
    if (e.tint[0] != '\0') tint_model(inst, Color::from_hex(e.tint));
    inst->set_rotation_degrees(e.turn);
    Camera3D* cam = add_camera(s);
    rt.frames(2);
    Aabb box = subtree_aabb(inst, nullptr);
    cam->look_at_from_position(framing_camera_position(box), box.center());
    return save_icon(rt, s, e);
}

TankModel* add_tank(Stage& s, const char* hull, const char* flag, float turn_deg) {
    auto* tank = s.view->make_child<TankModel>();
    tank->build(Json{{"variant", 1}, {"hull", hull}, {"flag", flag}, {"tiers", Json::array()}});
    tank->set_rotation_degrees({0.0f, turn_deg, 0.0f});
    return tank;
}

bool bake_tank_icon(ToolRuntime& rt, const IconDef& e) {
    Stage s = make_stage(rt, ICON_PX * SUPERSAMPLE, true);
    s.env->ambient_energy = ICON_AMBIENT;
    add_tank(s, "#6f9a3c", "#3aa0e6", -30.0f);
    Camera3D* cam = add_camera(s);
    rt.frames(1);
    cam->look_at_from_position({0.2f, 2.6f, 6.2f}, {0.0f, 0.55f, 0.0f});
    return save_icon(rt, s, e);
}

// One picture drawn as a 2D layer over the whole view or part of it.
void draw_picture(UiRenderer& ui, const std::shared_ptr<const Image>& img, Rect2 rect, int w, int h) {
    DrawList list;
    DrawCmd cmd;
    cmd.kind = DrawKind::IMAGE;
    cmd.rect = rect;
    cmd.image = img;
    cmd.color = Color(1, 1, 1, 1);
    list.cmds.push_back(cmd);
    ui.render(list, w, h, 1.0f);
}

// The app icon: the player's tank firing over a warm backdrop, the studio badge in a corner. The
// maskable one widens the camera's view so the tank shrinks to the launcher's safe circle about
// the centre, and moves the badge in from the corner so it stays inside that circle too.
bool bake_app_icon(ToolRuntime& rt, bool maskable) {
    Image badge_img = load_image(res_path(BADGE));
    if (badge_img.empty()) {
        print_error(std::string("bake_icons: cannot read ") + res_path(BADGE));
        return false;
    }
    auto badge = std::make_shared<const Image>(std::move(badge_img));
    auto backdrop = std::make_shared<const Image>(app_backdrop(APP_PX));
    UiRenderer ui;
    Stage s = make_stage(rt, APP_PX, false);
    s.env->background = Background::KEEP;  // the backdrop layer shows through
    s.sun->energy = 0.9f;
    s.view->draw_background = [&ui, backdrop](int w, int h) {
        draw_picture(ui, backdrop, {0.0f, 0.0f, float(w), float(h)}, w, h);
    };
    TankModel* tank = add_tank(s, "#5e8a32", "#ffd23f", -28.0f);
    Camera3D* cam = add_camera(s);
    // Scaling the view's half-height by 1/k scales everything drawn by k about the centre.
    if (maskable) cam->fov = 2.0f * std::atan(std::tan(15.0f * DEG) / MASKABLE_TANK_SCALE) / DEG;
    rt.frames(2);
    cam->look_at_from_position({0.4f, 2.3f, 5.6f}, {-0.3f, 0.5f, 0.0f});
    tank->fire();
    const Rect2 badge_rect = maskable ? MASKABLE_BADGE : CORNER_BADGE;
    s.view->draw_overlay = [&ui, badge, badge_rect](int w, int h) {
        float k = float(w) / float(APP_PX);
        draw_picture(ui, badge, {badge_rect.x * k, badge_rect.y * k, badge_rect.w * k, badge_rect.h * k}, w, h);
    };
    if (maskable) return save_stage(rt, s, APP_ICON_MASKABLE);
    Image full;
    if (!save_stage(rt, s, APP_ICON, &full)) return false;
    return save_image(resize_area(full, APP_SMALL_PX, APP_SMALL_PX), APP_ICON_192);
}

}  // namespace

std::vector<std::string> plan(const std::string& only) {
    std::vector<std::string> all;
    for (const IconDef& e : icon_list())
        if (is_baked(e)) all.push_back(e.name);
    all.push_back("app");
    all.push_back("app_maskable");
    if (only.empty()) return all;
    if (std::find(all.begin(), all.end(), only) == all.end()) return {};
    return {only};
}

namespace {

// The smallest box holding every pixel whose coverage is above `min_alpha`; w = 0 when none.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};
PixelBox alpha_box(const Image& img, uint8_t min_alpha) {
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y).a > min_alpha) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Image crop(const Image& img, const PixelBox& b) {
    Image out = make_image(b.w, b.h);
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) out.set(x, y, img.at(b.x + x, b.y + y));
    return out;
}

// Each pixel's largest alpha within a disc of radius r about it (a grown silhouette whose
// edge keeps the anti-aliasing of the original, softened over its last pixel).
std::vector<float> grown_alpha(const Image& img, int r) {
    std::vector<std::pair<int, int>> disc;
    std::vector<float> weight;
    for (int dy = -r - 1; dy <= r + 1; ++dy)
        for (int dx = -r - 1; dx <= r + 1; ++dx) {
            const float d = std::sqrt(float(dx * dx + dy * dy));
            const float k = std::clamp(float(r) + 0.5f - d, 0.0f, 1.0f);
            if (k <= 0.0f) continue;
            disc.push_back({dx, dy});
            weight.push_back(k);
        }
    std::vector<float> out(size_t(img.width) * size_t(img.height), 0.0f);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float best = 0.0f;
            for (size_t i = 0; i < disc.size() && best < 1.0f; ++i) {
                const int sx = x + disc[i].first, sy = y + disc[i].second;
                if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
                best = std::max(best, float(img.pixels[(size_t(sy) * size_t(img.width) + size_t(sx)) * 4 + 3]) / 255.0f * weight[i]);
            }
            out[size_t(y) * size_t(img.width) + size_t(x)] = best;
        }
    return out;
}

uint8_t to_byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Premultiplied "over": the top colour (already multiplied by its alpha) over the bottom one.
void over(float top[4], const float bottom[4]) {
    for (int c = 0; c < 4; ++c) top[c] = top[c] + bottom[c] * (1.0f - top[3]);
}

// A picture of the grown silhouettes: the dark edge under the light rim under what `inner`
// gives for each pixel (premultiplied colour, alpha).
template <class Inner>
Image layered(const Image& subject, const Color& rim, int rim_px, int edge_px, Inner inner) {
    const std::vector<float> rim_a = grown_alpha(subject, rim_px);
    const std::vector<float> edge_a = grown_alpha(subject, rim_px + edge_px);
    Image out = make_image(subject.width, subject.height);
    for (int y = 0; y < subject.height; ++y)
        for (int x = 0; x < subject.width; ++x) {
            const size_t i = size_t(y) * size_t(subject.width) + size_t(x);
            const float ea = edge_a[i] * EDGE_COLOR.a, ra = rim_a[i];
            const float edge[4] = {EDGE_COLOR.r * ea, EDGE_COLOR.g * ea, EDGE_COLOR.b * ea, ea};
            float px[4] = {rim.r * ra, rim.g * ra, rim.b * ra, ra};
            over(px, edge);
            float top[4];
            inner(subject.at(x, y), ra, top);
            over(top, px);
            out.set(x, y, {to_byte(top[0]), to_byte(top[1]), to_byte(top[2]), to_byte(top[3])});
        }
    return out;
}

}  // namespace

Image fit_subject(const Image& drawn, int n, int margin) {
    Image out = make_image(n, n);
    const PixelBox b = alpha_box(drawn, 8);
    if (b.w == 0) return out;
    const float room = float(n - 2 * margin);
    const float k = room / float(std::max(b.w, b.h));
    const int w = std::max(1, int(std::lround(float(b.w) * k))), h = std::max(1, int(std::lround(float(b.h) * k)));
    const Image small = resize_area(crop(drawn, b), w, h);
    const int ox = (n - w) / 2, oy = (n - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.set(ox + x, oy + y, small.at(x, y));
    return out;
}

Image add_rim(const Image& subject, const Color& rim, int rim_px, int edge_px) {
    return layered(subject, rim, rim_px, edge_px, [](Image::Rgba p, float, float top[4]) {
        top[0] = float(p.r) / 255.0f, top[1] = float(p.g) / 255.0f, top[2] = float(p.b) / 255.0f, top[3] = float(p.a) / 255.0f;
    });
}

Image outline_of(const Image& subject, const Color& rim, int rim_px, int edge_px) {
    // The light rim as a ring round the silhouette, the dark edge outside it, and inside the
    // silhouette only a see-through dark fill: an outline of the shape with the tile showing in it.
    const std::vector<float> rim_a = grown_alpha(subject, rim_px);
    const std::vector<float> edge_a = grown_alpha(subject, rim_px + edge_px);
    Image out = make_image(subject.width, subject.height);
    for (int y = 0; y < subject.height; ++y)
        for (int x = 0; x < subject.width; ++x) {
            const size_t i = size_t(y) * size_t(subject.width) + size_t(x);
            const float a = float(subject.at(x, y).a) / 255.0f;
            const float ea = edge_a[i] * EDGE_COLOR.a * (1.0f - a), ra = rim_a[i] * (1.0f - a);
            const float fa = EMPTY_FILL.a * a;
            float px[4] = {EMPTY_FILL.r * fa, EMPTY_FILL.g * fa, EMPTY_FILL.b * fa, fa};
            const float ring[4] = {rim.r * ra, rim.g * ra, rim.b * ra, ra};
            const float edge[4] = {EDGE_COLOR.r * ea, EDGE_COLOR.g * ea, EDGE_COLOR.b * ea, ea};
            float under[4] = {ring[0], ring[1], ring[2], ring[3]};
            over(under, edge);
            over(px, under);
            out.set(x, y, {to_byte(px[0]), to_byte(px[1]), to_byte(px[2]), to_byte(px[3])});
        }
    return out;
}

Image app_backdrop(int n) {
    return radial_gradient(n, Color::from_hex("#ffd27a"), Color::from_hex("#c4541f"), {0.5f, 0.38f}, {1.1f, 1.1f});
}

Image resize_area(const Image& img, int w, int h) {
    Image out = make_image(w, h);
    if (img.empty() || w <= 0 || h <= 0) return out;
    // In units of 1 / (w * source width) across, old pixel i spans [i w, (i + 1) w) and new pixel
    // j spans [j W, (j + 1) W); their overlap is the weight.
    auto weights = [](int from, int to, int j) {
        std::vector<std::pair<int, int64_t>> ws;
        const int64_t lo = int64_t(j) * from, hi = int64_t(j + 1) * from;
        for (int i = int(lo / to); i < from && int64_t(i) * to < hi; ++i) {
            const int64_t a = std::max(lo, int64_t(i) * to), b = std::min(hi, int64_t(i + 1) * to);
            if (b > a) ws.push_back({i, b - a});
        }
        return ws;
    };
    for (int y = 0; y < h; ++y) {
        const auto wy = weights(img.height, h, y);
        for (int x = 0; x < w; ++x) {
            const auto wx = weights(img.width, w, x);
            int64_t sum[4] = {0, 0, 0, 0}, total = 0;
            for (auto [sy, ky] : wy)
                for (auto [sx, kx] : wx) {
                    const Image::Rgba c = img.at(sx, sy);
                    const int64_t k = ky * kx;
                    sum[0] += c.r * k, sum[1] += c.g * k, sum[2] += c.b * k, sum[3] += c.a * k;
                    total += k;
                }
            auto mean = [total](int64_t v) { return uint8_t((v + total / 2) / total); };
            out.set(x, y, {mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])});
        }
    }
    return out;
}

Color tinted_albedo(const Color& tint, const Color& own) {
    float k = 0.6f + 0.4f * own.brightness();
    return Color(tint.r * k, tint.g * k, tint.b * k, 1.0f);
}

void tint_model(Node* model, const Color& tint) {
    std::vector<MeshInstance3D*> meshes;
    collect_meshes(model, meshes);
    for (MeshInstance3D* mi : meshes) {
        for (size_t i = 0; i < mi->surface_count(); ++i) {
            MaterialPtr own = mi->mesh->surface_material(i);
            if (!own || !own->is_standard()) continue;
            MaterialPtr copy = own->duplicate();
            copy->albedo = tinted_albedo(tint, own->albedo);
            mi->set_surface_override_material(i, copy);
        }
    }
}

glm::vec3 framing_camera_position(const Aabb& box) {
    float r = glm::length(box.size) * 0.5f;
    return box.center() + glm::vec3(0.0f, 0.0f, r / std::tan(15.0f * DEG) * 0.92f);
}

Image radial_gradient(int n, const Color& inner, const Color& outer, glm::vec2 from, glm::vec2 to) {
    Image img = make_image(n, n);
    float span = std::max(glm::length(to - from), 1e-6f);
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            glm::vec2 p((float(x) + 0.5f) / float(n), (float(y) + 0.5f) / float(n));
            float t = std::clamp(glm::length(p - from) / span, 0.0f, 1.0f);
            Color c = inner.lerp(outer, t);
            img.set(x, y, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
        }
    return img;
}

int run(ToolRuntime& rt, const std::vector<std::string>& args) {
    if (!make_dirs(res_path(OUT))) {
        print_error(std::string("bake_icons: cannot create ") + res_path(OUT));
        return 1;
    }
    GameLook->auto_toon(rt.tree(), TOON_STRENGTH);
    const std::string only = CommandLine::from_args(args).value("only");
    const std::vector<std::string> todo = plan(only);
    if (todo.empty()) {
        print_error("bake_icons: --only=" + only + " names no picture (an icon name, tank or app)");
        return 2;
    }
    int failures = 0;
    for (const std::string& name : todo) {
        bool ok = false;
        const IconDef* icon = find_icon(name);
        if (name == "app")
            ok = bake_app_icon(rt, false);
        else if (name == "app_maskable")
            ok = bake_app_icon(rt, true);
        else if (icon && icon->kind == IconKind::TANK)
            ok = bake_tank_icon(rt, *icon);
        else if (icon && icon->kind == IconKind::MODEL)
            ok = bake_model_icon(rt, *icon);
        if (!ok) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace zul::icon_baker

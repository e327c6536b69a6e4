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
// The picture written is also handed back through `out` when given.
bool save_stage(ToolRuntime& rt, Stage& s, const std::string& rel_path, Image* out = nullptr) {
    const uint64_t start = s.view->frames_rendered();
    for (int guard = 0; s.view->frames_rendered() < start + SETTLE_FRAMES && guard < 100; ++guard) rt.frame();
    Image img = s.view->capture();
    bool transparent = s.view->transparent_bg;
    rt.tree().root()->remove_child(s.view);
    s = Stage{};
    if (img.empty()) {
        print_error("bake_icons: nothing was drawn for " + rel_path);
        return false;
    }
    if (transparent) unpremultiply(img);
    if (!save_image(img, rel_path)) return false;
    if (out) *out = std::move(img);
    return true;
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
    Stage s = make_stage(rt, ICON_PX, true);
    Node3D* inst = s.view->add_child(instantiate_model(*model));
    if (e.tint[0] != '\0') tint_model(inst, Color::from_hex(e.tint));
    inst->set_rotation_degrees(e.turn);
    Camera3D* cam = add_camera(s);
    rt.frames(2);
    Aabb box = subtree_aabb(inst, nullptr);
    cam->look_at_from_position(framing_camera_position(box), box.center());
    return save_stage(rt, s, icon_file(e));
}

TankModel* add_tank(Stage& s, const char* hull, const char* flag, float turn_deg) {
    auto* tank = s.view->make_child<TankModel>();
    tank->build(Json{{"variant", 1}, {"hull", hull}, {"flag", flag}, {"tiers", Json::array()}});
    tank->set_rotation_degrees({0.0f, turn_deg, 0.0f});
    return tank;
}

bool bake_tank_icon(ToolRuntime& rt, const IconDef& e) {
    Stage s = make_stage(rt, ICON_PX, true);
    add_tank(s, "#6f9a3c", "#3aa0e6", -30.0f);
    Camera3D* cam = add_camera(s);
    rt.frames(1);
    cam->look_at_from_position({0.2f, 2.6f, 6.2f}, {0.0f, 0.55f, 0.0f});
    return save_stage(rt, s, icon_file(e));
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

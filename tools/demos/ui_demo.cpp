// ui_demo: lays out a sample interface screen (currency pills, a title, a card with a progress
// bar and a Vietnamese line, buttons of the four colours, the brand line) over a small 3D scene
// with a floating, outlined damage number, and writes the picture.
//   ui_demo --out=FILE.png [--size=WxH]
// Without a display it draws into an off-screen window (EGL), so it runs on servers too.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/vemo_core/game_look.h"
#include "addons/vemo_core/game_ui.h"
#include "engine/core/cli.h"
#include "engine/core/image.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model.h"
#include "engine/render/renderer.h"
#include "engine/text/text3d.h"
#include "engine/ui/ui_renderer.h"

using namespace zul;

namespace {

// Puts a 3D scene and a canvas of controls under one tree root and has the renderer draw the
// canvas on top before the frame is saved. build_scene fills the 3D part, build_screen the canvas,
// and main joins the two through the renderer's draw_overlay callback, which passes the frame size
// on to render_canvas. Nodes are created through their parent, and the pointers that come back are
// used only to adjust them. box supplies the common panel style by value, so pill and the card can
// change their copy without touching the others.
StyleBox box(Color fill, float radius = 24, Color border = Color(1, 1, 1, 0.12f), float border_w = 4) {
    StyleBox s;
    s.bg = fill;
    s.set_radius(radius);
    s.border_color = border;
    s.border_width = border_w;
    s.set_margins(16, 8, 16, 8);
    return s;
}

// A capsule with a round coloured token (standing in for a currency icon) and a number.
void pill(Node* parent, Color token, const std::string& text, Color text_color) {
    auto* p = parent->make_child<Panel>();
    // The token alone makes the panel 52 + 8 + 8 = 68 high, so a radius of 40 is more than half of
    // that and the ends come out round.
    StyleBox s = box(Color(0.03f, 0.04f, 0.07f, 0.72f), 40);
    s.set_margins(12, 8, 28, 8);
    p->set_style(s);
    p->mouse_filter = MouseFilter::IGNORE;
    auto* row = p->make_child<HBox>();
    row->set_gap(12);
    auto* dot = row->make_child<Panel>();
    StyleBox ds = box(token, 26, token.darkened(0.35f), 5);
    dot->set_style(ds);
    // The side is twice the corner radius of 26 given above, which makes the square a circle;
    // change one and the other has to follow.
    dot->set_custom_minimum_size({52, 52});
    // Keeps the token at its own size in the middle of the row. Stretched to the row's height it
    // would no longer be round.
    dot->set_size_flags(SIZE_SHRINK_CENTER, SIZE_SHRINK_CENTER);
    auto* l = row->add_child(GameUI::label(text, 40, text_color));
    l->set_outline(4, Color(0, 0, 0, 0.6f));
    l->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
}

void build_screen(UiCanvas* canvas) {
    auto theme = GameUI::make_theme(Color::from_hex("#ffb52e"), 34, "yellow");
    theme->button_font_disabled_color = Color(0.32f, 0.34f, 0.4f, 1);
    theme->button_font_outline_color = Color(0.05f, 0.05f, 0.12f, 0.85f);
    canvas->set_theme(theme);
    const Color gold = Color::from_hex("#ffd23f");

    auto* margin = canvas->make_child<Margin>();
    margin->set_anchors_preset(AnchorPreset::FULL_RECT);
    margin->set_margins(36, 48, 36, 40);
    auto* col = margin->make_child<VBox>();
    col->set_gap(26);

    auto* pills = col->make_child<HBox>();
    pills->set_gap(18);
    pill(pills, gold, "12.5K", gold);
    pill(pills, Color::from_hex("#7fd8ff"), "340", Color::from_hex("#7fd8ff"));
    pill(pills, Color::from_hex("#c9d6e8"), "85", Color::from_hex("#c9d6e8"));

    auto* title = col->add_child(GameUI::label("ZUL TANKS", 118, gold));
    title->set_align(HAlign::CENTER);
    title->set_font_weight(900);
    title->set_outline(12, Color::from_hex("#3a1c08"));
    auto* sub = col->add_child(GameUI::label("Idle tank battles", 40, Color(1, 1, 1, 0.92f)));
    sub->set_align(HAlign::CENTER);
    sub->set_outline(4, Color(0, 0, 0, 0.5f));

    // An empty control that takes all the height left over in the column. It holds the pills and
    // titles at the top and pushes the card, the buttons and the brand line to the bottom.
    auto* spacer = col->make_child<Control>();
    spacer->set_size_flags(SIZE_FILL, SIZE_EXPAND_FILL);
    spacer->mouse_filter = MouseFilter::IGNORE;

    auto* card = col->make_child<Panel>();
    // The product works channel by channel: multiplying by white with alpha 0.55 keeps the
    // border's hue and only makes it partly transparent.
    StyleBox cs = box(Color(0.11f, 0.13f, 0.17f, 0.96f), 28, Color::from_hex("#ffcf7a") * Color(1, 1, 1, 0.55f), 4);
    cs.shadow_color = Color(0, 0, 0, 0.5f);
    cs.shadow_size = 20;
    cs.shadow_offset = {0, 10};
    cs.set_margins(32, 24, 32, 28);
    card->set_style(cs);
    auto* cc = card->make_child<VBox>();
    cc->set_gap(16);
    auto* head = cc->make_child<HBox>();
    auto* world = head->add_child(GameUI::label("WORLD 2 · Dusty Dunes", 44, gold));
    // Taking the spare width here pushes the level label to the right edge of the card.
    world->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
    auto* lv = head->add_child(GameUI::label("Lv 27", 36, Color(1, 1, 1, 0.8f)));
    lv->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
    auto* bar = cc->make_child<ProgressBar>();
    bar->set_custom_minimum_size({0, 34});
    bar->set_range(0, 10);
    // 6.5 in a range of 0 to 10 shows the bar 65 percent full.
    bar->set_value(6.5);
    auto* vi = cc->add_child(GameUI::label("Nâng cấp nhà máy — Tiếng Việt", 38, Color::from_hex("#6dff8a")));
    vi->set_outline(3, Color(0, 0, 0, 0.5f));
    auto* hint = cc->add_child(GameUI::label(
        "Forge better gear between stages: every tier of the factory raises the odds of rare parts.", 30,
        Color(0.8f, 0.84f, 0.9f, 1)));
    // The longest text on the screen may break over several lines instead of asking the card for
    // its full width.
    hint->set_autowrap(true);

    auto* grid = col->make_child<Grid>();
    grid->set_columns(2);
    grid->set_gaps(24, 24);
    // Both arrays are read with the same index, so their order and length must match each other
    // and the loop's 4. With two columns, PLAY and MAP form the first row, FORGE and SELL the
    // second.
    const char* names[] = {"PLAY", "MAP", "FORGE", "SELL"};
    const char* colors[] = {"green", "blue", "yellow", "red"};
    for (int i = 0; i < 4; ++i) {
        auto* b = grid->add_child(GameUI::button(names[i], nullptr, 0, colors[i]));
        b->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
        b->set_font_size(48);
        b->set_custom_minimum_size({0, 116});
    }
    auto* off = col->add_child(GameUI::button("AD READY IN 4:12", nullptr, 0, "blue"));
    // The only disabled button here, and so the one that shows the disabled font colour set on the
    // theme at the top of this function.
    off->set_disabled(true);
    off->set_custom_minimum_size({0, 96});

    auto* brand = col->add_child(GameUI::brand_tag(26));
    brand->set_size_flags(SIZE_SHRINK_CENTER, SIZE_FILL);
}

void build_scene(Node* root) {
    Node3D* world = root->make_child<Node3D>("Diorama");
    LookSetup look = GameLook->setup(world, "day");
    if (look.sun) look.sun->set_rotation_degrees({-46, -32, 0});
    auto* cam = world->make_child<Camera3D>("Camera");
    cam->keep_aspect = KeepAspect::KEEP_WIDTH;
    cam->fov = 60;
    cam->far = 160;
    cam->position = {0.0f, 5.2f, 9.0f};
    cam->set_rotation_degrees({-24, 0, 0});
    cam->make_current();
    auto* ground = world->make_child<MeshInstance3D>("Ground", make_plane_mesh({140, 80}));
    ground->position = {0, 0, -12};
    ground->set_surface_override_material(0, make_standard_material(Color::from_hex("#8fbf5a")));
    auto* road = world->make_child<MeshInstance3D>("Road", make_plane_mesh({140, 6.4f}));
    road->position = {0, 0.02f, 0.6f};
    road->set_surface_override_material(0, make_standard_material(Color::from_hex("#d9b77a")));
    // With or without the model something stands at the same spot under the damage number, since a
    // plain box takes its place when loading fails.
    if (ModelPtr m = load_model("assets/models/q_tanks/Tank2.fbx")) {
        Node3D* tank = world->add_child(instantiate_model(*m));
        const Aabb b = subtree_aabb(tank, tank);
        // Scales the tank to a height of 1.6: a model 0.8 high gets a factor of 2. The floor
        // guards the division when the box has no height.
        tank->scale = glm::vec3(1.6f / std::max(b.size.y, 0.001f));
        tank->position = {0, 0, 0.5f};
        tank->set_rotation_degrees({0, 200, 0});
    } else {
        auto* hull = world->make_child<MeshInstance3D>("Hull", make_box_mesh({2.4f, 1.0f, 1.6f}));
        hull->position = {0, 0.5f, 0.5f};
        hull->set_surface_override_material(0, make_standard_material(Color::from_hex("#6b7a45")));
    }
    // The effects' largest floating number: caption above, 129 px text, 37 px outline.
    auto* dmg = world->make_child<Text3D>("Damage");
    dmg->set_text("CRIT!\n1,250");
    dmg->set_font_size(129);
    dmg->set_outline_size(37);
    dmg->set_modulate(Color::from_hex("#ffd23f"));
    dmg->set_outline_modulate(Color(0.06f, 0.04f, 0.1f, 1));
    // Turns font pixels into world units: the 129 px text is about 0.71 units high and its 37 px
    // outline about 0.2 wide.
    dmg->set_pixel_size(0.0055f);
    dmg->position = {0.4f, 2.9f, 0.5f};
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine cl = CommandLine::from_argv(argc, argv);
    const std::string out = cl.value("out");
    int w = 1080;
    int h = 1920;
    std::string size_error;
    if (!cl.read_size("size", w, h, size_error) || w > 8192 || h > 8192) {
        std::fprintf(stderr, "ui_demo: bad --size (want WxH)\n");
        return 2;
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: ui_demo --out=FILE.png [--size=WxH]\n");
        return 2;
    }
    if (const char* res = std::getenv("ZUL_RES")) set_res_root(res);
    std::string why;
    // Only the window is capped, each side by itself; the capture size below keeps the full
    // request. --size=2160x3840 opens a 1080x1920 window and still asks for a picture of
    // 2160x3840.
    auto display = make_window_display({"ui_demo", std::min(w, 1080), std::min(h, 1920), 0x000000, true}, &why);
    if (!display) {
        std::fprintf(stderr, "ui_demo: no window or GL context: %s\n", why.c_str());
        return 1;
    }
    std::string err;
    auto renderer = Renderer::create(&err);
    if (!renderer) {
        std::fprintf(stderr, "ui_demo: %s\n", err.c_str());
        return 1;
    }
    display->set_capture_size(w, h);
    renderer->msaa_4x = true;
    SceneTree tree;
    set_current_display(display.get());
    renderer->attach(tree, *display);
    GameLook->auto_toon(tree, 3.0);
    build_scene(tree.root());
    auto* canvas = tree.root()->make_child<UiCanvas>();
    build_screen(canvas);
    UiRenderer ui_renderer;
    // The callback refers to the local ui_renderer and to a canvas held by the tree, so frames may
    // be drawn only while both exist. That holds for the loop and the capture below, which end
    // before main returns.
    renderer->draw_overlay = [&ui_renderer, canvas](int fw, int fh) { render_canvas(ui_renderer, *canvas, fw, fh); };

    for (int i = 0; i < 6; ++i) {
        display->poll_events(tree);
        tree.frame(1.0 / 60.0);
        display->present();
    }
    Image img = renderer->capture_frame();
    if (img.empty() || !write_image(img, out)) {
        std::fprintf(stderr, "ui_demo: could not write %s\n", out.c_str());
        return 1;
    }
    // The canvas size is printed beside the picture's because the layout has a size of its own,
    // which need not equal the pixel size.
    std::printf("ui_demo: wrote %s (%dx%d, canvas %.0fx%.0f)\n", out.c_str(), img.width, img.height,
                canvas->canvas_size().x, canvas->canvas_size().y);
    // Cleared while the display still exists, as the pointer handed out earlier does not own it.
    set_current_display(nullptr);
    return 0;
}

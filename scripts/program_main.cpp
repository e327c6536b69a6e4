// The program entry of Zul Tanks: reads the engine's own options, opens the display (or runs
// headless), creates the kit's singletons, then DB, then Game, then the main scene's controller,
// and runs frames until something quits.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/kit.h"
#include "engine/core/cli.h"
#include "engine/core/clock.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/core/image.h"
#include "engine/os/display.h"
#include "engine/os/folder_lock.h"
#include "engine/os/project_settings.h"
#include "engine/render/frame_stats.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/widgets.h"
#include "engine/os/os.h"
#include "scripts/battle_sim.h"
#include "scripts/db.h"
#include "scripts/game.h"
#include "scripts/main.h"
#include "scripts/screenshot.h"
#include "scripts/start_modes.h"

using namespace zul;

namespace {

// The developer frame statistics: --stats (or F3 in a window) prints a STATS line about once a
// second and shows it in a corner of the window. Off by default: measuring waits for the GL work
// of every frame.
struct DevStats {
    bool on = false;
    FrameStatsMeter meter;
    WeakRef<Label> label;

    Renderer* renderer = nullptr;
    bool always_measure = false;  // the frame report counts the work whether or not F3 shows it

    // Wraps the renderer's draw step of the tree so that each drawn frame is measured.
    void attach(SceneTree& tree, Renderer& rend, UiRenderer& ui_renderer, UiCanvas& canvas) {
        renderer = &rend;
        std::function<bool()> inner = tree.draw;
        Renderer* r = &rend;
        UiRenderer* ur = &ui_renderer;
        UiCanvas* c = &canvas;
        tree.draw = [this, inner, r, ur, c]() {
            if (!on) return inner ? inner() : false;
            const double t0 = double(monotonic_ms());
            const bool drew = inner ? inner() : false;
            if (!drew) return false;
            r->finish();
            const double t1 = double(monotonic_ms());
            FrameSample s;
            s.draw_ms = t1 - t0;
            s.draw_calls = r->stats().draw_calls;
            s.shadow_draw_calls = r->stats().shadow_draw_calls;
            s.ui_draw_calls = ur->last_draw_calls();
            s.triangles = r->stats().triangles;
            // The driver's counts arrive one frame late: they belong to the frame before.
            s.fragments = r->last_work().fragments;
            s.samples = r->last_work().samples;
            s.shadow_map = r->stats().shadow_map;
            s.render_scale = r->stats().render_scale;
            s.msaa_samples = r->stats().msaa_samples;
            if (meter.add(s, t1 / 1000.0)) show(*c);
            return true;
        };
    }
    void toggle() {
        on = !on;
        meter = FrameStatsMeter();
        if (renderer) renderer->measure_work = on || always_measure;
        if (Label* l = label.get()) l->set_visible(on);
    }
    // The line on the console and in the overlay, which is kept on top of the interface.
    void show(UiCanvas& canvas) {
        const std::string line = meter.line();
        print_line(line);
        Label* l = label.get();
        if (!l) {
            l = canvas.make_child<Label>();
            l->mouse_filter = MouseFilter::IGNORE;
            l->set_font_size(24);
            l->set_color(Color(1.0f, 0.95f, 0.4f, 1.0f));
            l->set_outline(4, Color(0.0f, 0.0f, 0.0f, 1.0f));
            l->set_autowrap(true);
            l->set_offsets(12, 1060, 1068, 1150);  // over the road, clear of the HUD's bars
            label = WeakRef<Label>(l);
        } else if (l->parent() == &canvas && canvas.children().back().get() != l) {
            canvas.add_child(canvas.remove_child(l));  // back on top of layers added since
        }
        l->set_text(line.substr(line.find(' ') + 1));
    }
};

// When each start-up step ended, in milliseconds since launch, for --frame-report's STARTUP
// line: where the time to the first frame goes.
struct StartupSteps {
    int64_t start_ms = 0;
    std::vector<std::pair<const char*, int64_t>> steps;
    void mark(const char* step) { steps.emplace_back(step, monotonic_ms() - start_ms); }
    std::string line() const {
        std::string out = "STARTUP";
        for (const auto& [name, ms] : steps) out += std::string(" ") + name + "=" + std::to_string(ms);
        return out;
    }
};

}  // namespace

// Seconds of processor time the program used so far (user and system, all threads).
double cpu_seconds() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
    const int64_t start_ms = monotonic_ms();
    StartupSteps startup;
    startup.start_ms = start_ms;
    install_quit_signal_handlers();
    LaunchOptions opt = parse_launch_options(argc, argv);
    if (!opt.res_dir.empty()) set_res_root(opt.res_dir);
    set_user_args(opt.user_args);
    const std::vector<std::string>& args = user_args();

    // Developer modes never write the player's own save or usage log: the autoplay driver plays
    // on a save and an event file of its own (its start wipes the save), the other modes only read
    // the save and log to a developer file.
    // What the command line asks for; anything the game does not understand is named on the
    // console and otherwise ignored.
    const CommandLine cl = CommandLine::from_args(args);
    std::vector<KnownOption> known = engine_options();
    known.insert(known.end(), game_options().begin(), game_options().end());
    for (const std::string& problem : cl.problems(known)) print_error(problem + " (ignored)");
    const ChosenStart start = choose_start_mode(cl);

    KitOptions kit_opt;
    kit_opt.audio = !opt.headless;  // nothing is heard headless: no device, no sound decoding
    kit_opt.user_dir = user_dir();
    // A developer option never writes over the player's own files.
    if (const std::string refused = refused_output_path(cl, kit_opt.user_dir); !refused.empty()) {
        print_error(refused);
        return 2;
    }
    // One copy at a time writes a user folder's files: two would overwrite each other's progress.
    FolderLock folder_lock;
    if (!lock_user_folder(*start.mode, kit_opt.user_dir, folder_lock)) return 1;
    if (start.mode->files == ModeFiles::DRIVER) {
        kit_opt.save_file = "autotest_save.json";
        kit_opt.events_file = "autotest_events.jsonl";
    } else if (start.mode->files == ModeFiles::READ_ONLY) {
        kit_opt.save_read_only = true;
        kit_opt.events_file = "dev_events.jsonl";
    }
    Kit kit(kit_opt);
    startup.mark("kit_ms");

    GameData db;
    if (!db.load()) {
        print_error(db.error());
        return 1;
    }
    DB = &db;
    startup.mark("data_ms");

    if (start.mode->before_game) return start.mode->before_game(start.value());

    Progression game;
    Game = &game;
    uint64_t seed = 0;
    std::string error;
    if (!cl.read_uint("seed", seed, error)) {
        print_error(error);
        return 2;
    }
    if (cl.last_value("seed")) game.rng.seed(seed);
    game.reload();
    startup.mark("save_ms");

    std::unique_ptr<Display> display;
    // The window (title and size from project.json) shows the sky's colour at once while the
    // renderer and the scene load.
    const ProjectIdentity identity = project_identity();
    if (!opt.headless) {
        WindowOptions window;
        window.title = identity.name;
        window.width = identity.window_width;
        window.height = identity.window_height;
        window.first_frame_rgb = 0x3f8ee0;
        display = make_window_display(window);
    }
    if (!display) display = make_headless_display(identity.window_width, identity.window_height);
    // The desktop shows the game's own icon for the window; without the file it keeps its default.
    if (!display->is_headless()) display->set_window_icon(load_image(res_path("assets/ui/app_icon.png")));
    set_current_display(display.get());
    display->interface_snapshot = interface_snapshot_text;
    startup.mark("display_ms");

    int code = 0;
    {
        SceneTree tree;
        // With a window: the renderer draws the 3D world, then the interface canvas over it, and
        // screenshots come from its last frame. Headless makes no GL call at all.
        std::unique_ptr<Renderer> renderer;
        std::unique_ptr<UiRenderer> ui_renderer;
        DevStats dev_stats;
        if (!display->is_headless()) {
            std::string error;
            renderer = Renderer::create(&error);
            if (!renderer) {
                print_error("renderer: " + error);
                return 1;
            }
            startup.mark("renderer_ms");
            renderer->attach(tree, *display);
            // The interface's renderer lives beside the 3D one and draws the canvas over it.
            ui_renderer = std::make_unique<UiRenderer>();
            UiCanvas* canvas = tree.root()->add_child(std::make_unique<UiCanvas>());
            UiRenderer* ur = ui_renderer.get();
            renderer->draw_overlay = [ur, canvas](int w, int h) { render_canvas(*ur, *canvas, w, h); };
            renderer->overlay_signature = [canvas](int w, int h) { return canvas->draw_signature(w, h); };
            dev_stats.on = cl.flag("stats");
            // The frame report and the statistics count the frames' pixel work (cheap queries).
            dev_stats.always_measure = cl.flag("frame-report");
            renderer->measure_work = dev_stats.always_measure || dev_stats.on;
            dev_stats.attach(tree, *renderer, *ui_renderer, *canvas);
            display->on_input = [canvas, &dev_stats](const InputEvent& e) {
                const bool key_press = e.kind == InputKind::KEY_DOWN && !e.repeat;
                // F12 saves a screenshot (and the interface beside it) in the user folder.
                if (key_press && e.key == Key::F12) {
                    save_user_shot();
                    return;
                }
                // F3 switches the frame statistics on and off.
                if (key_press && e.key == Key::F3) {
                    dev_stats.toggle();
                    return;
                }
                canvas->handle_input(e);
            };
            // Rewarded advertisements show the kit's sponsor card (headless runs complete at once).
            GameUI::install_sponsor_card(canvas);
            Renderer* r = renderer.get();
            display->screenshot = [r](const std::string& path, bool png, double quality) {
                Image img = r->capture_frame();
                return png ? write_png(img, path) : write_jpeg(img, path, quality);
            };
        }
        // The save is written soon after a change (at most about once a second).
        tree.frame_drawn.connect([] {
            if (Save) Save->tick();
        });
        // --frame-report: when the first full frame was shown (after the plain first picture)
        // and, at the end, how many frames ran and were drawn and the processor time used.
        const bool frame_report = cl.flag("frame-report");
        int64_t first_frame_ms = -1;
        int64_t first_run_ms = -1;
        SceneTree* tp = &tree;
        tree.frame_drawn.connect([tp, &first_frame_ms, &first_run_ms, start_ms] {
            if (first_run_ms < 0) first_run_ms = monotonic_ms() - start_ms;
            if (first_frame_ms < 0 && tp->drew_last_frame()) first_frame_ms = monotonic_ms() - start_ms;
        });
        auto main_node = std::make_unique<Main>();
        main_node->args = args;
        main_node->headless_display = display->is_headless();
        main_node->window_w = display->width();
        main_node->window_h = display->height();
        main_node->battery = BatterySaver(kit.settings.get());
        main_node->vibration = Vibration(kit.settings.get(), device_can_vibrate());
        main_node->graphics = GraphicsQuality(kit.settings.get());
        Main* main_ptr = main_node.get();
        tree.root()->add_child(std::move(main_node));
        startup.mark("scene_ms");
        code = tree.quit_requested() ? tree.exit_code() : run_main_loop(tree, *display);
        if (frame_report) print_line(startup.line() + " first_run_ms=" + std::to_string(first_run_ms));
        if (frame_report) {
            // The pixel work: means over the drawn frames the driver counted, n/a where it cannot.
            std::string work = " fragments_per_frame=n/a samples_per_frame=n/a";
            std::string drawn_with;
            if (renderer) {
                renderer->collect_work();
                const WorkTotals& t = renderer->work_totals();
                work = " fragments_per_frame=" + work_count_text(t.fragments_per_frame()) +
                       " samples_per_frame=" + work_count_text(t.samples_per_frame());
                const RenderStats& rs = renderer->stats();
                char buf[96];
                std::snprintf(buf, sizeof buf, " shadow_map=%d render_scale=%.2f msaa=%d", rs.shadow_map,
                              double(rs.render_scale), rs.msaa_samples);
                drawn_with = buf;
            }
            print_line("FRAMES run=" + std::to_string(tree.frame_count()) + " drawn=" +
                       std::to_string(tree.frames_drawn()) + " first_frame_ms=" + std::to_string(first_frame_ms) +
                       " cpu_s=" + std::to_string(cpu_seconds()) + " fps_cap=" +
                       std::to_string(display->frame_rate_cap()) + work + " quality=" + main_ptr->graphics.name() + drawn_with);
        }
        if (renderer) renderer->detach(tree);
        display->on_input = nullptr;
    }
    set_current_display(nullptr);
    Game = nullptr;
    DB = nullptr;
    return code;
}

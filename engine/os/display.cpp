#include "engine/os/display.h"

#include "engine/core/scene_tree.h"
#include "engine/os/os.h"

namespace zul {

namespace {

class HeadlessDisplay : public Display {
public:
    std::string server_name() const override { return "headless"; }
    int width() const override { return 540; }
    int height() const override { return 960; }
    bool poll_events(SceneTree&) override { return true; }
    // A fixed step keeps headless runs deterministic and lets them run as fast as the CPU can.
    double next_dt() override { return 1.0 / 60.0; }
};

Display* the_display = nullptr;

}  // namespace

std::unique_ptr<Display> make_headless_display() { return std::make_unique<HeadlessDisplay>(); }

Display* current_display() { return the_display; }
void set_current_display(Display* d) { the_display = d; }

int run_main_loop(SceneTree& tree, Display& display) {
    while (!tree.quit_requested()) {
        // A request to stop from outside ends the run like closing the window; the exit code
        // says which signal it was, as a shell reports it.
        if (const int sig = quit_signal_received()) return 128 + sig;
        if (!display.poll_events(tree)) break;
        tree.frame(display.next_dt());
        const bool drew = tree.drew_last_frame();
        if (drew) display.present();
        display.wait_for_next_frame(drew);
    }
    return tree.exit_code();
}

}  // namespace zul

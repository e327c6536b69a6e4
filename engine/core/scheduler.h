// The coroutine scheduler: where suspended coroutines wait until the scene tree resumes them.
// Coroutines are started with spawn() as "roots"; a root owns the chain of tasks it awaits.
// Every wait a coroutine registers belongs to the root that was running when it registered,
// so cancelling a root (its owner node died, or the tree shuts down) destroys the whole chain
// and silences all of its pending waits. Everything runs on the main thread.
#pragma once
#include <coroutine>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zul {

// One registered wait: the coroutine to resume and the root it belongs to.
struct WaitState {
    std::coroutine_handle<> handle;
    uint64_t root = 0;
    bool live = true;
};
using WaitPtr = std::shared_ptr<WaitState>;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();  // cancels every root still waiting
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler of the running scene tree (one per process at a time).
    static Scheduler* current();

    // Starts a root coroutine (resumes it until its first wait).
    void start_root(std::coroutine_handle<> h, uint64_t* root_id_slot);
    // Called by a root's final suspend: forgets and destroys the finished root.
    void root_done(uint64_t root_id);
    // Destroys a root and its whole chain; its pending waits never resume.
    void cancel_root(uint64_t root_id);
    // Cancels every root (shutting down).
    void cancel_all();
    size_t root_count() const { return _roots.size(); }

    // A new wait for the coroutine h, owned by the root now running.
    WaitPtr make_wait(std::coroutine_handle<> h);
    // Resumes a wait now, under its root (ignored when the wait is dead).
    void resume(const WaitPtr& w);

    // Registration of the kinds of waits the tree resumes.
    // owner_id 0: no owner, and the wait stands still while paused when pausable is set.
    // Otherwise the wait stands still while that node cannot process (or, with pausable set,
    // while the tree is paused at all) and cancels its root once the node no longer exists.
    void add_timer(const WaitPtr& w, double seconds, bool pausable, uint64_t owner_id);
    void add_next_frame(const WaitPtr& w, uint64_t owner_id = 0);
    void add_frame_drawn(const WaitPtr& w);

    // Once halted (the program is quitting), nothing more is resumed: the waits stay where they
    // are, so that no game code runs after the request to quit.
    bool halted = false;

    // Driven by the scene tree once per frame.
    void run_next_frame_waits();
    void run_timers(double dt, bool paused);
    void run_frame_drawn_waits();

private:
    struct Timer {
        WaitPtr wait;
        double left = 0.0;
        bool pausable = true;
        uint64_t owner_id = 0;
    };
    std::unordered_map<uint64_t, std::coroutine_handle<>> _roots;
    std::unordered_map<uint64_t, std::vector<std::weak_ptr<WaitState>>> _root_waits;
    std::vector<Timer> _timers;
    struct FrameWait {
        WaitPtr wait;
        uint64_t owner_id = 0;
    };
    std::vector<FrameWait> _next_frame;
    std::vector<WaitPtr> _frame_drawn;
    uint64_t _next_root = 1;
    uint64_t _current_root = 0;
    Scheduler* _previous = nullptr;
};

}  // namespace zul

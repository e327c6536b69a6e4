/*
 * Runs coroutines across frames. Each chain is filed under a root id, and the waits it makes are
 * tagged with the root running at that time. Waits sit in three lists (timers, next frame, frame
 * drawn); each run function swaps its list out, then resumes what is ready. Cancelling a root
 * marks its waits dead instead of searching the lists, so entries must be checked for live before
 * their handle is used.
 */
#include "engine/core/scheduler.h"

#include "engine/core/node.h"

namespace zul {

namespace {
Scheduler* current_scheduler = nullptr;
}

// Schedulers nest: the newest is current, and its destructor hands the place back to the one
// before.
Scheduler::Scheduler() : _previous(current_scheduler) { current_scheduler = this; }

Scheduler::~Scheduler() {
    cancel_all();
    if (current_scheduler == this) current_scheduler = _previous;
}

Scheduler* Scheduler::current() { return current_scheduler; }

// The id and the map entry are in place before h first runs, so waits made during that run belong
// to this root and root_done can already find it. The previous root is restored because one chain
// may start another.
void Scheduler::start_root(std::coroutine_handle<> h, uint64_t* root_id_slot) {
    uint64_t id = _next_root++;
    *root_id_slot = id;
    _roots[id] = h;
    uint64_t prev = _current_root;
    _current_root = id;
    h.resume();
    _current_root = prev;
}

void Scheduler::cancel_all() {
    // One at a time: destroying a frame may run destructors that touch the scheduler,
    // so never iterate the map while destroying.
    while (!_roots.empty()) cancel_root(_roots.begin()->first);
    _timers.clear();
    _next_frame.clear();
    _frame_drawn.clear();
}

void Scheduler::root_done(uint64_t root_id) {
    auto it = _roots.find(root_id);
    if (it == _roots.end()) return;
    std::coroutine_handle<> h = it->second;
    // The entry goes before the frame is destroyed, so a destructor that asks for the same root
    // again finds nothing and the frame is not destroyed twice.
    _roots.erase(it);
    _root_waits.erase(root_id);
    h.destroy();
}

void Scheduler::cancel_root(uint64_t root_id) {
    auto it = _roots.find(root_id);
    if (it == _roots.end()) return;
    std::coroutine_handle<> h = it->second;
    _roots.erase(it);
    auto waits = _root_waits.find(root_id);
    if (waits != _root_waits.end()) {
        // The lists may still hold these waits; clearing live keeps resume from using a handle
        // into the destroyed frame.
        for (auto& weak : waits->second)
            if (auto w = weak.lock()) w->live = false;
        _root_waits.erase(waits);
    }
    h.destroy();
}

WaitPtr Scheduler::make_wait(std::coroutine_handle<> h) {
    auto w = std::make_shared<WaitState>();
    w->handle = h;
    w->root = _current_root;
    auto& list = _root_waits[_current_root];
    // Keep the per-root list short: drop entries whose waits are already gone.
    if (list.size() > 16) std::erase_if(list, [](const std::weak_ptr<WaitState>& p) { return p.expired(); });
    list.push_back(w);
    return w;
}

void Scheduler::resume(const WaitPtr& w) {
    if (!w || !w->live) return;
    // Cleared before resuming, so one wait resumes its coroutine at most once.
    w->live = false;
    uint64_t prev = _current_root;
    _current_root = w->root;
    w->handle.resume();
    _current_root = prev;
}

void Scheduler::add_timer(const WaitPtr& w, double seconds, bool pausable, uint64_t owner_id) {
    _timers.push_back(Timer{w, seconds, pausable, owner_id});
}

void Scheduler::add_next_frame(const WaitPtr& w, uint64_t owner_id) { _next_frame.push_back(FrameWait{w, owner_id}); }

void Scheduler::add_frame_drawn(const WaitPtr& w) { _frame_drawn.push_back(w); }

void Scheduler::run_next_frame_waits() {
    std::vector<FrameWait> ready;
    // Waits added by the resumed coroutines land in the emptied member list and run next frame,
    // not in this loop.
    ready.swap(_next_frame);
    for (size_t i = 0; i < ready.size(); ++i) {
        FrameWait& f = ready[i];
        if (halted) {
            // After a halt the rest, including this one, go back unresumed.
            _next_frame.insert(_next_frame.end(), ready.begin() + std::ptrdiff_t(i), ready.end());
            return;
        }
        if (!f.wait->live) continue;
        if (f.owner_id != 0 && !Object::find(f.owner_id)) {
            cancel_root(f.wait->root);  // the owner is gone: end its chain instead of resuming
            continue;
        }
        resume(f.wait);
    }
}

void Scheduler::run_timers(double dt, bool paused) {
    std::vector<Timer> list;
    list.swap(_timers);
    std::vector<WaitPtr> due;
    for (auto& t : list) {
        if (!t.wait->live) continue;
        bool stands_still = paused && t.pausable;
        if (t.owner_id != 0) {
            // Looked up by id, so a freed owner gives null and its chain is cancelled.
            auto* owner = dynamic_cast<Node*>(Object::find(t.owner_id));
            if (!owner) {
                cancel_root(t.wait->root);
                continue;
            }
            // Either reason stops the clock: an owner that may not run, or a pausable timer during
            // a pause, even if its owner is ALWAYS.
            stands_still = !owner->can_process() || (paused && t.pausable);
        }
        // With 0.03 s left and frames of 0.02 s, the first leaves 0.01 and the second -0.01, so it
        // is due on the second.
        if (!stands_still) t.left -= dt;
        if (t.left <= 0.0)
            due.push_back(t.wait);
        else
            _timers.push_back(t);
    }
    // Resume after the sweep so that timers registered by resumed coroutines start next frame.
    for (size_t i = 0; i < due.size(); ++i) {
        if (halted) {
            for (size_t k = i; k < due.size(); ++k) _timers.push_back(Timer{due[k], 0.0, false, 0});
            return;
        }
        // A chain cancelled after its timer was collected has live false, and resume skips it.
        resume(due[i]);
    }
}

void Scheduler::run_frame_drawn_waits() {
    std::vector<WaitPtr> ready;
    ready.swap(_frame_drawn);
    for (size_t i = 0; i < ready.size(); ++i) {
        if (halted) {
            _frame_drawn.insert(_frame_drawn.end(), ready.begin() + std::ptrdiff_t(i), ready.end());
            return;
        }
        resume(ready[i]);
    }
}

}  // namespace zul

// C++20 coroutines for the game's long sequences (the stage loop, a wave's drive-in, a replay).
// Task<T> is lazily started and awaitable: `T v = co_await child();`. spawn() starts a Task<void>
// as a root that nobody awaits; the scheduler owns it until it ends or is cancelled.
// Awaitables: wait(sec), wait(owner, sec), wait_always(sec), next_frame(), frame_drawn(), and
// signal.next() (signal.h). Exceptions are not used: an escaping exception terminates.
#pragma once
#include <coroutine>
#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/scheduler.h"

namespace zul {

template <class T>
class Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    uint64_t root_id = 0;  // non-zero only for a spawned root

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) return p.continuation;
            if (p.root_id != 0 && Scheduler::current()) Scheduler::current()->root_done(p.root_id);
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::abort(); }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : _h(h) {}
    Task(Task&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (_h) _h.destroy();
    }

    bool await_ready() const noexcept { return !_h || _h.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        _h.promise().continuation = parent;
        return _h;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(*_h.promise().value);
    }

    // Hands the coroutine over (used by spawn).
    Handle release() { return std::exchange(_h, {}); }

private:
    Handle _h;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// Starts a coroutine that nobody awaits; it runs at once until its first wait.
// Needs a running scheduler (the scene tree's); without one the task is dropped unstarted.
inline void spawn(Task<void> task) {
    Scheduler* s = Scheduler::current();
    if (!s) return;
    auto h = task.release();
    if (!h) return;
    s->start_root(h, &h.promise().root_id);
}

// Waits the given seconds of game time. A plain wait stands still while the tree is paused;
// wait_always goes on. An owned wait ends its whole coroutine chain (never resuming) once the
// owner has been freed; it follows its owner node's pause rule (an ALWAYS node's wait goes on
// while paused), or with game_pause set stands still whenever the game is paused.
struct WaitSeconds {
    double seconds = 0.0;
    bool pausable = true;
    uint64_t owner_id = 0;
    bool await_ready() const noexcept { return Scheduler::current() == nullptr; }
    void await_suspend(std::coroutine_handle<> h) const {
        Scheduler* s = Scheduler::current();
        s->add_timer(s->make_wait(h), seconds, pausable, owner_id);
    }
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(double seconds) { return WaitSeconds{seconds, true, 0}; }
inline WaitSeconds wait_always(double seconds) { return WaitSeconds{seconds, false, 0}; }
inline WaitSeconds wait(const Object* owner, double seconds, bool game_pause = false) {
    return WaitSeconds{seconds, game_pause, owner ? owner->object_id() : 0};
}

// Resumes at the start of the next frame's coroutine step (also while paused). With an owner,
// the coroutine chain ends instead of resuming once the owner has been freed.
struct NextFrame {
    uint64_t owner_id = 0;
    bool await_ready() const noexcept { return Scheduler::current() == nullptr; }
    void await_suspend(std::coroutine_handle<> h) const {
        Scheduler* s = Scheduler::current();
        s->add_next_frame(s->make_wait(h), owner_id);
    }
    void await_resume() const noexcept {}
};
inline NextFrame next_frame() { return {}; }
inline NextFrame next_frame(const Object* owner) { return NextFrame{owner ? owner->object_id() : 0}; }

// Resumes once the next frame has been drawn (in headless mode: after the frame's draw step).
struct FrameDrawn {
    bool await_ready() const noexcept { return Scheduler::current() == nullptr; }
    void await_suspend(std::coroutine_handle<> h) const {
        Scheduler* s = Scheduler::current();
        s->add_frame_drawn(s->make_wait(h));
    }
    void await_resume() const noexcept {}
};
inline FrameDrawn frame_drawn() { return {}; }

}  // namespace zul

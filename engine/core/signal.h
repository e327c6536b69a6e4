// Signal<Args...>: a list of callbacks called in connection order by emit().
// A connection may name an owner Object; it is dropped once that owner has been destroyed, so a
// freed node is never called. Connecting or disconnecting during emit is safe: new connections
// are first called by the next emit. `co_await sig.next()` resumes a coroutine at the next emit.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/core/scheduler.h"

namespace zul {

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;

    uint64_t connect(Fn fn) { return _add(0, std::move(fn)); }
    uint64_t connect(const Object* owner, Fn fn) { return _add(owner ? owner->object_id() : 0, std::move(fn)); }

    void disconnect(uint64_t id) {
        for (auto& s : _slots)
            if (s.id == id) s.dead = true;
        _compact();
    }
    void disconnect_all() {
        for (auto& s : _slots) s.dead = true;
        _compact();
    }

    void emit(Args... args) {
        ++_emitting;
        size_t n = _slots.size();  // connections made during this emit wait for the next one
        for (size_t i = 0; i < n; ++i) {
            Slot& s = _slots[i];  // deque: references stay valid while slots are appended
            if (s.dead) continue;
            if (s.owner != 0 && !Object::find(s.owner)) {
                s.dead = true;
                continue;
            }
            s.fn(args...);
        }
        --_emitting;
        _compact();
    }

    size_t connection_count() const {
        size_t n = 0;
        for (auto& s : _slots)
            if (!s.dead && (s.owner == 0 || Object::find(s.owner))) ++n;
        return n;
    }

    // Awaitable: resumes the coroutine at the next emit.
    struct Next {
        Signal* sig;
        bool await_ready() const noexcept { return Scheduler::current() == nullptr; }
        void await_suspend(std::coroutine_handle<> h) {
            Scheduler* s = Scheduler::current();
            WaitPtr w = s->make_wait(h);
            auto id = std::make_shared<uint64_t>(0);
            Signal* self = sig;
            *id = self->connect([self, w, id](Args...) {
                self->disconnect(*id);
                if (Scheduler* sc = Scheduler::current()) sc->resume(w);
            });
        }
        void await_resume() const noexcept {}
    };
    Next next() { return Next{this}; }

private:
    struct Slot {
        uint64_t id = 0;
        uint64_t owner = 0;
        Fn fn;
        bool dead = false;
    };
    uint64_t _add(uint64_t owner, Fn fn) {
        uint64_t id = _next_id++;
        _slots.push_back(Slot{id, owner, std::move(fn), false});
        return id;
    }
    void _compact() {
        if (_emitting > 0) return;
        std::erase_if(_slots, [](const Slot& s) { return s.dead; });
    }
    std::deque<Slot> _slots;
    uint64_t _next_id = 1;
    int _emitting = 0;
};

}  // namespace zul

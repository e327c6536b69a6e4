#include "engine/core/scene_tree.h"

namespace zul {

namespace {
SceneTree* current_tree = nullptr;
}

SceneTree::SceneTree() : _previous(current_tree) {
    current_tree = this;
    _root = std::make_unique<Node>("root");
    _root->process_mode = ProcessMode::PAUSABLE;
    _root->_propagate_enter(this);
}

SceneTree::~SceneTree() {
    // Coroutines first: their frames may hold weak references to nodes, never the reverse.
    _scheduler.cancel_all();
    _tweens.clear();
    _root->_propagate_exit();
    _root.reset();
    if (current_tree == this) current_tree = _previous;
}

SceneTree* SceneTree::current() { return current_tree; }

void SceneTree::_process_node(Node* n, double dt) {
    if (n->_queued_free || _quit) return;  // after a request to quit no more game code runs
    if (n->processing && n->can_process()) n->process(dt);
    // Index loop: children added during processing run in the same frame.
    for (size_t i = 0; i < n->_children.size(); ++i) _process_node(n->_children[i].get(), dt);
}

void SceneTree::frame(double dt) {
    _last_dt = dt;
    ++_frames;
    _process_node(_root.get(), dt);

    _scheduler.run_next_frame_waits();
    _scheduler.run_timers(dt, paused);

    for (size_t i = 0; i < _tweens.size() && !_quit; ++i) {
        Tween* t = _tweens[i].get();
        const Node* owner = t->owner();
        if (owner && !owner->can_process()) continue;
        if (!t->step(dt)) _tweens[i].reset();
    }
    std::erase_if(_tweens, [](const std::unique_ptr<Tween>& t) { return !t; });

    // Deferred calls may queue further calls or frees; run until both lists settle.
    while (!_deferred.empty() || !_to_delete.empty()) {
        std::vector<std::function<void()>> calls;
        calls.swap(_deferred);
        for (auto& fn : calls) fn();
        std::vector<WeakRef<Node>> doomed;
        doomed.swap(_to_delete);
        for (auto& ref : doomed) {
            Node* n = ref.get();
            if (!n || !n->_parent) continue;
            n->_parent->remove_child(n);  // the returned owner frees it here
        }
    }

    _drew = draw ? draw() : false;
    if (_drew) ++_frames_drawn;
    _scheduler.run_frame_drawn_waits();
    frame_drawn.emit();
}

Tween* SceneTree::create_tween(const Node* owner) {
    _tweens.push_back(std::make_unique<Tween>(owner));
    return _tweens.back().get();
}

bool SceneTree::has_transient_tweens() const {
    for (const auto& t : _tweens) {
        if (!t || !t->is_running() || t->loops() == 0) continue;
        const Node* owner = t->owner();
        if (owner && !owner->can_process()) continue;
        return true;
    }
    return false;
}

void SceneTree::call_deferred(std::function<void()> fn) { _deferred.push_back(std::move(fn)); }

void SceneTree::quit(int exit_code) {
    _quit = true;
    _exit_code = exit_code;
    _scheduler.halted = true;
}

void SceneTree::_queue_delete(Node* n) { _to_delete.push_back(WeakRef<Node>(n)); }

}  // namespace zul

// The scene tree runs one frame at a time:
//   1. process(dt) of every node that may run (tree order, parents before children),
//   2. coroutines waiting for the next frame, then timers,
//   3. tweens,
//   4. deferred calls, then removal of nodes queued for freeing,
//   5. draw (when a renderer is attached), then "frame drawn" waits and signal.
// Input is handled by the platform before frame() is called. `paused` stops every pausable
// node, timer and tween; nodes whose process mode is ALWAYS go on.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scheduler.h"
#include "engine/core/signal.h"
#include "engine/core/tween.h"

namespace zul {

class SceneTree {
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The tree of the running program (the last one created that still lives).
    static SceneTree* current();

    Node* root() const { return _root.get(); }
    Scheduler& scheduler() { return _scheduler; }

    bool paused = false;

    // Runs one frame of dt seconds.
    void frame(double dt);
    uint64_t frame_count() const { return _frames; }
    double last_dt() const { return _last_dt; }

    // A tween bound to owner; the tree steps it every frame and drops it when it ends.
    Tween* create_tween(const Node* owner);
    size_t tween_count() const { return _tweens.size(); }
    // True while a tween that ends is running (a toast, a popup's entrance): motion that must
    // play at the full frame rate, unlike looping ambient motion (a pulsing button).
    bool has_transient_tweens() const;

    // Calls fn at the end of the current frame (before queued nodes are freed).
    void call_deferred(std::function<void()> fn);

    // Set by the platform: draws the frame and returns true when it made a new picture (false
    // when nothing on screen changed, so the window keeps the last one); empty in headless mode.
    std::function<bool()> draw;
    // Whether the last frame made a new picture, and how many frames did.
    bool drew_last_frame() const { return _drew; }
    uint64_t frames_drawn() const { return _frames_drawn; }

    // Ending the program: the main loop stops after the current frame.
    void quit(int exit_code = 0);
    bool quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }

    Signal<Node*> node_added;  // every node that enters the tree
    Signal<> frame_drawn;      // after every frame's draw step
    Signal<> went_to_background;  // the platform reports the application left the foreground

private:
    friend class Node;
    void _queue_delete(Node* n);
    void _process_node(Node* n, double dt);

    Scheduler _scheduler;
    std::unique_ptr<Node> _root;
    std::vector<std::unique_ptr<Tween>> _tweens;
    std::vector<std::function<void()>> _deferred;
    std::vector<WeakRef<Node>> _to_delete;
    uint64_t _frames = 0;
    uint64_t _frames_drawn = 0;
    bool _drew = false;
    double _last_dt = 0.0;
    bool _quit = false;
    int _exit_code = 0;
    SceneTree* _previous = nullptr;
};

}  // namespace zul

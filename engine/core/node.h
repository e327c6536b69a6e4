// The node tree: every scene element is a Node that owns its children.
// A node has a name, per-frame process(dt), enter_tree()/exit_tree() hooks, a process mode that
// decides whether it runs while the tree is paused, and free-form marks (such as "no_toon").
// queue_free() removes a node at the end of the frame, so nodes stay valid during a frame.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace zul {

class SceneTree;

enum class ProcessMode { INHERIT, PAUSABLE, ALWAYS };

class Node : public Object {
public:
    Node() = default;
    explicit Node(std::string node_name) : name(std::move(node_name)) {}
    ~Node() override;

    std::string name;
    ProcessMode process_mode = ProcessMode::INHERIT;
    bool processing = true;  // false: process() is not called (children still run)

    // Hooks for subclasses.
    virtual void process(double /*dt*/) {}
    virtual void enter_tree() {}  // called after the node (and its subtree) joined a tree
    virtual void exit_tree() {}   // called before the node leaves its tree

    // Takes ownership of a child and returns it; enters the tree when this node is inside one.
    template <class T>
    T* add_child(std::unique_ptr<T> child) {
        T* raw = child.get();
        _add_child(std::unique_ptr<Node>(std::move(child)));
        return raw;
    }
    template <class T, class... A>
    T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    // Detaches a child at once and hands it back (nullptr when it is not a child).
    std::unique_ptr<Node> remove_child(Node* child);
    // Removes this node (and its subtree) at the end of the current frame.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }

    Node* parent() const { return _parent; }
    const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
    size_t child_count() const { return _children.size(); }
    Node* child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }

    // First node of that name among the children (recursive: the whole subtree, depth first).
    Node* find(const std::string& node_name, bool recursive = true) const;
    template <class T>
    T* find_as(const std::string& node_name, bool recursive = true) const {
        return dynamic_cast<T*>(find(node_name, recursive));
    }

    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    // True when the node may run now: always when the tree is not paused; while paused only
    // when its resolved process mode is ALWAYS.
    bool can_process() const;
    // True when this node or an ancestor carries the mark.
    bool has_mark_in_ancestry(const std::string& mark) const;

    void set_mark(const std::string& mark, bool on = true);
    bool has_mark(const std::string& mark) const;

private:
    friend class SceneTree;
    void _add_child(std::unique_ptr<Node> child);
    void _propagate_enter(SceneTree* tree);
    void _propagate_exit();

    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::string> _marks;
    bool _queued_free = false;
};

}  // namespace zul

/*
 * Builds and takes apart the tree of nodes, each owning its children. A node joins the scene tree
 * by a walk that sets _tree down the subtree and then runs hooks from the leaves up; leaving runs
 * the hooks from the top down. Freeing is only queued here, through the SceneTree.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/scene_tree.h"

namespace zul {

Node::~Node() {
    // Children go first, deepest first, while their parent is still whole.
    while (!_children.empty()) _children.pop_back();
}

void Node::_add_child(std::unique_ptr<Node> child) {
    if (!child) return;
    Node* raw = child.get();
    raw->_parent = this;
    _children.push_back(std::move(child));
    if (_tree) raw->_propagate_enter(_tree);
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    auto it = std::find_if(_children.begin(), _children.end(),
                           [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    // The child was moved out first, so this erase drops an empty pointer and the node lives on in
    // owned. _parent is cleared only after the exit hooks, which can still reach the parent.
    _children.erase(it);
    if (owned->_tree) owned->_propagate_exit();
    owned->_parent = nullptr;
    return owned;
}

void Node::queue_free() {
    if (_queued_free) return;
    _queued_free = true;
    if (_tree) _tree->_queue_delete(this);
}

void Node::_propagate_enter(SceneTree* tree) {
    _tree = tree;
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_enter(tree);
    enter_tree();
    tree->node_added.emit(this);
    // A node queued while outside any tree has only its flag set; it reaches the deletion list
    // here, on entry.
    if (_queued_free) tree->_queue_delete(this);
}

void Node::_propagate_exit() {
    exit_tree();
    for (auto& c : _children) c->_propagate_exit();
    _tree = nullptr;
}

// Direct children are checked before any subtree: with children A and B, where A also holds a B,
// the outer B is returned.
Node* Node::find(const std::string& node_name, bool recursive) const {
    for (auto& c : _children)
        if (c->name == node_name) return c.get();
    if (!recursive) return nullptr;
    for (auto& c : _children)
        if (Node* n = c->find(node_name, true)) return n;
    return nullptr;
}

bool Node::can_process() const {
    if (!_tree || !_tree->paused) return true;
    for (const Node* n = this; n; n = n->_parent) {
        if (n->process_mode == ProcessMode::ALWAYS) return true;
        if (n->process_mode == ProcessMode::PAUSABLE) return false;
    }
    // Only INHERIT was met up to the top, which counts as pausable.
    return false;
}

bool Node::has_mark_in_ancestry(const std::string& mark) const {
    for (const Node* n = this; n; n = n->_parent)
        if (n->has_mark(mark)) return true;
    return false;
}

void Node::set_mark(const std::string& mark, bool on) {
    auto it = std::find(_marks.begin(), _marks.end(), mark);
    if (on && it == _marks.end()) _marks.push_back(mark);
    if (!on && it != _marks.end()) _marks.erase(it);
}

bool Node::has_mark(const std::string& mark) const {
    return std::find(_marks.begin(), _marks.end(), mark) != _marks.end();
}

}  // namespace zul

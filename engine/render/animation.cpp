/*
 * Plays one clip at a time by writing its sampled keys into the scene nodes its tracks name. play,
 * stop and seek set the position and pose the nodes at once, while process moves the position on
 * by the frame time and then poses them. Posing finds each target by name below the player's
 * parent and remembers it in a cache.
 */
#include "engine/render/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/render/node3d.h"

namespace zul {

std::vector<std::string> AnimationPlayer::get_animation_list() const {
    std::vector<std::string> names;
    for (const auto& c : clips) names.push_back(c->name);
    return names;
}

bool AnimationPlayer::has_animation(const std::string& name) const {
    return std::any_of(clips.begin(), clips.end(), [&](const auto& c) { return c->name == name; });
}

void AnimationPlayer::set_loop(const std::string& name, bool loop) { _loops[name] = loop; }

bool AnimationPlayer::is_looping(const std::string& name) const {
    auto it = _loops.find(name);
    return it != _loops.end() && it->second;
}

const AnimationClip* AnimationPlayer::_clip() const {
    for (const auto& c : clips)
        if (c->name == _current) return c.get();
    return nullptr;
}

bool AnimationPlayer::play(const std::string& name, double custom_speed) {
    std::string target = name.empty() ? _current : name;
    if (!has_animation(target)) return false;
    // Another clip starts from zero; asking for the one already playing keeps its position and
    // changes only the speed.
    if (target != _current) {
        _current = target;
        _pos = 0.0;
    } else if (!_playing) {
        const AnimationClip* c = _clip();
        // A clip that ran to its end without looping starts over.
        if (c && !is_looping(target) && _pos >= c->length) _pos = 0.0;
    }
    _custom_speed = custom_speed;
    _playing = true;
    _apply();
    return true;
}

void AnimationPlayer::pause() { _playing = false; }

void AnimationPlayer::stop() {
    _playing = false;
    _pos = 0.0;
    // Poses the nodes at the clip's start. The current clip stays chosen, so play with an empty
    // name starts it again.
    _apply();
}

void AnimationPlayer::seek(double seconds) {
    _pos = std::max(0.0, seconds);
    _apply();
}

void AnimationPlayer::process(double dt) {
    if (!_playing) return;
    const AnimationClip* c = _clip();
    if (!c) {
        _playing = false;
        return;
    }
    _pos += dt * speed_scale * _custom_speed;
    if (c->length <= 0.0) {
        _pos = 0.0;
    } else if (is_looping(_current)) {
        // fmod keeps the sign, so backward play needs the added length: with length 2, a position
        // of -0.5 becomes 1.5.
        _pos = std::fmod(_pos, c->length);
        if (_pos < 0.0) _pos += c->length;
    } else if (_pos >= c->length) {
        // Held exactly at the end, so the final pose is still applied below although playing has
        // stopped.
        _pos = c->length;
        _playing = false;
    } else if (_pos < 0.0) {
        _pos = 0.0;
        _playing = false;
    }
    _apply();
}

Node3D* AnimationPlayer::_target(const std::string& name) {
    auto it = _targets.find(name);
    // A remembered node is used without comparing its name again. When the reference gives null,
    // the search is repeated, which also covers targets that were not found before.
    if (it != _targets.end())
        if (Node3D* n = it->second.get()) return n;
    Node* root = parent();
    if (!root) return nullptr;
    Node3D* n = dynamic_cast<Node3D*>(root->name == name ? root : root->find(name));
    _targets[name] = WeakRef<Node3D>(n);
    return n;
}

namespace {

template <class K>
size_t key_index(const std::vector<K>& keys, double t) {
    // The last key at or before t.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const K& k) { return v < k.time; });
    // Needs keys sorted by time. With keys at 0, 1 and 2 and t = 1.5, upper_bound stops at the
    // third and the result is index 1. A time before the first key also gives 0.
    return it == keys.begin() ? 0 : static_cast<size_t>(it - keys.begin() - 1);
}

glm::vec3 sample(const std::vector<VecKey>& keys, double t) {
    size_t i = key_index(keys, t);
    // Before the first key and after the last one the nearest value is held. The list must not be
    // empty, which _apply checks before calling.
    if (i + 1 >= keys.size() || t <= keys[i].time) return keys[i].value;
    double span = keys[i + 1].time - keys[i].time;
    float f = span > 0 ? static_cast<float>((t - keys[i].time) / span) : 0.0f;
    return glm::mix(keys[i].value, keys[i + 1].value, f);
}

glm::quat sample(const std::vector<QuatKey>& keys, double t) {
    size_t i = key_index(keys, t);
    if (i + 1 >= keys.size() || t <= keys[i].time) return keys[i].value;
    double span = keys[i + 1].time - keys[i].time;
    // The share of the way to the next key: between keys at 1 and 3, t = 1.5 gives 0.25.
    float f = span > 0 ? static_cast<float>((t - keys[i].time) / span) : 0.0f;
    return glm::slerp(keys[i].value, keys[i + 1].value, f);
}

}  // namespace

void AnimationPlayer::_apply() {
    const AnimationClip* c = _clip();
    if (!c) return;
    for (const AnimationTrack& tr : c->tracks) {
        Node3D* n = _target(tr.node);
        if (!n) continue;
        // A track without keys for a part leaves that part of the node as it was.
        if (!tr.position.empty()) n->position = sample(tr.position, _pos);
        if (!tr.rotation.empty()) n->set_quaternion(sample(tr.rotation, _pos));
        if (!tr.scale.empty()) n->scale = sample(tr.scale, _pos);
    }
}

}  // namespace zul

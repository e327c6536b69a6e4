// Animation clips of imported models and the player that runs them on a model instance.
// A clip holds, per named node, position, rotation and scale keys (times in seconds). The
// player finds its target nodes by name under its parent (the model root), plays one clip at
// a time with loop and speed scale, can pause where it stands and resume from there.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"

namespace zul {

class Node3D;

struct VecKey {
    double time = 0.0;
    glm::vec3 value{0.0f};
};
struct QuatKey {
    double time = 0.0;
    glm::quat value{1.0f, 0.0f, 0.0f, 0.0f};
};

struct AnimationTrack {
    std::string node;  // target node name
    std::vector<VecKey> position;
    std::vector<QuatKey> rotation;
    std::vector<VecKey> scale;
};

struct AnimationClip {
    std::string name;
    double length = 0.0;  // seconds
    std::vector<AnimationTrack> tracks;
};

class AnimationPlayer : public Node {
public:
    AnimationPlayer() : Node("AnimationPlayer") {}

    // Clips in file order (shared with the model template).
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    double speed_scale = 1.0;

    std::vector<std::string> get_animation_list() const;
    bool has_animation(const std::string& name) const;
    // Loop flags are kept per clip name by the player (files do not store them).
    void set_loop(const std::string& name, bool loop);
    bool is_looping(const std::string& name) const;

    // Plays a clip (the current one when name is empty) at `custom_speed` times its rate;
    // resumes from where it was paused when it is the paused clip. False for an unknown name.
    bool play(const std::string& name = "", double custom_speed = 1.0);
    // Stops advancing where it stands; play() resumes.
    void pause();
    // Stops and rewinds to the start.
    void stop();
    bool is_playing() const { return _playing; }
    const std::string& current_animation() const { return _current; }
    double current_position() const { return _pos; }
    // Jumps to a time and applies the pose.
    void seek(double seconds);

    void process(double dt) override;

private:
    const AnimationClip* _clip() const;
    void _apply();
    Node3D* _target(const std::string& name);
    std::string _current;
    double _pos = 0.0;
    double _custom_speed = 1.0;
    bool _playing = false;
    std::unordered_map<std::string, bool> _loops;
    std::unordered_map<std::string, WeakRef<Node3D>> _targets;
};

}  // namespace zul

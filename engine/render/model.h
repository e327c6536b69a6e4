// Model scenes from glTF and FBX files as a reusable template (each path is loaded once: a
// resource cache), read from the template baked at build time (model_file.h) or, in the native
// build, imported through assimp when the file has no up-to-date baked template. Instanced as a
// node subtree that keeps the file's node names, transforms, meshes and named materials, with an
// AnimationPlayer holding the file's clips (in file order) when it has any.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/animation.h"
#include "engine/render/mesh.h"
#include "engine/render/node3d.h"

namespace zul {

struct ModelNode {
    std::string name;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    MeshPtr mesh;               // null for an empty node
    std::vector<int> children;  // indices into ModelTemplate::nodes
};

struct ModelTemplate {
    std::string path;
    std::string name;  // the file's base name without extension
    std::vector<ModelNode> nodes;   // the top-level nodes are listed in `roots`
    std::vector<int> roots;
    std::vector<MaterialPtr> materials;  // in file order, shared by every instance
    std::vector<std::shared_ptr<const AnimationClip>> clips;
};

using ModelPtr = std::shared_ptr<const ModelTemplate>;

// Loads a model (a resource path or an absolute path) once and returns the shared template;
// nullptr when the file is missing or cannot be read. `error` receives the reason.
ModelPtr load_model(const std::string& path, std::string* error = nullptr);
// Gives nodes whose meshes hold the same vertices, triangles and materials one mesh between them
// (a tank's road wheels are separate copies in the source files), so the renderer draws them as
// instances of one surface: one draw call for all of a tank's wheels instead of one each.
// load_model does this for every model it loads.
void share_identical_meshes(ModelTemplate& model);
// Forgets every cached model (tests).
void clear_model_cache();

// A new node subtree for the model: a root Node3D named after the file with the file's
// top-level nodes as its children (nodes with meshes become MeshInstance3D), plus an
// AnimationPlayer named "AnimationPlayer" under the root when the file has clips.
std::unique_ptr<Node3D> instantiate_model(const ModelTemplate& model);

// Every animation player under a node (depth first).
std::vector<AnimationPlayer*> find_animation_players(Node* root);

}  // namespace zul

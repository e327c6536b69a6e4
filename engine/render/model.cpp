/*
 * Turns model paths into shared templates and templates into node subtrees. load_model looks in
 * the cache, then for a baked template that matches its source, then, in builds with the bakers,
 * imports the file. The result is copied, its identical meshes are shared and the copy is cached.
 * instantiate_model only reads a template, so the instances built from it use the same mesh
 * objects.
 */
#include "engine/render/model.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "engine/core/hash.h"
#include "engine/core/res.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_file.h"
#ifdef ZUL_HAVE_BAKERS
#include "engine/render/model_bake.h"
#endif

namespace zul {

namespace {

std::unordered_map<std::string, ModelPtr>& model_cache() {
    static std::unordered_map<std::string, ModelPtr> cache;  // the resource cache of models
    return cache;
}

// The baked template of a model file, when there is one and it was made from the file as it is
// now (a source that is not there, as in the browser's packed data, is taken as unchanged).
ModelPtr load_baked_model(const std::string& full, std::string& error) {
    const std::string baked = baked_path(full, MODEL_TEMPLATE_SUFFIX);
    std::string bytes;
    if (baked.empty() || !read_file_bytes(baked, bytes)) {
        error = full + ": no baked model template";
        return nullptr;
    }
    BakedSource made_from;
    ModelPtr t = decode_model_template(bytes, full, &error, &made_from);
    if (!t) return nullptr;
    std::string source;
    // The sizes are compared first, so the source is hashed only when they agree.
    if (model_source_bytes(full, source) && (source.size() != made_from.size || hash_text(source) != made_from.hash)) {
        error = full + ": the baked model template is older than the file";
        return nullptr;
    }
    return t;
}

// The sizes must be compared first, as std::equal reads as many elements from b as a has. Floats
// are compared exactly: nearly equal meshes stay separate.
bool same_vertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Vertex& x, const Vertex& y) {
               return x.pos == y.pos && x.normal == y.normal && x.uv == y.uv;
           });
}

bool same_mesh(const Mesh& a, const Mesh& b) {
    if (a.surfaces.size() != b.surfaces.size()) return false;
    for (size_t i = 0; i < a.surfaces.size(); ++i) {
        const Surface& x = a.surfaces[i];
        const Surface& y = b.surfaces[i];
        // Materials are compared by pointer, so two materials with equal settings still keep their
        // meshes apart.
        if (x.material != y.material || x.indices != y.indices || !same_vertices(x.vertices, y.vertices)) return false;
    }
    return true;
}

}  // namespace

// The first node holding a given mesh keeps it and later matches are pointed at it, so a change
// made through one node's mesh then shows on the others.
void share_identical_meshes(ModelTemplate& model) {
    std::vector<MeshPtr> kept;
    for (ModelNode& node : model.nodes) {
        if (!node.mesh) continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](const MeshPtr& m) { return same_mesh(*m, *node.mesh); });
        if (same != kept.end())
            node.mesh = *same;
        else
            kept.push_back(node.mesh);
    }
}

ModelPtr load_model(const std::string& path, std::string* error) {
    std::string full = (!path.empty() && path[0] == '/') ? path : res_path(path);
    auto& cache = model_cache();
    auto it = cache.find(full);
    if (it != cache.end()) return it->second;
    std::string why;
    ModelPtr t = load_baked_model(full, why);
#ifdef ZUL_HAVE_BAKERS
    // The native build imports files that have no up-to-date baked template itself.
    if (!t) t = import_model_file(full, &why);
#endif
    if (!t) {
        if (error) *error = why;
        return nullptr;
    }
    // The loaded template is const, so sharing works on a copy; this copies the mesh pointers, not
    // the geometry.
    auto shared = std::make_shared<ModelTemplate>(*t);
    share_identical_meshes(*shared);
    // Only successes are cached, so a path that failed is tried again on the next call.
    cache[full] = shared;
    return shared;
}

// Templates still held by callers stay alive; only the cache's own references go.
void clear_model_cache() { model_cache().clear(); }

namespace {

// Builds node i and, recursively, its children. The child indices must be valid and form a tree,
// since a cycle would never end.
std::unique_ptr<Node3D> build_node(const ModelTemplate& t, int i) {
    const ModelNode& mn = t.nodes[static_cast<size_t>(i)];
    std::unique_ptr<Node3D> n;
    if (mn.mesh) {
        auto mi = std::make_unique<MeshInstance3D>(mn.name, mn.mesh);
        n = std::move(mi);
    } else {
        n = std::make_unique<Node3D>(mn.name);
    }
    n->position = mn.position;
    n->set_quaternion(mn.rotation);
    n->scale = mn.scale;
    for (int c : mn.children) n->add_child(build_node(t, c));
    return n;
}

// Adds a node before its children, so the players come out in depth-first order.
void collect_players(Node* n, std::vector<AnimationPlayer*>& out) {
    if (auto* p = dynamic_cast<AnimationPlayer*>(n)) out.push_back(p);
    for (const auto& c : n->children()) collect_players(c.get(), out);
}

}  // namespace

std::unique_ptr<Node3D> instantiate_model(const ModelTemplate& model) {
    auto root = std::make_unique<Node3D>(model.name);
    for (int r : model.roots) root->add_child(build_node(model, r));
    if (!model.clips.empty()) {
        auto* player = root->make_child<AnimationPlayer>();
        player->clips = model.clips;
    }
    return root;
}

std::vector<AnimationPlayer*> find_animation_players(Node* root) {
    std::vector<AnimationPlayer*> out;
    if (root) collect_players(root, out);
    return out;
}

}  // namespace zul

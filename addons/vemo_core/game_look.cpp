/*
 * Gives 3D scenes their common look. auto_toon walks the existing tree once, then listens for
 * nodes entering it, so meshes added later get the same strength. setup and blob_shadow are
 * independent of that and add nodes under the one passed in, which owns them. The shadow texture
 * and plane are made once and shared, while strength and size belong to each shadow.
 */
#include "addons/vemo_core/game_look.h"

#include <cmath>

namespace zul {

SceneLook& scene_look_instance() {
    static SceneLook look;
    return look;
}

namespace {

// A mark ends the walk for the whole branch, so meshes below it keep the strength they have.
void toon_subtree(Node* n, float strength) {
    if (n->has_mark("no_toon")) return;
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) mi->toon_strength = strength;
    for (const auto& c : n->children()) toon_subtree(c.get(), strength);
}

// A white disc whose alpha falls smoothly from the centre to the rim; shared by every shadow.
std::shared_ptr<Texture> blob_texture() {
    static std::shared_ptr<Texture> tex;
    if (tex) return tex;
    const int n = 64;
    Image img = make_image(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double dx = (x + 0.5) / n * 2.0 - 1.0, dy = (y + 0.5) / n * 2.0 - 1.0;
            double r = std::sqrt(dx * dx + dy * dy);
            // Squaring r keeps the middle dark and softens the rim: r = 0.5 gives 0.75 to the
            // power 1.6, about 0.63, stored as 161. The guard keeps pow away from negative bases
            // in the corners.
            double a = r >= 1.0 ? 0.0 : std::pow(1.0 - r * r, 1.6);
            img.set(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(a * 255.0))});
        }
    }
    tex = std::make_shared<Texture>(std::move(img));
    tex->repeat = false;
    return tex;
}

MeshPtr blob_mesh() {
    static MeshPtr mesh = make_plane_mesh({1.0f, 1.0f});
    return mesh;
}

}  // namespace

void SceneLook::auto_toon(SceneTree& tree, double strength) {
    _strength = strength;
    float s = static_cast<float>(strength);
    // The handler holds its strength by value, so a repeated call on the same tree must drop the
    // old one; otherwise two handlers would write different strengths to an entering mesh.
    if (_tree == &tree && _connection != 0) {
        tree.node_added.disconnect(_connection);
        _connection = 0;
    }
    _tree = &tree;
    toon_subtree(tree.root(), s);
    // A mesh entering under a "no_toon" node is left alone; the renderer also skips toon below
    // such marks, so a mark set after entering still counts.
    _connection = tree.node_added.connect([s](Node* n) {
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n); mi && !mi->has_mark_in_ancestry("no_toon")) mi->toon_strength = s;
    });
}

// A null root adds nothing and returns a setup whose pointers are all null.
LookSetup SceneLook::setup(Node* root, const std::string& preset) {
    (void)preset;  // only the "day" look exists
    LookSetup out;
    if (!root) return out;
    auto* we = root->make_child<WorldEnvironment>();
    auto env = we->environment;
    auto sky = std::make_shared<ProceduralSkyMaterial>();
    sky->sky_top_color = Color::from_hex("#3f8ee0");
    sky->sky_horizon_color = Color::from_hex("#ffe6b8");
    // Sky and ground share the horizon colour, so no seam shows where they meet.
    sky->ground_horizon_color = Color::from_hex("#ffe6b8");
    sky->ground_bottom_color = Color::from_hex("#7fae4a").darkened(0.3f);
    sky->sky_curve = 0.3f;
    sky->ground_curve = 0.12f;
    env->background = Background::SKY;
    env->sky = sky;
    env->ambient_color = Color(0.85f, 0.9f, 1.0f);
    env->ambient_energy = 0.55f;
    env->tonemap = ToneMap::LINEAR;
    env->exposure = 1.0f;
    auto* sun = root->make_child<DirectionalLight3D>("Sun");
    sun->color = Color(1.0f, 0.96f, 0.88f);
    sun->energy = 0.85f;
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 40.0f;
    sun->shadow_opacity = 0.75f;
    sun->set_rotation_degrees({-50, -30, 0});
    // These are plain pointers without ownership; they hold only while the nodes under root and
    // their environment and sky exist.
    out.env_node = we;
    out.env = env.get();
    out.sky = sky.get();
    out.sun = sun;
    return out;
}

MeshInstance3D* SceneLook::blob_shadow(Node* node, double size, double strength) {
    if (!node) return nullptr;
    // A material per shadow is needed because the strength sits in its albedo alpha; a shared one
    // would change all shadows together.
    auto mat = std::make_shared<Material>();
    mat->name = "blob_shadow";
    mat->shading = Shading::UNSHADED;
    mat->transparent = true;
    mat->albedo = Color(0, 0, 0, static_cast<float>(strength));
    mat->albedo_texture = blob_texture();
    mat->cast_shadow = false;
    auto* shadow = node->make_child<MeshInstance3D>("BlobShadow", blob_mesh());
    shadow->set_mark("no_toon");
    shadow->material_override = mat;
    shadow->cast_shadow = false;
    shadow->position = {0.0f, 0.03f, 0.0f};  // just above the ground, under the node
    // The plane is one unit wide, so the scale equals the width: size 1.5 gives 1.5 units, before
    // any scale of the node itself.
    shadow->scale = glm::vec3(static_cast<float>(size), 1.0f, static_cast<float>(size));
    return shadow;
}

}  // namespace zul

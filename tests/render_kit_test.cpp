// The kit's scene look and effects on the node tree (no GL needed): toon marking, the day
// set-up, blob shadows, bursts that remove themselves, pop, shake and flash; and tweens that
// drive transforms and material colours.
#include <gtest/gtest.h>

#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/game_look.h"
#include "engine/core/scene_tree.h"
#include "engine/render/camera.h"

using namespace zul;

TEST(RenderKit, AutoToonMarksMeshesExceptUnderNoToon) {
    SceneTree tree;
    auto* before = tree.root()->make_child<MeshInstance3D>("before", make_box_mesh());
    auto* shielded = tree.root()->make_child<Node3D>("fx");
    // The mark goes on a parent that has no children yet. The mesh checked later sits two levels
    // below it, so the exclusion has to hold for the whole subtree and not just for direct
    // children.
    shielded->set_mark("no_toon");
    GameLook->auto_toon(tree, 3.0);
    EXPECT_FLOAT_EQ(before->toon_strength, 3.0f);  // meshes already in the tree
    auto* later = tree.root()->make_child<MeshInstance3D>("later", make_box_mesh());
    EXPECT_FLOAT_EQ(later->toon_strength, 3.0f);  // and meshes entering afterwards
    auto* inside = shielded->make_child<Node3D>("sub")->make_child<MeshInstance3D>("m", make_box_mesh());
    EXPECT_FLOAT_EQ(inside->toon_strength, 0.0f);
    // A subtree built outside the tree and added whole is marked too.
    auto branch = std::make_unique<Node3D>("branch");
    // While the branch is outside the tree this mesh cannot be seen by the marking, so its
    // strength has to come from the add_child below. Moving the unique_ptr hands over ownership
    // without moving the node, which keeps this pointer valid.
    auto* deep = branch->make_child<MeshInstance3D>("deep", make_box_mesh());
    tree.root()->add_child(std::move(branch));
    EXPECT_FLOAT_EQ(deep->toon_strength, 3.0f);
    // A second call replaces the strength on meshes already marked, here 3 to 4, and still leaves
    // the shielded subtree at 0.
    GameLook->auto_toon(tree, 4.0);
    EXPECT_FLOAT_EQ(before->toon_strength, 4.0f);
    EXPECT_FLOAT_EQ(inside->toon_strength, 0.0f);
}

TEST(RenderKit, DaySetupGivesSkyEnvironmentAndShadowingSun) {
    SceneTree tree;
    LookSetup look = GameLook->setup(tree.root(), "day");
    ASSERT_TRUE(look.env && look.sun && look.sky);
    EXPECT_EQ(look.env->background, Background::SKY);
    // Both handles refer to one sky object, so a colour set through look.sky must show up through
    // look.env without a new assignment.
    EXPECT_EQ(look.env->sky.get(), look.sky);
    EXPECT_TRUE(look.sun->shadow_enabled);
    EXPECT_LT(look.sun->direction().y, 0.0f);  // shines downward
    look.sky->sky_top_color = Color::from_hex("#3a2f6a");  // the arena recolours per biome
    EXPECT_FLOAT_EQ(look.env->sky->sky_top_color.r, Color::from_hex("#3a2f6a").r);
}

TEST(RenderKit, BlobShadowFollowsItsNodeAndCastsNothing) {
    SceneTree tree;
    auto* tank = tree.root()->make_child<Node3D>("tank");
    MeshInstance3D* blob = GameLook->blob_shadow(tank, 1.674, 0.32);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->parent(), tank);
    EXPECT_FALSE(blob->cast_shadow);
    EXPECT_NEAR(blob->material_override->albedo.a, 0.32f, 1e-6);
    // The node moves only after the shadow was made, so the shadow can reach x 3, z 1 only by
    // inheriting its parent's transform.
    tank->position = {3, 0, 1};
    glm::vec3 p = blob->global_position();
    EXPECT_NEAR(p.x, 3.0f, 1e-5);
    EXPECT_NEAR(p.z, 1.0f, 1e-5);
    Aabb box = subtree_aabb(blob, tank);
    // The first number given to blob_shadow is the full width of the mesh, not its radius.
    EXPECT_NEAR(box.size.x, 1.674f, 1e-4);
}

TEST(RenderKit, EveryBurstKindEndsAndRemovesItself) {
    for (const char* kind : {"magic", "hit", "smoke", "explode", "dust", "coin", "confetti"}) {
        SCOPED_TRACE(kind);
        SceneTree tree;
        auto* parent = tree.root()->make_child<Node3D>("fx");
        ParticleBurst* b = GameFX->burst(parent, {1, 2, 3}, kind, Color(1, 0.5f, 0.2f, 0.8f), 1.0);
        ASSERT_TRUE(b);
        // The burst deletes itself during a frame, so after the loop the raw pointer may dangle;
        // only the weak reference may be asked whether it still exists.
        WeakRef<ParticleBurst> ref(b);
        EXPECT_EQ(b->parent(), parent);
        EXPECT_FALSE(b->transforms.empty());
        EXPECT_EQ(b->transforms.size(), b->colors.size());
        tree.frame(0.05);
        ASSERT_TRUE(ref.get());  // still alive shortly after
        // 200 steps of 0.05 s make the 10 s limit, and the loop stops early once the burst is
        // gone.
        for (int i = 0; i < 200 && ref.get(); ++i) tree.frame(0.05);
        EXPECT_FALSE(ref.get());  // gone within 10 s
        EXPECT_EQ(parent->child_count(), 0u);
    }
}

TEST(RenderKit, BurstSizeScalesParticlesAndPauses) {
    SceneTree tree;
    ParticleBurst* small = GameFX->burst(tree.root(), {0, 0, 0}, "smoke", Color(1, 1, 1), 0.5);
    ParticleBurst* large = GameFX->burst(tree.root(), {0, 0, 0}, "smoke", Color(1, 1, 1), 2.0);
    double s_small = 0, s_large = 0;
    for (auto& p : small->particles) s_small += p.size0;
    for (auto& p : large->particles) s_large += p.size0;
    // The scales 2.0 and 0.5 are a factor of 4 apart; asking only for more than 2.5 means the
    // summed sizes need not follow that factor exactly.
    EXPECT_GT(s_large, s_small * 2.5);
    tree.paused = true;
    glm::vec3 before = large->particles[0].pos;
    tree.frame(0.5);
    EXPECT_EQ(large->particles[0].pos, before);  // effects stand still while the game is paused
}

TEST(RenderKit, FlashTintsThenRestoresOverlayUnlessReplaced) {
    SceneTree tree;
    auto* model = tree.root()->make_child<Node3D>("gfx");
    auto* a = model->make_child<MeshInstance3D>("a", make_box_mesh());
    auto* b = model->make_child<Node3D>("part")->make_child<MeshInstance3D>("b", make_box_mesh());
    GameFX->flash(model, Color(1, 1, 1, 0.4f), 0.08);
    ASSERT_TRUE(a->material_overlay && b->material_overlay);
    // One overlay material is shared by all meshes of the flash, including the nested one.
    EXPECT_EQ(a->material_overlay, b->material_overlay);
    EXPECT_NEAR(a->material_overlay->albedo.a, 0.4f, 1e-6);
    auto wreck = make_unshaded_material(Color(0.06f, 0.05f, 0.05f, 0.72f), true);
    b->material_overlay = wreck;  // wrecked during the flash
    // Six frames of 0.02 s reach 0.12 s, past the 0.08 s flash. Its end must clear only an overlay
    // that is still its own: the first mesh goes back to none, the second keeps the wreck
    // material.
    for (int i = 0; i < 6; ++i) tree.frame(0.02);
    EXPECT_EQ(a->material_overlay, nullptr);
    EXPECT_EQ(b->material_overlay, wreck);
}

TEST(RenderKit, PopReturnsToSizeAndShakeSettles) {
    SceneTree tree;
    auto* n = tree.root()->make_child<Node3D>("n");
    n->scale = glm::vec3(2.0f);
    GameFX->pop(n, 1.06, 0.2);
    tree.frame(0.1);
    // Halfway through the 0.2 s the pop is at its peak, and the factor multiplies the node's own
    // scale: 2.0 * 1.06 = 2.12.
    EXPECT_NEAR(n->scale.x, 2.12f, 1e-4);
    for (int i = 0; i < 3; ++i) tree.frame(0.05);
    EXPECT_NEAR(n->scale.x, 2.0f, 1e-4);
    auto* cam = tree.root()->make_child<Camera3D>("cam");
    GameFX->shake(cam, 0.12, 0.22);
    bool moved = false;
    // These 0.1 s lie inside the 0.22 s shake. Movement is gathered over the frames, so a single
    // frame with zero offset does not fail the test.
    for (int i = 0; i < 5; ++i) {
        tree.frame(0.02);
        moved = moved || cam->h_offset != 0.0f || cam->v_offset != 0.0f;
        EXPECT_LE(std::abs(cam->h_offset), 0.12f);
    }
    EXPECT_TRUE(moved);
    for (int i = 0; i < 20; ++i) tree.frame(0.02);
    // Compared exactly, because the shake must end by setting the offsets to zero; a small
    // remainder would leave the camera displaced for good.
    EXPECT_EQ(cam->h_offset, 0.0f);
    EXPECT_EQ(cam->v_offset, 0.0f);
}

TEST(RenderKit, TweensDriveTransformsAndMaterialColours) {
    SceneTree tree;
    auto* n = tree.root()->make_child<MeshInstance3D>("n", make_box_mesh());
    auto mat = make_standard_material(Color(0, 0, 0));
    n->set_surface_override_material(0, mat);
    Tween* t = tree.create_tween(n);
    t->prop<glm::vec3>([n](const glm::vec3& p) { n->position = p; }, glm::vec3(0.0f), glm::vec3(4, 0, 0), 1.0);
    // parallel() runs the colour alongside the position. After 0.5 of 1.0 s both are halfway, x at
    // 2 and green at 0.5; run one after the other, the colour would still be black.
    t->parallel().prop<Color>([mat](const Color& c) { mat->albedo = c; }, Color(0, 0, 0), Color(1, 1, 1), 1.0);
    for (int i = 0; i < 5; ++i) tree.frame(0.1);
    EXPECT_NEAR(n->position.x, 2.0f, 1e-4);
    EXPECT_NEAR(mat->albedo.g, 0.5f, 1e-4);
}

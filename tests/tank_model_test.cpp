// The tank model built from the real tank files (no GL needed): variant choice, scaling to the
// fixed length, recolouring per material name, flag, shell colour rules, top/center, firing
// flash and recoil, and the wreck's darkening and thrown turret.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/render/light.h"
#include "engine/render/model.h"
#include "scripts/tank_model.h"

using namespace zul;

namespace {

// Feeds a Json look to TankModel::build under a SceneTree's root, then reads the node's public
// members to see what came out. Time moves only when a test calls tree.frame, so fades, recoil and
// the turret's throw are checked at chosen moments by adding up frame lengths. The colour rules
// are static and need no tree. The last two tests set look_only before dressing the tank and check
// that the data matches while no child nodes appear. Colours are compared on red, green and blue
// only, so alpha differences pass.
void expect_color(const Color& got, const Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-4);
    EXPECT_NEAR(got.g, want.g, 1e-4);
    EXPECT_NEAR(got.b, want.b, 1e-4);
}

// A tank built under the tree's root from a look.
TankModel* make_tank(SceneTree& tree, const Json& look) {
    // The raw pointer is only borrowed from the tree, so the tests keep the tree in scope for as
    // long as they use the tank.
    TankModel* t = tree.root()->make_child<TankModel>();
    t->build(look);
    return t;
}

// The material drawn for the first surface whose model material carries the name.
MaterialPtr drawn_material(Node* n, const std::string& name) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n))
        for (size_t i = 0; i < mi->surface_count(); ++i)
            if (mi->mesh->surface_material(i) && mi->mesh->surface_material(i)->name == name)
                return mi->active_material(i);
    for (const auto& c : n->children())
        if (MaterialPtr m = drawn_material(c.get(), name)) return m;
    return nullptr;
}

}  // namespace

TEST(TankModel, TierColorClampsAndGreysNegativeTiers) {
    // A negative tier gets its own grey instead of being clamped to tier 0.
    expect_color(TankModel::tier_color(-1), Color(0.55f, 0.57f, 0.6f));
    // The tier is used directly as the index, so 12 stops at the last entry, 9, and 0 is the
    // first.
    expect_color(TankModel::tier_color(12), Color::from_hex(TIER_COLORS[9]));
    expect_color(TankModel::tier_color(0), Color::from_hex(TIER_COLORS[0]));
}

TEST(TankModel, ShellColourFollowsTheAmmoSlot) {
    struct Case {
        const char* name;
        GearTiers tiers;
        Color want;
    };
    GearTiers eight_nulls(8);
    GearTiers ammo4(8);
    // The ammo slot is index 5. Slot 0 holds a different tier on purpose, so reading the wrong
    // slot gives the colour of tier 9 and fails.
    ammo4[5] = 4;
    ammo4[0] = 9;
    // Index 5 lies past the end of this list, which has to count as an empty ammo slot and not as
    // an enemy. Only a list with no entries at all gets the enemy colour.
    GearTiers short_list = {1, 2, 3};
    const Case cases[] = {
        {"no tiers: an enemy", {}, Color(1.0f, 0.45f, 0.25f)},
        {"empty ammo slot", eight_nulls, Color(1.0f, 0.75f, 0.3f)},
        {"tier-4 ammo", ammo4, TankModel::tier_color(4).lightened(0.2f)},
        {"too short for an ammo slot", short_list, Color(1.0f, 0.75f, 0.3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_color(TankModel::shell_color_for(c.tiers), c.want);
    }
}

// Firing lights the gun's end: the flash sits at the muzzle and its light reaches the barrel but
// not the road below, so the glare stays on the tank instead of whitening the middle of the fight.
TEST(TankModel, MuzzleFlashLightsTheBarrelNotTheRoad) {
    for (int64_t variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(variant);
        SceneTree tree;
        TankModel* t = make_tank(tree, Json{{"variant", variant}});
        auto* flash = t->find_as<OmniLight3D>("Flash", false);
        ASSERT_TRUE(flash);
        EXPECT_FLOAT_EQ(flash->energy, 0.0f) << "dark until the tank fires";
        const glm::vec3 from = t->fire();
        EXPECT_GT(flash->energy, 0.0f);
        // fire returns a point in world space, so it is compared with the light's global position.
        EXPECT_NEAR(glm::distance(flash->global_position(), from), 0.0f, 1e-4f);
        // The tank stands at the origin with the road at y = 0, so from.y is the muzzle's height.
        // A range shorter than that cannot reach the ground straight below, the nearest point of
        // the road.
        EXPECT_LT(flash->range, from.y) << "the light ends above the road";
        EXPECT_GE(flash->range, 0.4f) << "and reaches back along the barrel";
        // 30 frames of 1/60 s make the half second within which the energy has to arrive at zero,
        // not just come close to it.
        for (int i = 0; i < 30; ++i) tree.frame(1.0 / 60.0);
        EXPECT_FLOAT_EQ(flash->energy, 0.0f) << "and fades within half a second";
    }
}

TEST(TankModel, VariantIsClampedAndTheModelScaledToLength) {
    struct Case {
        Json look;
        int64_t want;
    };
    // Out-of-range variants go to the nearest end of 0 to 3, and a look without the key falls back
    // to 0.
    const Case cases[] = {{Json{{"variant", -1}}, 0}, {Json{{"variant", 7}}, 3}, {Json::object(), 0},
                          {Json{{"variant", 2}}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look.dump());
        SceneTree tree;
        TankModel* t = make_tank(tree, c.look);
        EXPECT_EQ(t->variant, c.want);
        ASSERT_NE(t->gfx, nullptr) << "the tank files load from the resource root";
        EXPECT_EQ(t->gfx->parent(), t->body);
        // The box is taken relative to the tank, so it includes the scale and offset that build
        // gives gfx.
        Aabb box = subtree_aabb(t->gfx, t);
        EXPECT_NEAR(box.size.x, TankModel::LENGTH, 1e-3);
        EXPECT_NEAR(box.position.y, 0.0f, 1e-3) << "stands on the ground";
        EXPECT_NEAR(box.center().x, 0.0f, 1e-3);
        EXPECT_NEAR(box.center().z, 0.0f, 1e-3);
        EXPECT_NEAR(t->height, box.size.y, 1e-4);
        // The muzzle is at the front (+x), ahead of the hull.
        EXPECT_GT(t->muzzle->position.x, 1.0f);
        // The muzzle hangs on the tank and not on body, so the tilt that recoil and hits give body
        // does not move the point shots start from.
        EXPECT_EQ(t->muzzle->parent(), t);
    }
}

TEST(TankModel, RecolourCopiesOneMaterialPerNameAndLeavesTheFileAlone) {
    SceneTree tree;
    Color hull = Color::from_hex("#336699");
    TankModel* t = make_tank(tree, Json{{"variant", 1}, {"hull", "#336699"}});
    MaterialPtr main = drawn_material(t->gfx, "Main");
    ASSERT_TRUE(main);
    expect_color(main->albedo, hull);
    EXPECT_FLOAT_EQ(main->roughness, 0.75f);
    expect_color(drawn_material(t->gfx, "Main_Light")->albedo, hull.lightened(0.22f));
    expect_color(drawn_material(t->gfx, "Main_Dark")->albedo, hull.darkened(0.22f));
    // The details go 40 % of the way from a half-darkened hull to a fixed brownish grey, so they
    // still follow the hull, only weakly.
    expect_color(drawn_material(t->gfx, "Main_Details")->albedo,
                 hull.darkened(0.5f).lerp(Color(0.25f, 0.24f, 0.22f), 0.4f));
    // The wheels have a fixed grey that takes nothing from the hull.
    expect_color(drawn_material(t->gfx, "Wheels")->albedo, Color(0.2f, 0.2f, 0.21f));
    // A second tank of another hull shares the file, not the copies.
    TankModel* other = make_tank(tree, Json{{"variant", 1}, {"hull", "#ff0000"}});
    MaterialPtr main2 = drawn_material(other->gfx, "Main");
    EXPECT_NE(main2.get(), main.get());
    // Checked again after the red tank is built: if the two shared a material, this one would have
    // turned red by now.
    expect_color(main->albedo, hull);
    ModelPtr file = load_model(std::string(TankModel::MODELS) + TankModel::FILES[1]);
    ASSERT_TRUE(file);
    for (const MaterialPtr& m : file->materials)
        if (m && m->name == "Main") {
            EXPECT_NE(m.get(), main.get());
        }
    // Every surface of one name draws the same copy.
    std::vector<Node*> stack{t->gfx};
    // drawn_material stops at its first match, so the whole subtree is walked here to reach the
    // later surfaces too.
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children()) stack.push_back(c.get());
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n))
            for (size_t i = 0; i < mi->surface_count(); ++i)
                if (mi->mesh->surface_material(i) && mi->mesh->surface_material(i)->name == "Main") {
                    // Compares pointers, because separate copies with equal colours would pass a
                    // colour check.
                    EXPECT_EQ(mi->active_material(i).get(), main.get());
                }
    }
}

TEST(TankModel, FlagPoleAndPennantGrowForABossOnly) {
    SceneTree tree;
    for (bool boss : {false, true}) {
        SCOPED_TRACE(boss);
        TankModel* t = make_tank(tree, Json{{"boss", boss}, {"flag", "#00ff00"}});
        auto* pole = t->body->find_as<MeshInstance3D>("FlagPole", false);
        ASSERT_TRUE(pole && t->flag_mesh);
        float pole_h = boss ? 1.3f : 0.95f;
        EXPECT_NEAR(pole->local_aabb().size.y, pole_h, 1e-4);
        // The pole's position is its middle. Its foot stands at 0.72 of the tank's height, so the
        // middle is 0.475 above that on a normal tank and 0.65 on a boss.
        EXPECT_NEAR(pole->position.y, t->height * 0.72f + pole_h * 0.5f, 1e-4);
        Aabb pennant = subtree_aabb(t->flag_mesh, t->body);
        // Upright base behind the pole, tip on the pole's axis, top 0.02 above the pole.
        EXPECT_NEAR(pennant.size.y, boss ? 0.75f : 0.5f, 1e-3);
        EXPECT_NEAR(pennant.end().x, pole->position.x, 1e-3);
        EXPECT_NEAR(pennant.end().y, pole->position.y + pole_h * 0.5f + 0.02f, 1e-3);
        expect_color(t->flag_mesh->material_override->albedo, Color(0, 1, 0));
        // The pennant can change colour after build without the tank being built again.
        t->set_flag_color(Color(0, 0, 1));
        expect_color(t->flag_mesh->material_override->albedo, Color(0, 0, 1));
    }
}

TEST(TankModel, TopAndCenterFollowPositionAndOwnersScale) {
    SceneTree tree;
    TankModel* t = make_tank(tree, Json{{"variant", 2}});
    // Position and scale are set after build, so top and center have to work from the current
    // transform and not from values stored while building.
    t->position = {3.0f, 0.0f, 0.3f};
    t->scale = glm::vec3(1.4f);
    glm::vec3 top = t->top();
    glm::vec3 mid = t->center();
    EXPECT_NEAR(top.x, 3.0f, 1e-5);
    // height stays unscaled, so the owner's scale is applied on top: a height of 1 would give a
    // top at 1.4 and a center at 0.63.
    EXPECT_NEAR(top.y, t->height * 1.4f, 1e-4);
    EXPECT_NEAR(mid.y, t->height * 1.4f * 0.45f, 1e-4);
    EXPECT_NEAR(mid.z, 0.3f, 1e-5);
}

TEST(TankModel, FireFlashesRecoilsAndReturnsTheMuzzleInTheScene) {
    SceneTree tree;
    TankModel* t = make_tank(tree, Json{{"variant", 1}});
    ASSERT_TRUE(t->gun);
    // Away from the origin, a muzzle point returned in the tank's own space would be 2.5 off in x
    // and fail.
    t->position = {-2.5f, 0.0f, 0.3f};
    glm::vec3 from = t->fire();
    // The muzzle is a direct child of the tank, so the tank's transform alone takes its position
    // into the world.
    glm::vec3 want = glm::vec3(t->global_transform() * glm::vec4(t->muzzle->position, 1.0f));
    EXPECT_NEAR(glm::distance(from, want), 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(t->flash_light->energy, 3.0f);
    glm::vec3 home = t->gun_home;
    tree.frame(0.05);
    EXPECT_GT(glm::distance(t->gun->position, home), 0.0f) << "the gun slides back";
    // The front is +x, so a positive turn about z lifts it.
    EXPECT_GT(t->body->rotation().z, 0.0f) << "the nose rises";
    t->fire();  // a second shot relights the flash
    // The second shot comes 0.05 s into the first one's fade, and the energy goes back to exactly
    // 3 instead of adding up.
    EXPECT_FLOAT_EQ(t->flash_light->energy, 3.0f);
    for (int i = 0; i < 30; ++i) tree.frame(0.02);
    EXPECT_FLOAT_EQ(t->flash_light->energy, 0.0f);
    // Two recoils overlapped, so the gun must return to its fixed home. Returning to wherever it
    // stood at the second shot would leave it displaced.
    EXPECT_NEAR(glm::distance(t->gun->position, home), 0.0f, 1e-4);
    EXPECT_NEAR(t->body->rotation().z, 0.0f, 1e-4);
}

TEST(TankModel, HitShakeTiltsBackAndSettles) {
    SceneTree tree;
    TankModel* t = make_tank(tree, Json{{"variant", 3}});
    t->hit_shake(true);
    tree.frame(0.05);
    // The tilt is at its full 7 degrees, about 0.122 rad, 0.05 s after the hit, and turns the
    // opposite way to the recoil.
    EXPECT_NEAR(t->body->rotation().z, -7.0f * 3.14159265f / 180.0f, 1e-3);
    for (int i = 0; i < 20; ++i) tree.frame(0.02);
    EXPECT_NEAR(t->body->rotation().z, 0.0f, 1e-4);
}

TEST(TankModel, WreckDarkensPausesAndThrowsTheTurret) {
    SceneTree tree;
    TankModel* t = make_tank(tree, Json{{"variant", 1}});
    ASSERT_FALSE(t->drive_clip.empty()) << "the tank files carry a Forward clip";
    t->set_drive(true);
    tree.frame(0.1);
    EXPECT_TRUE(t->anim->is_playing());
    auto* turret = t->gfx->find_as<Node3D>("Tank_Turret");
    ASSERT_TRUE(turret);
    glm::vec3 p0 = turret->position;
    // The turret's position is in the model's own units, so world distances are divided by the
    // scale of gfx: at a scale of 0.5, a throw of 2.5 would read as 5.
    float s = t->gfx->scale.x;
    t->wreck();
    EXPECT_TRUE(t->wrecked());
    EXPECT_FALSE(t->anim->is_playing());
    t->set_drive(true);
    EXPECT_FALSE(t->anim->is_playing()) << "a wreck never drives again";
    std::vector<Node*> stack{t->gfx};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children()) stack.push_back(c.get());
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) {
            EXPECT_TRUE(mi->material_overlay) << mi->name;
        }
    }
    // The walk above covers gfx and demands an overlay on each mesh there, so the flag has to hang
    // outside gfx to stay clear of it.
    EXPECT_FALSE(t->flag_mesh->material_overlay) << "the flag stays bright";
    for (int i = 0; i < 5; ++i) tree.frame(0.05);  // 0.25 s: at the top of the throw
    EXPECT_NEAR(turret->position.y, p0.y + 2.5f / s, 1e-3);
    for (int i = 0; i < 20; ++i) tree.frame(0.05);  // 1.25 s: at rest
    // The turret comes to rest 0.3 above its old seat, not back in it.
    EXPECT_NEAR(turret->position.y, p0.y + 0.3f / s, 1e-3);
    // x is the tank's forward axis, so the wreck leans 9 degrees to one side.
    EXPECT_NEAR(t->body->rotation().x, 9.0f * 3.14159265f / 180.0f, 1e-4);
}

TEST(TankModel, LookOnlyKeepsTheDataWithoutMeshes) {
    SceneTree tree;
    TankModel* t = tree.root()->make_child<TankModel>();
    // Has to be set before build, which is where the meshes would be made.
    t->look_only = true;
    t->build(Json{{"variant", 9}, {"boss", true}, {"tiers", Json::array({nullptr, nullptr, nullptr, nullptr,
                                                                       nullptr, 3, nullptr, nullptr})}});
    EXPECT_EQ(t->variant, 3);
    EXPECT_TRUE(t->boss);
    EXPECT_EQ(t->child_count(), 0u);
    expect_color(t->shell_color, TankModel::tier_color(3).lightened(0.2f));
    // These calls normally move the gun, the light and the body, none of which exist here, so each
    // has to cope without them. The frame at the end steps whatever they may have started.
    t->fire();
    t->hit_shake(false);
    t->wreck();
    EXPECT_TRUE(t->wrecked());
    tree.frame(0.1);
}

TEST(TankModel, HeldLookEqualsTheBuiltLookOfALookOnlyTank) {
    SceneTree tree;
    const Color hull(0.3f, 0.6f, 0.2f, 1.0f);
    const Color flag = Color::from_hex("#e0414f");
    // -2 and 7 lie outside the range, so hold_look has to clamp the variant just as build does.
    for (int64_t variant : {-2, 0, 2, 7}) {
        for (bool boss : {false, true}) {
            TankModel* built = tree.root()->make_child<TankModel>();
            built->look_only = true;
            // The hull goes in as numbers because hex keeps only 8 bits a channel: 0.3 is 76.5 of
            // 255, and rounding it would miss the 1e-4 tolerance.
            built->build(Json{{"variant", variant}, {"hull", Json::array({hull.r, hull.g, hull.b})},
                              {"flag", "#e0414f"}, {"boss", boss}});
            TankModel* held = tree.root()->make_child<TankModel>();
            held->look_only = true;
            // Starts from another variant and a full list of tiers, so anything hold_look fails to
            // reset, the shell colour included, shows up as a difference from the built tank.
            held->build(Json{{"variant", 1}, {"tiers", Json::array({0, 1, 2, 3, 4, 5, 6, 7})}});
            held->wreck();  // a reused tank: dressed anew, it is whole again
            held->hold_look(variant, hull, flag, boss);
            EXPECT_EQ(held->variant, built->variant) << variant;
            EXPECT_EQ(held->boss, built->boss);
            EXPECT_EQ(held->tiers, built->tiers);
            EXPECT_FALSE(held->wrecked());
            expect_color(held->hull, built->hull);
            expect_color(held->flag_color, built->flag_color);
            expect_color(held->shell_color, built->shell_color);
            EXPECT_EQ(held->child_count(), 0u);
        }
    }
}

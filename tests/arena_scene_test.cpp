// The arena's scene side without GL: the seeded prop scatter per biome, one rebuild per frame,
// fast mode without props, biome colours, camera presets and the menu close-up, scrolling
// with wrap-around, and the enemy tanks it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>
#include <set>

#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"
#include "scripts/arena.h"
#include "scripts/ui_health_bars.h"

using namespace zul;

namespace {

// Drives the arena in a bare scene tree with no renderer and reads back what it leaves there:
// props, colours, camera, tanks and health bars. The arena puts off its scatter to the end of a
// frame, so a test that changes the biome runs one more frame before it looks at the props.
// Several prop checks go by position in the list and so depend on the order in which the groups
// are added. Tests about the screen project world points through the arena's camera and compare
// them, in pixels, with bars that are placed in canvas units.
struct PropSpot {
    std::string name;
    glm::vec3 pos;
    float height;
};

// Copies values out of the nodes instead of keeping the pointers, so a result can still be
// compared after a biome change has replaced the props. The y scale stands for the whole size of a
// prop.
std::vector<PropSpot> spots(const Arena& a) {
    std::vector<PropSpot> out;
    for (Node3D* p : a.props()) out.push_back({p->name, p->position, p->scale.y});
    return out;
}

// Order counts: entry i is compared with entry i, so the same props in another order would fail.
// The size check is an ASSERT, which leaves this helper at once and keeps the loop from reading
// past the end of the shorter list. The calling test still runs on after that.
void expect_same(const std::vector<PropSpot>& a, const std::vector<PropSpot>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_NEAR(glm::distance(a[i].pos, b[i].pos), 0.0f, 1e-5);
        EXPECT_NEAR(a[i].height, b[i].height, 1e-5);
    }
}

class ArenaScene : public ::testing::Test {
protected:
    void SetUp() override {
        arena = tree.root()->make_child<Arena>();
        arena->set_view_size({540, 960});  // a phone held upright, as the game gives it
        tree.frame(0.016);  // the first scatter runs at the end of the first frame
    }
    // Health bars in the layer that follow the arena's marks, wired as the game wires them.
    void show_bars(Control* layer) {
        // The bars need their layer before the first marks arrive, so this is called before the
        // frame that should show them. The handler closes a loop: the arena sends its marks, the
        // bars are placed from them, and what place() returns goes back into the arena as
        // bar_room_px.
        bars.set_layer(layer);
        arena->tanks_marked.connect(layer, [this](const std::vector<TankMark>& marks) {
            arena->bar_room_px = bars.place(marks);
        });
    }
    // Members are destroyed in reverse order, so the bars go before the tree that holds the layer
    // they were given. The arena is a child of the tree's root, and the pointer here is only a
    // shortcut to it.
    SceneTree tree;
    Arena* arena = nullptr;
    HealthBars bars;
};

}  // namespace

TEST_F(ArenaScene, SetUpBuildsTheDayLookCameraGroundAndFirstBiome) {
    EXPECT_EQ(arena->biome, 1);
    ASSERT_TRUE(arena->cam && arena->fx && arena->look().sun && arena->look().sky);
    EXPECT_FLOAT_EQ(arena->cam->far, 160.0f);
    // The three numbers form a vector of about unit length (0.137 + 0.518 + 0.348 = 1.003). It
    // points down, to the right and along -z, which is also the way the camera looks.
    glm::vec3 d = arena->look().sun->direction();
    EXPECT_NEAR(d.x, 0.37f, 0.02f);
    EXPECT_NEAR(d.y, -0.72f, 0.02f);
    EXPECT_NEAR(d.z, -0.59f, 0.02f);
    auto* ground = arena->find_as<MeshInstance3D>("Ground", false);
    ASSERT_TRUE(ground);
    EXPECT_TRUE(ground->has_mark("no_toon"));
    // The four groups add up to 67. PropsStayInTheirBands splits the list at 30, 42 and 58, which
    // are the running sums of these same numbers, so a change to one group size must be made in
    // both tests.
    EXPECT_EQ(arena->props().size(), 30u + 12u + 16u + 9u) << "every biome model is committed";
}

TEST_F(ArenaScene, BiomeColoursReachSkyAndGround) {
    // A number above the range is held at the last biome: 9 becomes 7, and the colours below are
    // those of biome 7.
    arena->set_biome(9);
    EXPECT_EQ(arena->biome, 7);
    tree.frame(0.016);
    const LookSetup& look = arena->look();
    EXPECT_EQ(look.sky->sky_top_color, Color::from_hex("#3a2f6a"));
    EXPECT_EQ(look.sky->ground_horizon_color, Color::from_hex("#ff9b6a"));
    EXPECT_EQ(look.sky->ground_bottom_color, Color::from_hex("#4d4046").darkened(0.3f));
    // The road has no single colour to read. Its texture is noise between two gradient ends, both
    // made from one base colour: 8 percent darker at the low end and 6 percent lighter at the high
    // end. The cast must succeed before the ends can be read.
    auto* tex = dynamic_cast<NoiseTexture*>(arena->road_material()->albedo_texture.get());
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->gradient_low(), Color::from_hex("#7d6662").darkened(0.08f));
    EXPECT_EQ(tex->gradient_high(), Color::from_hex("#7d6662").lightened(0.06f));
    // Below the range the number is held at 1. No frame runs before the check, so the biome number
    // changes within the call, while the props wait for the end of the frame.
    arena->set_biome(0);
    EXPECT_EQ(arena->biome, 1);
}

TEST_F(ArenaScene, ScatterIsTheSameEachTimeABiomeIsEntered) {
    arena->set_biome(3);
    tree.frame(0.016);
    std::vector<PropSpot> first = spots(*arena);
    arena->set_biome(4);
    tree.frame(0.016);
    std::vector<PropSpot> other = spots(*arena);
    ASSERT_FALSE(other.empty());
    // Shows that biome 4 really replaced the props. Without it, the comparison below could pass
    // simply because nothing had ever been rebuilt.
    EXPECT_NE(other.front().name, first.front().name);
    // Two switches within one frame: one rebuild, for the biome set last.
    arena->set_biome(5);
    arena->set_biome(3);
    tree.frame(0.016);
    expect_same(spots(*arena), first);
    // Asking for the current biome rebuilds nothing.
    Node3D* kept = arena->props().front();
    // Compares the node itself, not its values. A needless rebuild would scatter equal props on
    // new nodes, and expect_same could not tell the two apart.
    arena->set_biome(3);
    tree.frame(0.016);
    EXPECT_EQ(arena->props().front(), kept);
}

TEST_F(ArenaScene, PropsStayInTheirBands) {
    for (int64_t b = 1; b <= 7; ++b) {
        SCOPED_TRACE(b);
        arena->set_biome(b);
        tree.frame(0.016);
        const auto& props = arena->props();
        ASSERT_EQ(props.size(), 67u);
        for (size_t i = 0; i < props.size(); ++i) {
            glm::vec3 p = props[i]->position;
            // A near prop is drawn in its band and then only moved away from the stage strip,
            // by no more than its own depth.
            const Aabb own = subtree_aabb(props[i], nullptr);
            // The push away from the stage goes towards -z, so only the far limit of each band is
            // widened by the prop's depth. A prop 2 deep from a band that ends at -15 may rest at
            // about -17, but the near limit stays as it is. The small extra absorbs rounding.
            const float depth = own.size.z + 1e-4f;
            if (i < 30) {
                EXPECT_TRUE(p.z >= -15.0f - depth && p.z <= -4.2f) << p.z;
            } else if (i < 42) {
                // The second group alternates between two bands: even places start at STAGE_BACK_Z
                // and odd ones at -4.9. The group begins at index 30, so 30 is taken off first to
                // count places within it.
                EXPECT_TRUE((i - 30) % 2 == 0 ? (p.z >= Arena::STAGE_BACK_Z - depth && p.z <= -2.8f)
                                              : (p.z >= -4.9f - depth && p.z <= -4.2f))
                    << p.z;
            } else if (i < 58) {
                EXPECT_TRUE(p.z >= -7.4f - depth && p.z <= -5.0f) << p.z;
                Aabb box = subtree_aabb(props[i], nullptr);
                // The limit is 1.1 times 1.15, or 1.265 units. The height is measured on the
                // finished box, since the models in this group differ in their own size and the
                // scale alone would say little.
                EXPECT_LE(box.size.y, 1.1f * 1.15f + 1e-3f) << props[i]->name;
            } else {
                EXPECT_TRUE(props[i]->has_mark("far"));
                EXPECT_FLOAT_EQ(p.y, -0.3f);
                // Nine far props stand 7.5 apart, from -30 at index 58 to +30 at index 66, each
                // shifted by at most 2 to either side. Since 2 + 2 is less than 7.5, neighbours
                // cannot swap places.
                EXPECT_NEAR(p.x, -30.0f + 7.5f * float(i - 58), 2.0f + 1e-4f);
            }
            if (i < 58) {
                // The near groups repeat every 50 units when the road scrolls, so a range of -24
                // to 24 leaves a gap of at least 2 between the last prop and the first one coming
                // round again.
                EXPECT_TRUE(p.x >= -24.0f && p.x <= 24.0f && p.y == 0.0f);
            }
        }
    }
}

TEST_F(ArenaScene, NoPropOnTheStageOrInATankSlotWhereverTheRoadScrolls) {
    // The tanks of a wave and of a raid floor (the big boss), with their footprints.
    arena->spawn_player(GearTiers(8));
    std::vector<Aabb> slots;
    // Stores boxes by value, so those of the first wave stay usable after the second spawn has
    // replaced its tanks. An entry of foes whose tank is gone gives null and is skipped.
    auto take_slots = [&] {
        for (const auto& f : arena->foes)
            if (TankModel* t = f.get()) slots.push_back(subtree_aabb(t, nullptr));
    };
    arena->spawn_enemies(std::vector<StatBlock>(3), 0, true, 1.0, false);
    take_slots();
    arena->spawn_enemies(std::vector<StatBlock>(1), 0, true, 1.4, false);
    take_slots();
    slots.push_back(subtree_aabb(arena->player.get(), nullptr));
    // Three tanks of the wave, one boss at size 1.4 and the player. A smaller count would mean
    // that a slot goes unchecked in all the loops below.
    ASSERT_EQ(slots.size(), 5u);
    // Compares the footprints on the ground only. Height is left out on purpose, so a crown
    // hanging over a tank counts as an overlap too. Boxes that merely touch at an edge do not.
    auto overlaps = [](const Aabb& a, const Aabb& b) {
        return a.position.x < b.end().x && b.position.x < a.end().x && a.position.z < b.end().z &&
               b.position.z < a.end().z;
    };
    for (int64_t b = 1; b <= 7; ++b) {
        arena->set_biome(b);
        tree.frame(0.016);
        ASSERT_EQ(arena->props().size(), 67u);
        // Forty waves of driving on: every rest position of the scenery.
        for (int wave = 0; wave < 40; ++wave) {
            for (Node3D* p : arena->props()) {
                // The far props form the backdrop and scroll at their own slower rate, so the rule
                // for the roadside is not applied to them.
                if (p->has_mark("far")) continue;
                const Aabb box = subtree_aabb(p, nullptr);
                SCOPED_TRACE(testing::Message() << "biome " << b << " wave " << wave << " " << p->name << " z "
                                                << box.position.z << ".." << box.end().z);
                // Behind the road, which spans z -2.6 to 3.8, and its back verge: nothing stands
                // between the camera and the fight.
                EXPECT_LE(box.end().z, Arena::STAGE_BACK_Z + 1e-4f);
                EXPECT_LT(Arena::STAGE_BACK_Z, -2.6f);
                EXPECT_GT(Arena::STAGE_FRONT_Z, 3.8f);
                for (const Aabb& slot : slots) EXPECT_FALSE(overlaps(box, slot));
            }
            // Starts the drive and returns; the frames below move it on. One drive covers 7.7
            // units, so forty of them cover 308, a little over six times round the 50 units after
            // which the near props repeat.
            spawn(arena->advance(1.1));
            // The limit of 200 frames, 10 seconds in all, keeps a drive that never ends from
            // hanging the test.
            for (int i = 0; i < 200 && arena->drive_left() > 0.0; ++i) tree.frame(0.05);
        }
    }
}

TEST_F(ArenaScene, FastModeRemovesThePropsAndBuildsNone) {
    ASSERT_FALSE(arena->props().empty());
    arena->fast = true;
    // The new biome has to differ from the starting one, since asking for biome 1 again would not
    // start a rebuild.
    arena->set_biome(2);
    tree.frame(0.016);
    EXPECT_TRUE(arena->props().empty());
    arena->spawn_player(GearTiers(8));
    ASSERT_TRUE(arena->player.get());
    // The tank object exists and can be asked for, but it holds no model nodes below it.
    EXPECT_EQ(arena->player.get()->child_count(), 0u) << "fast play keeps the look only";
}

TEST_F(ArenaScene, FastWavesReuseTheirTanksWhateverTheirSizes) {
    // Waves of three, one, two and three enemies: after the first, no tank node is made or freed,
    // each wave's units have their own tanks at their slots, and leaving play frees them all.
    arena->fast = true;
    tree.frame(0.016);
    std::set<uint64_t> first_ids;
    // The largest wave comes first, so its three tanks are enough for all later waves. With a
    // smaller wave in front, a later one would have to make tanks and the check on first_ids would
    // fail.
    const size_t sizes[] = {3, 1, 2, 3, 1};
    for (size_t w = 0; w < std::size(sizes); ++w) {
        std::vector<StatBlock> defs(sizes[w]);
        // The index moves on by one each wave, so a tank that is used again has to take on a
        // different unit: the first tank of the wave gets 0, then 1, then 2.
        for (size_t i = 0; i < defs.size(); ++i) defs[i].idx = int64_t(i + w);
        arena->spawn_enemies(defs, 0, w == 1);
        tree.frame(0.016);
        ASSERT_EQ(arena->foes.size(), sizes[w]) << w;
        std::set<uint64_t> ids;
        for (size_t i = 0; i < sizes[w]; ++i) {
            // Units count from 1 here, because id 0 belongs to the player.
            TankModel* t = arena->unit_model(int64_t(i) + 1);
            ASSERT_NE(t, nullptr) << w << " " << i;
            EXPECT_TRUE(t->look_only);
            EXPECT_FALSE(t->is_queued_for_deletion());
            // An exact comparison: a tank used again must be put back at its slot, with nothing
            // left of where it stood or moved in the wave before.
            EXPECT_EQ(t->position, t->slot) << w << " " << i;
            EXPECT_FLOAT_EQ(t->scale.x, w == 1 ? 1.22f : 1.0f) << w;  // the lone enemy of wave 1 is its boss
            ids.insert(t->object_id());
        }
        // A set drops duplicates, so its size equals the wave's only when no two units share a
        // tank.
        EXPECT_EQ(ids.size(), sizes[w]) << "one tank per unit";
        if (w == 0) first_ids = ids;
        for (uint64_t id : ids) EXPECT_TRUE(first_ids.count(id)) << "wave " << w << " made a new tank";
    }
    // Weak references are taken while the tanks still live. They turn null once a tank is freed,
    // which a plain pointer could not show.
    std::vector<WeakRef<TankModel>> all;
    for (uint64_t id : first_ids) all.emplace_back(dynamic_cast<TankModel*>(Object::find(id)));
    arena->clear_enemies();
    // One frame passes before the check, so a tank that was only queued for deletion is really
    // gone by then.
    tree.frame(0.016);
    for (const auto& t : all) EXPECT_EQ(t.get(), nullptr) << "a tank outlived leaving play";
}

TEST(ArenaCamera, PresetChoice) {
    struct Case {
        bool portrait, centered, menu;
        KeepAspect keep;
        float fov;
        glm::vec3 pos;
    };
    // Centring counts only in portrait, where it narrows the view from 60 to 58 degrees; the two
    // landscape rows without the menu are equal. The menu moves the camera but leaves the angle
    // alone, so portrait keeps its 60 or 58 there as well.
    const Case cases[] = {
        {true, true, false, KeepAspect::KEEP_WIDTH, 58.0f, {0.7f, 5.6f, 9.0f}},
        {true, false, false, KeepAspect::KEEP_WIDTH, 60.0f, {1.0f, 5.6f, 9.2f}},
        {false, false, false, KeepAspect::KEEP_HEIGHT, 40.0f, {0.9f, 5.3f, 16.6f}},
        {false, true, false, KeepAspect::KEEP_HEIGHT, 40.0f, {0.9f, 5.3f, 16.6f}},
        {true, false, true, KeepAspect::KEEP_WIDTH, 60.0f, {-0.6f, 3.4f, 6.2f}},
        {true, true, true, KeepAspect::KEEP_WIDTH, 58.0f, {-0.6f, 3.4f, 6.2f}},
        {false, false, true, KeepAspect::KEEP_HEIGHT, 40.0f, {0.0f, 2.6f, 6.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.portrait << c.centered << c.menu);
        CameraPreset p = Arena::camera_preset(c.portrait, c.centered, c.menu);
        EXPECT_EQ(p.keep, c.keep);
        EXPECT_FLOAT_EQ(p.fov, c.fov);
        EXPECT_NEAR(glm::distance(p.position, c.pos), 0.0f, 1e-6);
    }
}

TEST_F(ArenaScene, CameraAimsAtItsPresetsAndTheMenuCloseUpSeesEveryProp) {
    Camera3D* cam = arena->cam;
    // Portrait: pitched down 42 degrees, looking along -z.
    glm::vec3 fwd = -glm::vec3(cam->global_transform()[2]);
    // For a unit vector the downward part is the sine of the pitch, so the arcsine gives the angle
    // back: 0.669 belongs to 42 degrees.
    EXPECT_NEAR(std::asin(-fwd.y) * 180.0f / 3.14159265f, 42.0f, 1e-3);
    EXPECT_NEAR(fwd.x, 0.0f, 1e-5);
    arena->set_camera_portrait(false);
    EXPECT_EQ(cam->keep_aspect, KeepAspect::KEEP_HEIGHT);
    // In landscape the camera is aimed at a point instead of being given an angle. From (0.9, 5.3,
    // 16.6) to this target it goes 4.5 down and 16.3 forward, a pitch of about 15 degrees.
    glm::vec3 to_target = glm::normalize(glm::vec3(0.9f, 0.8f, 0.3f) - cam->position);
    fwd = -glm::vec3(cam->global_transform()[2]);
    // The dot product of two unit vectors is 1 only when they point the same way. The tolerance of
    // 1e-5 allows about a quarter of a degree.
    EXPECT_NEAR(glm::dot(glm::normalize(fwd), to_target), 1.0f, 1e-5);
    arena->set_menu_camera(true);
    EXPECT_NEAR(glm::distance(cam->position, glm::vec3(0.0f, 2.6f, 6.0f)), 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(cam->fov, 40.0f);
    // Every prop stands behind the road, so none comes between the close-up and the tank.
    for (Node3D* p : arena->props()) EXPECT_TRUE(p->visible);
    // Leaving the menu must return to the landscape preset chosen above and not to the portrait
    // one from SetUp, so the arena has to remember its orientation through the close-up.
    arena->set_menu_camera(false);
    for (Node3D* p : arena->props()) EXPECT_TRUE(p->visible);
    EXPECT_NEAR(glm::distance(cam->position, glm::vec3(0.9f, 5.3f, 16.6f)), 0.0f, 1e-5);
}

TEST_F(ArenaScene, DrivingScrollsAndWrapsProps) {
    Node3D* near = arena->props().front();
    Node3D* far = arena->props().back();
    ASSERT_TRUE(far->has_mark("far"));
    // Both props are moved close to the left end, so that this one drive carries each of them past
    // its wrapping point. Where the scatter put them would not guarantee that.
    near->position.x = -24.5f;
    far->position.x = -35.8f;
    arena->speed_mult = 3.0;
    // Three times the speed for a third of the time, so the distance must come out as at normal
    // speed. Each frame below covers a tenth of the drive.
    spawn(arena->advance(1.1 / 3.0));
    for (int i = 0; i < 100 && arena->drive_left() > 0.0; ++i) tree.frame(1.1 / 3.0 / 10.0);
    EXPECT_NEAR(arena->scrolled(), 7.7, 1e-3) << "the same road at any speed";
    // The near prop goes to -32.2 and comes back in at 17.8, one period of 50 further on. The far
    // one moves at 0.3 of the speed, to -38.11, and comes back in at 33.89 with a period of 72.
    EXPECT_NEAR(near->position.x, -24.5f - 7.7f + 50.0f, 1e-3);
    EXPECT_NEAR(far->position.x, -35.8f - 7.7f * 0.3f + 72.0f, 1e-3);
    // Ground and road must move with the props, or the props would seem to slide over them. 7.7 /
    // 140 is 0.055, which makes an offset of 0.77 here and 1.1 for the road.
    EXPECT_NEAR(arena->ground_material()->uv_offset.x, 7.7 / 140.0 * 14.0, 1e-4);
    EXPECT_NEAR(arena->road_material()->uv_offset.x, 7.7 / 140.0 * 20.0, 1e-4);
}

TEST_F(ArenaScene, EnemiesFaceThePlayerAtTheirSlots) {
    arena->set_biome(2);
    std::vector<StatBlock> defs(3);
    arena->spawn_enemies(defs, 0, true, 1.0, false);
    ASSERT_EQ(arena->foes.size(), 3u);
    // The boss is the last unit of its wave, so in a wave of three it has id 3.
    TankModel* boss = arena->unit_model(3);
    ASSERT_TRUE(boss && boss->gfx);
    EXPECT_TRUE(boss->boss);
    EXPECT_NEAR(boss->scale.x, 1.22f, 1e-5);
    EXPECT_NEAR(boss->rotation_degrees().y, 180.0f, 1e-3);
    // Variant 1 is the player's own tank, so an enemy must not get it.
    EXPECT_NE(boss->variant, 1);
    EXPECT_NEAR(glm::distance(boss->position, boss->slot), 0.0f, 1e-6);
    // Facing -x: the muzzle lies left of the tank.
    EXPECT_LT(boss->fire().x, boss->position.x);
    // top() includes the scale of the tank, while height does not. Bars and numbers are placed
    // from top(), so without the factor they would sit too low over a boss.
    EXPECT_NEAR(boss->top().y, boss->height * 1.22f, 1e-4);
}

TEST_F(ArenaScene, HealthBarsFollowTheirTanksAndHideWhenBeaten) {
    auto* canvas = tree.root()->make_child<UiCanvas>();
    canvas->set_viewport(540, 960);
    auto* layer = canvas->add_child(std::make_unique<Layer>());
    show_bars(layer);
    arena->spawn_player(GearTiers(8));
    arena->spawn_enemies(std::vector<StatBlock>(2), 0, false, 1.0, false);
    // Three cases at once: half full, beaten from the start, and a maximum of zero. They are set
    // before the frame because the bars are placed from the marks that the frame sends.
    arena->set_hp(0, 50, 100);
    arena->set_hp(1, 0, 100);
    arena->set_hp(2, 300, 0);
    tree.frame(0.016);
    Control* mine = bars.bar_of(0);
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->visible());
    // The middle of the bar's bottom edge sits over the tank's top.
    glm::vec2 px = arena->cam->unproject_position(arena->player.get()->top() + glm::vec3(0, 0.25f, 0), {540, 960});
    // The projection gives pixels of the whole view, while a bar's position is in canvas units
    // from the corner of its layer. So the pixel value is divided by this factor and the layer's
    // origin is taken off.
    float ppu = canvas->pixels_per_unit();
    EXPECT_NEAR(mine->position().x + HealthBars::BAR_W * 0.5f, px.x / ppu - layer->rect().x, 1e-2);
    EXPECT_NEAR(mine->position().y + HealthBars::BAR_H, px.y / ppu - layer->rect().y, 1e-2);
    ASSERT_GE(mine->child_count(), 3u);
    auto* fill = dynamic_cast<Control*>(mine->child(1));
    ASSERT_TRUE(fill);
    // 50 of 100 fills half of the inner width, which is the bar's width less 6. The fill is child
    // 1 and the number child 2, so the order of the bar's children matters to this test.
    EXPECT_NEAR(fill->rect().w, (HealthBars::BAR_W - 6.0f) * 0.5f, 1e-3);
    auto* label = dynamic_cast<Label*>(mine->child(2));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "50");
    EXPECT_EQ(bars.bar_of(1), nullptr) << "no bar for a unit at 0";
    Control* over = bars.bar_of(2);
    ASSERT_TRUE(over);
    // With the maximum counted as 1, a value of 300 would ask for 300 times the width. The fill is
    // held at full width instead.
    EXPECT_NEAR(dynamic_cast<Control*>(over->child(1))->rect().w, HealthBars::BAR_W - 6.0f, 1e-3) << "a maximum of 0 counts 1";
    // A unit that already has a bar is treated differently from unit 1 above, which began at 0 and
    // never got one. Here the same bar stays and is only made invisible, until reset_bars takes it
    // away.
    arena->set_hp(0, 0, 100);
    tree.frame(0.016);
    EXPECT_FALSE(mine->visible());
    EXPECT_EQ(bars.bar_of(0), mine) << "hidden, not removed";
    arena->reset_bars();
    tree.frame(0.016);
    EXPECT_EQ(bars.bar_of(0), nullptr);
    EXPECT_EQ(layer->child_count(), 0u);
}

TEST_F(ArenaScene, FloatingNumbersStartClearAboveTheHealthBarAndInView) {
    auto* canvas = tree.root()->make_child<UiCanvas>();
    auto* layer = canvas->add_child(std::make_unique<Layer>());
    show_bars(layer);
    arena->spawn_player(GearTiers(8));
    arena->spawn_enemies(std::vector<StatBlock>(3), 0, true, 1.0, false);
    for (int64_t id = 0; id <= 3; ++id) arena->set_hp(id, 50, 100);
    struct Case {
        const char* what;
        int w, h;
        bool portrait;
        double size;
        int lines;
    };
    const Case cases[] = {
        {"portrait hit", 540, 960, true, 1.0, 1},
        {"portrait critical hit", 540, 960, true, 1.35, 2},
        {"landscape hit", 960, 540, false, 1.0, 1},
        {"landscape critical hit", 960, 540, false, 1.35, 2},
    };
    for (const Case& c : cases) {
        arena->set_view_size({float(c.w), float(c.h)});
        canvas->set_viewport(c.w, c.h);
        // In landscape the interface column takes 1080 units at the right.
        const float stage = c.portrait ? 1.0f : (canvas->canvas_size().x - 1080.0f) / canvas->canvas_size().x;
        // The order matters: view size and viewport come first, because the stage's share is
        // worked out from the canvas size that follows from them. The next frame then places the
        // bars for the new layout.
        arena->set_layout(c.portrait, stage);
        tree.frame(0.016);
        const glm::vec2 vp(float(c.w), float(c.h));
        const float ppu = canvas->pixels_per_unit();
        for (int64_t id = 0; id <= 3; ++id) {
            SCOPED_TRACE(testing::Message() << c.what << " unit " << id);
            TankModel* m = arena->unit_model(id);
            ASSERT_TRUE(m);
            Control* bar = bars.bar_of(id);
            ASSERT_TRUE(bar);
            const float bar_top_px = (bar->position().y + layer->rect().y) * ppu;
            const glm::vec3 spot = arena->text_spot(m, c.size, c.lines, 0.0f);
            const float half = TankFx::text_height(c.size, c.lines) * 0.5f;
            // The spot is the middle of the text, so half its height is taken off in the world for
            // the lower edge and added for the upper one. On screen y grows downwards, so the
            // lower edge has the larger value and "above the bar" means less than.
            const float bottom_px = arena->cam->unproject_position(spot - glm::vec3(0, half, 0), vp).y;
            const float top_px = arena->cam->unproject_position(spot + glm::vec3(0, half, 0), vp).y;
            EXPECT_LT(bottom_px, bar_top_px) << "the text's bottom is above the bar's top";
            EXPECT_GT(top_px, 0.0f) << "and the whole text is in view";
            EXPECT_GT(bar_top_px, 0.0f);
            if (c.portrait) continue;
            // Landscape: the tank, its bar and its number lie in the stage's share of the
            // screen, beside the interface column.
            const Aabb box = subtree_aabb(m, nullptr);
            // The left and right ends of the tank's box are enough here, since the question is
            // only whether it stays within the stage's width.
            for (float x : {box.position.x, box.end().x}) {
                const float px = arena->cam->unproject_position({x, box.position.y, box.center().z}, vp).x;
                EXPECT_GT(px, 0.0f);
                EXPECT_LT(px, stage * float(c.w));
            }
            const float bar_left = (bar->position().x + layer->rect().x) * ppu;
            EXPECT_GT(bar_left, 0.0f);
            EXPECT_LT(bar_left + bar->size().x * ppu, stage * float(c.w));
        }
    }
}

namespace {

// The largest number of enemies any wave of the campaign brings.
size_t largest_wave() {
    std::ifstream f(res_path("data/campaign.json"));
    // The last argument turns exceptions off: a missing or broken file gives a discarded value.
    // The result is then 0, which the caller's demand for at least 3 turns into a failed test.
    const Json data = Json::parse(f, nullptr, false);
    size_t most = 0;
    if (data.is_discarded()) return most;
    for (const Json& world : data.value("worlds", Json::array()))
        for (const Json& stage : world.value("stages", Json::array()))
            for (const Json& wave : stage) {
                size_t n = 0;
                // Each entry holds its number of enemies in second place, so a wave with entries
                // of 2 and 1 counts as 3.
                for (const Json& e : wave.value("e", Json::array())) n += size_t(e.at(1).get<int64_t>());
                most = std::max(most, n);
            }
    return most;
}

struct ScreenBox {
    // Starts inside out, so the first point sets all four sides. A box without points meets
    // nothing.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // Strict comparisons: boxes that share only an edge do not meet.
    bool meets(const ScreenBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

std::ostream& operator<<(std::ostream& os, const ScreenBox& b) {
    return os << "[" << b.x0 << ".." << b.x1 << " x " << b.y0 << ".." << b.y1 << "]";
}

// Where a tank's body shows on screen: its hull's box (flag pole and shadow left out) projected
// corner by corner.
ScreenBox tank_on_screen(const Camera3D& cam, TankModel* m, glm::vec2 vp) {
    // Half sizes, measured from the middle of the tank. The length lies along x, and the width is
    // 1.6 in all, so a boss at 1.22 reaches 0.976 to each side.
    const float len = TankModel::LENGTH * m->scale.x * 0.5f, w = 0.8f * m->scale.x;
    const glm::vec3 p = m->global_position();
    ScreenBox b;
    for (float dx : {-len, len})
        for (float dz : {-w, w})
            for (float y : {0.0f, m->height * m->scale.y}) {
                // All eight corners are needed, because in perspective the near and far corners
                // land at different widths and heights, and any of them can be the outermost.
                const glm::vec2 s = cam.unproject_position(p + glm::vec3(dx, y, dz), vp);
                b.x0 = std::min(b.x0, s.x), b.x1 = std::max(b.x1, s.x);
                b.y0 = std::min(b.y0, s.y), b.y1 = std::max(b.y1, s.y);
            }
    return b;
}

}  // namespace

// Every wave the campaign can bring, portrait and landscape: the enemies, their health bars and
// the player's never meet on screen, and all of them stay in the stage's share of the view.
TEST_F(ArenaScene, EveryWaveStandsApartAndInViewInBothOrientations) {
    const size_t most = largest_wave();
    ASSERT_GE(most, 3u);
    auto* canvas = tree.root()->make_child<UiCanvas>();
    auto* layer = canvas->add_child(std::make_unique<Layer>());
    show_bars(layer);
    arena->spawn_player(GearTiers(8));
    struct Case {
        int w, h;
        bool portrait;
    };
    // Two screen sizes for each orientation, so a placement that works only at one pixel count or
    // one aspect ratio is caught.
    for (const Case& c : {Case{540, 960, true}, Case{1080, 1920, true}, Case{960, 540, false}, Case{1280, 720, false}}) {
        arena->set_view_size({float(c.w), float(c.h)});
        canvas->set_viewport(c.w, c.h);
        const float stage = c.portrait ? 1.0f : (canvas->canvas_size().x - 1080.0f) / canvas->canvas_size().x;
        arena->set_layout(c.portrait, stage);
        const glm::vec2 vp(float(c.w), float(c.h));
        for (size_t n = 1; n <= most; ++n)
            for (bool boss : {false, true}) {
                // Clears the bars of the wave before, so that a unit id used again does not start
                // with an old bar.
                arena->reset_bars();
                arena->spawn_enemies(std::vector<StatBlock>(n), 0, boss, 1.0, false);
                // Every unit, with the player as id 0, gets full points, so each has a visible bar
                // to check.
                for (int64_t id = 0; id <= int64_t(n); ++id) arena->set_hp(id, 99999, 99999);
                tree.frame(0.016);
                // In the first frame the bars answer the arena's marks with the room they need.
                // The second frame lets the arena work with that answer before anything is
                // measured.
                tree.frame(0.016);
                const float ppu = canvas->pixels_per_unit();
                std::vector<std::pair<std::string, ScreenBox>> boxes;
                for (int64_t id = 0; id <= int64_t(n); ++id) {
                    TankModel* m = arena->unit_model(id);
                    ASSERT_TRUE(m);
                    // Each unit adds its tank and then its bar, so unit k owns places 2k and 2k +
                    // 1. The pair test below relies on this order.
                    boxes.push_back({"tank " + std::to_string(id), tank_on_screen(*arena->cam, m, vp)});
                    Control* bar = bars.bar_of(id);
                    ASSERT_TRUE(bar && bar->visible());
                    const Rect2 r{(bar->position().x + layer->rect().x) * ppu, (bar->position().y + layer->rect().y) * ppu,
                                  bar->size().x * ppu, bar->size().y * ppu};
                    boxes.push_back({"bar " + std::to_string(id), ScreenBox{r.x, r.y, r.right(), r.bottom()}});
                }
                SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " wave of " << n << (boss ? " with a boss" : ""));
                for (size_t i = 0; i < boxes.size(); ++i) {
                    const ScreenBox& b = boxes[i].second;
                    EXPECT_TRUE(b.x0 >= 0.0f && b.y0 >= 0.0f && b.x1 <= stage * vp.x && b.y1 <= vp.y)
                        << boxes[i].first << " " << b << " leaves the view";
                    for (size_t j = i + 1; j < boxes.size(); ++j) {
                        // Integer division gives the unit: places 4 and 5 both belong to unit 2. A
                        // wave of three makes 8 boxes, and 24 of their 28 pairs are compared.
                        if (i / 2 == j / 2) continue;  // a tank and its own bar
                        EXPECT_FALSE(b.meets(boxes[j].second)) << boxes[i].first << " " << b << " meets " << boxes[j].first << " "
                                                               << boxes[j].second;
                    }
                }
            }
    }
}

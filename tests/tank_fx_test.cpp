// The arena's effects node without GL: floating text look and life, shell arcs, flight and
// shared materials, and which bursts each effect makes.
#include <gtest/gtest.h>

#include <cmath>

#include "addons/vemo_core/game_fx.h"
#include "engine/core/scene_tree.h"
#include "engine/text/text3d.h"
#include "scripts/tank_fx.h"

using namespace zul;

namespace {

// googletest builds a new fixture for each TEST_F, so the tests share no texts, shells or cached
// materials. The tree owns the effects node; fx is a plain pointer that is good only while the
// tree lives and keeps that child.
class TankFxTest : public ::testing::Test {
protected:
    void SetUp() override { fx = tree.root()->make_child<TankFx>(); }
    SceneTree tree;
    TankFx* fx = nullptr;
};

// Counts direct children only, so a burst nested deeper would be missed. The result includes
// bursts left by earlier effects, which is why callers compare a count before with one after.
size_t bursts_under(const Node* n) {
    size_t count = 0;
    for (const auto& c : n->children()) count += dynamic_cast<ParticleBurst*>(c.get()) ? 1 : 0;
    return count;
}

}  // namespace

TEST_F(TankFxTest, MarksItselfSoTheToonLookLeavesItAlone) { EXPECT_TRUE(fx->has_mark("no_toon")); }

// Both sizes are cut, not rounded: at 96 px per unit, 1.35 gives 129.6 and so 129, and its outline
// of 12.9 becomes 12. Rounding would give 130 and 13.
TEST_F(TankFxTest, TextSizesDropTheFraction) {
    struct Case {
        double size;
        int font, outline;
    };
    // The outline is a tenth of the font size, so small and large texts look alike.
    for (const Case& c : {Case{1.35, 129, 12}, Case{1.0, 96, 9}, Case{0.9, 86, 8}, Case{0.85, 81, 8},
                          Case{0.8, 76, 7}, Case{0.75, 72, 7}}) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(TankFx::font_px(c.size), c.font);
        EXPECT_EQ(TankFx::outline_px(c.size), c.outline);
    }
    // The second argument goes on a line of its own above the number; when it is empty no line
    // break is added.
    EXPECT_EQ(TankFx::shown_text("-120", "CRIT!"), "CRIT!\n-120");
    EXPECT_EQ(TankFx::shown_text("-120", ""), "-120");
}

TEST_F(TankFxTest, FloatingTextPopsRisesFadesAndGoes) {
    Text3D* t = fx->text3d({1.0f, 2.0f, 0.5f}, "-45", Color(1.0f, 0.5f, 0.45f), 1.35, "CRIT");
    // The text removes itself from the tree when its life ends, leaving t dangling. The weak
    // reference tells when that has happened, so it is asserted before t is read after a run of
    // frames.
    WeakRef<Text3D> ref(t);
    EXPECT_EQ(t->text(), "CRIT\n-45");
    EXPECT_EQ(t->font_size(), 129);
    EXPECT_EQ(t->outline_size(), 12);
    EXPECT_NEAR(t->scale.x, 0.3f, 1e-6);
    for (int i = 0; i < 25; ++i) tree.frame(0.02);  // 0.5 s: full size, still opaque
    ASSERT_TRUE(ref.get());
    EXPECT_NEAR(t->scale.x, 1.0f, 1e-4);
    // The rise is linear, 1.1 units over 0.9 s: after 0.5 s the text is about 0.61 above its start
    // at 2.0.
    EXPECT_NEAR(t->position.y, 2.0f + 1.1f * 0.5f / 0.9f, 1e-3);
    EXPECT_NEAR(t->modulate().a, 1.0f, 1e-4);
    for (int i = 0; i < 10; ++i) tree.frame(0.02);  // 0.7 s: fading
    ASSERT_TRUE(ref.get());
    EXPECT_LT(t->modulate().a, 1.0f);
    EXPECT_GT(t->modulate().a, 0.0f);
    for (int i = 0; i < 20; ++i) tree.frame(0.02);  // past 0.95 s
    EXPECT_FALSE(ref.get());
}

TEST_F(TankFxTest, ShellArcFollowsDistance) {
    // The height grows with distance but within bounds: 20 units is four times as far as 5, yet
    // the arc is only twice as high.
    EXPECT_NEAR(TankFx::arc_height({0, 0, 0}, {1, 0, 0}), 0.15f, 1e-6);
    EXPECT_NEAR(TankFx::arc_height({0, 0, 0}, {5, 0, 0}), 0.4f, 1e-6);
    EXPECT_NEAR(TankFx::arc_height({0, 0, 0}, {20, 0, 0}), 0.8f, 1e-6);
}

TEST_F(TankFxTest, ShellFliesAnArcAndIsRemoved) {
    glm::vec3 from(-1.0f, 1.0f, 0.3f), to(4.0f, 0.5f, 0.3f);
    Node3D* s = fx->shell(from, to, Color(1.0f, 0.45f, 0.25f), 0.2, false);
    WeakRef<Node3D> ref(s);
    // Five frames of 0.02 s make 0.1 s, half of the 0.2 s flight, where the shell should be at the
    // midpoint of the straight line, raised by the full arc height.
    for (int i = 0; i < 5; ++i) tree.frame(0.02);  // halfway
    ASSERT_TRUE(ref.get());
    glm::vec3 mid = (from + to) * 0.5f + glm::vec3(0.0f, TankFx::arc_height(from, to), 0.0f);
    EXPECT_NEAR(glm::distance(s->position, mid), 0.0f, 1e-3);
    // The long axis lies along the line of flight.
    glm::vec3 axis = glm::normalize(glm::vec3(s->global_transform()[0]));
    // Column 0 of the transform is the shell's local X axis in the world. The comparison with the
    // straight line from start to target works because at the top of the arc the path runs
    // parallel to it.
    EXPECT_NEAR(glm::dot(axis, glm::normalize(to - from)), 1.0f, 1e-4);
    for (int i = 0; i < 10; ++i) tree.frame(0.02);
    EXPECT_FALSE(ref.get());
    // A flight time of 0 still takes one short flight.
    WeakRef<Node3D> quick(fx->shell(from, to, Color(1, 1, 1), 0.0, true));
    // The two frames bracket the shortest flight: the shell is still there after 0.01 s and gone
    // after 0.03 s in all.
    tree.frame(0.01);
    EXPECT_TRUE(quick.get());
    tree.frame(0.02);
    EXPECT_FALSE(quick.get());
}

TEST_F(TankFxTest, ShellsOfOneColourShareAMaterial) {
    fx->shell({0, 0, 0}, {1, 0, 0}, Color(1.0f, 0.45f, 0.25f), 0.2, false);
    fx->shell({0, 0, 0}, {1, 0, 0}, Color(1.0f, 0.45f, 0.25f), 0.2, true);
    // The two shells differ in the last argument and still share one material, so only the colour
    // tells materials apart.
    EXPECT_EQ(fx->shell_material_count(), 1u);
    fx->shell({0, 0, 0}, {1, 0, 0}, Color(0.3f, 0.6f, 1.0f), 0.2, false);
    EXPECT_EQ(fx->shell_material_count(), 2u);
    MaterialPtr m = fx->shell_material(Color(0.3f, 0.6f, 1.0f));
    EXPECT_TRUE(m->emission_enabled);
    EXPECT_FLOAT_EQ(m->emission_energy, 3.0f);
    EXPECT_EQ(m->albedo, Color(0.3f, 0.6f, 1.0f).lightened(0.35f));
}

TEST_F(TankFxTest, EachEffectMakesItsBursts) {
    struct Case {
        const char* name;
        std::function<void()> run;
        size_t bursts;
    };
    // The two explosions pin the smoke limit: size 1.2 itself makes none, and anything from 1.21
    // adds a third burst.
    const Case cases[] = {
        {"stun stars", [this] { fx->stun_stars({0, 1, 0}); }, 1},
        {"muzzle", [this] { fx->muzzle({0, 1, 0}, Color(1, 0.5f, 0.2f)); }, 2},
        {"explosion 1.2: no smoke", [this] { fx->explosion({0, 1, 0}, 1.2, Color(1, 0.5f, 0.2f)); }, 2},
        {"explosion 1.21: smoke", [this] { fx->explosion({0, 1, 0}, 1.21, Color(1, 0.5f, 0.2f)); }, 3},
        {"debris", [this] { fx->debris({0, 1, 0}); }, 4},
        {"coins", [this] { fx->coins({0, 1, 0}); }, 1},
        {"dust", [this] { fx->dust({0, 1, 0}); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No frame runs between the cases, so bursts of earlier effects are still children here
        // and have to be subtracted.
        size_t before = bursts_under(fx);
        c.run();
        EXPECT_EQ(bursts_under(fx) - before, c.bursts);
    }
}

TEST_F(TankFxTest, NumbersOverOneTankStackWithoutCoveringEachOther) {
    struct Case {
        const char* what;
        double gap_s;  // time between two hits
        double size;
        const char* sub;
    };
    const Case cases[] = {
        {"hits at speed 3", 0.08, 1.0, ""},
        {"hits at speed 1", 0.3, 1.0, ""},
        {"critical hits", 0.12, 1.35, "CRIT!"},
        {"all at once", 0.0, 0.85, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seven numbers over one tank, a little to either side as the replay places them.
        const float jitter[] = {0.0f, 0.3f, -0.3f, 0.1f, -0.2f, 0.25f, -0.05f};
        for (int i = 0; i < 7; ++i) {
            Text3D* fresh =
                fx->text3d({2.5f + jitter[i], 2.0f, 0.3f}, "-" + std::to_string(10 + i), Color(1, 1, 1), c.size, c.sub);
            // The newest starts where it was asked to: the stack grows upward, never down onto
            // the bar below.
            EXPECT_FLOAT_EQ(fresh->position.y, 2.0f);
            // A gap of 0.08 s gives 4 frames. A gap of 0 also gives a step count of 1, but the
            // loop's second condition then keeps time from moving, so all seven numbers appear at
            // the same moment.
            const int steps = std::max(1, int(c.gap_s / 0.02));
            for (int k = 0; k < steps && c.gap_s > 0.0; ++k) tree.frame(0.02);
            // Every pair alive now: apart in height wherever their columns meet.
            const auto& live = fx->floating();
            // The check runs after the frames of each hit, so the spacing must hold while the
            // texts rise and not just when a new one is placed.
            for (size_t a = 0; a < live.size(); ++a)
                for (size_t b = a + 1; b < live.size(); ++b) {
                    const Text3D* ta = live[a].text.get();
                    const Text3D* tb = live[b].text.get();
                    // An entry in the list can outlast its text, so one whose text is gone is
                    // passed over.
                    if (!ta || !tb) continue;
                    // Texts whose centres are at least the sum of their half widths apart cannot
                    // overlap sideways, so their heights do not matter.
                    if (std::abs(ta->position.x - tb->position.x) >= live[a].half_w + live[b].half_w) continue;
                    const float dy = std::abs(ta->position.y - tb->position.y);
                    EXPECT_GE(dy, live[a].half_h + live[b].half_h) << "texts " << a << " and " << b;
                }
        }
        // 60 frames are 1.2 s, longer than a text lives, so the next case starts with no texts
        // left to push.
        for (int k = 0; k < 60; ++k) tree.frame(0.02);
        EXPECT_EQ(fx->child_count(), 0u);
    }
    // Numbers over another tank are left where they are.
    Text3D* left = fx->text3d({-2.5f, 2.0f, 0.3f}, "-5", Color(1, 1, 1));
    // The two columns are 5 units apart, too far to meet, so the second text must not lift the
    // first. No frame runs, so a change in height could only come from stacking.
    fx->text3d({2.5f, 2.0f, 0.3f}, "-6", Color(1, 1, 1));
    EXPECT_FLOAT_EQ(left->position.y, 2.0f);
}

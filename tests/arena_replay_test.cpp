// The replay with full presentation, headless: a shot's timing at speed 1, its floating texts
// and shell under the effects node, a kill that wrecks and sinks an enemy but only wrecks the
// player, and fast mode applying health without effects.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/text/text3d.h"
#include "scripts/arena.h"

using namespace zul;

namespace {

BattleEvent hit(int64_t a, int64_t d, int64_t dmg, int64_t d_hp, bool kill = false) {
    BattleEvent e;
    e.t = BattleEvent::Type::ATK;
    e.a = a;
    e.d = d;
    e.dmg = dmg;
    e.d_hp = d_hp;
    e.a_hp = 100;
    e.kill = kill;
    return e;
}

class ArenaReplay : public ::testing::Test {
protected:
    void SetUp() override {
        arena = tree.root()->make_child<Arena>();
        tree.frame(0.016);
        arena->spawn_player(GearTiers(8));
        arena->spawn_enemies(std::vector<StatBlock>(1), 0, false, 1.0, false);
        arena->set_hp(0, 100, 100);
        arena->set_hp(1, 100, 100);
        tree.frame(0.016);
    }
    // Runs the replay to its end; returns the game seconds it took.
    double play(const std::vector<BattleEvent>& events, double step = 0.01) {
        bool done = false;
        auto run = [](Arena* a, const std::vector<BattleEvent>& ev, bool* flag) -> Task<void> {
            co_await a->replay(ev, [] { return true; });
            *flag = true;
        };
        spawn(run(arena, events, &done));
        double t = 0.0;
        while (!done && t < 20.0) {
            tree.frame(step);
            t += step;
        }
        return t;
    }
    size_t texts() const {
        size_t n = 0;
        for (const auto& c : arena->fx->children()) n += dynamic_cast<Text3D*>(c.get()) ? 1 : 0;
        return n;
    }
    SceneTree tree;
    Arena* arena = nullptr;
};

}  // namespace

TEST_F(ArenaReplay, PlainShotTakesItsTimeAndShowsDamage) {
    std::vector<BattleEvent> events = {hit(0, 1, 25, 75)};
    bool done = false;
    auto run = [](Arena* a, const std::vector<BattleEvent>& ev, bool* flag) -> Task<void> {
        co_await a->replay(ev, [] { return true; });
        *flag = true;
    };
    spawn(run(arena, events, &done));
    EXPECT_EQ(arena->fx->find("Shell", false) != nullptr, true) << "the shell leaves at once";
    EXPECT_EQ(arena->hp_of(1)->first, 100) << "health changes when the shell lands";
    for (int i = 0; i < 26; ++i) tree.frame(0.01);
    EXPECT_EQ(arena->hp_of(1)->first, 75);
    EXPECT_EQ(texts(), 1u);
    double t = 0.26;
    while (!done && t < 5.0) {
        tree.frame(0.01);
        t += 0.01;
    }
    // 0.24 flight + 0.3 after a plain attack + 0.35 closing wait.
    EXPECT_NEAR(t, 0.24 + 0.3 + 0.35, 0.03);
}

TEST_F(ArenaReplay, AKillSinksAnEnemyButOnlyWrecksThePlayer) {
    TankModel* foe = arena->unit_model(1);
    play({hit(0, 1, 100, 0, true)});
    EXPECT_TRUE(foe->_wrecked);
    for (int i = 0; i < 200; ++i) tree.frame(0.01);
    EXPECT_NEAR(foe->position.y, -1.6f, 1e-4);
    EXPECT_FALSE(foe->visible);
    EXPECT_EQ(arena->unit_model(1), foe) << "ids do not shift";
    TankModel* me = arena->player.get();
    play({hit(1, 0, 100, 0, true)});
    for (int i = 0; i < 200; ++i) tree.frame(0.01);
    EXPECT_TRUE(me->_wrecked);
    EXPECT_FLOAT_EQ(me->position.y, 0.0f);
    EXPECT_TRUE(me->visible);
}

TEST_F(ArenaReplay, FastModeAppliesHealthWithoutEffectsOrWaits) {
    arena->fast = true;
    std::vector<BattleEvent> events = {hit(0, 1, 30, 70), hit(1, 0, 10, 90)};
    events[1].a_hp = 70;
    bool done = false;
    auto run = [](Arena* a, const std::vector<BattleEvent>& ev, bool* flag) -> Task<void> {
        co_await a->replay(ev, [] { return true; });
        *flag = true;
    };
    spawn(run(arena, events, &done));
    EXPECT_TRUE(done);
    EXPECT_EQ(arena->hp_of(1)->first, 70);
    EXPECT_EQ(arena->hp_of(0)->first, 90);
    EXPECT_EQ(arena->fx->child_count(), 0u);
}

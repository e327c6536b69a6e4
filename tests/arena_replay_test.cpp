// The replay with full presentation, headless: a shot's timing at speed 1, its floating texts
// and shell under the effects node, a kill that wrecks and sinks an enemy but only wrecks the
// player, and fast mode applying health without effects.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/text/text3d.h"
#include "scripts/arena.h"
#include "scripts/ui_health_bars.h"

using namespace zul;

namespace {

BattleEvent hit(int64_t a, int64_t d, int64_t dmg, int64_t d_hp, bool kill = false) {
    BattleEvent e;
    e.type = BattleEvent::Type::ATK;
    e.attacker = a;
    e.defender = d;
    e.dmg = dmg;
    e.defender_hp = d_hp;
    e.attacker_hp = 100;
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

// The health bars, wired as the game wires them, show the values the replay applies when they
// apply: the enemy's figure and fill drop when the shell lands, not when it leaves.
TEST_F(ArenaReplay, HealthBarsShowTheHealthTheReplayApplies) {
    auto* canvas = tree.root()->make_child<UiCanvas>();
    canvas->set_viewport(540, 960);
    arena->set_view_size({540, 960});  // the game gives the arena the display's size
    auto* layer = canvas->add_child(std::make_unique<Layer>());
    HealthBars bars;
    bars.set_layer(layer);
    arena->tanks_marked.connect(layer, [&](const std::vector<TankMark>& marks) { arena->bar_room_px = bars.place(marks); });
    std::vector<BattleEvent> events = {hit(0, 1, 25, 75), hit(1, 0, 40, 60)};
    events[1].attacker_hp = 75;  // each event carries both sides' health
    bool done = false;
    auto run = [](Arena* a, const std::vector<BattleEvent>& ev, bool* flag) -> Task<void> {
        co_await a->replay(ev, [] { return true; });
        *flag = true;
    };
    spawn(run(arena, events, &done));
    auto figure = [&](int64_t id) {
        Control* bar = bars.bar_of(id);
        return bar ? dynamic_cast<Label*>(bar->child(2))->text() : std::string("(none)");
    };
    auto fill = [&](int64_t id) { return dynamic_cast<Control*>(bars.bar_of(id)->child(1))->rect().w; };
    tree.frame(0.01);
    EXPECT_EQ(figure(1), "100") << "the shell is still flying";
    EXPECT_GT(arena->bar_room_px, 0.0f) << "the bars told the arena how tall they are";
    for (int i = 0; i < 26; ++i) tree.frame(0.01);
    EXPECT_EQ(figure(1), "75");
    EXPECT_NEAR(fill(1), (HealthBars::BAR_W - 6.0f) * 0.75f, 1e-3);
    EXPECT_EQ(figure(0), "100");
    for (double t = 0.0; !done && t < 5.0; t += 0.01) tree.frame(0.01);
    ASSERT_TRUE(done);
    tree.frame(0.01);
    EXPECT_EQ(figure(0), "60");
    EXPECT_EQ(figure(1), "75");
    // Where the arena says the player's tank is, its bar is.
    const glm::vec2 px = arena->cam->unproject_position(arena->player.get()->top() + glm::vec3(0, 0.25f, 0), {540, 960});
    const float ppu = canvas->pixels_per_unit();
    EXPECT_NEAR(bars.bar_of(0)->position().x + HealthBars::BAR_W * 0.5f, px.x / ppu - layer->rect().x, 1e-2);
}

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
    EXPECT_TRUE(foe->wrecked());
    for (int i = 0; i < 200; ++i) tree.frame(0.01);
    EXPECT_NEAR(foe->position.y, -1.6f, 1e-4);
    EXPECT_FALSE(foe->visible);
    EXPECT_EQ(arena->unit_model(1), foe) << "ids do not shift";
    TankModel* me = arena->player.get();
    play({hit(1, 0, 100, 0, true)});
    for (int i = 0; i < 200; ++i) tree.frame(0.01);
    EXPECT_TRUE(me->wrecked());
    EXPECT_FLOAT_EQ(me->position.y, 0.0f);
    EXPECT_TRUE(me->visible);
}

TEST_F(ArenaReplay, FastModeAppliesHealthWithoutEffectsOrWaits) {
    arena->fast = true;
    std::vector<BattleEvent> events = {hit(0, 1, 30, 70), hit(1, 0, 10, 90)};
    events[1].attacker_hp = 70;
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

TEST_F(ArenaReplay, FastOutcomeLeavesWhatTheFastReplayLeaves) {
    // Real fights of one player against up to three enemies (one of them never attacked when the
    // fight is short), some with leech: the health after a fast replay of the events and after
    // apply_outcome on the simulated units must be the same, and the last round reported too.
    Rng g(77);
    for (int fight = 0; fight < 200; ++fight) {
        StatBlock me;
        me.hp = g.randi_range(20, 200);
        me.atk = g.randi_range(5, 40);
        me.agl = g.randi_range(0, 3);
        me.set_sub("leech", g.randi_range(0, 1) * 0.3);
        me.set_sub("counter", 0.2);
        std::vector<StatBlock> defs(size_t(g.randi_range(1, 3)));
        for (StatBlock& b : defs) {
            b.hp = g.randi_range(10, 120);
            b.atk = g.randi_range(1, 20);
            b.agl = g.randi_range(0, 3);
            b.set_sub("combo", 0.3);
        }
        const int64_t start_hp = g.randi_range(1, me.hp);
        std::vector<Unit> side{BattleSim::make_unit(0, 0, me, start_hp)};
        std::vector<Unit> foes;
        for (size_t i = 0; i < defs.size(); ++i) foes.push_back(BattleSim::make_unit(int64_t(i) + 1, 1, defs[i]));
        auto fresh_bars = [&] {
            arena->reset_bars();
            arena->set_hp(0, start_hp, me.hp);
            for (const Unit& u : foes) arena->set_hp(u.id, u.max_hp, u.max_hp);
        };
        fresh_bars();
        BattleSim sim;
        const BattleResult r = sim.simulate(side, foes, BattleRules{g.randi_range(0, 8)}, int64_t(g.randu32()));

        arena->fast = true;
        std::vector<int64_t> rounds;
        arena->round_changed.connect(arena, [&rounds](int64_t n) { rounds.push_back(n); });
        spawn([](Arena* a, const BattleResult* res) -> Task<void> {
            co_await a->replay(res->events, [] { return true; });
        }(arena, &r));
        std::vector<std::pair<int64_t, int64_t>> replayed;
        for (int64_t id = 0; id <= int64_t(foes.size()); ++id) replayed.push_back(*arena->hp_of(id));
        const int64_t last_replayed = rounds.empty() ? -1 : rounds.back();

        fresh_bars();
        rounds.clear();
        arena->apply_outcome(side, foes, r.rounds);
        arena->round_changed.disconnect_all();
        for (int64_t id = 0; id <= int64_t(foes.size()); ++id)
            EXPECT_EQ(*arena->hp_of(id), replayed[size_t(id)]) << "fight " << fight << " unit " << id;
        EXPECT_LE(rounds.size(), 1u);
        EXPECT_EQ(rounds.empty() ? -1 : rounds.back(), last_replayed) << "fight " << fight;
    }
}

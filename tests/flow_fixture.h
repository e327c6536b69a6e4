// Fixture of the run-loop tests: small in-memory data, a game on a fixed clock, the kit's save
// and usage events in a temporary folder, a scene tree, and the main controller in it.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/save.h"
#include "addons/vemo_core/stats.h"
#include "engine/core/scene_tree.h"
#include "scripts/arena.h"
#include "scripts/bot.h"
#include "scripts/db.h"
#include "scripts/game.h"
#include "scripts/main.h"
#include "scripts/ui.h"
#include "tests/game_fixture.h"

namespace zul::testdata {

// An enemy row with every stat given (the twelve sub-stats 0).
inline Json enemy(int64_t hp, int64_t atk, int64_t def, int64_t agl) {
    Json row = Json::array({hp, atk, def, agl});
    for (int i = 0; i < 12; ++i) row.push_back(0.0);
    return row;
}

inline Json wave(Json pairs, int64_t rounds, int64_t coins) {
    return Json{{"e", std::move(pairs)}, {"r", rounds}, {"sc", coins}};
}

class FlowTest : public ::testing::Test {
protected:
    GameDocs docs = default_docs();
    std::string dir;
    std::unique_ptr<SaveData> save;
    std::unique_ptr<Language> lang;
    std::unique_ptr<UsageStats> stats;
    std::unique_ptr<GameData> db;
    std::unique_ptr<Progression> game;
    std::unique_ptr<SceneTree> tree;
    Main* main = nullptr;
    double clock = 1'700'000'000.0;
    std::string today = "2025-01-10";

    void SetUp() override {
        char tmpl[] = "/tmp/zul_flow_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        tree.reset();
        game.reset();
        Game = nullptr;
        DB = nullptr;
        Save = nullptr;
        Stats = nullptr;
        Lang = nullptr;
        lang.reset();
        stats.reset();
        save.reset();
        std::filesystem::remove_all(dir);
    }

    // Loads the data and the game, then puts Main (with these arguments) into a new tree.
    void start(std::vector<std::string> args = {}, bool headless = true) {
        lang = std::make_unique<Language>(nullptr);
        Lang = lang.get();
        save = std::make_unique<SaveData>(dir, "save.json");
        Save = save.get();
        stats = std::make_unique<UsageStats>(dir + "/events.jsonl");
        Stats = stats.get();
        db = std::make_unique<GameData>();
        ASSERT_TRUE(db->load_from(docs))
            << db->error();
        DB = db.get();
        game = std::make_unique<Progression>([this] { return clock; }, [this] { return today; });
        game->rng.seed(1);
        Game = game.get();
        game->reload();
        tree = std::make_unique<SceneTree>();
        auto m = std::make_unique<Main>();
        m->args = std::move(args);
        m->headless_display = headless;
        main = tree->root()->add_child(std::move(m));
    }

    // Fast play without a driver: one stage per frame.
    void play_fast() {
        main->fast = true;
        main->arena->fast = true;
        main->start_play();
    }

    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) tree->frame(dt);
    }

    // The usage events written so far.
    std::vector<Json> events() {
        stats->flush();
        std::vector<Json> out;
        std::ifstream in(dir + "/events.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            Json j;
            if (json_parse(line, j)) out.push_back(j);
        }
        return out;
    }

    // A campaign of one world whose stages are the given lists of waves.
    void set_stages(const std::vector<Json>& stages) {
        Json w = Json{{"name", {{"en", "Test"}}}, {"biome", 2}, {"theme", ""}, {"stages", Json::array()}};
        for (const Json& s : stages) w["stages"].push_back(s);
        docs.campaign = Json{{"worlds", Json::array({w})}};
    }
};

}  // namespace zul::testdata

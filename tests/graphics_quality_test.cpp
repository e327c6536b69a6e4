// The graphics setting: Auto, High or Low remembered in settings.json beside the other choices
// (a damaged or unknown value means Auto), the battery saver meaning Low, the density cap for
// Auto and Low only, and Auto moving with the frame times of battle.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "addons/vemo_core/settings.h"
#include "engine/core/json_read.h"
#include "scripts/battery_saver.h"
#include "scripts/graphics_quality.h"

using namespace zul;

namespace {

class GraphicsSetting : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zul_graphics_XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        dir = made;
        path = dir + "/settings.json";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string dir;
    std::string path;
};

}  // namespace

TEST_F(GraphicsSetting, TheChoiceIsRememberedBesideTheOtherSettings) {
    write(R"({"battery_saver": true, "lang": "vi"})");
    {
        SettingsStore store(path);
        GraphicsQuality g(&store);
        EXPECT_EQ(g.choice(), GraphicsChoice::AUTO) << "no word yet: Auto";
        g.set(GraphicsChoice::LOW);
        g.set(GraphicsQuality::next(g.choice()));  // the settings line goes on round: Auto
        g.set(GraphicsQuality::next(g.choice()));  // High
    }
    Json doc;
    ASSERT_TRUE(json_read_file(path, doc));
    EXPECT_EQ(doc.value("graphics", std::string()), "high");
    EXPECT_EQ(doc.value("lang", std::string()), "vi") << "the other settings are kept";
    EXPECT_EQ(doc.value("battery_saver", false), true);
    SettingsStore again(path);
    EXPECT_EQ(GraphicsQuality(&again).choice(), GraphicsChoice::HIGH);
    EXPECT_TRUE(BatterySaver(&again).on());
}

TEST_F(GraphicsSetting, AnUnknownOrDamagedValueMeansAuto) {
    for (const char* text : {R"({"graphics": "ultra"})", R"({"graphics": 3})", R"({"graphics": null})", "not json"}) {
        write(text);
        SettingsStore store(path);
        EXPECT_EQ(GraphicsQuality(&store).choice(), GraphicsChoice::AUTO) << text;
    }
}

TEST_F(GraphicsSetting, StepsScalesAndTheBatterySaver) {
    struct Case {
        GraphicsChoice choice;
        bool saver;
        double density;
        int step;
        float scale;
        const char* name;
    } cases[] = {
        {GraphicsChoice::HIGH, false, 3.0, QUALITY_HIGH, 1.0f, "high"},        // High is never capped
        {GraphicsChoice::AUTO, false, 1.0, QUALITY_HIGH, 1.0f, "auto-high"},
        {GraphicsChoice::AUTO, false, 3.0, QUALITY_HIGH, 2.0f / 3.0f, "auto-high"},  // 2 px per point
        {GraphicsChoice::LOW, false, 1.0, QUALITY_LOW, 0.7f, "low"},
        {GraphicsChoice::LOW, false, 4.0, QUALITY_LOW, 0.35f, "low"},
        {GraphicsChoice::HIGH, true, 1.0, QUALITY_LOW, 0.7f, "saver-low"},     // the saver means Low
    };
    for (const Case& c : cases) {
        GraphicsQuality g;
        g.set(c.choice);
        g.set_battery_saver(c.saver);
        EXPECT_EQ(g.step(), c.step) << c.name;
        EXPECT_FLOAT_EQ(g.render_scale(c.density), c.scale) << c.name << " at " << c.density;
        EXPECT_EQ(g.name(), c.name);
    }
}

TEST_F(GraphicsSetting, OnlyAutoFollowsTheBattleFrameTimes) {
    GraphicsQuality fixed;
    fixed.set(GraphicsChoice::HIGH);
    GraphicsQuality automatic;
    for (int i = 0; i < 120; ++i) {
        fixed.battle_frame(110.0, 60);
        automatic.battle_frame(110.0, 60);
    }
    EXPECT_EQ(fixed.step(), QUALITY_HIGH);
    EXPECT_EQ(automatic.step(), QUALITY_LOW);
    EXPECT_EQ(automatic.name(), "auto-low");
    // At 30 frames a second 30 ms frames hold the budget; at 60 they do not.
    GraphicsQuality at30, at60;
    for (int i = 0; i < 120; ++i) {
        at30.battle_frame(30.0, 30);
        at60.battle_frame(30.0, 60);
    }
    EXPECT_EQ(at30.step(), QUALITY_HIGH);
    EXPECT_EQ(at60.step(), QUALITY_LOW);
}

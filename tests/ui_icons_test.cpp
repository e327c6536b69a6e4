// The interface's icon set: every baked icon and symbol loads from the committed files, every
// icon name that a screen or popup asks for (in both languages) is in the loaded set, and a
// missing icon file costs one warning naming it, not the game.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/remote.h"
#include "engine/core/res.h"
#include "engine/core/image.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"
#include "scripts/icon_list.h"
#include "scripts/ui_widgets.h"
#include "tests/record_fixture.h"
#include "tests/ui_fixture.h"

using namespace zul;
using namespace zul::testdata;
namespace fs = std::filesystem;

namespace {

// The interface fixture as it stands: the icon set is loaded when the interface starts.
using UiIconsTest = UiTest;

// Runs the game binary headless with the resource root and a private user folder; returns the
// exit code and what it wrote to stderr.
struct GameRun {
    int exit_code = -1;
    std::string err;
};
GameRun run_game_with_res(const std::string& res, const std::string& user, const std::string& args) {
    const std::string cmd = "ZUL_USER_DIR='" + user + "' '" ZUL_BINARY "' --res='" + res + "' " + args + " 2>&1 >/dev/null";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.err.append(buf.data(), n);
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A copy of the resource root made of links, in which the one file `missing` does not exist.
void link_tree_without(const fs::path& from, const fs::path& to, const fs::path& missing) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        const fs::path target = to / e.path().filename();
        if (e.path() == missing) continue;
        const std::string m = missing.string(), p = e.path().string() + "/";
        if (e.is_directory() && m.rfind(p, 0) == 0)
            link_tree_without(e.path(), target, missing);
        else if (e.is_directory())
            fs::create_directory_symlink(e.path(), target);
        else
            fs::create_symlink(e.path(), target);
    }
}

}  // namespace

TEST_F(UiIconsTest, EveryBakedIconAndSymbolIsLoadedAtStart) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    for (const IconDef& icon : icon_list()) {
        auto img = ui->tex.at(icon.name);
        ASSERT_TRUE(img) << icon.name;
        const int size = is_baked(icon) ? 256 : 128;
        EXPECT_EQ(img->width, size) << icon.name;
        EXPECT_EQ(img->height, size) << icon.name;
    }
    for (const auto& [name, img] : ui->tex.images) EXPECT_TRUE(img) << name << " did not load";
}

TEST_F(UiIconsTest, EveryIconTheScreensAndPopupsNameIsInTheLoadedSet) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    // Gear in every slot, so the tiles, the gear headers and the comparison show slot icons.
    for (int64_t s = 0; s < 8; ++s) game->equip(db->make_gear(game->rng, 1, s, 3));
    // Far enough on that the raid (keys) and the shop (turbo and the other rewards) are open.
    test_record(*game).level = 60;
    const GearItem offer = db->make_gear(game->rng, 2, 0, 4);
    static const char* const POPUPS[] = {"factory", "rank", "raid", "shop", "income", "stats", "map", "settings", "pause"};
    for (const char* code : {"en", "vi"}) {
        Lang->set_language(code);
        ASSERT_EQ(Lang->current, code);
        ui->show_menu();
        frames(2);
        for (const char* p : POPUPS) {
            ui->show_by_name(p);
            frames(2);
            ui->close_modal();
        }
        main->start_play();
        frames(2);
        ui->show_hud();
        frames(2);
        for (const char* p : POPUPS) {
            ui->show_by_name(p);
            frames(2);
            ui->close_modal();
        }
        for (int64_t s = 0; s < 8; ++s) {
            ui->show_gear_info(s);
            frames(1);
            ui->close_modal();
        }
        ui->show_compare(offer);
        frames(2);
        ui->close_modal();
        // A result that pays in every reward there is (the turbo shows only in rewards).
        spawn(ui->raid_result(2, true, {{"coins", 5}, {"gems", 2}, {"bolts", 3}, {"turbo", 1}, {"keys", 1}}));
        frames(140);
        main->to_menu();
        frames(2);
    }
    const std::set<std::string>& asked = ui->tex.asked;
    for (const std::string& name : asked) EXPECT_TRUE(ui->tex.at(name)) << "a screen asks for \"" << name << "\", which is not loaded";
    // The walk reached every baked icon: the currency pills, the forge bolt, the raid button, the
    // daily crate, the map's tank, all eight gear tiles and so on. An icon no screen shows is a
    // row the list should lose.
    for (const IconDef& icon : icon_list()) {
        if (is_baked(icon)) {
            EXPECT_TRUE(asked.count(icon.name)) << icon.name << " was never asked for";
        }
    }
}

TEST_F(UiIconsTest, IconsAreDecodedWhenFirstShownAndOnlyOnce) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    // Headless, nothing is shown: the start-up decoded no icon file.
    ASSERT_FALSE(ui->tex.images.empty());
    for (const auto& [name, icon] : ui->tex.images) {
        ASSERT_TRUE(icon.file) << name;
        EXPECT_FALSE(icon.file->loaded()) << name << " was decoded at start-up";
    }
    // A control holding an icon decodes it when it is asked for its picture, and every control
    // and lookup shares that one picture.
    std::unique_ptr<TextureRect> a = widgets::icon(ui->tex, "gem", 40.0f);
    EXPECT_FALSE(ui->tex.images.at("gem").file->loaded());
    ASSERT_TRUE(a->image());
    EXPECT_EQ(a->image()->width, 256);
    EXPECT_TRUE(ui->tex.images.at("gem").file->loaded());
    std::unique_ptr<TextureRect> b = widgets::icon(ui->tex, "gem", 80.0f);
    EXPECT_EQ(a->image(), b->image());
    EXPECT_EQ(a->image(), ui->tex.at("gem"));
    Button button;
    button.set_lazy_icon(ui->tex.lazy("gem"), 40.0f);
    EXPECT_EQ(button.icon(), a->image());
    EXPECT_FALSE(ui->tex.images.at("coin").file->loaded());
    // An unknown name holds nothing and shows nothing.
    EXPECT_EQ(ui->tex.lazy("no_such_icon"), nullptr);
    EXPECT_EQ(widgets::icon(ui->tex, "no_such_icon", 40.0f)->image(), nullptr);
}

TEST(LazyImage, TheLoaderRunsOnceEvenWhenItFails) {
    int calls = 0;
    LazyImage broken([&calls] {
        ++calls;
        return std::shared_ptr<const Image>();
    });
    EXPECT_FALSE(broken.loaded());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(broken.get(), nullptr);
    EXPECT_EQ(broken.get(), nullptr);
    EXPECT_TRUE(broken.loaded());
    EXPECT_EQ(calls, 1);
    LazyImage good([&calls] {
        ++calls;
        return std::make_shared<const Image>(make_image(3, 2));
    });
    const Image* first = good.get().get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 3);
    EXPECT_EQ(good.get().get(), first);
    EXPECT_EQ(calls, 2);
}

TEST(UiIconsMissing, AMissingIconFileIsOneWarningNamingItAndTheGameRunsOn) {
    char tmpl[] = "/tmp/zul_icons_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path res = dir / "res";
    const fs::path user = dir / "user";
    fs::create_directories(user);
    const fs::path src = fs::canonical(ZUL_SOURCE_DIR);
    link_tree_without(src, res, src / "assets/ui/icons/coin.png");
    ASSERT_FALSE(fs::exists(res / "assets/ui/icons/coin.png"));
    ASSERT_TRUE(fs::exists(res / "assets/ui/icons/gem.png"));
    const GameRun r = run_game_with_res(res.string(), user.string(), "--headless --autotest=2 --seed=1");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    size_t count = 0;
    for (size_t at = 0; (at = r.err.find("coin.png", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u) << r.err;
    EXPECT_NE(r.err.find((res / "assets/ui/icons/coin.png").string()), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("gem.png"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

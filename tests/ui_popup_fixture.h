// Fixture of the popup tests: the run-loop fixture with the kit's advertisements (answered by
// the test), an interface canvas in the tree before Main, as the program has with a window, and
// presses that go through the canvas's input routing like a mouse click.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/fmt.h"
#include "engine/core/res.h"
#include "engine/ui/ui_canvas.h"
#include "tests/flow_fixture.h"

namespace zul::testdata {

class PopupTest : public FlowTest {
protected:
    UiCanvas* canvas = nullptr;
    ZulUI* ui = nullptr;
    std::unique_ptr<RewardedAds> ads;
    RewardedAds::Done pending_ad;
    double ad_clock = 5000.0;

    void TearDown() override {
        tree.reset();
        Ads = nullptr;
        FlowTest::TearDown();
    }

    void start_ui(const std::string& ads_config = R"({"placements": {}})") {
        set_res_root(ZUL_SOURCE_DIR);
        ads = std::make_unique<RewardedAds>();
        ads->configure(Json::parse(ads_config));
        ads->clock = [this] { return ad_clock; };
        ads->presenter = [this](const std::string&, RewardedAds::Done done) { pending_ad = std::move(done); };
        Ads = ads.get();
        lang = std::make_unique<Language>("");
        Lang = lang.get();
        save = std::make_unique<SaveData>(dir, "save.json");
        Save = save.get();
        stats = std::make_unique<UsageStats>(dir + "/events.jsonl");
        Stats = stats.get();
        db = std::make_unique<GameData>();
        ASSERT_TRUE(db->load_from(docs.campaign, docs.enemies, docs.forge, docs.levels, docs.ranks, docs.raid,
                                  docs.balance))
            << db->error();
        DB = db.get();
        game = std::make_unique<Progression>([this] { return clock; }, [this] { return today; });
        game->rng.seed(1);
        Game = game.get();
        game->reload();
        tree = std::make_unique<SceneTree>();
        canvas = tree->root()->make_child<UiCanvas>();
        auto m = std::make_unique<Main>();
        m->headless_display = true;
        main = tree->root()->add_child(std::move(m));
        ui = main->ui;
    }

    // The open popup's control of that name (null when there is none or no popup is open).
    template <class T = Control>
    T* in_popup(const std::string& name) {
        Control* panel = ui->popup_panel();
        return panel ? panel->find_as<T>(name) : nullptr;
    }
    Button* button(const std::string& name) { return in_popup<Button>(name); }
    Label* label(const std::string& name) { return in_popup<Label>(name); }

    // Every visible label text under a control, in tree order.
    static std::vector<std::string> texts(Control* c) {
        std::vector<std::string> out;
        if (!c) return out;
        for_each_control(c, [&](Control& x) {
            if (auto* l = dynamic_cast<Label*>(&x); l && l->is_visible_in_tree()) out.push_back(l->text());
        });
        return out;
    }
    static bool has_text(Control* c, const std::string& t) {
        for (const std::string& s : texts(c))
            if (s == t) return true;
        return false;
    }

    // A left press and release at the middle of the control, through the canvas's input routing,
    // after a frame so that the layout is current. False when the press could not reach it.
    bool click(Control* c) {
        if (!c) return false;
        frames(1);
        const Vec2 p = c->visual_rect().center();
        if (canvas->hit_test(p) != c) return false;
        canvas->pointer_down(p);
        canvas->pointer_up(p);
        return true;
    }
    // Clicks the open popup's button of that name.
    bool click(const std::string& name) { return click(button(name)); }

    // Completes the advertisement that the interface asked for.
    bool finish_ad(bool earned) {
        if (!pending_ad) return false;
        std::exchange(pending_ad, nullptr)(earned);
        return true;
    }
};

}  // namespace zul::testdata

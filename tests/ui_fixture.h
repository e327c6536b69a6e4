// Fixture of the interface tests: the run-loop fixture with the kit's advertisements and
// remote configuration, and an interface canvas in the tree before Main, as the program has
// when a window exists (layout and hit tests run headless, without GL). Presses go through the
// canvas (tests/ui_press.h).
#pragma once
#include <memory>
#include <string>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/remote.h"
#include "engine/core/res.h"
#include "engine/ui/ui_canvas.h"
#include "tests/flow_fixture.h"
#include "tests/ui_press.h"

namespace zul::testdata {

class UiTest : public FlowTest {
protected:
    UiCanvas* canvas = nullptr;
    ZulUI* ui = nullptr;
    std::unique_ptr<RewardedAds> ads;
    std::unique_ptr<RemoteConfig> remote;
    RewardedAds::Done pending_ad;
    double ad_clock = 5000.0;

    void TearDown() override {
        tree.reset();
        Ads = nullptr;
        Remote = nullptr;
        FlowTest::TearDown();
    }

    // Like start(), with the kit's ads and remote configuration and an interface canvas in the
    // tree before Main, as the program has when a window exists.
    void start_ui(const std::string& ads_config = R"({"placements": {}})", const Json& remote_doc = Json::object()) {
        set_res_root(ZUL_SOURCE_DIR);
        ads = std::make_unique<RewardedAds>();
        ads->configure(Json::parse(ads_config));
        ads->clock = [this] { return ad_clock; };
        ads->presenter = [this](const std::string&, RewardedAds::Done done) { pending_ad = std::move(done); };
        Ads = ads.get();
        remote = std::make_unique<RemoteConfig>("1.0.0");
        remote->apply(remote_doc);
        Remote = remote.get();
        lang = std::make_unique<Language>(nullptr);
        Lang = lang.get();
        save = std::make_unique<SaveData>(dir, "save.json");
        save->load();  // a fresh folder gives an empty save; a test may lay out files before
        Save = save.get();
        stats = std::make_unique<UsageStats>(dir + "/events.jsonl");
        Stats = stats.get();
        db = std::make_unique<GameData>();
        ASSERT_TRUE(db->load_from(docs));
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

    // A left press and release at a canvas point.
    void click(Vec2 p) {
        canvas->pointer_down(p);
        canvas->pointer_up(p);
    }
    static Vec2 center_of(Control* c) { return c->visual_rect().center(); }
    // Number of popup frames still in the popup layer.
    size_t popup_frames() {
        Node* modal = ui->root->find("modal", false);
        return modal ? modal->child_count() : 0;
    }
};


}  // namespace zul::testdata

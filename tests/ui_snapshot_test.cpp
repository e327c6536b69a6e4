// The interface tree written beside screenshots: what counts as shown (hidden, faded and
// scrolled-away controls do not), the rectangles and texts, the document's shape; and the test
// helpers that press controls through the canvas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/core/res.h"
#include "engine/os/display.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_snapshot.h"
#include "engine/ui/widgets.h"
#include "scripts/screenshot.h"
#include "tests/ui_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

struct Snapshot : ::testing::Test {
    void SetUp() override { set_res_root(ZUL_SOURCE_DIR); }
    UiCanvas canvas;

    const UiControlInfo* by_name(const std::vector<UiControlInfo>& list, const std::string& name) {
        for (const UiControlInfo& c : list)
            if (c.name == name) return &c;
        return nullptr;
    }
};

class UiPressTest : public UiTest {};

}  // namespace

TEST_F(Snapshot, ListsOnlyWhatIsDrawnInTreeOrder) {
    auto* panel = canvas.make_child<Panel>();
    panel->name = "panel";
    panel->set_offsets(100, 200, 500, 600);
    auto* shown = panel->make_child<Label>("hello");
    shown->name = "shown";
    auto* hidden = panel->make_child<Label>("secret");
    hidden->name = "hidden";
    hidden->set_visible(false);
    auto* under_hidden = hidden->make_child<Label>("under");
    under_hidden->name = "under_hidden";
    auto* faded = panel->make_child<Label>("gone");
    faded->name = "faded";
    faded->set_opacity(0.0f);
    auto* b = canvas.make_child<Button>("Go");
    b->name = "go";
    b->set_offsets(10, 10, 210, 110);
    b->set_disabled(true);

    const std::vector<UiControlInfo> list = visible_controls(canvas);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "panel");
    EXPECT_EQ(list[0].cls, "Panel");
    EXPECT_EQ(list[0].rect, (Rect2{100, 200, 400, 400}));
    EXPECT_EQ(list[1].name, "shown");
    EXPECT_EQ(list[1].cls, "Label");
    EXPECT_EQ(list[1].text, "hello");
    EXPECT_EQ(list[2].cls, "Button");
    EXPECT_EQ(list[2].text, "Go");
    EXPECT_TRUE(list[2].disabled);
    EXPECT_FALSE(list[1].disabled);
}

TEST_F(Snapshot, ScrolledAwayControlsAndVisualMovesAreTakenIntoAccount) {
    auto* scroll = canvas.make_child<Scroll>();
    scroll->name = "scroll";
    scroll->set_offsets(0, 0, 400, 300);
    auto* col = scroll->make_child<VBox>();
    col->set_gap(0);
    for (int i = 0; i < 10; ++i) {
        auto* c = col->make_child<Control>();
        c->name = "row" + std::to_string(i);
        c->set_custom_minimum_size({400, 100});
    }
    scroll->set_scroll(250);
    auto* moved = canvas.make_child<Control>();
    moved->name = "moved";
    moved->set_offsets(500, 500, 600, 600);
    moved->set_translation({50, -20});

    const std::vector<UiControlInfo> list = visible_controls(canvas);
    // Rows 2 to 5 overlap the 300 units of the view at a scroll of 250.
    for (int i = 0; i < 10; ++i) {
        const bool in_view = i >= 2 && i <= 5;
        EXPECT_EQ(by_name(list, "row" + std::to_string(i)) != nullptr, in_view) << i;
    }
    const UiControlInfo* r3 = by_name(list, "row3");
    ASSERT_NE(r3, nullptr);
    EXPECT_FLOAT_EQ(r3->rect.y, 50.0f);
    const UiControlInfo* m = by_name(list, "moved");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rect, (Rect2{550, 480, 100, 100}));
}

TEST_F(Snapshot, DocumentHasCanvasWindowAndControls) {
    canvas.set_viewport(540, 1200);  // taller than 9:16: the canvas grows in height
    auto* l = canvas.make_child<Label>("Xin chào");
    l->name = "greeting";
    l->set_offsets(0, 0, 300, 80);
    const std::string dir = (std::filesystem::temp_directory_path() / "zul_snapshot_test").string();
    std::filesystem::create_directories(dir);
    const std::string path = ui_snapshot_path(dir + "/shot07.png");
    EXPECT_EQ(path, dir + "/shot07.ui.json");
    ASSERT_TRUE(write_ui_snapshot(path, canvas, 540, 1200));
    Json doc;
    ASSERT_TRUE(json_read_file(path, doc));
    EXPECT_EQ(doc["canvas"], Json::array({1080.0, 2400.0}));
    EXPECT_EQ(doc["window"], Json::array({540, 1200}));
    ASSERT_EQ(doc["controls"].size(), 1u);
    const Json& c = doc["controls"][0];
    EXPECT_EQ(c["class"], "Label");
    EXPECT_EQ(c["name"], "greeting");
    EXPECT_EQ(c["text"], "Xin chào");
    EXPECT_EQ(c["rect"], Json::array({0.0, 0.0, 300.0, 80.0}));
    EXPECT_EQ(c["disabled"], false);
    EXPECT_FALSE(write_ui_snapshot(dir + "/no/such/folder/x.ui.json", canvas, 1, 1));
    std::filesystem::remove_all(dir);
}

// The browser page's tests read the interface through the display: the document of the running
// canvas at the display's size, on one line, and empty text where there is no display.
TEST_F(Snapshot, PageSeesTheRunningInterfaceThroughTheDisplay) {
    canvas.set_viewport(540, 1200);
    auto* l = canvas.make_child<Label>("Xin chào");
    l->name = "greeting";
    l->set_offsets(0, 0, 300, 80);
    std::unique_ptr<Display> display = make_headless_display(540, 1200);
    display->interface_snapshot = interface_snapshot_text;
    set_current_display(display.get());
    struct Unset {
        ~Unset() { set_current_display(nullptr); }
    } unset;
    const std::string text = display->interface_snapshot();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json doc = Json::parse(text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << text;
    EXPECT_EQ(doc["window"], Json::array({540, 1200}));
    EXPECT_EQ(doc, ui_snapshot(canvas, 540, 1200));
    ASSERT_EQ(doc["controls"].size(), 1u);
    EXPECT_EQ(doc["controls"][0]["text"], "Xin chào");
    set_current_display(nullptr);
    EXPECT_EQ(interface_snapshot_text(), "");
}

TEST(SnapshotPath, ReplacesTheImageExtension) {
    const struct {
        const char* image;
        const char* json;
    } cases[] = {{"a/shot01.png", "a/shot01.ui.json"}, {"menu.jpg", "menu.ui.json"}, {"/x/y.z/pic", "/x/y.z/pic.ui.json"}};
    for (const auto& c : cases) EXPECT_EQ(ui_snapshot_path(c.image), c.json) << c.image;
}

TEST_F(UiPressTest, PressesReachOnlyWhatIsOnTop) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_hud();
    frames(1);
    // By shown text: the settings button of the navigation row opens its popup.
    ASSERT_TRUE(ui_press(*canvas, tr("SETTINGS")));
    EXPECT_EQ(ui->modal_name(), "settings");
    frames(30);  // the popup's pop-in
    // The HUD's pause button lies under the dim background now: the press is refused and the
    // popup stays.
    Control* pause = ui->hud().pause;
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(ui_press_control(*canvas, pause));
    EXPECT_EQ(ui->modal_name(), "settings");
    EXPECT_FALSE(ui_press(*canvas, "no such control"));
    // By name: the close button.
    ASSERT_TRUE(ui_press(*canvas, "close"));
    frames(1);
    EXPECT_FALSE(ui->modal_open());
    EXPECT_TRUE(ui_press_control(*canvas, pause));
    EXPECT_EQ(ui->modal_name(), "pause");
}

// "font" is the drawn text size (a theme floor included); "hit" appears only for a control that
// takes a press and shows less than its rectangle (partly scrolled out of its list).
TEST_F(Snapshot, FontOfEveryTextAndHitOnlyWhereThePressAreaIsCut) {
    auto theme = std::make_shared<Theme>();
    theme->min_font = 33.0f;
    canvas.set_theme(theme);
    auto* small = canvas.make_child<Label>("small");
    small->name = "small";
    small->set_font_size(20.0f);
    small->set_offsets(0, 0, 300, 60);
    auto* whole = canvas.make_child<Button>("Whole");
    whole->name = "whole";
    whole->set_offsets(0, 100, 300, 250);
    auto* scroll = canvas.make_child<Scroll>();
    scroll->set_offsets(0, 300, 400, 500);
    auto* list = scroll->make_child<VBox>();
    auto* top = list->make_child<Button>("Top");
    top->name = "top";
    top->set_custom_minimum_size({0, 150});
    auto* cut = list->make_child<Button>("Cut");
    cut->name = "cut";
    cut->set_custom_minimum_size({0, 150});
    auto* hidden_row = list->make_child<Button>("Far");
    hidden_row->name = "far";
    hidden_row->set_custom_minimum_size({0, 150});

    const Json doc = ui_snapshot(canvas, 1080, 1920);
    std::map<std::string, Json> by;
    for (const Json& c : doc["controls"]) by[c["name"].get<std::string>()] = c;
    EXPECT_FLOAT_EQ(by["small"]["font"].get<float>(), 33.0f);
    EXPECT_FLOAT_EQ(by["whole"]["font"].get<float>(), 34.0f);
    EXPECT_FALSE(by["whole"].contains("hit"));
    EXPECT_FALSE(by["top"].contains("hit"));
    ASSERT_TRUE(by["cut"].contains("hit")) << by["cut"].dump();
    // The second row starts inside the scroll area, which ends at y 500, and runs past it.
    const Json& h = by["cut"]["hit"];
    EXPECT_FLOAT_EQ(h[1].get<float>() + h[3].get<float>(), 500.0f);
    EXPECT_LT(h[3].get<float>(), by["cut"]["rect"][3].get<float>());
    EXPECT_EQ(by.count("far"), 0u) << "scrolled wholly out of view";
}

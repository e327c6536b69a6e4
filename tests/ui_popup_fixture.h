// Fixture of the popup tests: the interface fixture with lookups inside the open popup, presses on
// its controls through the canvas's input routing, and the advertisement answered by the test.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "addons/vemo_core/fmt.h"
#include "tests/ui_fixture.h"

namespace zul::testdata {

class PopupTest : public UiTest {
protected:
    using UiTest::click;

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
    ::testing::AssertionResult click(Control* c) {
        frames(1);
        return ui_press_control(*canvas, c);
    }
    // Clicks the open popup's button of that name.
    ::testing::AssertionResult click(const std::string& name) { return click(button(name)); }

    // Completes the advertisement that the interface asked for.
    bool finish_ad(bool earned) {
        if (!pending_ad) return false;
        std::exchange(pending_ad, nullptr)(earned);
        return true;
    }
};

}  // namespace zul::testdata

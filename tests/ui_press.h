// Test helpers that use the interface as a player does: find a control that is on the screen by
// its node name or by its shown text, and press it through the canvas's own pointer routing
// (a press going down and coming up at the control's centre, as a mouse click or a touch
// arrives). A press fails when the control is not shown, or when something else (a popup's dim
// background, another panel) would take a press at that point.
//
//   ASSERT_TRUE(ui_press(*canvas, "equip"));        // by name
//   ASSERT_TRUE(ui_press(*canvas, tr("RESUME")));   // by shown text
//   EXPECT_TRUE(ui_shows(*canvas, tr("VICTORY")));
//   Label* l = ui_find<Label>(*canvas, "title");
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_snapshot.h"
#include "engine/ui/widgets.h"

namespace zul {

// Every control on the screen, in tree order (see engine/ui/ui_snapshot.h).
inline std::vector<UiControlInfo> ui_visible(UiCanvas& canvas) { return visible_controls(canvas); }

// The last control on the screen (the top-most, in drawing order) whose name or shown text is
// `what`, of type T; null when there is none.
template <class T = Control>
T* ui_find(UiCanvas& canvas, const std::string& what) {
    T* found = nullptr;
    for (const UiControlInfo& c : visible_controls(canvas))
        if (c.name == what || (!c.text.empty() && c.text == what))
            if (auto* t = dynamic_cast<T*>(c.control)) found = t;
    return found;
}

// True when some control on the screen shows exactly this text.
inline bool ui_shows(UiCanvas& canvas, const std::string& text) {
    for (const UiControlInfo& c : visible_controls(canvas))
        if (c.text == text) return true;
    return false;
}

// Presses at a canvas point as a left click (or a touch) does.
inline void ui_click_at(UiCanvas& canvas, Vec2 p) {
    canvas.pointer_move(p);
    canvas.pointer_down(p, 1);
    canvas.pointer_up(p, 1);
}

// Presses the control at its centre through the canvas, when a press there reaches it (the
// control that takes the press is the control itself or one of its ancestors: a label on a
// button presses the button).
inline ::testing::AssertionResult ui_press_control(UiCanvas& canvas, Control* c) {
    if (!c) return ::testing::AssertionFailure() << "no control to press";
    if (!c->is_visible_in_tree()) return ::testing::AssertionFailure() << "'" << c->name << "' is hidden";
    const Vec2 p = c->visual_rect().center();
    Control* taker = canvas.hit_test(p);
    bool reaches = false;
    for (Node* n = c; n; n = n->parent())
        if (n == taker) reaches = true;
    if (!reaches)
        return ::testing::AssertionFailure() << "a press on '" << c->name << "' is taken by '"
                                             << (taker ? taker->name : std::string("nothing")) << "'";
    ui_click_at(canvas, p);
    return ::testing::AssertionSuccess();
}

// Finds the control by name or shown text among those a press can reach, the top-most first,
// and presses it.
inline ::testing::AssertionResult ui_press(UiCanvas& canvas, const std::string& what) {
    std::vector<Control*> matches;
    for (const UiControlInfo& c : visible_controls(canvas))
        if (c.name == what || (!c.text.empty() && c.text == what)) matches.push_back(c.control);
    if (matches.empty()) return ::testing::AssertionFailure() << "nothing on the screen is named or shows '" << what << "'";
    ::testing::AssertionResult last = ::testing::AssertionFailure();
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const Vec2 p = (*it)->visual_rect().center();
        Control* taker = canvas.hit_test(p);
        for (Node* n = *it; n; n = n->parent())
            if (n == taker) return ui_press_control(canvas, *it);
        last = ::testing::AssertionFailure() << "'" << what << "' is on the screen but a press on it is taken by '"
                                             << (taker ? taker->name : std::string("nothing")) << "'";
    }
    return last;
}

}  // namespace zul

// The first-session guide. On a fresh save (no forge yet) a pointing hand and one line of text
// lead the new player in the HUD to Forge; the first item's rarity name and burst then show over
// the tank for a moment before the comparison opens, where the hand points at Equip. After that
// Equip, or at any other press along the way, the guide ends for good (saved beside the player
// record). Nobody sees it under the autoplay driver, in fast play or with the interface hidden.
//
// Its controls are named "guide", "guide_hand", "guide_line" and "guide_text" in the interface
// tree. It hears every press through the canvas (pointer and keys) and moves on only when the
// press is the one it points at.
#pragma once
#include <optional>

#include "engine/core/object.h"
#include "scripts/gear.h"

namespace zul {

class Control;
class Label;
class ZulUI;

class UiGuide : public Object {
public:
    enum class Step { FORGE, REVEAL, EQUIP, DONE };

    // Where the end is kept: Save.data[SAVE_KEY] is true once the guide is over.
    static constexpr const char* SAVE_KEY = "guide_done";
    // How long the first item's rarity shows over the tank before the comparison opens.
    static constexpr double REVEAL_SEC = 1.2;

    // Builds the (hidden) guide layer as the top-most child of `layer_parent`.
    UiGuide(ZulUI& ui, Control* layer_parent);

    Step step() const { return _step; }
    // True while the guide still has something to show (a fresh save, not yet ended).
    bool running() const;
    // Shown to a person now (no driver, no fast play, interface not hidden).
    bool for_a_person() const;
    // Every frame: places the hand and its line over the control pointed at, or hides them.
    void update(double dt);
    // Every press, before it is delivered: the control that takes it (null: the scene).
    void on_press(Control* taker);
    // The first forge: true when the guide takes over opening the comparison (after the reveal).
    bool forged(const GearItem& item);
    // Ends the guide for good and saves that.
    void finish();

private:
    Control* _target() const;  // the control pointed at in this step, or null
    void _show(bool on);
    void _point(bool up);  // lays the hand's parts out for a finger pointing up or down

    ZulUI& _ui;
    Step _step = Step::FORGE;
    Control* _layer = nullptr;
    Control* _hand = nullptr;
    Control* _palm = nullptr;
    Control* _knuckles[3] = {};
    Control* _finger = nullptr;
    bool _up = false;  // the finger points up (in the comparison) rather than down
    Control* _line = nullptr;
    Label* _text = nullptr;
    double _t = 0.0;
    WeakRef<Control> _defaulted;  // the button given the keyboard's accept while pointed at
};

}  // namespace zul

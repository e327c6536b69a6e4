/*
 * Keeps one small bar per marked unit in step with the battle, making, moving, hiding and freeing
 * controls inside a layer it does not own. A place() call first drops the records whose unit left
 * the marks or whose control has died, then walks the marks and updates the rest. The layer owns
 * the controls, while _bars keeps a weak reference to a bar's root and raw pointers to its fill
 * and label, so those two may be used only while the root is alive.
 */
#include "scripts/ui_health_bars.h"

#include <algorithm>
#include <memory>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_ui.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"

namespace zul {

HealthBars::Bar* HealthBars::_find(int64_t id) {
    for (Bar& b : _bars)
        if (b.id == id) return &b;
    return nullptr;
}

Control* HealthBars::bar_of(int64_t id) const {
    for (const Bar& b : _bars)
        if (b.id == id) return b.root.get();
    return nullptr;
}

// A dark rounded panel with a coloured fill and the health figure over it; none of it takes input.
HealthBars::Bar& HealthBars::_make(int64_t id, Control& layer) {
    auto root = std::make_unique<Control>();
    root->name = "HealthBar";
    root->mouse_filter = MouseFilter::IGNORE;
    root->set_size({BAR_W, BAR_H});
    auto* back = root->add_child(std::make_unique<Panel>());
    StyleBox sb;
    sb.bg = Color(0.0f, 0.0f, 0.0f, 0.6f);
    sb.set_radius(8.0f);
    back->set_style(sb);
    back->mouse_filter = MouseFilter::IGNORE;
    back->set_size({BAR_W, BAR_H});
    auto* fill = root->add_child(std::make_unique<GradientRect>());
    Color c = id == 0 ? Color(0.35f, 0.9f, 0.35f) : Color(0.95f, 0.3f, 0.25f);
    fill->set_colors(c, c);
    fill->mouse_filter = MouseFilter::IGNORE;
    fill->set_position({3.0f, 3.0f});
    fill->set_size({BAR_W - 6.0f, BAR_H - 6.0f});
    Label* label = root->add_child(GameUI::label("", BAR_FONT, Color(1, 1, 1, 1)));
    label->mouse_filter = MouseFilter::IGNORE;
    label->set_outline(4, Color(0, 0, 0, 0.75f));
    label->set_position({0.0f, -4.0f});
    label->set_size({BAR_W, BAR_H + 8.0f});
    Control* r = layer.add_child(std::move(root));
    _bars.push_back({id, WeakRef<Control>(r), fill, label});
    // Refers to an element of the vector, so a later push_back may leave it dangling; place() uses
    // it only within the turn of one mark.
    return _bars.back();
}

float HealthBars::place(const std::vector<TankMark>& marks) {
    Control* layer = _layer.get();
    if (!layer) {
        _bars.clear();
        return 0.0f;
    }
    // The bars of units no longer marked (a new fight, a new wave) go.
    std::erase_if(_bars, [&](const Bar& b) {
        const bool marked = std::any_of(marks.begin(), marks.end(), [&](const TankMark& m) { return m.id == b.id; });
        // A record whose control has died goes too, even if its unit is still marked; the loop
        // below relies on that when it uses root without a null check.
        if (marked && b.root.get()) return false;
        if (Control* c = b.root.get()) c->queue_free();
        return true;
    });
    UiCanvas* canvas = nullptr;
    for (Node* n = layer; n && !canvas; n = n->parent()) canvas = dynamic_cast<UiCanvas*>(n);
    // Zero stands for "no canvas": the loop then hides the bars before it would divide by it.
    const float ppu = canvas ? canvas->pixels_per_unit() : 0.0f;
    for (const TankMark& m : marks) {
        Bar* bar = _find(m.id);
        if (!m.alive) {
            if (bar) bar->root.get()->set_visible(false);
            continue;
        }
        if (!bar) bar = &_make(m.id, *layer);
        Control* root = bar->root.get();
        if (!m.on_screen || ppu <= 0.0f) {
            root->set_visible(false);
            continue;
        }
        // Window pixels to the layer's canvas units: the bar's bottom edge centred on the spot.
        const Rect2 lr = layer->rect();
        const Vec2 p{m.x / ppu - lr.x, m.y / ppu - lr.y};
        root->set_visible(true);
        root->set_position({p.x - BAR_W * 0.5f, p.y - BAR_H});
        // With 50 of 200 health f is 0.25 and the fill is 36 of its 144 units wide. A maximum of 0
        // counts as 1, and health outside the range gives an empty or a full bar.
        const double f = std::clamp(double(m.hp) / double(std::max<int64_t>(1, m.max_hp)), 0.0, 1.0);
        bar->fill->set_size({float((BAR_W - 6.0f) * f), BAR_H - 6.0f});
        bar->label->set_text(Fmt::big(double(m.hp)));
    }
    return ppu > 0.0f ? (BAR_H + TEXT_AIR) * ppu : 0.0f;
}

}  // namespace zul

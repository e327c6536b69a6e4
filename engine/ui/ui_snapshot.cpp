/*
 * Lists the controls of an interface that are on the screen and turns that list into JSON, or into
 * a JSON file. A recursive walk carries transform, opacity and clip rectangle from parent to child
 * and records a control before its children. The walk first brings the layout up to date and folds
 * in whatever lies above the starting control, so its rectangles come out in the same space
 * wherever it starts. The JSON functions build on that list and keep no state between calls.
 */
#include "engine/ui/ui_snapshot.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/file_write.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"

namespace zul {

namespace {

// Below this opacity a control is not drawn (the canvas culls it the same way).
constexpr float MIN_ALPHA = 0.002f;

// The root passes the same visibility and opacity tests as the rest and can clip its children, but
// is not recorded itself.
void collect(Control& c, const Xform2& parent, float alpha, const Rect2& clip, bool is_root,
             std::vector<UiControlInfo>& out) {
    if (!c.visible()) return;
    const Xform2 x = c.local_xform().then(parent);
    // Opacity multiplies down the tree, so two nested controls at 0.04 give 0.0016, and the inner
    // one is dropped with its whole subtree.
    const float a = alpha * c.modulate().a;
    if (a <= MIN_ALPHA) return;
    const Rect2 r = x.apply(c.current_rect());
    if (!is_root) {
        const Rect2 shown = r.intersect(clip);
        // A control scrolled wholly out of its scroll area is not on the screen.
        const bool flat = r.w <= 0.0f || r.h <= 0.0f;
        // A control without width or height has an empty intersection even when in view, so it is
        // judged by its corner instead.
        if ((shown.w > 0.0f && shown.h > 0.0f) || (flat && clip.contains(r.pos()))) {
            UiControlInfo info;
            info.cls = control_class(c);
            info.name = c.name;
            if (auto* l = dynamic_cast<Label*>(&c)) {
                info.text = l->text();
                // With empty text the size stays 0, which ui_snapshot takes as the sign to leave
                // "font" out.
                if (!info.text.empty()) info.font = l->font_size() * x.scale_x;
            }
            if (auto* b = dynamic_cast<Button*>(&c)) {
                info.text = b->text();
                info.disabled = b->disabled();
                if (!info.text.empty()) info.font = b->font_size() * x.scale_x;
            }
            info.pressable = c.mouse_filter == MouseFilter::STOP && (dynamic_cast<Button*>(&c) || c.on_gui_input);
            info.rect = r;
            info.hit = shown;
            info.scale = x.scale_x;
            info.control = &c;
            out.push_back(std::move(info));
        } else if (c.clips_children()) {
            // Children can only show inside this control's rectangle, which is out of view. A
            // control that does not clip is skipped but still descended into, as its children may
            // reach back into view.
            return;
        }
    }
    Rect2 child_clip = clip;
    if (c.clips_children()) child_clip = clip.intersect(r);
    const Vec2 off = c.child_offset();
    // The offset applies before this control's own transform, so it is scaled too: an offset of
    // -40 under a scale of 2 moves the children by -80.
    const Xform2 cx = Xform2{1, 1, off.x, off.y}.then(x);
    for (const auto& ch : c.children())
        if (auto* cc = dynamic_cast<Control*>(ch.get())) collect(*cc, cx, a, child_clip, false, out);
}

Json rect_json(const Rect2& r) { return Json::array({r.x, r.y, r.w, r.h}); }

}  // namespace

// The first cast that succeeds decides, so a new class must be tested before any listed base of
// its own. An unlisted subclass reports the name of a listed base, or "Control".
std::string control_class(const Control& c) {
    // Most derived first.
    if (dynamic_cast<const UiCanvas*>(&c)) return "UiCanvas";
    if (dynamic_cast<const Label*>(&c)) return "Label";
    if (dynamic_cast<const Button*>(&c)) return "Button";
    if (dynamic_cast<const ProgressBar*>(&c)) return "ProgressBar";
    if (dynamic_cast<const TextureRect*>(&c)) return "TextureRect";
    if (dynamic_cast<const GradientRect*>(&c)) return "GradientRect";
    if (dynamic_cast<const Layer*>(&c)) return "Layer";
    if (dynamic_cast<const VBox*>(&c)) return "VBox";
    if (dynamic_cast<const HBox*>(&c)) return "HBox";
    if (dynamic_cast<const Grid*>(&c)) return "Grid";
    if (dynamic_cast<const Margin*>(&c)) return "Margin";
    if (dynamic_cast<const Center*>(&c)) return "Center";
    if (dynamic_cast<const Scroll*>(&c)) return "Scroll";
    if (dynamic_cast<const Panel*>(&c)) return "Panel";
    return "Control";
}

std::vector<UiControlInfo> visible_controls(Control& root) {
    root.ensure_layout();
    std::vector<UiControlInfo> out;
    // The root's own ancestors place it; start from its parent's transform.
    Xform2 parent;
    float alpha = 1.0f;
    for (Control* p = root.parent_control(); p; p = p->parent_control()) {
        if (!p->visible()) return out;
        alpha *= p->modulate().a;
    }
    std::vector<Control*> chain;
    for (Control* p = root.parent_control(); p; p = p->parent_control()) chain.push_back(p);
    // The chain was gathered from the nearest ancestor upwards; composing needs the outermost
    // first, with the same offset and transform order as in collect.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Vec2 off = (*it)->child_offset();
        parent = Xform2{1, 1, off.x, off.y}.then((*it)->local_xform().then(parent));
    }
    const Rect2 everywhere = {-1e9f, -1e9f, 2e9f, 2e9f};
    collect(root, parent, alpha, everywhere, true, out);
    return out;
}

Json ui_snapshot(UiCanvas& canvas, int window_w, int window_h) {
    Json doc = Json::object();
    const Vec2 size = canvas.canvas_size();
    doc["canvas"] = Json::array({size.x, size.y});
    doc["window"] = Json::array({window_w, window_h});
    Json controls = Json::array();
    for (const UiControlInfo& c : visible_controls(canvas)) {
        Json j = Json::object();
        j["class"] = c.cls;
        j["name"] = c.name;
        j["text"] = c.text;
        j["rect"] = rect_json(c.rect);
        j["disabled"] = c.disabled;
        if (c.font > 0.0f) j["font"] = std::round(c.font * 10.0f) / 10.0f;
        // Only a real difference (a row partly scrolled out), not float noise of the clip.
        const bool same = std::abs(c.hit.x - c.rect.x) < 0.5f && std::abs(c.hit.y - c.rect.y) < 0.5f &&
                          std::abs(c.hit.w - c.rect.w) < 0.5f && std::abs(c.hit.h - c.rect.h) < 0.5f;
        if (c.pressable && !same) j["hit"] = rect_json(c.hit);
        controls.push_back(std::move(j));
    }
    doc["controls"] = std::move(controls);
    return doc;
}

bool write_ui_snapshot(const std::string& path, UiCanvas& canvas, int window_w, int window_h) {
    // Invalid UTF-8 in a name or text becomes a replacement character; by default dump would throw
    // on it.
    const std::string text = ui_snapshot(canvas, window_w, window_h).dump(1, ' ', false,
                                                                          Json::error_handler_t::replace);
    // Written whole, so a reader never sees half a document.
    return write_file_atomic(path, text + "\n", nullptr, MissingFolder::REFUSE);
}

std::string ui_snapshot_path(const std::string& image_path) {
    std::filesystem::path p(image_path);
    // Only the last extension is replaced: "shot.v2.png" becomes "shot.v2.ui.json".
    p.replace_extension(".ui.json");
    return p.string();
}

}  // namespace zul

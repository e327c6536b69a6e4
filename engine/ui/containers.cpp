/*
 * Measures and places the visible children of the layout containers, and draws the panel box and
 * the scroll bar. Sizes travel up and rectangles travel down: minimum_size() calls
 * content_minimum_size(), which asks the children for theirs, and layout_in() stores _rect before
 * layout_children() hands rectangles to the children. Both steps must count the same gaps, margins
 * and gutter, or a container given exactly its minimum would not fit its content. Setters that
 * affect size or placement call queue_layout(), because minimum sizes are cached until the layout
 * version changes. The scroll position stays outside layout and reaches the children as a drawing
 * offset.
 */
#include "engine/ui/containers.h"

#include <algorithm>

namespace zul {

// Looks at direct children only: a child that is not a Control is skipped together with whatever
// lies below it. The test reads the child's own visible flag, not its ancestors'. The pointers are
// non-owning and hold only while the children stay in the node.
std::vector<Control*> visible_child_controls(const Node& n) {
    std::vector<Control*> out;
    for (const auto& ch : n.children()) {
        auto* c = dynamic_cast<Control*>(ch.get());
        if (c && c->visible()) out.push_back(c);
    }
    return out;
}

namespace {

// Places a child in a cell: FILL takes the cell, otherwise the minimum size at the start,
// centre or end of it.
float place_in_cell(uint8_t flags, float cell_pos, float cell_len, float min_len, float& out_len) {
    // FILL wins over the shrink flags, and CENTER wins over END. EXPAND is not looked at here: it
    // widens the cell beforehand, so a child with EXPAND alone sits at its minimum size at the
    // start of a larger cell.
    if (flags & SIZE_FILL) {
        out_len = cell_len;
        return cell_pos;
    }
    out_len = std::min(min_len, cell_len);
    // For a cell at 10 of length 100 and a minimum of 40, centre gives 10 + 60 * 0.5 = 40 and end
    // gives 10 + 100 - 40 = 70.
    if (flags & SIZE_SHRINK_CENTER) return cell_pos + (cell_len - out_len) * 0.5f;
    if (flags & SIZE_SHRINK_END) return cell_pos + cell_len - out_len;
    return cell_pos;
}

}  // namespace

// ---------------------------------------------------------------------------- boxes

BoxContainer::BoxContainer(bool vertical) : _vertical(vertical) { mouse_filter = MouseFilter::IGNORE; }

// The gap is part of the minimum size, so without the version bump minimum_size() would go on
// returning the cached value.
void BoxContainer::set_gap(float g) {
    _gap = g;
    queue_layout();
}

void BoxContainer::set_alignment(BoxAlign a) {
    _align = a;
    queue_layout();
}

// Adds the children up along the axis and takes the largest across it. Three children 20 high in a
// vertical box with a gap of 8 need 60 + 16 = 76.
Vec2 BoxContainer::content_minimum_size() {
    Vec2 m;
    const auto kids = visible_child_controls(*this);
    for (Control* c : kids) {
        const Vec2 cm = c->minimum_size();
        if (_vertical) {
            m.y += cm.y;
            m.x = std::max(m.x, cm.x);
        } else {
            m.x += cm.x;
            m.y = std::max(m.y, cm.y);
        }
    }
    // The test keeps the unsigned size() - 1 from wrapping to a huge number when there are no
    // children.
    const float gaps = kids.size() > 1 ? _gap * float(kids.size() - 1) : 0.0f;
    (_vertical ? m.y : m.x) += gaps;
    return m;
}

// Works in three steps: start each child at its minimum, hand the spare room to the expanding
// ones, then walk along the axis placing them. When the box is shorter than its content, spare is
// 0 and the children run past its end at their minimum lengths.
void BoxContainer::layout_children() {
    const auto kids = visible_child_controls(*this);
    if (kids.empty()) return;
    const float avail = _vertical ? _rect.h : _rect.w;
    std::vector<float> len(kids.size(), 0.0f);
    float used = 0.0f;
    float ratio_sum = 0.0f;
    for (size_t i = 0; i < kids.size(); ++i) {
        const Vec2 cm = kids[i]->minimum_size();
        len[i] = _vertical ? cm.y : cm.x;
        used += len[i];
        const uint8_t f = _vertical ? kids[i]->size_flags_v() : kids[i]->size_flags_h();
        if (f & SIZE_EXPAND) ratio_sum += kids[i]->stretch_ratio();
    }
    // Relies on the early return above, since size() - 1 would wrap for an empty list.
    used += _gap * float(kids.size() - 1);
    float spare = std::max(0.0f, avail - used);
    if (ratio_sum > 0.0f) {
        // Share the spare room by stretch ratio; a child never shrinks below its minimum, so
        // the share is computed over the expanding children's total (minimum + spare).
        float expand_total = spare;
        // The minimums go back into the total because the shares worked out below are whole
        // lengths, not additions to a minimum.
        for (size_t i = 0; i < kids.size(); ++i) {
            const uint8_t f = _vertical ? kids[i]->size_flags_v() : kids[i]->size_flags_h();
            if (f & SIZE_EXPAND) expand_total += len[i];
        }
        std::vector<bool> fixed(kids.size(), false);
        // Children whose minimum is above their share keep the minimum; repeat until stable.
        for (int round = 0; round < 8; ++round) {
            // Both sums are rebuilt in each round, since a child fixed in the previous round takes
            // its length out of the pool and its ratio out of the divisor.
            float ratios = 0.0f;
            float pool = expand_total;
            for (size_t i = 0; i < kids.size(); ++i) {
                const uint8_t f = _vertical ? kids[i]->size_flags_v() : kids[i]->size_flags_h();
                if (!(f & SIZE_EXPAND)) continue;
                if (fixed[i]) pool -= len[i];
                else ratios += kids[i]->stretch_ratio();
            }
            bool changed = false;
            for (size_t i = 0; i < kids.size(); ++i) {
                const uint8_t f = _vertical ? kids[i]->size_flags_v() : kids[i]->size_flags_h();
                if (!(f & SIZE_EXPAND) || fixed[i]) continue;
                const Vec2 cm = kids[i]->minimum_size();
                const float mn = _vertical ? cm.y : cm.x;
                const float share = ratios > 0.0f ? pool * kids[i]->stretch_ratio() / ratios : 0.0f;
                // Example with 208 available, a gap of 8, equal ratios and minimums 150 and 20:
                // spare is 30 and the total 200, so each share is 100. The first child is fixed at
                // 150; the next round leaves a pool of 50 for the second, and 150 + 8 + 50 fills
                // the 208.
                if (share < mn) {
                    fixed[i] = true;
                    len[i] = mn;
                    changed = true;
                }
            }
            // Lengths are written only after a round that fixed nobody, because only then do pool
            // and ratios match the final set of fixed children.
            if (!changed) {
                for (size_t i = 0; i < kids.size(); ++i) {
                    const uint8_t f = _vertical ? kids[i]->size_flags_v() : kids[i]->size_flags_h();
                    if ((f & SIZE_EXPAND) && !fixed[i])
                        len[i] = ratios > 0.0f ? pool * kids[i]->stretch_ratio() / ratios : 0.0f;
                }
                break;
            }
        }
        // The expanding children have used up the spare room, so the alignment below has no
        // effect. It matters only when no child expands or the stretch ratios add up to 0.
        spare = 0.0f;
    }
    float pos = _vertical ? _rect.y : _rect.x;
    if (_align == BoxAlign::CENTER) pos += spare * 0.5f;
    if (_align == BoxAlign::END) pos += spare;
    for (size_t i = 0; i < kids.size(); ++i) {
        Control* c = kids[i];
        const Vec2 cm = c->minimum_size();
        Rect2 r;
        float cross = 0.0f;
        if (_vertical) {
            // Across the axis the cell is the full breadth of the box, so the cross flags alone
            // decide between filling it and keeping the minimum.
            r.x = place_in_cell(c->size_flags_h(), _rect.x, _rect.w, cm.x, cross);
            r.w = cross;
            r.y = pos;
            r.h = len[i];
        } else {
            r.y = place_in_cell(c->size_flags_v(), _rect.y, _rect.h, cm.y, cross);
            r.h = cross;
            r.x = pos;
            r.w = len[i];
        }
        c->layout_in(r);
        pos += len[i] + _gap;
    }
}

// ---------------------------------------------------------------------------- grid

Grid::Grid() { mouse_filter = MouseFilter::IGNORE; }

// At least one column is kept because _measure() divides by the count and takes remainders with
// it.
void Grid::set_columns(int n) {
    _columns = std::max(1, n);
    queue_layout();
}

void Grid::set_gaps(float h, float v) {
    _gap_h = h;
    _gap_v = v;
    queue_layout();
}

// Fills the four lists that both measuring and placing start from. Children go row by row in
// order, and a single expanding child is enough to mark its whole column or row.
void Grid::_measure(std::vector<float>& col_w, std::vector<float>& row_h, std::vector<bool>& col_expand,
                    std::vector<bool>& row_expand) {
    const auto kids = visible_child_controls(*this);
    // Rounds up so a part-filled last row counts: 7 children in 3 columns give (7 + 2) / 3 = 3
    // rows, and no children give 0.
    const int rows = int((kids.size() + size_t(_columns) - 1) / size_t(_columns));
    col_w.assign(size_t(_columns), 0.0f);
    row_h.assign(size_t(rows), 0.0f);
    col_expand.assign(size_t(_columns), false);
    row_expand.assign(size_t(rows), false);
    for (size_t i = 0; i < kids.size(); ++i) {
        const size_t col = i % size_t(_columns);
        const size_t row = i / size_t(_columns);
        const Vec2 cm = kids[i]->minimum_size();
        col_w[col] = std::max(col_w[col], cm.x);
        row_h[row] = std::max(row_h[row], cm.y);
        if (kids[i]->size_flags_h() & SIZE_EXPAND) col_expand[col] = true;
        if (kids[i]->size_flags_v() & SIZE_EXPAND) row_expand[row] = true;
    }
}

Vec2 Grid::content_minimum_size() {
    std::vector<float> cw, rh;
    std::vector<bool> ce, re;
    _measure(cw, rh, ce, re);
    Vec2 m;
    for (float w : cw) m.x += w;
    for (float h : rh) m.y += h;
    // Without children cw still has one zero entry per column, so adding the column gaps would
    // make an empty grid ask for width.
    if (!rh.empty()) {
        m.x += _gap_h * float(cw.size() - 1);
        m.y += _gap_v * float(rh.size() - 1);
    } else {
        m.x = 0.0f;
    }
    return m;
}

void Grid::layout_children() {
    std::vector<float> cw, rh;
    std::vector<bool> ce, re;
    _measure(cw, rh, ce, re);
    if (rh.empty()) return;
    // Spare room goes in equal parts to the columns (rows) that hold an expanding child.
    auto share = [](std::vector<float>& len, const std::vector<bool>& expand, float avail, float gap) {
        float used = gap * float(len.size() - 1);
        for (float l : len) used += l;
        const int n = int(std::count(expand.begin(), expand.end(), true));
        // With no expanding column or no spare room the minimum sizes stand, and the grid may run
        // past its rectangle. Otherwise, columns of 40 and 60 with a gap of 8 in 208 leave 100,
        // which goes entirely to the first if only that one expands, making it 140.
        if (n == 0 || avail <= used) return;
        const float add = (avail - used) / float(n);
        for (size_t i = 0; i < len.size(); ++i)
            if (expand[i]) len[i] += add;
    };
    share(cw, ce, _rect.w, _gap_h);
    share(rh, re, _rect.h, _gap_v);
    const auto kids = visible_child_controls(*this);
    float y = _rect.y;
    for (size_t row = 0; row < rh.size(); ++row) {
        float x = _rect.x;
        for (size_t col = 0; col < cw.size(); ++col) {
            const size_t i = row * cw.size() + col;
            // The last row may have fewer children than columns.
            if (i >= kids.size()) break;
            Control* c = kids[i];
            const Vec2 cm = c->minimum_size();
            Rect2 r;
            r.x = place_in_cell(c->size_flags_h(), x, cw[col], cm.x, r.w);
            r.y = place_in_cell(c->size_flags_v(), y, rh[row], cm.y, r.h);
            c->layout_in(r);
            x += cw[col] + _gap_h;
        }
        y += rh[row] + _gap_v;
    }
}

// ---------------------------------------------------------------------------- margin, center

Margin::Margin() { mouse_filter = MouseFilter::IGNORE; }

// The order left, top, right, bottom is relied on below: 0 and 2 are the horizontal pair, 1 and 3
// the vertical one.
void Margin::set_margins(float l, float t, float r, float b) {
    _m[0] = l;
    _m[1] = t;
    _m[2] = r;
    _m[3] = b;
    queue_layout();
}

// Children are not stacked but share the same inner area, so the largest one in each direction
// sets the size.
Vec2 Margin::content_minimum_size() {
    Vec2 m;
    for (Control* c : visible_child_controls(*this)) {
        const Vec2 cm = c->minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    return {m.x + _m[0] + _m[2], m.y + _m[1] + _m[3]};
}

void Margin::layout_children() {
    // Margins wider than the rectangle give an inner size of 0 rather than a negative one, which
    // would otherwise reach the children.
    const Rect2 in = {_rect.x + _m[0], _rect.y + _m[1], std::max(0.0f, _rect.w - _m[0] - _m[2]),
                      std::max(0.0f, _rect.h - _m[1] - _m[3])};
    for (Control* c : visible_child_controls(*this)) {
        const Vec2 cm = c->minimum_size();
        Rect2 r;
        r.x = place_in_cell(c->size_flags_h(), in.x, in.w, cm.x, r.w);
        r.y = place_in_cell(c->size_flags_v(), in.y, in.h, cm.y, r.h);
        c->layout_in(r);
    }
}

Center::Center() { mouse_filter = MouseFilter::IGNORE; }

Vec2 Center::content_minimum_size() {
    Vec2 m;
    for (Control* c : visible_child_controls(*this)) {
        const Vec2 cm = c->minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    return m;
}

void Center::layout_children() {
    for (Control* c : visible_child_controls(*this)) {
        const Vec2 cm = c->minimum_size();
        // Size flags are ignored here. A child larger than the area overhangs both sides equally:
        // 140 wide in 100 starts 20 before the left edge.
        c->layout_in({_rect.x + (_rect.w - cm.x) * 0.5f, _rect.y + (_rect.h - cm.y) * 0.5f, cm.x, cm.y});
    }
}

// ---------------------------------------------------------------------------- panel

Panel::Panel() { mouse_filter = MouseFilter::STOP; }

// From the first call on the panel keeps its own style and no longer follows the theme. The
// style's margins affect the minimum size, hence the new layout.
void Panel::set_style(const StyleBox& s) {
    _style = s;
    _has_style = true;
    queue_layout();
}

// The reference points into this panel or into the theme, so do not hold it across a style or
// theme change.
const StyleBox& Panel::style() const { return _has_style ? _style : theme().panel; }

Vec2 Panel::content_minimum_size() {
    Vec2 m;
    for (Control* c : visible_child_controls(*this)) {
        const Vec2 cm = c->minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    return m + style().margin_size();
}

void Panel::layout_children() {
    const Rect2 in = style().content_rect(_rect);
    for (Control* c : visible_child_controls(*this)) {
        const Vec2 cm = c->minimum_size();
        Rect2 r;
        r.x = place_in_cell(c->size_flags_h(), in.x, in.w, cm.x, r.w);
        r.y = place_in_cell(c->size_flags_v(), in.y, in.h, cm.y, r.h);
        c->layout_in(r);
    }
}

void Panel::draw(DrawList& out, const DrawState& state) {
    const StyleBox& s = style();
    if (!s.visible()) return;
    DrawCmd cmd;
    cmd.kind = DrawKind::BOX;
    cmd.rect = state.xform.apply(_rect);
    cmd.scale = state.xform.scale_x;
    cmd.style = s;
    // The tint goes into the command's copy of the style, so the stored style or the shared theme
    // is not altered by fading.
    cmd.style.bg = s.bg * state.modulate;
    cmd.style.border_color = s.border_color * state.modulate;
    cmd.style.shadow_color = s.shadow_color * state.modulate;
    out.cmds.push_back(std::move(cmd));
}

// ---------------------------------------------------------------------------- scroll

Scroll::Scroll() {
    mouse_filter = MouseFilter::STOP;
    set_clip_contents(true);
}

// The gutter is counted even when no bar shows, so content keeps its width when it starts or stops
// overflowing.
Vec2 Scroll::content_minimum_size() {
    // The width of the content is needed; its height scrolls (up to max_height it is asked for).
    float w = 0.0f;
    float h = 0.0f;
    for (Control* c : visible_child_controls(*this)) {
        const Vec2 cm = c->minimum_size();
        w = std::max(w, cm.x);
        h = std::max(h, cm.y);
    }
    if (_max_h <= 0.0f) return {w + BAR_GUTTER, 0.0f};
    // With a maximum of 300, content 120 high asks for 120 and content 500 high asks for 300.
    return {w + BAR_GUTTER, std::min(h, _max_h)};
}

void Scroll::set_max_height(float h) {
    if (h == _max_h) return;
    _max_h = h;
    queue_layout();
}

void Scroll::layout_children() {
    _content_h = 0.0f;
    for (Control* c : visible_child_controls(*this)) _content_h = std::max(_content_h, c->minimum_size().y);
    // The half unit of tolerance keeps a tiny excess, such as 300.3 in 300, from bringing up the
    // bar.
    _overflow = _content_h > _rect.h + 0.5f;
    const float w = std::max(0.0f, _rect.w - BAR_GUTTER);
    // Children are placed as if unscrolled, since child_offset() moves them later. A short child
    // is stretched to the height of the area.
    for (Control* c : visible_child_controls(*this)) c->layout_in({_rect.x, _rect.y, w, std::max(c->minimum_size().y, _rect.h)});
    // Content may have shrunk since the last pass: in an area of 200, going from 500 to 300 high
    // pulls a position of 300 back to 100. The outer max keeps the upper bound from dropping below
    // the lower one, which std::clamp requires.
    _scroll = std::clamp(_scroll, 0.0f, std::max(0.0f, _content_h - _rect.h));
}

void Scroll::draw(DrawList& out, const DrawState& state) {
    if (!_overflow || _content_h <= 0.0f) return;
    // A track along the right edge and a thumb as long as the visible share of the content.
    const float bar_w = 10.0f;
    // The bar and its distance from the edge take 14 units of the 22 in BAR_GUTTER, leaving 8
    // between bar and content. Keep the two in step.
    const Rect2 track = {_rect.x + _rect.w - bar_w - 4.0f, _rect.y + 6.0f, bar_w, std::max(0.0f, _rect.h - 12.0f)};
    // The lower bound keeps the thumb at a tenth of the track or more, however long the content.
    const float share = std::clamp(_rect.h / _content_h, 0.1f, 1.0f);
    const float span = std::max(1.0f, _content_h - _rect.h);
    // The thumb travels only the part of the track it does not cover. For an area of 200 and
    // content of 800 the track is 188 and the thumb 47; at scroll 300 of 600 it sits 70.5 down.
    const Rect2 thumb = {track.x, track.y + (track.h - track.h * share) * (_scroll / span), bar_w, track.h * share};
    for (const auto& [r, c] : {std::pair{track, Color(1, 1, 1, 0.12f)}, std::pair{thumb, Color(1, 0.85f, 0.6f, 0.75f)}}) {
        DrawCmd cmd;
        cmd.kind = DrawKind::BOX;
        cmd.rect = state.xform.apply(r);
        cmd.scale = state.xform.scale_x;
        cmd.style.bg = c * state.modulate;
        cmd.style.set_radius(bar_w / 2);
        out.cmds.push_back(std::move(cmd));
    }
}

float Scroll::max_scroll() {
    ensure_layout();
    return std::max(0.0f, _content_h - _rect.h);
}

// Layout runs first so the value is clamped against current content, even right after children
// were added. No new layout is queued, as only the drawing offset changes. layout_children() uses
// _scroll directly because this call would start a layout pass from inside one.
void Scroll::set_scroll(float v) {
    ensure_layout();
    _scroll = std::clamp(v, 0.0f, std::max(0.0f, _content_h - _rect.h));
}

float Scroll::scroll() {
    ensure_layout();
    return _scroll;
}

void Scroll::gui_input(const PointerEvent& ev) {
    // A positive wheel value means up, towards 0, so it is subtracted; one unit moves 80 canvas
    // units.
    if (ev.action == PointerAction::WHEEL) set_scroll(_scroll - ev.wheel * 80.0f);
    if (ev.action == PointerAction::DOWN) {
        _drag_from = ev.pos.y;
        _drag_scroll = _scroll;
    }
    // Measured from where the press began rather than from the last event, so rounding does not
    // build up. A press at y 400 with scroll 100, moved to 350, gives 150. After dragging past an
    // end, the pointer must come back by the excess before the content moves again.
    if (ev.action == PointerAction::MOTION) set_scroll(_drag_scroll - (ev.pos.y - _drag_from));
    // Forwarded last, so an on_gui_input callback already sees the new scroll position.
    Control::gui_input(ev);
}

}  // namespace zul

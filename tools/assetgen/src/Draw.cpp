/*
 * Builds cairo paths and paints them with solid colours or gradients. Path helpers add to the
 * context's current path, the source and gradient helpers replace its current paint, and the fill
 * and stroke helpers use both, so a caller lays the path first and paints it after. The shadow,
 * gloss, stalk and leaf pieces run that whole sequence themselves. The only state shared between
 * calls is the cairo context, where the source and line settings stay changed unless a helper
 * saves and restores them.
 */
#include "Draw.h"

#include <algorithm>
#include <cmath>

namespace assetgen::draw {

void source(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

static void stopsAndSet(cairo_t* cr, cairo_pattern_t* p, const Color& a, const Color& b) {
    cairo_pattern_add_color_stop_rgba(p, 0, a.r, a.g, a.b, a.a);
    cairo_pattern_add_color_stop_rgba(p, 1, b.r, b.g, b.b, b.a);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so dropping this one leaves the
    // gradient alive for as long as it is the source.
    cairo_pattern_destroy(p);
}

void vgrad(cairo_t* cr, double y0, double y1, const Color& a, const Color& b) {
    stopsAndSet(cr, cairo_pattern_create_linear(0, y0, 0, y1), a, b);
}

void hgrad(cairo_t* cr, double x0, double x1, const Color& a, const Color& b) {
    stopsAndSet(cr, cairo_pattern_create_linear(x0, 0, x1, 0), a, b);
}

void rgrad(cairo_t* cr, double cx, double cy, double r, const Color& a, const Color& b) {
    stopsAndSet(cr, cairo_pattern_create_radial(cx, cy, 0, cx, cy, r), a, b);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A 40 by 10 box asked for radius 8 gets 5, which makes its short ends half circles; a
    // negative radius or size gives 0.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    // Without a new sub-path, cairo would join the previous point to the first arc with a stray
    // line. The straight sides are the lines cairo adds between one arc and the next.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A scale of zero cannot be inverted and would put the context into a lasting error state, so
    // a flat ellipse adds no path.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    // The path outlives the restore because cairo does not keep it in the saved state. Undoing the
    // scale here lets a later stroke have an even width all round.
    cairo_restore(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void star(cairo_t* cr, double cx, double cy, double ro, double ri, int n, double rot) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * n; ++i) {
        // Outer and inner points alternate, starting straight up when rot is 0. With n = 5 the
        // step is 36 degrees, so the first outer point lies at -90 and the first inner one at -54.
        double a = rot - M_PI / 2 + i * M_PI / n;
        double r = (i % 2) ? ri : ro;
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

void fillKeep(cairo_t* cr, const Color& c) {
    source(cr, c);
    cairo_fill_preserve(cr);
}

void fill(cairo_t* cr, const Color& c) {
    source(cr, c);
    cairo_fill(cr);
}

void stroke(cairo_t* cr, const Color& c, double w) {
    source(cr, c);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void fillStroke(cairo_t* cr, const Color& fillColor, const Color& line, double w) {
    fillKeep(cr, fillColor);
    stroke(cr, line, w);
}

void gradStroke(cairo_t* cr, double y0, double y1, const Color& top, const Color& bottom, const Color& line,
                double w) {
    vgrad(cr, y0, y1, top, bottom);
    cairo_fill_preserve(cr);
    // The fill above kept the path, so it has to be dropped here when there is no outline, or it
    // would join the next shape.
    if (w > 0)
        stroke(cr, line, w);
    else
        cairo_new_path(cr);
}

void shadowRect(cairo_t* cr, double x, double y, double w, double h, double r, double blur, double alpha) {
    // Stacked translucent outlines approximate a blur without an image filter.
    int steps = std::max(1, int(blur));
    // Runs from the widest layer inwards. With blur 8 the first layer is 8 units larger each way
    // and shifted 4 down, so it starts level with the shape's top and reaches 8 below it. The
    // layers add up where they overlap: alpha 0.4 over 8 steps is 0.05 each, about 0.34 in the
    // middle.
    for (int i = steps; i >= 1; --i) {
        double g = i;
        roundRect(cr, x - g / 2, y - g / 2 + blur / 2, w + g, h + g, r + g / 2);
        fill(cr, Color(0, 0, 0, alpha / steps));
    }
}

void gloss(cairo_t* cr, double x, double y, double w, double h, double r, double alpha) {
    cairo_save(cr);
    roundRect(cr, x, y, w, h, r);
    // The clip keeps the band inside the rounded corners, and the restore at the end lifts it
    // again.
    cairo_clip(cr);
    roundRect(cr, x + w * 0.06, y + h * 0.07, w * 0.88, h * 0.38, std::min(r, h * 0.19));
    vgrad(cr, y, y + h * 0.45, Color(1, 1, 1, alpha), Color(1, 1, 1, alpha * 0.15));
    cairo_fill(cr);
    cairo_restore(cr);
}

void bambooStalk(cairo_t* cr, double x, double y0, double y1, double w, double seg, const Color& base) {
    double top = std::min(y0, y1), bot = std::max(y0, y1);
    cairo_rectangle(cr, x - w / 2, top, w, bot - top);
    hgrad(cr, x - w / 2, x + w / 2, base.lighter(0.25), base.darker(0.25));
    cairo_fill(cr);
    cairo_rectangle(cr, x - w / 2 + w * 0.18, top, w * 0.14, bot - top);
    fill(cr, Color(1, 1, 1, 0.22));
    // Nodes are counted up from the bottom end, so a stalk from 0 to 100 with seg 30 has them at
    // 70, 40 and 10. The loop relies on seg being above zero to finish.
    for (double y = bot - seg; y > top; y -= seg) {
        roundRect(cr, x - w / 2 - 1.5, y - 2.5, w + 3, 5, 2.5);
        fill(cr, base.darker(0.35));
        cairo_rectangle(cr, x - w / 2, y + 2.5, w, 2);
        fill(cr, Color(1, 1, 1, 0.25));
    }
}

void bambooLeaf(cairo_t* cr, double x, double y, double ang, double len, const Color& c) {
    // From here x runs along the leaf, with the stem at 0 and the tip at len. The gradient is set
    // after the rotation, so it follows the leaf whatever its angle.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, ang);
    double wdt = len * 0.2;
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, len * 0.3, -wdt, len * 0.7, -wdt * 0.7, len, 0);
    cairo_curve_to(cr, len * 0.7, wdt * 0.7, len * 0.3, wdt, 0, 0);
    cairo_close_path(cr);
    hgrad(cr, 0, len, c.lighter(0.15), c.darker(0.15));
    cairo_fill_preserve(cr);
    stroke(cr, c.darker(0.4), 1.0);
    cairo_move_to(cr, len * 0.05, 0);
    cairo_line_to(cr, len * 0.9, 0);
    stroke(cr, c.darker(0.3).alpha(0.7), 0.8);
    cairo_restore(cr);
}

}  // namespace assetgen::draw

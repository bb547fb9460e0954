/*
 * Draws the shared buttons in their raised and pressed states, and the panels, cards and ribbons
 * that other artwork is built on. A button paints a darker lip, then its face over it, and finally
 * calls the content callback with the centre and size of the space on the face. Pressing leaves
 * out the lip, darkens the face and moves it down together with its content, while the outer size
 * stays the same. Panels go from shadow to body to details, so their order of drawing matters.
 */
#include "Ui.h"

#include <algorithm>
#include <cmath>

#include "../Draw.h"

namespace assetgen::art {

using namespace assetgen::draw;

namespace {
// Height kept free below the face for the lip, in both states, so the face does not change size
// when pressed.
constexpr double kLip = 5;
// How far a pressed face moves down. It must not exceed kLip, or the face would run into the
// margin kept for the outline.
constexpr double kPress = 4;
}  // namespace

void pillButton(cairo_t* cr, double w, double h, const Color& base0, bool pressed, const ContentFn& content) {
    const double m = 3;  // room for the outline
    // With h 60 the face is 60 - 6 - 5 = 49 high; the radius would be 24.5 but is capped at 22.
    const double faceH = h - 2 * m - kLip;
    const double r = std::min(faceH / 2, 22.0);
    Color base = pressed ? base0.darker(0.22) : base0;
    double top = m + (pressed ? kPress : 0);
    if (!pressed) {
        // The lip has the face's shape, 5 px lower, so the face drawn next hides all but its
        // bottom edge.
        roundRect(cr, m, m + kLip, w - 2 * m, faceH, r);
        fill(cr, base.darker(0.45));
    }
    roundRect(cr, m, top, w - 2 * m, faceH, r);
    gradStroke(cr, top, top + faceH, base.lighter(0.28), base.darker(0.12), pal::outline, 3);
    gloss(cr, m + 2, top + 2, w - 2 * m - 4, faceH - 4, r - 2, pressed ? 0.18 : 0.4);
    // An empty callback gives a bare button. The centre is taken from the moved face, so a label
    // sinks with it.
    if (content) content(cr, w / 2, top + faceH / 2, w - 2 * m, faceH);
}

void roundButton(cairo_t* cr, double w, double h, const Color& base0, bool pressed,
                 const ContentFn& content) {
    // The lip is taken off the height before the smaller side is chosen: 80 x 80 gives 75 - 6 =
    // 69. Content gets the square around this circle, so its corners lie outside the face.
    const double d = std::min(w, h - kLip) - 6;
    const double cx = w / 2, cy0 = (h - kLip) / 2;
    Color base = pressed ? base0.darker(0.22) : base0;
    double cy = cy0 + (pressed ? kPress : 0);
    if (!pressed) {
        circle(cr, cx, cy0 + kLip, d / 2);
        fill(cr, base.darker(0.45));
    }
    circle(cr, cx, cy, d / 2);
    gradStroke(cr, cy - d / 2, cy + d / 2, base.lighter(0.3), base.darker(0.12), pal::outline, 3);
    ellipse(cr, cx, cy - d * 0.22, d * 0.32, d * 0.17);
    fill(cr, Color(1, 1, 1, pressed ? 0.15 : 0.35));
    if (content) content(cr, cx, cy, d, d);
}

void tileButton(cairo_t* cr, double w, double h, const Color& rim0, bool pressed, const ContentFn& content) {
    const double m = 3;
    const double faceH = h - 2 * m - kLip;
    Color rim = pressed ? rim0.darker(0.25) : rim0;
    double top = m + (pressed ? kPress : 0);
    if (!pressed) {
        roundRect(cr, m, m + kLip, w - 2 * m, faceH, 16);
        fill(cr, rim.darker(0.45));
    }
    roundRect(cr, m, top, w - 2 * m, faceH, 16);
    gradStroke(cr, top, top + faceH, rim.lighter(0.25), rim.darker(0.1), pal::outline, 3);
    Color face = pressed ? pal::cream.darker(0.2) : pal::cream;
    roundRect(cr, m + 6, top + 6, w - 2 * m - 12, faceH - 12, 11);
    rgrad(cr, w / 2, top + faceH * 0.4, faceH * 0.7, face.lighter(0.5), face.darker(0.06));
    cairo_fill(cr);
    if (content) {
        // Whatever transform, clip or source the callback sets is undone by the restore below.
        cairo_save(cr);
        if (pressed) {
            // Pressed content also dims, like the face around it.
            cairo_push_group(cr);
            content(cr, w / 2, top + faceH / 2, w - 2 * m - 12, faceH - 12);
            cairo_pop_group_to_source(cr);
            cairo_paint(cr);
            // The veil uses the face's own outline, so the rim, which was darkened already, is not
            // dimmed twice.
            roundRect(cr, m + 6, top + 6, w - 2 * m - 12, faceH - 12, 11);
            fill(cr, Color(0, 0, 0, 0.12));
        } else {
            content(cr, w / 2, top + faceH / 2, w - 2 * m - 12, faceH - 12);
        }
        cairo_restore(cr);
    }
}

void bambooPanel(cairo_t* cr, double x, double y, double w, double h, double radius) {
    shadowRect(cr, x + 4, y + 6, w - 8, h - 8, radius, 8, 0.25);
    roundRect(cr, x + 2, y + 2, w - 4, h - 4, radius);
    gradStroke(cr, y, y + h, pal::bamboo.lighter(0.15), pal::bambooDark, pal::outline, 3);
    // Bamboo nodes along the frame.
    const double band = 16;
    for (double px = x + 40; px < x + w - 30; px += 70) {
        for (double py : {y + 2 + band / 2, y + h - 2 - band / 2}) {
            roundRect(cr, px - 2, py - band / 2 + 1, 4, band - 2, 2);
            fill(cr, pal::bambooDark.darker(0.3));
        }
    }
    for (double py = y + 50; py < y + h - 40; py += 80) {
        for (double px : {x + 2 + band / 2, x + w - 2 - band / 2}) {
            roundRect(cr, px - band / 2 + 1, py - 2, band - 2, 4, 2);
            fill(cr, pal::bambooDark.darker(0.3));
        }
    }
    // The paper goes on after the nodes and trims the pixel by which they reach past the 16 px
    // band. The inner radius is 8 less than the outer one, but at least 4.
    roundRect(cr, x + band, y + band, w - 2 * band, h - 2 * band, std::max(4.0, radius - band / 2));
    gradStroke(cr, y + band, y + h - band, pal::paper, pal::cream.darker(0.04), pal::bambooDark.darker(0.4),
               2);
}

void woodPanel(cairo_t* cr, double x, double y, double w, double h, double radius) {
    shadowRect(cr, x + 4, y + 6, w - 8, h - 8, radius, 8, 0.25);
    roundRect(cr, x + 2, y + 2, w - 4, h - 4, radius);
    gradStroke(cr, y, y + h, pal::woodLight, pal::wood.darker(0.1), pal::outline, 3);
    // Seams and grain are drawn without regard to the rounded corners and trimmed by this clip.
    // The restore lifts it again before the nails.
    cairo_save(cr);
    roundRect(cr, x + 2, y + 2, w - 4, h - 4, radius);
    cairo_clip(cr);
    // Plank seams and a little grain.
    double plank = std::max(28.0, h / std::max(1.0, std::round(h / 44)));
    for (double py = y + plank; py < y + h - 6; py += plank) {
        cairo_move_to(cr, x, py);
        cairo_line_to(cr, x + w, py);
        stroke(cr, pal::woodDark.alpha(0.55), 2);
    }
    // Seeding from the size gives panels of equal size the same grain. The loop adds one stroke
    // per 2500 square px, so 24 for 300 x 200.
    Rng rng(uint32_t(w * 7 + h));
    for (int i = 0; i < int(w * h / 2500); ++i) {
        double gx = x + rng.range(10, w - 10), gy = y + rng.range(8, h - 8);
        cairo_move_to(cr, gx, gy);
        cairo_curve_to(cr, gx + 8, gy - 1.5, gx + 16, gy + 1.5, gx + 26, gy);
        stroke(cr, pal::woodDark.alpha(0.22), 1.2);
    }
    cairo_restore(cr);
    for (double px : {x + 14, x + w - 14})
        for (double py : {y + 14, y + h - 14}) {
            circle(cr, px, py, 4);
            fillStroke(cr, pal::woodDark, pal::outline, 1.2);
        }
}

void card(cairo_t* cr, double x, double y, double w, double h, double radius, const Color& face,
          double alpha) {
    // The 1.5 px inset leaves room for half of the 2.5 px outline. alpha applies to the face
    // alone; the outline keeps its 0.9.
    roundRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, radius);
    vgrad(cr, y, y + h, face.lighter(0.3).alpha(alpha), face.darker(0.03).alpha(alpha));
    cairo_fill_preserve(cr);
    stroke(cr, pal::woodDark.alpha(0.9), 2.5);
}

void ribbon(cairo_t* cr, double x, double y, double w, double h, const Color& base) {
    // The fold is 8 percent of the width, 24 at w 300, and stops growing at 40 from w 500 on.
    double fold = std::min(40.0, w * 0.08);
    for (int s : {-1, 1}) {
        double ex = s < 0 ? x : x + w;
        cairo_move_to(cr, ex - s * fold * 1.6, y + h * 0.25);
        cairo_line_to(cr, ex, y + h * 0.25);
        // For both values of s this point lies half a fold inwards, which cuts the notch into the
        // tail.
        cairo_line_to(cr, ex + s * -fold * 0.5, y + h * 0.62);
        cairo_line_to(cr, ex, y + h);
        cairo_line_to(cr, ex - s * fold * 1.6, y + h);
        cairo_close_path(cr);
        fillStroke(cr, base.darker(0.3), pal::outline, 2.5);
    }
    // The band starts one fold in while the tails reach 1.6 folds, so it hides their inner ends
    // and must be drawn after them.
    roundRect(cr, x + fold, y + 3, w - 2 * fold, h * 0.8, 10);
    gradStroke(cr, y, y + h * 0.8, base.lighter(0.25), base.darker(0.1), pal::outline, 3);
    cairo_move_to(cr, x + fold + 12, y + 10);
    cairo_line_to(cr, x + w - fold - 12, y + 10);
    stroke(cr, Color(1, 1, 1, 0.35), 3);
}

}  // namespace assetgen::art

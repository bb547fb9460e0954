/*
 * Draws small vector icons and a stack of coins onto a cairo context. An icon is placed by its
 * centre (cx, cy) and a nominal size s, and its offsets are fractions of s; many outline widths
 * are fixed numbers instead, so those outlines look thinner on larger icons. icon() saves the
 * context, draws inline or through a file-local helper, then restores, which lets helpers leave a
 * line cap or fill rule changed. Shapes are painted back to front, so later ones hide the seams of
 * earlier ones. Offsets assume cairo's default axes, with y growing downwards and positive angles
 * turning clockwise.
 */
#include "Icons.h"

#include <algorithm>
#include <cmath>

#include "../Color.h"
#include "../Draw.h"

namespace assetgen::art {

using namespace assetgen::draw;

namespace {
const Color kLine = pal::outline;

// The darker disc goes first and sits 0.12r lower, so only a crescent of it shows below the face
// as the coin's edge. Note that the context is the last parameter here, not the first.
void coin(double cx, double cy, double r, cairo_t* cr) {
    circle(cr, cx, cy + r * 0.12, r);
    fill(cr, Color::hex(0xb77b0e));
    circle(cr, cx, cy, r);
    // The minimum widths take over below r = 10: a coin of r = 8 would get a 0.96 outline and is
    // given 1.2 instead.
    gradStroke(cr, cy - r, cy + r, Color::hex(0xffe27a), Color::hex(0xf0a818), kLine,
               std::max(1.2, r * 0.12));
    circle(cr, cx, cy, r * 0.68);
    stroke(cr, Color::hex(0xc88a10), std::max(1.0, r * 0.1));
    // A bamboo-leaf stamp instead of a currency sign.
    bambooLeaf(cr, cx - r * 0.38, cy + r * 0.3, -0.8, r * 0.95, Color::hex(0xd99512));
    ellipse(cr, cx - r * 0.35, cy - r * 0.45, r * 0.25, r * 0.14);
    fill(cr, Color(1, 1, 1, 0.6));
}

// Local to this file and separate from fx::storm, which takes a width, height and frame. Six flat
// rings run from top to bottom, each painted over the one before; t goes 0, 0.2 ... 1, so the ring
// radius shrinks from 0.42s to 0.10s.
void storm(cairo_t* cr, double cx, double cy, double s) {
    double top = cy - s * 0.42, h = s * 0.84;
    for (int i = 0; i < 6; ++i) {
        double t = i / 5.0;
        double rw = s * (0.42 - 0.32 * t);
        double yy = top + h * t * 0.92;
        // The sine covers just over half a turn as t reaches 1, so the funnel bulges up to 0.06s
        // to the right in the middle and comes back almost to cx at the foot.
        double xo = std::sin(t * 3.2) * s * 0.06;
        ellipse(cr, cx + xo, yy + s * 0.05, rw, s * 0.07);
        fillStroke(cr, Color::hex(0x9fb8d6).mix(Color::hex(0x6a86b0), t), kLine, 2);
    }
    cairo_move_to(cr, cx + s * 0.02, cy + s * 0.42);
    cairo_line_to(cr, cx + s * 0.1, cy + s * 0.3);
    stroke(cr, kLine, 2.5);
}

// Modelled upright around the origin with the nose at -y, then turned 45 degrees clockwise so it
// points to the upper right. The flame tip lies 1.15L = 0.53s from the centre, which the turn
// reduces to about 0.37s on each axis.
void rocket(cairo_t* cr, double cx, double cy, double s) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, M_PI / 4);
    double L = s * 0.46, R = s * 0.16;
    // Flame.
    cairo_move_to(cr, -R * 0.7, L * 0.62);
    // The two curves mirror each other and meet at the tip; the end control points coincide with
    // it.
    cairo_curve_to(cr, -R * 0.6, L * 1.05, 0, L * 1.15, 0, L * 1.15);
    cairo_curve_to(cr, 0, L * 1.15, R * 0.6, L * 1.05, R * 0.7, L * 0.62);
    cairo_close_path(cr);
    fillStroke(cr, pal::orange, kLine, 2);
    // Fins.
    for (int sg : {-1, 1}) {
        cairo_move_to(cr, sg * R * 0.8, L * 0.15);
        cairo_line_to(cr, sg * R * 1.8, L * 0.75);
        cairo_line_to(cr, sg * R * 0.8, L * 0.62);
        cairo_close_path(cr);
        fillStroke(cr, pal::red.darker(0.1), kLine, 2);
    }
    // The hull is painted after the flame and fins because it covers their inner edges: the flame
    // starts at 0.62L, just above the hull's base at 0.65L.
    cairo_move_to(cr, 0, -L);
    cairo_curve_to(cr, R * 1.5, -L * 0.5, R * 1.1, L * 0.5, R * 0.9, L * 0.65);
    cairo_line_to(cr, -R * 0.9, L * 0.65);
    cairo_curve_to(cr, -R * 1.1, L * 0.5, -R * 1.5, -L * 0.5, 0, -L);
    cairo_close_path(cr);
    hgrad(cr, -R, R, Color::hex(0xffffff), Color::hex(0xc9d3dd));
    // The path has to survive the fill, since the next call strokes the same outline.
    cairo_fill_preserve(cr);
    stroke(cr, kLine, 2.4);
    cairo_move_to(cr, 0, -L);
    cairo_curve_to(cr, R * 0.9, -L * 0.72, R * 1.1, -L * 0.55, R * 1.15, -L * 0.45);
    cairo_line_to(cr, -R * 1.15, -L * 0.45);
    cairo_curve_to(cr, -R * 1.1, -L * 0.55, -R * 0.9, -L * 0.72, 0, -L);
    fillStroke(cr, pal::red, kLine, 2);
    circle(cr, 0, -L * 0.05, R * 0.5);
    fillStroke(cr, pal::blue.lighter(0.3), kLine, 2);
    cairo_restore(cr);
}

// The stick is one line stroked twice, 0.13s wide in the outline colour and then 0.08s in purple,
// leaving a rim of 0.025s on each side. cairo_stroke clears the path, so the line is built again
// for the second pass.
void wand(cairo_t* cr, double cx, double cy, double s) {
    cairo_move_to(cr, cx - s * 0.36, cy + s * 0.38);
    cairo_line_to(cr, cx + s * 0.08, cy - s * 0.06);
    // The round cap stays set for later strokes in this icon, until icon() restores the context.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    source(cr, kLine);
    cairo_set_line_width(cr, s * 0.13);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.36, cy + s * 0.38);
    cairo_line_to(cr, cx + s * 0.08, cy - s * 0.06);
    source(cr, pal::purple);
    cairo_set_line_width(cr, s * 0.08);
    cairo_stroke(cr);
    star(cr, cx + s * 0.14, cy - s * 0.13, s * 0.3, s * 0.13, 5, 0.2);
    gradStroke(cr, cy - s * 0.43, cy + s * 0.15, Color::hex(0xfff3a0), pal::gold, kLine, 2.4);
    for (int i = 0; i < 3; ++i) {
        // The angles are -0.4, 0.5 and 1.4 radians on an ellipse around the big star. The sine is
        // subtracted from y, so larger angles sit higher: the first sparkle is level with cy on
        // the right, the last about 0.46s above it.
        double a = -0.4 + i * 0.9;
        star(cr, cx + s * (0.14 + 0.4 * std::cos(a)), cy - s * (0.13 + 0.33 * std::sin(a)), s * 0.07,
             s * 0.025, 4);
        fill(cr, Color::hex(0xfff6b0));
    }
}

// Laid out along the x axis with the bow on the left, then turned 45 degrees anticlockwise so the
// bit ends up at the upper right.
void key(cairo_t* cr, double cx, double cy, double s) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, -M_PI / 4);
    double r = s * 0.2;
    cairo_new_path(cr);
    circle(cr, -s * 0.22, 0, r);
    // The shaft starts at -0.06s while the bow reaches -0.02s, so the two overlap and leave no
    // gap; the teeth start inside the shaft for the same reason.
    cairo_rectangle(cr, -s * 0.06, -s * 0.055, s * 0.5, s * 0.11);
    cairo_rectangle(cr, s * 0.26, 0, s * 0.07, s * 0.15);
    cairo_rectangle(cr, s * 0.36, 0, s * 0.07, s * 0.11);
    // The bow, shaft and teeth form one path with overlapping parts. The winding rule fills the
    // overlaps, whereas even-odd could turn them into holes.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    gradStroke(cr, -r, r, Color::hex(0xffe27a), Color::hex(0xe39b12), kLine, 2.4);
    // The hole is a cream disc painted on top, not a cut-out, so the background does not show
    // through it.
    circle(cr, -s * 0.22, 0, r * 0.45);
    fillStroke(cr, pal::cream, kLine, 2);
    cairo_restore(cr);
}

// The shackle is the upper half circle, stroked wide and then narrow. It ends at cy - 0.08s, and
// the body, whose top is at cy - 0.1s, is painted afterwards to hide those ends.
void padlock(cairo_t* cr, double cx, double cy, double s) {
    // cairo_arc joins itself to an existing current point with a straight line, so the path must
    // be empty here. The second arc needs no reset because cairo_stroke has cleared the path.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy - s * 0.08, s * 0.2, M_PI, 2 * M_PI);
    source(cr, kLine);
    cairo_set_line_width(cr, s * 0.12);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy - s * 0.08, s * 0.2, M_PI, 2 * M_PI);
    source(cr, Color::hex(0xb8c2cc));
    cairo_set_line_width(cr, s * 0.065);
    cairo_stroke(cr);
    roundRect(cr, cx - s * 0.3, cy - s * 0.1, s * 0.6, s * 0.48, s * 0.08);
    gradStroke(cr, cy - s * 0.1, cy + s * 0.38, Color::hex(0xffd66b), Color::hex(0xe0921a), kLine, 2.4);
    circle(cr, cx, cy + s * 0.09, s * 0.07);
    fill(cr, kLine);
    cairo_rectangle(cr, cx - s * 0.025, cy + s * 0.1, s * 0.05, s * 0.14);
    fill(cr, kLine);
}

// The hand is drawn in a space where s equals 100 units, so its stroke of 3 scales with the icon:
// at s = 40 it is 1.2 wide. s must not be zero, because cairo puts the context into an error state
// on a zero scale.
void hand(cairo_t* cr, double cx, double cy, double s) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    double u = s / 100.0;
    cairo_scale(cr, u, u);
    cairo_new_path(cr);
    for (int i = 0; i < 4; ++i) {
        // Finger centres fall at -18, -6, 6 and 18. The tops are -26.5 for the outer two and -31.5
        // for the inner two, which makes the middle fingers longer.
        double fx = -18 + i * 12, top = -34 + std::abs(i - 1.5) * 5;
        roundRect(cr, fx - 5.5, top, 11, 40, 5.5);
    }
    roundRect(cr, -25, -8, 50, 44, 14);
    // The path is not part of the state that cairo_save keeps. The thumb therefore remains in the
    // hand's path after the restore, and only its rotation is undone.
    cairo_save(cr);
    cairo_translate(cr, -26, 4);
    cairo_rotate(cr, -0.7);
    roundRect(cr, -5.5, -22, 11, 30, 5.5);
    cairo_restore(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fillKeep(cr, Color::hex(0xffd9b0));
    stroke(cr, kLine, 3);
    // Redraw the palm over the seams so the outline reads as one hand.
    roundRect(cr, -23.5, -4, 47, 38, 13);
    // The patch is inset to keep the outline: the side stroke is centred on 25 and 3 wide, so its
    // inner edge is at 23.5, exactly where the patch ends.
    fill(cr, Color::hex(0xffd9b0));
    cairo_restore(cr);
    // Back in unscaled coordinates. The slash ends at 0.31s on both axes, about 0.44s from the
    // centre, so it meets the middle of the ring's stroke.
    circle(cr, cx, cy, s * 0.44);
    stroke(cr, pal::red, s * 0.08);
    cairo_move_to(cr, cx - s * 0.31, cy - s * 0.31);
    cairo_line_to(cr, cx + s * 0.31, cy + s * 0.31);
    stroke(cr, pal::red, s * 0.08);
}

void upRow(cairo_t* cr, double cx, double cy, double s) {
    const Color blocks[] = {Color::hex(0xf7b733), Color::hex(0x43a6e6), Color::hex(0xf9a9c2),
                            Color::hex(0x9ad25e)};
    for (int i = 0; i < 4; ++i) {
        // Left edges step by 0.2s from cx - 0.4s while blocks are 0.18s wide, leaving gaps of
        // 0.02s.
        double bx = cx - s * 0.4 + i * s * 0.2;
        roundRect(cr, bx + 1, cy + s * 0.16, s * 0.18, s * 0.2, 3);
        fillStroke(cr, blocks[i], kLine, 1.8);
    }
    cairo_move_to(cr, cx, cy - s * 0.44);
    cairo_line_to(cr, cx + s * 0.26, cy - s * 0.14);
    cairo_line_to(cr, cx + s * 0.1, cy - s * 0.14);
    cairo_line_to(cr, cx + s * 0.1, cy + s * 0.08);
    cairo_line_to(cr, cx - s * 0.1, cy + s * 0.08);
    cairo_line_to(cr, cx - s * 0.1, cy - s * 0.14);
    cairo_line_to(cr, cx - s * 0.26, cy - s * 0.14);
    cairo_close_path(cr);
    gradStroke(cr, cy - s * 0.44, cy + s * 0.08, Color::hex(0xa8e86a), pal::bambooDark, kLine, 2.4);
}

// The body is shared by both states; only the part to its right depends on the flag.
void speaker(cairo_t* cr, double cx, double cy, double s, bool on) {
    double x0 = cx - s * 0.3;
    cairo_move_to(cr, x0, cy - s * 0.12);
    cairo_line_to(cr, x0 + s * 0.14, cy - s * 0.12);
    cairo_line_to(cr, x0 + s * 0.34, cy - s * 0.3);
    cairo_line_to(cr, x0 + s * 0.34, cy + s * 0.3);
    cairo_line_to(cr, x0 + s * 0.14, cy + s * 0.12);
    cairo_line_to(cr, x0, cy + s * 0.12);
    cairo_close_path(cr);
    fillStroke(cr, pal::white, kLine, 2.5);
    if (on) {
        for (int i = 1; i <= 2; ++i) {
            cairo_new_path(cr);
            // The radii are 0.25s and 0.38s around a point just beyond the cone's mouth, and each
            // arc spans 0.8 radians above and below the horizontal. Clearing the path first keeps
            // a stray line from joining it to the arc.
            cairo_arc(cr, x0 + s * 0.36, cy, s * (0.12 + 0.13 * i), -0.8, 0.8);
            stroke(cr, pal::white, s * 0.07);
        }
    } else {
        double xx = cx + s * 0.24;
        cairo_move_to(cr, xx - s * 0.12, cy - s * 0.12);
        cairo_line_to(cr, xx + s * 0.12, cy + s * 0.12);
        cairo_move_to(cr, xx + s * 0.12, cy - s * 0.12);
        cairo_line_to(cr, xx - s * 0.12, cy + s * 0.12);
        stroke(cr, pal::white, s * 0.08);
    }
}

// dir mirrors the x offsets and is expected to be 1 for right or -1 for left; 0 would flatten the
// shape into a vertical line.
void arrow(cairo_t* cr, double cx, double cy, double s, int dir) {
    cairo_move_to(cr, cx + dir * s * 0.32, cy);
    cairo_line_to(cr, cx - dir * s * 0.12, cy - s * 0.36);
    cairo_line_to(cr, cx - dir * s * 0.12, cy - s * 0.14);
    cairo_line_to(cr, cx - dir * s * 0.34, cy - s * 0.14);
    cairo_line_to(cr, cx - dir * s * 0.34, cy + s * 0.14);
    cairo_line_to(cr, cx - dir * s * 0.12, cy + s * 0.14);
    cairo_line_to(cr, cx - dir * s * 0.12, cy + s * 0.36);
    cairo_close_path(cr);
    fillStroke(cr, pal::white, kLine, 2.6);
}

}  // namespace

// A value with no case draws nothing. The current path is not covered by the save and some cases
// begin with a plain move_to, so callers should arrive with no path pending.
void icon(cairo_t* cr, Icon i, double cx, double cy, double s) {
    cairo_save(cr);
    switch (i) {
        case Icon::Storm: storm(cr, cx, cy, s); break;
        case Icon::Rocket: rocket(cr, cx, cy, s); break;
        case Icon::Wand: wand(cr, cx, cy, s); break;
        case Icon::Key: key(cr, cx, cy, s); break;
        case Icon::Lock: padlock(cr, cx, cy, s); break;
        case Icon::BanTouch: hand(cr, cx, cy, s); break;
        case Icon::UpRow: upRow(cr, cx, cy, s); break;
        // The helper takes a radius, so the coin's face is 0.9s across.
        case Icon::Coin: coin(cx, cy, s * 0.45, cr); break;
        case Icon::Tag: {
            // Four sides run at 45 degrees and the top right corner is square, giving a tilted
            // label with its hole near that corner.
            cairo_move_to(cr, cx - s * 0.42, cy - s * 0.1);
            cairo_line_to(cr, cx - s * 0.1, cy - s * 0.42);
            cairo_line_to(cr, cx + s * 0.4, cy - s * 0.42);
            cairo_line_to(cr, cx + s * 0.4, cy + s * 0.08);
            cairo_line_to(cr, cx + s * 0.08, cy + s * 0.4);
            cairo_close_path(cr);
            gradStroke(cr, cy - s * 0.42, cy + s * 0.4, Color::hex(0xff8a7a), pal::red, kLine, 2.2);
            circle(cr, cx + s * 0.2, cy - s * 0.22, s * 0.07);
            fillStroke(cr, pal::cream, kLine, 1.5);
            coin(cx - s * 0.02, cy + s * 0.02, s * 0.2, cr);
            break;
        }
        case Icon::Play:
            // The triangle reaches 0.2s to the left but 0.3s to the right. That puts its centroid
            // only about 0.03s from cx, so it looks centred.
            cairo_move_to(cr, cx - s * 0.2, cy - s * 0.3);
            cairo_line_to(cr, cx + s * 0.3, cy);
            cairo_line_to(cr, cx - s * 0.2, cy + s * 0.3);
            cairo_close_path(cr);
            fillStroke(cr, pal::white, kLine, 2.6);
            break;
        case Icon::Pause:
            for (int sg : {-1, 1}) {
                // Each bar is 0.16s wide around an offset of 0.13s, which leaves a gap of 0.1s
                // between them.
                roundRect(cr, cx + sg * s * 0.13 - s * 0.08, cy - s * 0.28, s * 0.16, s * 0.56, 3);
                fillStroke(cr, pal::white, kLine, 2.4);
            }
            break;
        case Icon::SoundOn: speaker(cr, cx, cy, s, true); break;
        case Icon::SoundOff: speaker(cr, cx, cy, s, false); break;
        case Icon::Question:
        case Icon::Info: {
            // Drawn as paths so no system font is involved.
            if (i == Icon::Question) {
                cairo_new_path(cr);
                // The hook runs clockwise from 189 to 423 degrees, over the top and round to the
                // lower right; the line then brings it back to the centre as the stem.
                cairo_arc(cr, cx, cy - s * 0.12, s * 0.17, M_PI * 1.05, M_PI * 2.35);
                cairo_line_to(cr, cx, cy + s * 0.1);
                source(cr, kLine);
                cairo_set_line_width(cr, s * 0.16);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                // Keeping the path lets the narrower white stroke follow the same curve, leaving a
                // rim of 0.035s on each side.
                cairo_stroke_preserve(cr);
                source(cr, pal::white);
                cairo_set_line_width(cr, s * 0.09);
                cairo_stroke(cr);
                circle(cr, cx, cy + s * 0.3, s * 0.075);
                fillStroke(cr, pal::white, kLine, 2);
            } else {
                circle(cr, cx, cy - s * 0.27, s * 0.08);
                fillStroke(cr, pal::white, kLine, 2);
                roundRect(cr, cx - s * 0.07, cy - s * 0.12, s * 0.14, s * 0.44, 3);
                fillStroke(cr, pal::white, kLine, 2);
            }
            break;
        }
        case Icon::ArrowLeft: arrow(cr, cx, cy, s, -1); break;
        case Icon::ArrowRight: arrow(cr, cx, cy, s, 1); break;
        case Icon::Back: {
            cairo_new_path(cr);
            // The right half of a circle, from top to bottom. Its top is at cy - 0.19s, the height
            // of the arrowhead's tip, and its bottom is at cy + 0.29s, where the straight tail
            // continues left.
            cairo_arc(cr, cx + s * 0.02, cy + s * 0.05, s * 0.24, -M_PI * 0.5, M_PI * 0.5);
            cairo_line_to(cr, cx - s * 0.2, cy + s * 0.29);
            source(cr, kLine);
            cairo_set_line_width(cr, s * 0.2);
            cairo_stroke_preserve(cr);
            source(cr, pal::white);
            cairo_set_line_width(cr, s * 0.11);
            cairo_stroke(cr);
            cairo_move_to(cr, cx - s * 0.4, cy - s * 0.19);
            cairo_line_to(cr, cx - s * 0.04, cy - s * 0.44);
            cairo_line_to(cr, cx - s * 0.04, cy + s * 0.06);
            cairo_close_path(cr);
            fillStroke(cr, pal::white, kLine, 2.4);
            break;
        }
        case Icon::Share: {
            double p[3][2] = {
                {cx + s * 0.24, cy - s * 0.26}, {cx - s * 0.24, cy}, {cx + s * 0.24, cy + s * 0.26}};
            // Both links are finished, outline and white, before the nodes are painted, so the
            // discs cover the line ends and the joint.
            cairo_move_to(cr, p[0][0], p[0][1]);
            cairo_line_to(cr, p[1][0], p[1][1]);
            cairo_line_to(cr, p[2][0], p[2][1]);
            stroke(cr, kLine, s * 0.14);
            cairo_move_to(cr, p[0][0], p[0][1]);
            cairo_line_to(cr, p[1][0], p[1][1]);
            cairo_line_to(cr, p[2][0], p[2][1]);
            stroke(cr, pal::white, s * 0.07);
            for (auto& q : p) {
                circle(cr, q[0], q[1], s * 0.13);
                fillStroke(cr, pal::white, kLine, 2.2);
            }
            break;
        }
        case Icon::Clock:
            circle(cr, cx, cy, s * 0.42);
            fillStroke(cr, pal::white, kLine, 2.6);
            for (int k = 0; k < 12; ++k) {
                double a = k * M_PI / 6;
                cairo_move_to(cr, cx + s * 0.33 * std::cos(a), cy + s * 0.33 * std::sin(a));
                cairo_line_to(cr, cx + s * 0.38 * std::cos(a), cy + s * 0.38 * std::sin(a));
            }
            // All twelve ticks are collected as separate segments and stroked once.
            stroke(cr, kLine, 1.5);
            cairo_move_to(cr, cx, cy - s * 0.28);
            cairo_line_to(cr, cx, cy);
            cairo_line_to(cr, cx + s * 0.2, cy + s * 0.08);
            stroke(cr, pal::red, s * 0.07);
            break;
        case Icon::Paw:
            ellipse(cr, cx, cy + s * 0.12, s * 0.24, s * 0.2);
            fillStroke(cr, pal::woodDark, kLine, 2);
            for (int k = 0; k < 4; ++k) {
                // The toes are at about 207, 249, 291 and 333 degrees, symmetric about straight
                // up, which is 270 degrees here.
                double a = M_PI * (1.15 + k * 0.233);
                circle(cr, cx + s * 0.33 * std::cos(a), cy + s * 0.05 + s * 0.33 * std::sin(a), s * 0.1);
                fillStroke(cr, pal::woodDark, kLine, 2);
            }
            break;
        case Icon::Star:
            star(cr, cx, cy + s * 0.03, s * 0.46, s * 0.2, 5);
            gradStroke(cr, cy - s * 0.45, cy + s * 0.45, Color::hex(0xfff3a0), pal::gold, kLine, 2.6);
            break;
        case Icon::Check:
            cairo_move_to(cr, cx - s * 0.3, cy);
            cairo_line_to(cr, cx - s * 0.08, cy + s * 0.24);
            cairo_line_to(cr, cx + s * 0.32, cy - s * 0.26);
            stroke(cr, kLine, s * 0.22);
            cairo_move_to(cr, cx - s * 0.3, cy);
            cairo_line_to(cr, cx - s * 0.08, cy + s * 0.24);
            cairo_line_to(cr, cx + s * 0.32, cy - s * 0.26);
            stroke(cr, pal::white, s * 0.12);
            break;
        case Icon::Close:
            // Both bars share each pass, so all of the outline is down before any white. Finishing
            // one bar at a time would draw the second bar's outline across the first.
            cairo_move_to(cr, cx - s * 0.25, cy - s * 0.25);
            cairo_line_to(cr, cx + s * 0.25, cy + s * 0.25);
            cairo_move_to(cr, cx + s * 0.25, cy - s * 0.25);
            cairo_line_to(cr, cx - s * 0.25, cy + s * 0.25);
            stroke(cr, kLine, s * 0.2);
            cairo_move_to(cr, cx - s * 0.25, cy - s * 0.25);
            cairo_line_to(cr, cx + s * 0.25, cy + s * 0.25);
            cairo_move_to(cr, cx + s * 0.25, cy - s * 0.25);
            cairo_line_to(cr, cx - s * 0.25, cy + s * 0.25);
            stroke(cr, pal::white, s * 0.11);
            break;
    }
    cairo_restore(cr);
}

// Zero or negative counts still draw one coin, and counts above 12 draw twelve. The context is not
// saved here, so drawing state set along the way remains for the caller.
void coinPile(cairo_t* cr, int coins, double cx, double cy, double w, double h) {
    coins = std::max(1, std::min(coins, 12));
    double r = std::min(w, h) * 0.2;
    // Coins stack in rows from the bottom: 4, 3, 3, 2.
    const int rows[] = {4, 3, 3, 2};
    // With 6 coins, the bottom row takes 4 and the next takes the remaining 2, centred at 0.65r on
    // either side of cx. The rows add up to 12, matching the clamp above; change both together.
    int left = coins, row = 0;
    double baseY = cy + h / 2 - r * 1.1;
    while (left > 0 && row < 4) {
        int n = std::min(left, rows[row]);
        double span = (n - 1) * r * 1.3;
        // Spacing of 1.3r and a row step of 0.95r are both below the coin's diameter, so coins
        // overlap: those further right and in higher rows lie on top.
        for (int k = 0; k < n; ++k) coin(cx - span / 2 + k * r * 1.3, baseY - row * r * 0.95, r, cr);
        left -= n;
        ++row;
    }
}

}  // namespace assetgen::art

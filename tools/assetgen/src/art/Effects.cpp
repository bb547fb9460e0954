/*
 * Paints overlay and effect pictures straight onto a cairo context, one call per picture, in a
 * cell of size w x h. The animated ones take a frame index `i` out of `n`, mostly turn it into a
 * phase `t`, and work out the whole picture afresh, so no state passes from one frame to the next.
 * Loops close because their motion is built from whole sine periods, wrapped fractions, or turns
 * that bring one copy onto the next. Random shapes come from an `Rng` seeded inside the call, so
 * the seed decides whether a shape holds still or jumps between frames. Paint order is layer
 * order: rims and glows come first, badges and highlights last.
 */
#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "../Color.h"
#include "../Draw.h"
#include "Icons.h"

namespace assetgen::art::fx {

using namespace assetgen::draw;

namespace {
constexpr double kTau = 2 * M_PI;
// Special overlays are 84 wide over a 66-wide head: inside 0.76 of the overlay's half width
// lies the head, which they leave alone but for the badge.
constexpr double kFaceEdge = 0.76;
// The badge sits in the head's top-right corner, which no animal fills.
constexpr double kBadgeAt = 0.58, kBadgeR = 0.2;

// A flame tongue rising from (x, y) with height fh and width fw, leaning by `lean`.
void tongue(cairo_t* cr, double x, double y, double fw, double fh, double lean, double alpha) {
    // The base stays fixed at both ends; `lean` moves only the tip and the control points next to
    // it, so a swaying flame bends instead of sliding. Screen y grows downwards, so the tip is at
    // y - fh.
    cairo_move_to(cr, x - fw / 2, y);
    cairo_curve_to(cr, x - fw / 2, y - fh * 0.5, x + lean - fw * 0.15, y - fh * 0.7, x + lean, y - fh);
    cairo_curve_to(cr, x + lean + fw * 0.15, y - fh * 0.7, x + fw / 2, y - fh * 0.5, x + fw / 2, y);
    cairo_close_path(cr);
    vgrad(cr, y - fh, y, Color(1, 0.95, 0.5, alpha), Color(1, 0.35, 0.05, alpha));
    cairo_fill(cr);
}

// Smooth periodic noise: sums of sines whose periods divide the loop.
double wave(double t, double seed) {
    // The weights 0.5, 0.3 and 0.2 add up to 1, so the result stays within -1..1 and callers can
    // bound their sizes: 1 + 0.45 * wave lies between 0.55 and 1.45. `seed` shifts the three sines
    // by different amounts, giving neighbours different rhythms and not merely a delayed copy.
    return 0.5 * std::sin(kTau * t + seed) + 0.3 * std::sin(2 * kTau * t + seed * 1.7) +
           0.2 * std::sin(3 * kTau * t + seed * 2.3);
}

// Appends a jagged line to the path without stroking it; the two end points are exact and only the
// points between them are thrown off the line. The ends must differ, because the direction is
// divided by the distance between them.
void zigzag(cairo_t* cr, double x0, double y0, double x1, double y1, int segs, double amp, Rng& rng) {
    cairo_move_to(cr, x0, y0);
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    // Unit normal of the line, so `amp` is a sideways distance in drawing units whatever the
    // line's length or direction.
    double nx = -dy / len, ny = dx / len;
    for (int k = 1; k < segs; ++k) {
        double t = double(k) / segs, o = rng.range(-amp, amp);
        cairo_line_to(cr, x0 + dx * t + nx * o, y0 + dy * t + ny * o);
    }
    cairo_line_to(cr, x1, y1);
}

// Strokes the current path three times, widest and faintest first, so the halo ends up under the
// white core. For w = 1.3 the widths are 4.16, 2.08 and 0.78. The first two strokes must preserve
// the path; the last one consumes it, leaving the context ready for the next arc. Round caps and
// joins stay set on the context afterwards.
void glowStroke(cairo_t* cr, const Color& c, double w) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    source(cr, c.alpha(0.25));
    cairo_set_line_width(cr, w * 3.2);
    cairo_stroke_preserve(cr);
    source(cr, c.alpha(0.7));
    cairo_set_line_width(cr, w * 1.6);
    cairo_stroke_preserve(cr);
    source(cr, Color(1, 1, 1, 0.95));
    cairo_set_line_width(cr, w * 0.6);
    cairo_stroke(cr);
}

// Draws each arm as 31 points that sweep 2.6 radians while the radius grows from 0.15 r to r. The
// arms are identical, so a turn of kTau / arms, or a multiple of it, looks like no turn at all; an
// animated `rot` has to cover such an amount per loop to join up.
void spiral(cairo_t* cr, double cx, double cy, double r, double rot, int arms, const Color& c, double alpha) {
    for (int a = 0; a < arms; ++a) {
        double base = rot + a * kTau / arms;
        // Drops any leftover path, which would otherwise be stroked along with this arm.
        cairo_new_path(cr);
        for (int k = 0; k <= 30; ++k) {
            double t = k / 30.0;
            double ang = base + t * 2.6;
            double rr = r * (0.15 + 0.85 * t);
            double x = cx + rr * std::cos(ang), y = cy + rr * std::sin(ang);
            if (k == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        source(cr, c.alpha(alpha));
        cairo_set_line_width(cr, r * 0.16);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
}

// The powered-up look every special shares: a glow round the rim of the piece, where the head
// ends, breathing with `pulse` (0..1) at `strength` (1 nearly opaque). The face inside stays
// clear so the animal reads.
void aura(cairo_t* cr, double cx, double cy, double r, const Color& c, double pulse, double strength = 1) {
    // The gradient starts at the face edge, not at the centre, so its stops are fractions of the
    // rim alone: stop 0.35 falls at 0.76 + 0.35 * 0.24 = 0.844 of r. Both end stops are
    // transparent, so neither edge of the glow shows as a line.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r * kFaceEdge, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, (0.75 + 0.2 * pulse) * strength);
    cairo_pattern_add_color_stop_rgba(p, 0.7, c.r, c.g, c.b, (0.55 + 0.2 * pulse) * strength);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    circle(cr, cx, cy, r);
    circle(cr, cx, cy, r * kFaceEdge);
    // With two concentric circles in one path, even-odd fills only the band between them. Without
    // it the pattern would be filled over the whole disc. The winding rule is put back after the
    // fill because later shapes on this context count on it.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The context holds its own reference to the source pattern, so this gives up only the one
    // taken at creation; leaving it out would leak a pattern per call.
    cairo_pattern_destroy(p);
}

// A small round badge in the top-right corner of the piece carrying the special's sign, so the
// kind reads even where colours do not.
void badge(cairo_t* cr, double x, double y, double r, const Color& c) {
    circle(cr, x, y, r);
    rgrad(cr, x - r * 0.3, y - r * 0.3, r * 1.3, c.lighter(0.45), c.darker(0.15));
    // Keeps the circle so the outline follows exactly the same path.
    cairo_fill_preserve(cr);
    stroke(cr, pal::outline, 1.4);
}

// Adds a six-cornered bolt centred on (x, y) to the path, `s` tall and 0.6 s wide, and leaves
// painting to the caller. The lower half is the upper one turned by 180 degrees about the centre.
void boltPath(cairo_t* cr, double x, double y, double s) {
    cairo_move_to(cr, x + 0.15 * s, y - 0.5 * s);
    cairo_line_to(cr, x - 0.3 * s, y + 0.08 * s);
    cairo_line_to(cr, x - 0.02 * s, y + 0.08 * s);
    cairo_line_to(cr, x - 0.15 * s, y + 0.5 * s);
    cairo_line_to(cr, x + 0.3 * s, y - 0.1 * s);
    cairo_line_to(cr, x + 0.02 * s, y - 0.1 * s);
    cairo_close_path(cr);
}
}  // namespace

// Layers the glow, the flames, the embers and then the badge, so no flame covers the sign. The
// glow is held to 0.45 strength, which leaves the flames as the stronger shape.
void fire(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2, cy = h / 2, R = w / 2;
    aura(cr, cx, cy, R * 0.97, Color(1, 0.42, 0.04), 0.5 + 0.5 * std::sin(kTau * t), 0.45);
    // A crown of flames licking out from the rim: tall on top, small embers below, each
    // flickering.
    for (int k = 0; k < 16; ++k) {
        // Angles run clockwise from the right because y points down: k = 4 is the bottom and k =
        // 12 the top. There `up` is 0 and 1, giving flames of 0.05 R and 0.17 R before the
        // flicker.
        double a = kTau * k / 16.0;
        double up = std::pow(0.5 - 0.5 * std::sin(a), 1.5);  // 1 at the top of the piece, 0 at the bottom
        double fh = R * (0.05 + 0.12 * up) * (1 + 0.45 * wave(t, k * 1.3));
        cairo_save(cr);
        // Moves the origin to the rim and turns it so that the tongue's upward direction points
        // away from the centre. The base sits 0.35 fh inside the anchor; the tallest possible
        // flame, 0.17 R * 1.45, therefore ends at about R, the edge of the overlay.
        cairo_translate(cr, cx + std::cos(a) * R * 0.84, cy + std::sin(a) * R * 0.84);
        cairo_rotate(cr, a + M_PI / 2);
        tongue(cr, 0, fh * 0.35, R * 0.16, fh, R * 0.07 * wave(t, k * 0.7 + 3), 0.95);
        cairo_restore(cr);
    }
    // Embers drift round the rim, a quarter of the way each loop.
    for (int k = 0; k < 4; ++k) {
        // The embers are alike and evenly spaced, so at the end of the loop each one arrives where
        // the next one began.
        double a = kTau * (k + t) / 4;
        circle(cr, cx + std::cos(a) * R * 0.9, cy + std::sin(a) * R * 0.9, R * 0.06);
        fill(cr, Color(1, 0.92, 0.45, 0.95));
    }
    badge(cr, cx + R * kBadgeAt, cy - R * kBadgeAt, R * kBadgeR, Color::hex(0xc8321a));
    // The flame's base is 0.45 R above the centre and its tip 0.72 R, which keeps it within the
    // badge's span of 0.38 R to 0.78 R.
    tongue(cr, cx + R * kBadgeAt, cy - R * (kBadgeAt - 0.13), R * 0.2, R * 0.27, R * 0.02 * wave(t, 5), 1);
}

void light(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2, cy = h / 2, R = w / 2;
    double pulse = 0.5 + 0.5 * std::sin(kTau * t);
    aura(cr, cx, cy, R, Color::hex(0xffd23a), pulse, 0.45);
    // Golden sun rays round the rim, long and short ones taking turns to reach out.
    const int rays = 12;
    for (int k = 0; k < rays; ++k) {
        double a = kTau * (k + 0.5) / rays;
        // Odd rays follow `pulse` and even rays its complement, so one set is longest while the
        // other is shortest. The tips move between 0.89 R and 0.99 R and stay inside the overlay.
        double r0 = R * 0.8, r1 = R * (0.99 - 0.1 * ((k % 2) ? pulse : 1 - pulse));
        // Half a ray's base is 22% of the spacing, so rays cover 44% of the circle and leave gaps
        // between them.
        double half = kTau / rays * 0.22;
        cairo_move_to(cr, cx + std::cos(a - half) * r0, cy + std::sin(a - half) * r0);
        cairo_line_to(cr, cx + std::cos(a) * r1, cy + std::sin(a) * r1);
        cairo_line_to(cr, cx + std::cos(a + half) * r0, cy + std::sin(a + half) * r0);
        cairo_close_path(cr);
        fillStroke(cr, Color::hex(0xffc928), Color::hex(0xc98a00), 1.0);
    }
    // This ring runs along the radius where the rays start, so it is drawn after them to cover
    // their bases.
    circle(cr, cx, cy, R * 0.8);
    stroke(cr, Color(1, 1, 0.8, 0.6 + 0.3 * pulse), 2.0);
    // Glints run round the rim, a third of the way each loop.
    for (int k = 0; k < 3; ++k) {
        double a = kTau * (k + t) / 3;
        star(cr, cx + std::cos(a) * R * 0.86, cy + std::sin(a) * R * 0.86, R * 0.13, R * 0.04, 4, 0);
        fill(cr, Color(1, 1, 0.92, 0.95));
    }
    badge(cr, cx + R * kBadgeAt, cy - R * kBadgeAt, R * kBadgeR, Color::hex(0xffb300));
    // The star breathes between 0.17 R and 0.2 R, the badge's own radius, so it does not grow past
    // the badge.
    double s = R * (0.17 + 0.03 * pulse);
    star(cr, cx + R * kBadgeAt, cy - R * kBadgeAt, s, s * 0.35, 4, 0);
    fillStroke(cr, Color(1, 1, 0.95, 1), Color::hex(0xc98a00), 0.9);
}

void lightning(cairo_t* cr, double w, double h, int i, int n) {
    (void)n;
    double cx = w / 2, cy = h / 2, R = w / 2;
    // The frame index is the seed: each frame gets a different ring and different arcs, yet
    // drawing the same frame again gives the same picture. This is also why `n` is not needed.
    Rng rng(uint32_t(1000 + i));
    aura(cr, cx, cy, R, Color(0.35, 0.7, 1), 0.5, 0.4);
    // A thin jagged electric ring round the rim: its spikes jump every frame.
    const int spikes = 20;
    cairo_new_path(cr);
    for (int k = 0; k < 2 * spikes; ++k) {
        // Points are about 0.157 radians apart and move by at most 0.04, so two neighbours cannot
        // swap places and the outline does not cross itself.
        double a = kTau * k / (2 * spikes) + rng.range(-0.04, 0.04);
        // Odd points are the fixed valleys at 0.86 R, even ones the spikes. The valleys stay
        // outside the 0.82 R hole cut below, so the ring has no breaks.
        double r = (k % 2) ? R * 0.86 : R * rng.range(0.9, 0.99);
        double x = cx + std::cos(a) * r, y = cy + std::sin(a) * r;
        if (k == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    circle(cr, cx, cy, R * 0.82);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    source(cr, Color(0.3, 0.65, 1, 0.92));
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Arcs crackle along the rim, never across the face.
    for (int k = 0; k < 2; ++k) {
        double a0 = rng.range(0, kTau), a1 = a0 + rng.range(0.7, 1.3);
        cairo_new_path(cr);
        for (int s = 0; s <= 8; ++s) {
            // Even points lie on 0.86 R and odd ones are pushed out to between 0.895 R and 0.93 R,
            // so the arc zigzags only outwards, away from the face.
            double a = a0 + (a1 - a0) * s / 8.0, r = R * (0.86 + (s % 2 ? 0.07 : 0) * rng.range(0.5, 1));
            if (s == 0)
                cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            else
                cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        glowStroke(cr, Color::hex(0x9ee0ff), 1.3);
    }
    badge(cr, cx + R * kBadgeAt, cy - R * kBadgeAt, R * kBadgeR, Color::hex(0x2f7fe0));
    // A bolt 0.3 R tall fits in the badge, which is 0.4 R across.
    boltPath(cr, cx + R * kBadgeAt, cy - R * kBadgeAt, R * 0.3);
    fillStroke(cr, Color::hex(0xfff06a), pal::outline, 0.8);
}

void blackhole(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2, cy = h / 2, R = w / 2;
    // A dark turning ring round the rim, the head clear inside it.
    cairo_save(cr);
    // The clip is taken from the current path, so it must hold nothing but these two circles.
    cairo_new_path(cr);
    circle(cr, cx, cy, R * 0.98);
    circle(cr, cx, cy, R * 0.8);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // Limits the disc and the spiral arms to the band between 0.8 R and 0.98 R; the arms start
    // near the centre and would otherwise cross the face. The restore below lifts the clip and the
    // even-odd rule together, and has to come before the badge, which reaches inside the band.
    cairo_clip(cr);
    circle(cr, cx, cy, R * 0.98);
    rgrad(cr, cx, cy, R * 0.98, Color(0.3, 0.08, 0.55, 0.95), Color(0.12, 0.02, 0.25, 0.98));
    cairo_fill(cr);
    // Arms turn a quarter per loop; four arms make that seamless.
    spiral(cr, cx, cy, R * 0.98, -kTau * t / 4, 4, Color::hex(0xd6a8ff), 0.85);
    cairo_restore(cr);
    aura(cr, cx, cy, R * 0.98, Color(0.55, 0.25, 0.9), 0.5 + 0.5 * std::sin(kTau * t));
    circle(cr, cx, cy, R * 0.8);
    stroke(cr, Color::hex(0xe0c2ff, 0.9), 1.4);
    circle(cr, cx, cy, R * 0.98);
    stroke(cr, Color::hex(0x2a0a4a, 0.9), 1.4);
    // The badge: a little swirl of its own.
    badge(cr, cx + R * kBadgeAt, cy - R * kBadgeAt, R * kBadgeR, Color::hex(0x3a1670));
    spiral(cr, cx + R * kBadgeAt, cy - R * kBadgeAt, R * kBadgeR * 0.8, -kTau * t / 4, 3,
           Color::hex(0xe0c2ff), 1);
}

void fireEffect(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2, cy = h * 0.6;
    // Trailing flames point up: the ball falls down the board.
    for (int k = 0; k < 5; ++k) {
        double x = cx + (k - 2) * w * 0.13;
        // The middle flame is 0.5 h tall and each step sideways takes off 0.08 h, so the outer two
        // are 0.34 h before the flicker of up to 0.15 h either way.
        tongue(cr, x, cy, w * 0.24, h * (0.5 + 0.15 * wave(t, k * 1.9)) - std::abs(k - 2) * h * 0.08,
               w * 0.05 * wave(t, k + 4), 0.9);
    }
    // The ball comes after the flames so that it hides the roots in the middle and they seem to
    // stream from behind it.
    circle(cr, cx, cy, w * 0.3);
    rgrad(cr, cx, cy - h * 0.05, w * 0.32, Color(1, 1, 0.8, 1), Color(1, 0.4, 0.05, 1));
    cairo_fill_preserve(cr);
    stroke(cr, Color::hex(0xb33a00), 2);
    circle(cr, cx - w * 0.08, cy - h * 0.08, w * 0.08);
    fill(cr, Color(1, 1, 1, 0.7));
}

void blackholeEffect(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2, cy = h / 2;
    // Opens over the first third, then turns at full size.
    double open = std::min(1.0, (i + 1) / (n / 3.0));
    double R = w * 0.48 * (0.25 + 0.75 * open);
    circle(cr, cx, cy, R);
    rgrad(cr, cx, cy, R, Color(0.02, 0, 0.05, 1), Color(0.4, 0.15, 0.7, 0.15));
    cairo_fill(cr);
    // Both spirals make two full turns over the animation at the same speed; the smaller one is
    // offset by 0.6 radians so its arms do not start in line with the outer ones.
    spiral(cr, cx, cy, R, -kTau * t * 2, 5, Color::hex(0xb57cff), 0.75);
    spiral(cr, cx, cy, R * 0.7, -kTau * t * 2 + 0.6, 3, Color::hex(0x6ad0ff), 0.55);
    // The black core covers the inner ends of the arms, which begin at 0.15 R and 0.105 R.
    circle(cr, cx, cy, R * 0.22);
    fill(cr, Color(0, 0, 0, 1));
    circle(cr, cx, cy, R * 0.24);
    stroke(cr, Color::hex(0xe0c2ff, 0.9), 1.6);
}

void bomb(cairo_t* cr, double w, double h, int i, int n) {
    // Dividing by n - 1 makes the last frame land on t = 1, since a burst ends instead of looping.
    // It needs at least two frames.
    double t = double(i) / (n - 1), cx = w / 2, cy = h / 2, R = w * 0.48;
    // Bursts fast and then slows: halfway through, at t = 0.5, `grow` is already about 0.78.
    double grow = 1 - std::pow(1 - t, 2.2);
    // The last frame keeps a wisp of smoke so the burst never ends on an empty frame.
    double fade = t < 0.45 ? 1 : 1 - 0.9 * (t - 0.45) / 0.55;
    // Smoke ring pushed outwards.
    Rng rng(42);
    for (int k = 0; k < 10; ++k) {
        double a = k * kTau / 10 + rng.range(-0.2, 0.2);
        double rr = R * (0.35 + 0.55 * grow);
        circle(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr, R * (0.12 + 0.14 * grow));
        fill(cr, Color(0.35, 0.3, 0.28, 0.55 * fade));
    }
    // Fireball.
    double fr = R * (0.2 + 0.65 * grow) * (t < 0.7 ? 1 : 1 - (t - 0.7) / 0.6);
    if (fr > 0) {
        star(cr, cx, cy, fr * 1.15, fr * 0.8, 9, t * 2);
        rgrad(cr, cx, cy, fr * 1.15, Color(1, 1, 0.75, fade), Color(1, 0.35, 0.05, 0.8 * fade));
        cairo_fill(cr);
    }
    // A white flash for the first quarter: its alpha reaches 0 just at t = 0.25, so it goes out
    // without a visible step, having grown from 0.3 R to 0.8 R.
    if (t < 0.25) {
        circle(cr, cx, cy, R * (0.3 + t * 2));
        rgrad(cr, cx, cy, R * (0.3 + t * 2), Color(1, 1, 1, 1 - t * 4), Color(1, 1, 0.8, 0));
        cairo_fill(cr);
    }
    // Embers.
    for (int k = 0; k < 8; ++k) {
        double a = k * kTau / 8 + 0.3;
        double rr = R * (0.2 + 0.8 * grow);
        circle(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr, 3 * fade + 0.5);
        fill(cr, Color(1, 0.8, 0.3, fade));
    }
}

void spark(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2, cy = h / 2;
    // Samples the sine in the middle of each frame's time slot, so the sizes rise and fall evenly.
    // With n = 4 they are about 0.60, 0.95, 0.95 and 0.60, and no frame is wasted on the smallest
    // size.
    double s = 0.35 + 0.65 * std::sin(M_PI * (t + 0.5 / n));
    star(cr, cx, cy, w * 0.46 * s, w * 0.08 * s, 4, t * 0.8);
    fill(cr, Color(1, 1, 0.85, 0.95));
    circle(cr, cx, cy, w * 0.16 * s);
    rgrad(cr, cx, cy, w * 0.16 * s, Color(1, 1, 1, 1), Color(1, 0.9, 0.5, 0));
    cairo_fill(cr);
}

void rocket(cairo_t* cr, double w, double h, int i, int n) {
    (void)n;
    double cy = h / 2, nose = 8, bodyEnd = w * 0.55;
    // Exhaust: three lengths so the three frames flicker.
    double flame = w * (0.3 + 0.07 * ((i * 2) % 3));
    for (int k = 0; k < 3; ++k) {
        // Each layer is narrower and shorter than the one before and painted over it, going from
        // orange outside to pale yellow at the core. They start 6 units inside the body, which is
        // drawn later and covers the joint.
        double fh = h * (0.55 - k * 0.14), fl = flame * (1 - k * 0.25);
        cairo_move_to(cr, bodyEnd - 6, cy - fh / 2);
        cairo_curve_to(cr, bodyEnd + fl * 0.5, cy - fh / 2, bodyEnd + fl * 0.8, cy - fh * 0.1, bodyEnd + fl,
                       cy);
        cairo_curve_to(cr, bodyEnd + fl * 0.8, cy + fh * 0.1, bodyEnd + fl * 0.5, cy + fh / 2, bodyEnd - 6,
                       cy + fh / 2);
        cairo_close_path(cr);
        Color c = k == 0   ? Color::hex(0xff6a00, 0.8)
                  : k == 1 ? Color::hex(0xffb000, 0.9)
                           : Color::hex(0xfff3a0, 1);
        fill(cr, c);
    }
    // Smoke puffs behind.
    for (int k = 0; k < 3; ++k) {
        double px = bodyEnd + flame + 10 + k * 16 + (i % 3) * 3;
        // Puffs begin beyond the flame's tip, so a long flame can push them out of the picture.
        // The biggest has a radius of 7, so a centre more than 8 from the right edge keeps it
        // whole.
        if (px < w - 8) {
            circle(cr, px, cy + std::sin(k * 2.0 + i) * 5, 7 - k * 1.5);
            fill(cr, Color(0.9, 0.9, 0.9, 0.6 - k * 0.15));
        }
    }
    double bh = h * 0.46;
    // Mirrors one fin above and below the axis. The fins come before the body, so their inner
    // edges are tucked under it.
    for (int s : {-1, 1}) {
        cairo_move_to(cr, bodyEnd - 40, cy + s * bh * 0.4);
        cairo_line_to(cr, bodyEnd + 4, cy + s * h * 0.48);
        cairo_line_to(cr, bodyEnd - 4, cy + s * bh * 0.35);
        cairo_close_path(cr);
        fillStroke(cr, pal::red.darker(0.1), pal::outline, 2);
    }
    // The hull mixes offsets in plain units, measured from the nose, with a tail that scales with
    // w, so the picture must be wide enough to keep the details apart. At w = 300 the tail is at
    // 165, the window at 78 and the band starts at 137.
    cairo_move_to(cr, nose, cy);
    cairo_curve_to(cr, nose + 30, cy - bh * 0.9, bodyEnd - 40, cy - bh / 2, bodyEnd, cy - bh / 2);
    cairo_line_to(cr, bodyEnd, cy + bh / 2);
    cairo_curve_to(cr, bodyEnd - 40, cy + bh / 2, nose + 30, cy + bh * 0.9, nose, cy);
    cairo_close_path(cr);
    vgrad(cr, cy - bh / 2, cy + bh / 2, Color::hex(0xffffff), Color::hex(0xb9c4cf));
    cairo_fill_preserve(cr);
    stroke(cr, pal::outline, 3);
    cairo_move_to(cr, nose, cy);
    cairo_curve_to(cr, nose + 14, cy - bh * 0.5, nose + 26, cy - bh * 0.55, nose + 38, cy - bh * 0.52);
    cairo_line_to(cr, nose + 38, cy + bh * 0.52);
    cairo_curve_to(cr, nose + 26, cy + bh * 0.55, nose + 14, cy + bh * 0.5, nose, cy);
    fillStroke(cr, pal::red, pal::outline, 2.5);
    circle(cr, nose + 70, cy, bh * 0.26);
    fillStroke(cr, pal::blue.lighter(0.35), pal::outline, 2.5);
    // Inset by 2 at the top and bottom so the band does not paint over the hull's outline.
    cairo_rectangle(cr, bodyEnd - 28, cy - bh / 2 + 2, 8, bh - 4);
    fill(cr, pal::red.alpha(0.8));
}

void storm(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2;
    // The crown's control points lie 30 above `top`, and such a curve rises three quarters of
    // that, 22.5, to y = 3.5. Lowering `top` much below 26 would cut the crown off.
    const double foot = h - 12, top = 26;
    // One continuous funnel, narrow at the foot (bottom) and wide at the top, swaying as a whole.
    auto halfWidth = [&](double u) { return w * (0.04 + 0.4 * std::pow(u, 1.6)); };
    // Height `u` runs from 0 at the foot to 1 at the top. The sway grows with it, from 0.012 w to
    // 0.072 w, and the u * 3.2 term delays it along the height so the funnel snakes. Edges,
    // streaks and leaves all use these three helpers, which keeps them moving together.
    auto centre = [&](double u) { return cx + std::sin(kTau * t + u * 3.2) * w * 0.06 * (0.2 + u); };
    auto yAt = [&](double u) { return foot - u * (foot - top); };
    const int steps = 40;
    cairo_new_path(cr);
    for (int k = 0; k <= steps; ++k) {
        double u = double(k) / steps;
        double x = centre(u) - halfWidth(u), y = yAt(u);
        if (k == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    // A rounded crown of cloud across the top.
    cairo_curve_to(cr, centre(1) - halfWidth(1) * 0.7, top - 30, centre(1) + halfWidth(1) * 0.7, top - 30,
                   centre(1) + halfWidth(1), yAt(1));
    // Comes back down the right side from top to foot, so both sides and the crown form one closed
    // outline.
    for (int k = steps; k >= 0; --k) {
        double u = double(k) / steps;
        cairo_line_to(cr, centre(u) + halfWidth(u), yAt(u));
    }
    cairo_close_path(cr);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, top, 0, foot);
    cairo_pattern_add_color_stop_rgba(body, 0, 0.56, 0.64, 0.78, 0.95);
    cairo_pattern_add_color_stop_rgba(body, 1, 0.33, 0.4, 0.55, 0.95);
    cairo_set_source(cr, body);
    // Keeps the path because the same outline becomes the clip for the streaks.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(body);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    // Wind streaks wrap round the funnel and climb it; they climb one spacing per loop.
    const int streaks = 9;
    for (int k = 0; k < streaks; ++k) {
        double u0 = std::fmod((k + t) / streaks, 1.0);
        cairo_new_path(cr);
        for (int j = 0; j <= 20; ++j) {
            double v = j / 20.0;
            // A streak climbs 0.22 of the height as it crosses, held at the top: one that starts
            // at u0 = 0.9 reaches u = 1 a little before halfway and runs level from there.
            double u = std::min(1.0, u0 + v * 0.22);
            // Half a turn takes the streak from the right edge to the left, and the sine makes it
            // sag in between, so it reads as passing round the front.
            double ang = v * M_PI;
            double x = centre(u) + std::cos(ang) * halfWidth(u);
            double y = yAt(u) + std::sin(ang) * (4 + 10 * u);
            if (j == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        // Streaks are faintest at the foot and near the top, where they appear and vanish, which
        // softens the jump when one wraps round.
        double fade = std::sin(M_PI * u0);
        source(cr, Color(1, 1, 1, 0.25 + 0.5 * fade));
        cairo_set_line_width(cr, 3 + 3 * u0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    // Lifts the clip, since the leaves circle at 1.25 times the funnel's half width and would be
    // cut off at its sides.
    cairo_restore(cr);
    stroke(cr, Color::hex(0x2c3a52, 0.85), 2.5);
    // Leaves whirled up round the funnel.
    for (int k = 0; k < 8; ++k) {
        double a = kTau * (t + k / 8.0);
        double u = 0.2 + 0.09 * k;
        double x = centre(u) + std::cos(a) * halfWidth(u) * 1.25;
        double y = yAt(u) + std::sin(a) * 14;
        // The sine tells front from back: positive means lower on the screen, the near side, and
        // picks the other green. The leaf spins two whole turns per loop, so its angle meets up
        // again.
        bambooLeaf(cr, x, y, a * 2 + k, 30, std::sin(a) > 0 ? pal::leaf : pal::bamboo);
    }
}

void wand(cairo_t* cr, double w, double h, int i, int n) {
    double t = double(i) / n, cx = w / 2, cy = h / 2, R = std::min(w, h) / 2;
    // Two rings expand in turn; bold, outlined stars stream out on spiral arms so they read on
    // the pale board.
    for (int k = 0; k < 2; ++k) {
        // The rings are half a loop apart. Each has faded to nothing by the time its radius wraps
        // from 0.95 R back to 0.1 R, so the jump is not seen.
        double p = std::fmod(t + k * 0.5, 1.0);
        circle(cr, cx, cy, R * (0.1 + 0.85 * p));
        stroke(cr, Color::hex(0x8a3fe0, 0.85 * (1 - p)), 7 * (1 - p) + 1.5);
    }
    circle(cr, cx, cy, R * 0.3);
    rgrad(cr, cx, cy, R * 0.3, Color(1, 0.95, 0.6, 0.95), Color(0.7, 0.3, 1, 0));
    cairo_fill(cr);
    static const uint32_t colours[3] = {0xffc400, 0xff3fa4, 0x1e9bff};
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int arm = 0; arm < 5; ++arm) {
        for (int k = 0; k < 6; ++k) {
            double p = std::fmod(t + k / 6.0, 1.0);
            // Over a loop `p` comes back to its start and t * 0.2 adds a fifth of a turn, exactly
            // the spacing of the five arms, so the star positions line up again.
            double a = kTau * (arm / 5.0 + p * 0.6 + t * 0.2);
            double rr = R * (0.1 + 0.82 * p);
            double s = R * 0.15 * (1 - p * 0.45);
            double alpha = 1 - p * 0.6;
            star(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr, s, s * 0.45, 5, a);
            fillStroke(cr, Color::hex(colours[(arm + k) % 3], alpha), pal::outline.alpha(alpha), 1.6);
        }
    }
}

void lightningBar(cairo_t* cr, double w, double h, bool horizontal) {
    cairo_save(cr);
    if (!horizontal) {
        // Draw the horizontal bolt turned a quarter.
        cairo_translate(cr, w, 0);
        // After the move and the turn, local x runs down the picture and local y from right to
        // left. Swapping the sizes lets the code below treat both directions as a horizontal bar.
        cairo_rotate(cr, M_PI / 2);
        std::swap(w, h);
    }
    cairo_rectangle(cr, 0, 0, w, h);
    vgrad(cr, 0, h, Color(0.4, 0.75, 1, 0), Color(0.4, 0.75, 1, 0));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h * 0.2, w, h * 0.6);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, h * 0.2, 0, h * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.4, 0.75, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 0.6, 0.85, 1, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.4, 0.75, 1, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Different seeds keep the vertical bar from being the horizontal one turned round.
    Rng rng(horizontal ? 17 : 18);
    for (int k = 0; k < 2; ++k) {
        // Roughly one kink per 22 units, so long and short bars look equally jagged. The ends stop
        // 6 short of the edge because the widest glow pass is 3.5 * 3.2 = 11.2 wide and its round
        // cap reaches 5.6 further.
        zigzag(cr, 6, h / 2, w - 6, h / 2, int(w / 22), h * 0.28, rng);
        glowStroke(cr, Color::hex(0x6ec8ff), k == 0 ? 3.5 : 2);
    }
    cairo_restore(cr);
}

void lock(cairo_t* cr, double w, double h) {
    // A bamboo frame round the cell's edge and a small padlock in the corner: the animal stays
    // in plain view, framed as held.
    const double m = 2.6, r = 10;
    roundRect(cr, m, m, w - 2 * m, h - 2 * m, r);
    stroke(cr, pal::outline, 5.2);
    roundRect(cr, m, m, w - 2 * m, h - 2 * m, r);
    stroke(cr, Color::hex(0xd9a55a), 3.2);
    // Bamboo nodes on the frame, one in the middle of each side.
    for (double f : {0.5}) {
        // The flag gives the node's long direction, not the side's: nodes on the left and right
        // lie flat so that they cross the upright bars.
        for (auto [x, y, horizontal] : {std::tuple{w * f, m, false}, std::tuple{w * f, h - m, false},
                                        std::tuple{m, h * f, true}, std::tuple{w - m, h * f, true}}) {
            if (horizontal)
                roundRect(cr, x - 3.4, y - 1.2, 6.8, 2.4, 1.2);
            else
                roundRect(cr, x - 1.2, y - 3.4, 2.4, 6.8, 1.2);
            fillStroke(cr, Color::hex(0xf2c77e), pal::outline, 1.0);
        }
    }
    icon(cr, Icon::Lock, w * 0.82, h * 0.8, w * 0.3);
}

void lockPiece(cairo_t* cr, double w, double h, int qx, int qy) {
    // Shifts the double-size lock so that quarter (qx, qy), with 0 or 1 for each, falls on this
    // cell, and leaves the rest to run off the canvas. For w = 66 and qx = 1 the cell shows x from
    // 66 to 132. The frame keeps its thickness because that is not scaled, and the padlock's
    // position at 1.64 w, 1.6 h lies in quarter (1, 1). The shift stays on the caller's context.
    cairo_translate(cr, -qx * w, -qy * h);
    lock(cr, w * 2, h * 2);
}

void bone(cairo_t* cr, double w, double h) {
    // Struck by lightning: a bright, crackling flash bubble with the bolt that hit it and a
    // ring of stars, more "zap!" than harm.
    double cx = w / 2, cy = h / 2, R = std::min(w, h) / 2;
    circle(cr, cx, cy, R * 0.92);
    rgrad(cr, cx, cy - R * 0.2, R, Color::hex(0xffffff), Color::hex(0x7cd0ff));
    cairo_fill_preserve(cr);
    stroke(cr, Color::hex(0x2f7fe0), 2.5);
    Rng rng(77);
    for (int k = 0; k < 3; ++k) {
        // Three sparks start a third of a turn apart and span 1.1 radians, leaving gaps between
        // them. They are jagged chords, not arcs, so they cut slightly inside 0.8 R.
        double a0 = k * kTau / 3 + 0.4, a1 = a0 + 1.1;
        zigzag(cr, cx + R * 0.8 * std::cos(a0), cy + R * 0.8 * std::sin(a0), cx + R * 0.8 * std::cos(a1),
               cy + R * 0.8 * std::sin(a1), 5, R * 0.1, rng);
        glowStroke(cr, Color::hex(0x6ec8ff), 1.3);
    }
    boltPath(cr, cx, cy, R * 1.15);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillStroke(cr, Color::hex(0xffe14a), pal::outline, 2.2);
    for (int k = 0; k < 5; ++k) {
        // Fans the stars 1.1 radians to either side of straight up; the 0.6 on the vertical part
        // flattens the fan into a low arch.
        double a = -M_PI / 2 + (k - 2) * 0.55;
        star(cr, cx + std::cos(a) * R * 0.62, cy + 4 + std::sin(a) * R * 0.62 * 0.6, R * 0.12, R * 0.05, 5,
             a);
        fill(cr, Color::hex(0xffb300));
    }
}

void popRing(cairo_t* cr, double w, double h) {
    double cx = w / 2, cy = h / 2, R = std::min(w, h) / 2;
    // Stops count from 0.55 R to 0.98 R, so the brightest line is at 0.55 + 0.55 * 0.43, about
    // 0.79 R. Inside the inner radius the first stop carries on, which keeps the middle clear
    // although the whole disc is filled.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, R * 0.55, cx, cy, R * 0.98);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    circle(cr, cx, cy, R * 0.98);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void popDot(cairo_t* cr, double w, double h) {
    double cx = w / 2, cy = h / 2, R = std::min(w, h) / 2;
    // Here the gradient starts at the centre: solid white out to about 0.54 R, then a fade that
    // reaches nothing at the circle's own edge, so no hard rim shows.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, R * 0.98);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(p, 0.7, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    circle(cr, cx, cy, R * 0.98);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void liftShadow(cairo_t* cr, double w, double h) {
    double cx = w / 2, cy = h / 2;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Draws a unit circle in stretched space, so the gradient is squashed into the same ellipse
    // and fades evenly to its edge on all sides. Both sizes must be above zero, as cairo cannot
    // work with a scale of 0.
    cairo_scale(cr, w * 0.48, h * 0.44);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.12, 0.08, 0.03, 0.42);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 0.12, 0.08, 0.03, 0.3);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.12, 0.08, 0.03, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 1, 0, kTau);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

}  // namespace assetgen::art::fx

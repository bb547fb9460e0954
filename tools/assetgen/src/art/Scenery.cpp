#include "Scenery.h"

#include <algorithm>
#include <cmath>

#include "../Color.h"
#include "../Draw.h"
#include "Ui.h"

namespace assetgen::art::scenery {

using namespace assetgen::draw;

namespace {
// Scatters count stalks with three leaves apiece across the width. alpha is not opacity: colours
// are mixed towards the sky by 1 - alpha, so 0.25 means a mix of 0.75 and a distant look, while
// overlapping stalks do not show through one another. scale affects thickness, node spacing and
// leaf length, but not the stalk's height.
void stalks(cairo_t* cr, double w, double h, uint32_t seed, int count, double alpha, double scale) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // Every draw advances the one generator, so adding, removing or reordering a draw shifts
        // all the stalks and leaves that come after it.
        double x = rng.range(0, w), sw = rng.range(14, 26) * scale;
        Color c = pal::bamboo.mix(pal::bambooDark, rng.range(0, 0.6)).mix(pal::sky, 1 - alpha);
        // The stalk runs 10 px past the top and bottom so that its ends fall outside the frame.
        bambooStalk(cr, x, -10, h + 10, sw, rng.range(90, 150) * scale, c);
        for (int k = 0; k < 3; ++k) {
            double ly = rng.range(h * 0.05, h * 0.8);
            // A coin toss sends the leaf right (angles near 0) or left (angles near pi). The two
            // ranges mirror each other, and since y grows downwards both lean mostly upwards.
            double dir = rng.next() < 0.5 ? -1 : 1;
            bambooLeaf(cr, x, ly, dir > 0 ? rng.range(-0.6, 0.2) : M_PI + rng.range(-0.2, 0.6),
                       rng.range(40, 70) * scale, pal::leaf.mix(pal::sky, 1 - alpha));
        }
    }
}
}  // namespace

void groveBackground(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    vgrad(cr, 0, h, Color::hex(0xcfeeb6), Color::hex(0xf4fbe4));
    cairo_fill(cr);
    // rgrad merely sets the source. The path was used up by the fill above, so the glow is laid on
    // with cairo_paint, which needs no path and covers the whole clip area.
    rgrad(cr, w * 0.3, h * 0.45, w * 0.9, Color(1, 1, 0.85, 0.5), Color(1, 1, 1, 0));
    cairo_paint(cr);
    // Three depths of stalks: pale far away, stronger near.
    stalks(cr, w, h, 11, 14, 0.25, 0.7);
    // Fewer but thicker stalks go on after the pale ones, so the nearer layer overlaps the farther
    // one.
    stalks(cr, w, h, 23, 7, 0.5, 1.0);
    // Ground: soft moss hills at the bottom.
    for (int i = 0; i < 3; ++i) {
        // Hill tops sit around h - 150, h - 105 and h - 60. Each hill is filled down to the bottom
        // edge, so the next, darker one must come later to cover its lower part.
        double y = h - 150 + i * 45;
        cairo_move_to(cr, 0, y);
        // The crest is a sine of 14 px either way, sampled every 20 px. The i * 1.7 offset shifts
        // each hill's wave so the crests do not line up.
        for (double x = 0; x <= w; x += 20) cairo_line_to(cr, x, y + std::sin(x / 70 + i * 1.7) * 14);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_close_path(cr);
        fill(cr, Color::hex(0x8fcf5a).mix(Color::hex(0x5a9f34), i / 2.0));
    }
}

// Paints the finished grove first and then lays a dark green veil over all of it, its opacity
// rising from 0.45 at the top to 0.6 at the bottom. Any change to groveBackground therefore shows
// here too.
void windowScenery(cairo_t* cr, double w, double h) {
    groveBackground(cr, w, h);
    cairo_rectangle(cr, 0, 0, w, h);
    vgrad(cr, 0, h, Color::hex(0x1f4a16, 0.45), Color::hex(0x12300c, 0.6));
    cairo_fill(cr);
}

void loadingBackground(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 0, w, h);
    vgrad(cr, 0, h, Color::hex(0xa9dcf0), Color::hex(0xe9f7d7));
    cairo_fill(cr);
    // The sun's gradient fades out at radius 120 but is cut by a circle of radius 70. At that rim
    // it is still about 1 - 70/120 = 0.42 opaque, which gives a visible disc with a soft edge
    // colour.
    circle(cr, w * 0.75, h * 0.18, 70);
    rgrad(cr, w * 0.75, h * 0.18, 120, Color(1, 0.97, 0.75, 1), Color(1, 0.95, 0.7, 0));
    cairo_fill(cr);
    stalks(cr, w, h, 5, 10, 0.3, 0.8);
    stalks(cr, w, h, 9, 5, 0.65, 1.1);
    // The ground's curve stays between its control heights, so it cannot rise above h - 320, which
    // is where the gradient below begins. Moving a control point higher means moving the
    // gradient's start as well.
    cairo_move_to(cr, 0, h - 260);
    cairo_curve_to(cr, w * 0.3, h - 320, w * 0.6, h - 200, w, h - 280);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    vgrad(cr, h - 320, h, Color::hex(0x9ad25e), Color::hex(0x4e9a2c));
    cairo_fill(cr);
}

// Board geometry (design units, 1 unit = 1 px): the container is 590 x 925 and sits centred with its
// bottom at y 0, so it spans x 25..615. The game puts the board origin 60 units in from the container's
// left edge (x 85) and at y 98: the 7 x 9 cells of 67 cover x 85..554 and y 98..701. The waiting row
// rests at y = H - 176.5 = 748.5 (centre), i.e. 715..782, just below the top bar that starts at 790.
// In this frame's own pixels (origin top-left) the board is x 60..529, y 224..827 and the shelf
// y 143..210.
void boardContainer(cairo_t* cr, double w, double h) {
    // These are fixed pixels that do not follow w and h. Another frame size would stretch the
    // outer bamboo frame but leave the cells and the shelf where they are, so they have to change
    // together with the game's board layout.
    const double bx = 60, by = 224, cell = 67, bw = 7 * cell, bh = 9 * cell;
    const double shelfTop = 143, shelfH = 67;
    // Outer bamboo frame around board and shelf.
    roundRect(cr, 14, shelfTop - 22, w - 28, h - shelfTop + 8, 30);
    // The frame starts at shelfTop - 22 = 121, and the height h - shelfTop + 8 puts its bottom at
    // h - 14, the same margin as at the sides. Shadow and frame share these numbers and must be
    // changed together.
    shadowRect(cr, 14, shelfTop - 22, w - 28, h - shelfTop + 8, 30, 8, 0.3);
    roundRect(cr, 14, shelfTop - 22, w - 28, h - shelfTop + 8, 30);
    gradStroke(cr, shelfTop - 22, h, pal::bamboo.lighter(0.1), pal::bambooDark, pal::outline, 3);
    for (double y = shelfTop + 40; y < h - 20; y += 96)
        for (double x : {25.0, w - 25.0}) {
            roundRect(cr, x - 9, y - 2.5, 18, 5, 2.5);
            fill(cr, pal::bambooDark.darker(0.35));
        }
    // Waiting shelf: a darker wooden groove.
    roundRect(cr, bx - 6, shelfTop - 4, bw + 12, shelfH + 8, 14);
    gradStroke(cr, shelfTop, shelfTop + shelfH, pal::woodDark.lighter(0.2), pal::wood, pal::outline, 2.5);
    // One dimple per column, centred on the same columns as the board below: the first at 60 +
    // 33.5 = 93.5, the last at 60 + 6.5 * 67 = 495.5.
    for (int c = 0; c < 7; ++c) {
        circle(cr, bx + (c + 0.5) * cell, shelfTop + shelfH / 2, 26);
        fill(cr, Color(0, 0, 0, 0.12));
    }
    // Board: checkered moss cells.
    roundRect(cr, bx - 8, by - 8, bw + 16, bh + 16, 16);
    fillStroke(cr, Color::hex(0x4f8f2a), pal::outline, 3);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 7; ++c) {
            // The parity of row plus column alternates the two greens, so cells that share an edge
            // differ.
            Color cc = ((r + c) % 2) ? Color::hex(0xd9efb6) : Color::hex(0xc8e6a0);
            // The tile is inset by 1.5 px on every side, so neighbours are 3 px apart and the dark
            // base shows between them as grid lines.
            roundRect(cr, bx + c * cell + 1.5, by + r * cell + 1.5, cell - 3, cell - 3, 9);
            vgrad(cr, by + r * cell, by + (r + 1) * cell, cc.lighter(0.2), cc);
            cairo_fill(cr);
        }
    // The board's bottom part below y 98 hides under the props bar; keep it a plain frame.
}

void topFrame(cairo_t* cr, double w, double h) {
    // Only the two ends carry art so that the waiting row below stays visible.
    for (int s : {-1, 1}) {
        // s picks the side: -1 is the left stalk and 1 the right, both 18 px in from their edge.
        double x = s < 0 ? 18 : w - 18;
        bambooStalk(cr, x, 0, h, 22, 30, pal::bamboo);
        // Four leaves climb down the stalk from 0.3 to 0.75 of the height, growing from 38 to 56.
        // The right side uses pi minus the left side's angle, for example 0.45 and pi - 0.45 at k
        // = 3, so both sets point inwards.
        for (int k = 0; k < 4; ++k)
            bambooLeaf(cr, x, h * (0.3 + 0.15 * k), s < 0 ? -0.3 + k * 0.25 : M_PI + 0.3 - k * 0.25,
                       38 + k * 6, pal::leaf);
    }
}

void topBar(cairo_t* cr, double w, double h, bool versus) {
    cairo_rectangle(cr, 0, 0, w, h);
    vgrad(cr, 0, h, Color::hex(0xb9e28e), Color::hex(0x86c256));
    cairo_fill(cr);
    // The seed differs by mode, so the versus bar gets its own arrangement of stalks.
    stalks(cr, w, h, versus ? 77 : 71, 6, 0.35, 0.8);
    // The bottom edge: a bamboo beam the HUD sits on.
    double beam = 26;
    cairo_rectangle(cr, 0, h - beam, w, beam);
    vgrad(cr, h - beam, h, pal::bamboo.lighter(0.25), pal::bambooDark);
    cairo_fill(cr);
    cairo_move_to(cr, 0, h - beam);
    cairo_line_to(cr, w, h - beam);
    stroke(cr, pal::outline, 3);
    for (double x = 60; x < w; x += 130) {
        cairo_rectangle(cr, x, h - beam, 5, beam);
        fill(cr, pal::bambooDark.darker(0.3));
    }
    // An opaque cream HUD plate standing on the beam (design y 816 to 888): it holds the
    // captions (from 820) and the numbers (up to about 875), and ends below the title's text.
    double plateH = 72;
    // Both plates stand on the beam, from h - 98 to h - 26. The versus plate is symmetric with a
    // margin of 30 and carries a highlighted 80 px field in its middle; the other leaves 96 px
    // free on the left and 26 px on the right.
    if (versus) {
        card(cr, 30, h - beam - plateH, w - 60, plateH, 20, pal::cream, 1.0);
        roundRect(cr, w / 2 - 40, h - beam - plateH + 8, 80, plateH - 16, 16);
        fill(cr, Color::hex(0xfde2a8));
    } else {
        card(cr, 96, h - beam - plateH, w - 122, plateH, 20, pal::cream, 1.0);
    }
}

// Two stalks stand by the left edge, the thinner one starting 120 px lower. The leaves grow from x
// 20 and are at most w - 20 long, so they can reach the right edge but not pass it; w has to be
// above 54 for that range to make sense.
void decorationLeft(cairo_t* cr, double w, double h) {
    bambooStalk(cr, 14, 0, h, 22, 120, pal::bamboo.darker(0.05));
    bambooStalk(cr, 36, 120, h, 14, 90, pal::bamboo.lighter(0.1));
    Rng rng(3);
    for (int k = 0; k < 7; ++k)
        bambooLeaf(cr, 20, rng.range(60, h - 40), rng.range(-0.5, 0.3), rng.range(34, w - 20), pal::leaf);
}

void decorationRight(cairo_t* cr, double w, double h) {
    // Art only at the far right: the frame starts left of the board but must not cover it.
    bambooStalk(cr, w - 14, 0, h, 22, 120, pal::bamboo.darker(0.05));
    // Unlike on the left side, leaf length below is capped at a fixed 58 rather than tied to w.
    // From w - 20 the leaves reach no further left than w - 78, however wide the frame is.
    bambooStalk(cr, w - 36, 160, h, 14, 90, pal::bamboo.lighter(0.1));
    Rng rng(4);
    for (int k = 0; k < 7; ++k)
        bambooLeaf(cr, w - 20, rng.range(60, h - 40), M_PI + rng.range(-0.3, 0.5), rng.range(34, 58),
                   pal::leaf);
}

void loseWarning(cairo_t* cr, double w, double h) {
    // Fourteen nested outlines build the glow. They are 2.2 px apart but 4 px wide, so they
    // overlap without gaps, and their opacity falls from 0.32 at the edge to about 0.02 at an
    // inset of 28.6. The middle stays unpainted so the board shows through.
    for (int i = 0; i < 14; ++i) {
        double inset = i * 2.2;
        roundRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, 34 - i);
        stroke(cr, Color::hex(0xff2a1a, 0.32 * (1 - i / 14.0)), 4);
    }
    roundRect(cr, 6, 6, w - 12, h - 12, 30);
    stroke(cr, Color::hex(0xff5a3a, 0.85), 5);
    // Corner exclamation badges.
    for (double x : {30.0, w - 30.0})
        for (double y : {30.0, h - 30.0}) {
            circle(cr, x, y, 18);
            fillStroke(cr, pal::red, pal::outline, 2.5);
            roundRect(cr, x - 3, y - 11, 6, 14, 3);
            fill(cr, pal::white);
            circle(cr, x, y + 8, 3.2);
            fill(cr, pal::white);
        }
}

void propsBar(cairo_t* cr, double w, double h) {
    cairo_rectangle(cr, 0, 10, w, h - 10);
    vgrad(cr, 10, h, pal::woodLight, pal::wood.darker(0.1));
    cairo_fill(cr);
    cairo_move_to(cr, 0, 10);
    cairo_line_to(cr, w, 10);
    stroke(cr, pal::outline, 3);
    cairo_rectangle(cr, 0, 0, w, 12);
    vgrad(cr, 0, 12, pal::bamboo.lighter(0.3), pal::bambooDark);
    cairo_fill(cr);
    // Grooves between the four buttons only: one past the last button read as a cut-off plank
    // at the frame's right end.
    for (double x = 145 + 12; x < w - 145; x += 145) {
        cairo_move_to(cr, x - 10, 22);
        cairo_line_to(cr, x - 10, h - 6);
        stroke(cr, pal::woodDark.alpha(0.5), 2);
    }
    // The plank's ends and bottom are finished edges, so wherever the frame stops (a phone's
    // edge, or the window's scenery round the frame) the bar ends as a plank, not as a cut.
    for (double x : {0.0, w - 8}) {
        cairo_rectangle(cr, x, 12, 8, h - 12);
        vgrad(cr, 12, h, pal::woodDark, pal::woodDark.darker(0.2));
        cairo_fill(cr);
    }
    for (double x : {8.0, w - 8}) {
        cairo_move_to(cr, x, 12);
        cairo_line_to(cr, x, h);
        stroke(cr, pal::outline.alpha(0.7), 2);
    }
    cairo_move_to(cr, 0, h - 1.5);
    cairo_line_to(cr, w, h - 1.5);
    stroke(cr, pal::outline, 3);
}

void grass(cairo_t* cr, double w, double h, int frame) {
    // Blades lean with a wind phase that moves across the three frames.
    Rng rng(99);
    // 2.1 is close to a third of a full sine turn (2.094), so three consecutive frame numbers
    // spread evenly over the turn and the last leads back into the first. The seeds and draws do
    // not depend on frame, so the blades keep their places and just lean differently.
    double phase = frame * 2.1;
    for (int layer = 0; layer < 3; ++layer) {
        Color c = Color::hex(0x6cbf3a).mix(Color::hex(0x3f8a20), layer / 2.0);
        // The layers hold 70, 100 and 130 blades. Later layers are darker and taller, with height
        // factors of 0.7, 0.85 and 1.0, and cover the earlier ones.
        int n = 70 + layer * 30;
        for (int i = 0; i < n; ++i) {
            double x = rng.range(-10, w + 10);
            double bh = rng.range(h * 0.35, h * 0.95) * (0.7 + 0.15 * layer);
            // The lean grows with the blade's height, up to 0.22 of it, so tall blades sway
            // further. Adding x / 90 makes the wind pass along the row as a wave instead of
            // bending all blades alike.
            double lean = std::sin(phase + x / 90.0) * bh * 0.22 + rng.range(-6, 6);
            double bw = rng.range(5, 10);
            // A blade is two curves: up the left side to a point at x + lean, then down the right.
            // The base stays fixed at the bottom edge, so the wind moves just the upper part.
            cairo_move_to(cr, x - bw / 2, h);
            cairo_curve_to(cr, x - bw / 3, h - bh * 0.5, x + lean * 0.5, h - bh * 0.8, x + lean, h - bh);
            cairo_curve_to(cr, x + lean * 0.5 + bw * 0.2, h - bh * 0.8, x + bw / 3, h - bh * 0.5, x + bw / 2,
                           h);
            cairo_close_path(cr);
            vgrad(cr, h - bh, h, c.lighter(0.35), c.darker(0.1));
            cairo_fill(cr);
        }
    }
    // Little flowers bob with the wind as well.
    Rng fr(5);
    for (int i = 0; i < 9; ++i) {
        double x = fr.range(20, w - 20), y = h - fr.range(30, h * 0.7);
        // The offset uses the same phase and wavelength as the blades, so a flower swings up to 8
        // px in step with the grass around it.
        x += std::sin(phase + x / 90.0) * 8;
        Color pc = i % 3 == 0   ? Color::hex(0xffffff)
                   : i % 3 == 1 ? Color::hex(0xffd23f)
                                : Color::hex(0xff9fc0);
        for (int k = 0; k < 5; ++k) {
            double a = k * 2 * M_PI / 5;
            circle(cr, x + 5 * std::cos(a), y + 5 * std::sin(a), 4);
            fill(cr, pc);
        }
        circle(cr, x, y, 3);
        fill(cr, Color::hex(0xf59e0b));
    }
}

void sunshine(cairo_t* cr, double w, double h) {
    double cx = w / 2, cy = h / 2, R = std::min(w, h) / 2;
    for (int i = 0; i < 16; ++i) {
        // Rays start every pi / 8 and are pi / 16 wide, so ray and gap are equal; the second one
        // spans 22.5 to 33.75 degrees.
        double a0 = i * 2 * M_PI / 16, a1 = a0 + M_PI / 16;
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, R, a0, a1);
        cairo_close_path(cr);
        rgrad(cr, cx, cy, R, Color(1, 0.95, 0.6, 0.55), Color(1, 0.95, 0.6, 0));
        cairo_fill(cr);
    }
    circle(cr, cx, cy, R * 0.3);
    rgrad(cr, cx, cy, R * 0.3, Color(1, 0.97, 0.8, 0.9), Color(1, 0.9, 0.5, 0.2));
    cairo_fill(cr);
}

void progressBack(cairo_t* cr, double w, double h) {
    roundRect(cr, 1.5, 1.5, w - 3, h - 3, h / 2);
    fillStroke(cr, Color::hex(0x4b3a2a, 0.85), pal::outline, 2);
}

void progressFill(cairo_t* cr, double w, double h, bool gold) {
    // Same size as its backing, inset by 3 px, so both can share one anchor point.
    roundRect(cr, 3, 3, w - 6, h - 6, (h - 6) / 2);
    Color c = gold ? pal::yellow : Color::hex(0x8fe05a);
    vgrad(cr, 3, h - 3, c.lighter(0.4), c.darker(0.15));
    cairo_fill(cr);
    roundRect(cr, 6, 4, w - 12, (h - 6) / 3, 2);
    fill(cr, Color(1, 1, 1, 0.4));
}

void titleBand(cairo_t* cr, double w, double h) { ribbon(cr, 8, 6, w - 16, h - 12, pal::bamboo); }

void bambooFrameBoard(cairo_t* cr, double w, double h) {
    woodPanel(cr, 16, 18, w - 32, h - 30, 22);
    // Bamboo poles lashed around the board.
    bambooStalk(cr, 14, 0, h, 20, 70, pal::bamboo);
    bambooStalk(cr, w - 14, 0, h, 20, 70, pal::bamboo);
    // The stalk helper draws vertically, so the top pole is drawn in a frame turned by a quarter,
    // where -w / 2 to w / 2 runs across the full width. The restore must come before the lashings,
    // which use normal coordinates and cover the corners where the poles cross.
    cairo_save(cr);
    cairo_translate(cr, w / 2, 14);
    cairo_rotate(cr, M_PI / 2);
    bambooStalk(cr, 0, -w / 2, w / 2, 20, 90, pal::bamboo.lighter(0.05));
    cairo_restore(cr);
    for (double x : {14.0, w - 14.0}) {
        roundRect(cr, x - 13, 6, 26, 14, 5);
        fillStroke(cr, Color::hex(0xd9b16f), pal::outline, 2);
    }
}

void capsule(cairo_t* cr, double w, double h) {
    roundRect(cr, 2, 2, w - 4, h - 4, (h - 4) / 2);
    vgrad(cr, 0, h, Color::hex(0x5b4330, 0.8), Color::hex(0x3b2a1d, 0.85));
    cairo_fill_preserve(cr);
    stroke(cr, Color::hex(0xf7e3b5), 2.5);
}

// Light paper in a wood rim: the names on it are set in the dark body ink.
void namePlate(cairo_t* cr, double w, double h) {
    roundRect(cr, 2, 2, w - 4, h - 4, (h - 4) / 2);
    vgrad(cr, 0, h, pal::paper, Color::hex(0xf3e3c0));
    cairo_fill_preserve(cr);
    stroke(cr, pal::woodDark, 2.5);
}

void inputBox(cairo_t* cr, double w, double h) {
    roundRect(cr, 2, 2, w - 4, h - 4, 14);
    fillStroke(cr, pal::white, pal::woodDark, 3);
    roundRect(cr, 6, 6, w - 12, 8, 4);
    fill(cr, Color(0, 0, 0, 0.06));
}

void slotBack(cairo_t* cr, double w, double h) {
    roundRect(cr, 3, 3, w - 6, h - 6, 20);
    vgrad(cr, 0, h, Color::hex(0xfff3cf, 0.95), Color::hex(0xf0d79c, 0.95));
    cairo_fill_preserve(cr);
    stroke(cr, pal::woodDark, 3);
    roundRect(cr, 14, h - 40, w - 28, 30, 12);
    fill(cr, Color(0, 0, 0, 0.08));
}

void rule(cairo_t* cr, double w, double h) {
    // One gradient, clear at both ends and strongest in the middle: no seam where halves meet.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    const Color c = pal::woodDark;
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, c.r, c.g, c.b, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    roundRect(cr, 0, 0, w, h, h / 2);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void sliderBack(cairo_t* cr, double w, double h) {
    roundRect(cr, w / 2 - 5, 2, 10, h - 4, 5);
    fillStroke(cr, Color::hex(0xd9c9a3), pal::woodDark, 2);
}

void sliderThumb(cairo_t* cr, double w, double h) {
    // The radius comes from the width, so the ends are half circles as long as the thumb is at
    // least as tall as it is wide.
    roundRect(cr, 2, 2, w - 4, h - 4, (w - 4) / 2);
    gradStroke(cr, 0, h, pal::bamboo.lighter(0.3), pal::bambooDark, pal::outline, 2.5);
}

void spinner(cairo_t* cr, double w, double h) {
    double cx = w / 2, cy = h / 2, R = std::min(w, h) / 2 - 8;
    for (int i = 0; i < 12; ++i) {
        // Twelve leaves sit 30 degrees apart, turned to lie along the ring. From the first to the
        // last the white share falls from 0.75 to 0 and the opacity rises from 0.35 to 1, which
        // gives the ring a head and a fading tail.
        double a = i * 2 * M_PI / 12;
        cairo_save(cr);
        cairo_translate(cr, cx + R * 0.72 * std::cos(a), cy + R * 0.72 * std::sin(a));
        cairo_rotate(cr, a + M_PI / 2);
        // Starting at -R * 0.25 with a length of R * 0.5 centres the leaf on its ring point.
        bambooLeaf(cr, -R * 0.25, 0, 0, R * 0.5,
                   pal::leaf.mix(pal::white, 0.75 * (1 - i / 11.0)).alpha(0.35 + 0.65 * i / 11.0));
        cairo_restore(cr);
    }
}

void logoBack(cairo_t* cr, double w, double h) {
    // A cloud of leaves behind the logo.
    Rng rng(31);
    for (int i = 0; i < 26; ++i) {
        double a = rng.range(0, 2 * M_PI);
        // Leaves are rooted just inside the ellipse drawn next (0.42 and 0.36 against 0.44 and
        // 0.38) and point roughly outwards, so the ellipse covers their roots and the tips stick
        // out.
        double x = w / 2 + std::cos(a) * w * 0.42, y = h / 2 + std::sin(a) * h * 0.36;
        bambooLeaf(cr, x, y, a + rng.range(-0.5, 0.5), rng.range(50, 80),
                   pal::leaf.mix(pal::bamboo, rng.next()));
    }
    ellipse(cr, w / 2, h / 2, w * 0.44, h * 0.38);
    rgrad(cr, w / 2, h / 2, w * 0.44, Color(1, 1, 0.9, 0.95), Color(1, 0.98, 0.85, 0.75));
    cairo_fill_preserve(cr);
    stroke(cr, pal::bambooDark, 4);
}

void buttonBack(cairo_t* cr, double w, double h) {
    // A tall bamboo signpost holding the menu buttons.
    bambooStalk(cr, w / 2, 0, h, 34, 110, pal::bamboo);
    roundRect(cr, 16, 60, w - 32, h - 60, 30);
    vgrad(cr, 60, h, Color::hex(0xfff6dc, 0.85), Color::hex(0xf0dba8, 0.85));
    cairo_fill_preserve(cr);
    stroke(cr, pal::woodDark, 3);
    Rng rng(8);
    // Leaves spread sideways and down from the stalk, inside the frame.
    for (int k = 0; k < 6; ++k)
        bambooLeaf(cr, w / 2 + rng.range(-10, 10), rng.range(18, 54),
                   (k % 2 ? 0 : M_PI) + rng.range(-0.2, 0.7), rng.range(40, 60), pal::leaf);
}

void levelBoard(cairo_t* cr, double w, double h) {
    // The banner's words and number stand on one line 13 to 48 units below the frame's top (the
    // game places them there): the plank is that line's height, so they sit in its middle.
    (void)h;
    woodPanel(cr, 4, 2, w - 8, 60, 20);
}

void shopItem(cairo_t* cr, double w, double h) {
    card(cr, 6, 4, w - 12, h - 8, 18, pal::cream);
    // The highlighted field ends 62 px left of the middle, which takes a width of well over 160 to
    // leave it any room.
    roundRect(cr, 18, 12, w / 2 - 80, h - 24, 14);
    fill(cr, Color::hex(0xfde2a8, 0.7));
}

void headBack(cairo_t* cr, double w, double h) {
    woodPanel(cr, 4, 4, w - 8, h - 8, 26);
    for (double x : {w * 0.2, w * 0.8}) {
        circle(cr, x, h * 0.47, 62);
        fill(cr, Color(1, 1, 1, 0.25));
    }
}

void switchToggle(cairo_t* cr, double w, double h, bool on) {
    // r is half the track's inner height and sets the knob's distance from the end. With w 100 and
    // h 48 it is 20, so the knob's centre is at 76 when on and at 24 when off.
    double r = (h - 8) / 2;
    roundRect(cr, 3, 3, w - 6, h - 6, r + 1);
    Color c = on ? Color::hex(0x6cc644) : Color::hex(0xa9a39a);
    // The track runs dark to light and the knob light to dark, so the track looks sunken and the
    // knob raised.
    gradStroke(cr, 3, h - 3, c.darker(0.15), c.lighter(0.15), pal::outline, 3);
    double kx = on ? w - 4 - r : 4 + r;
    circle(cr, kx, h / 2, r - 2);
    gradStroke(cr, h / 2 - r, h / 2 + r, pal::white, Color::hex(0xdcdcdc), pal::outline, 2.5);
    // Tick or bar so the two states differ by shape, not only by colour.
    double mx = on ? 4 + (w - 8 - 2 * r) / 2 + 6 : w - 4 - (w - 8 - 2 * r) / 2 - 6;
    if (on) {
        cairo_move_to(cr, mx - 9, h / 2);
        cairo_line_to(cr, mx - 3, h / 2 + 7);
        cairo_line_to(cr, mx + 9, h / 2 - 7);
        stroke(cr, pal::white, 4.5);
    } else {
        circle(cr, mx, h / 2, 8);
        stroke(cr, pal::white, 4);
    }
}

}  // namespace assetgen::art::scenery

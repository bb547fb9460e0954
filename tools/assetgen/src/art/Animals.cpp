/*
 * Draws animal heads and leaf-shaped feathers as cairo vector art. Heads are laid out in a box of
 * 100 by 100 units that drawAnimal scales to the requested size; a function for each animal stacks
 * its shapes back to front, using the colours from lookOf and shared helpers for fur, eyes, mouth
 * and cheeks. The mood picks the shape of the eyes and mouth. drawAnimal renders the head into a
 * cairo group first, so the Burn mood can reuse it as a mask for its tints. The name, eye and
 * feather tables are indexed by int(a), so their order has to follow the Animal enum.
 */
#include "Animals.h"

#include <cmath>
#include <initializer_list>

#include "../Draw.h"

namespace assetgen::art {

using namespace assetgen::draw;

namespace {
constexpr double kLine = 3.2;  // outline width in the 100-unit drawing box
const Color kOutline = pal::outline;
const Color kPinkInner = Color::hex(0xf59bb0);

// `fur` fills the head and `furDark` serves for shading and some edges. `face` is the lighter
// patch, such as a muzzle or belly. `detail` is a marking whose role differs: the panda's ears and
// eye patches, the cat's stripes, the bird's beak.
struct Look {
    Color fur, furDark, face, detail;
};

Look lookOf(Animal a) {
    switch (a) {
        case Animal::Panda:
            return {Color::hex(0xffffff), Color::hex(0xdfe6ea), Color::hex(0xffffff), Color::hex(0x26221f)};
        case Animal::Monkey:
            // A ruddy chestnut, well apart from the golden cat and the chocolate bear.
            return {Color::hex(0xc0582a), Color::hex(0x8c3a18), Color::hex(0xf6d7a7), Color::hex(0x6b2a10)};
        case Animal::Cat:
            return {Color::hex(0xffcf2e), Color::hex(0xeba712), Color::hex(0xfff4d6), Color::hex(0xcf7d00)};
        case Animal::Bird:
            // A deep sky blue, darker than the rabbit's lilac so the two part in every view.
            return {Color::hex(0x1f78d6), Color::hex(0x1556a6), Color::hex(0xc4e4ff), Color::hex(0xff9b1a)};
        case Animal::Rabbit:
            return {Color::hex(0xd9b5ff), Color::hex(0xb48ef0), Color::hex(0xffffff), kPinkInner};
        case Animal::Bear:
            // Deep chocolate.
            return {Color::hex(0x5c3520), Color::hex(0x3e2012), Color::hex(0xdcb489), Color::hex(0x1f120a)};
        case Animal::Pig:
            return {Color::hex(0xff8db5), Color::hex(0xf06694), Color::hex(0xffbcd1), Color::hex(0xd6497a)};
    }
    // Reached only by a value outside the cases above, which then gets default colours.
    return {};
}

// Paints the current path with a gradient from lighter to darker fur. y0 and y1 should span the
// shape in the coordinates in force: an ear circle at 56 with radius 13 takes 43 to 69, and a
// shape drawn in a rotated frame takes local values.
void furFill(cairo_t* cr, const Look& l, double y0, double y1) {
    gradStroke(cr, y0, y1, l.fur.lighter(0.18), l.fur.darker(0.08), kOutline, kLine);
}

// Draws one eye around (x, y), with r as its half height. The heads pass the same mood for both
// eyes, so Wink closes the pair.
void eye(cairo_t* cr, double x, double y, double r, Mood m, const Color& ink = pal::ink) {
    switch (m) {
        case Mood::Normal:
        case Mood::Cry:
            ellipse(cr, x, y, r * 0.78, r);
            fill(cr, ink);
            // The highlight sits up and to the left in both eyes, as if lit from one side. It is
            // white, so it vanishes when `ink` is white, as for the panda.
            circle(cr, x - r * 0.25, y - r * 0.35, r * 0.32);
            fill(cr, pal::white);
            if (m == Mood::Cry) {
                // The curve starts and ends at one point, which closes it into a drop. For r = 5
                // it begins 5.5 below the eye's centre and its curve reaches about 9.6 below.
                cairo_move_to(cr, x, y + r * 1.1);
                cairo_curve_to(cr, x - r * 0.7, y + r * 2.2, x + r * 0.7, y + r * 2.2, x, y + r * 1.1);
                fillStroke(cr, Color::hex(0x8fd3ff), Color::hex(0x3a8fd0), 1.4);
            }
            break;
        case Mood::Wink:
            // The control points lie below the ends, so the lid sags; Happy puts them above and
            // arches.
            cairo_move_to(cr, x - r, y + r * 0.1);
            cairo_curve_to(cr, x - r * 0.4, y + r * 0.8, x + r * 0.4, y + r * 0.8, x + r, y + r * 0.1);
            stroke(cr, ink, 3.0);
            break;
        case Mood::Happy:
            cairo_move_to(cr, x - r, y + r * 0.3);
            cairo_curve_to(cr, x - r * 0.4, y - r * 0.7, x + r * 0.4, y - r * 0.7, x + r, y + r * 0.3);
            stroke(cr, ink, 3.2);
            break;
        case Mood::Burn:
            // Dizzy spiral eyes read as "singed" at piece size.
            cairo_move_to(cr, x, y);
            for (int i = 1; i <= 24; ++i) {
                // Two full turns whose radius grows evenly with the angle: at i = 12 the line has
                // made one turn and reached half of its final 1.05 r.
                double t = i / 24.0, ang = t * 4 * M_PI, rr = t * r * 1.05;
                cairo_line_to(cr, x + rr * std::cos(ang), y + rr * std::sin(ang));
            }
            stroke(cr, ink, 2.0);
            break;
    }
}

// `w` is half the width of the mouth. Happy is an open, filled shape and Cry and Burn share a
// frown; what remains, Normal and Wink, falls through to the double curve at the end.
void mouth(cairo_t* cr, double x, double y, double w, Mood m, const Color& ink = pal::ink) {
    if (m == Mood::Happy) {
        cairo_move_to(cr, x - w, y - 2);
        cairo_curve_to(cr, x - w * 0.6, y + w * 1.3, x + w * 0.6, y + w * 1.3, x + w, y - 2);
        cairo_close_path(cr);
        fillStroke(cr, Color::hex(0xd94a5a), ink, 2.2);
        return;
    }
    if (m == Mood::Cry || m == Mood::Burn) {
        cairo_move_to(cr, x - w * 0.7, y + w * 0.5);
        cairo_curve_to(cr, x - w * 0.3, y - w * 0.2, x + w * 0.3, y - w * 0.2, x + w * 0.7, y + w * 0.5);
        stroke(cr, ink, 2.4);
        return;
    }
    cairo_move_to(cr, x - w, y);
    cairo_curve_to(cr, x - w * 0.7, y + w * 0.6, x - w * 0.15, y + w * 0.6, x, y);
    cairo_curve_to(cr, x + w * 0.15, y + w * 0.6, x + w * 0.7, y + w * 0.6, x + w, y);
    stroke(cr, ink, 2.4);
}

// Places the pair symmetrically about x = 50, the axis the heads are built on, with `dx` as the
// distance of each from it.
void cheeks(cairo_t* cr, double dx, double y, double alpha = 0.45) {
    ellipse(cr, 50 - dx, y, 6, 3.6);
    fill(cr, Color::hex(0xff7b9c, alpha));
    ellipse(cr, 50 + dx, y, 6, 3.6);
    fill(cr, Color::hex(0xff7b9c, alpha));
}

void panda(cairo_t* cr, const Look& l, Mood m) {
    // Big black ears on the top corners and a round face: the panda's outline.
    for (double ex : {20.0, 80.0}) {
        circle(cr, ex, 23, 15);
        fillStroke(cr, l.detail, kOutline, kLine);
    }
    // The head comes after the ears and hides their lower inner parts, so no seam has to be drawn.
    ellipse(cr, 50, 57, 37, 35);
    furFill(cr, l, 20, 92);
    for (int s : {-1, 1}) {
        cairo_save(cr);
        // Moving to the eye before rotating makes the patch turn about its own centre. The
        // opposite angles for the two sides splay the lower ends outwards.
        cairo_translate(cr, 50 + s * 15, 53);
        cairo_rotate(cr, s * -0.55);
        ellipse(cr, 0, 0, 11, 14.5);
        fill(cr, l.detail);
        cairo_restore(cr);
        // On the dark patch the eye is drawn in white, so the open moods need a separate pupil.
        // The other moods are drawn as lines and have no white disc to put one on.
        eye(cr, 50 + s * 15, 52, 5.2, m, pal::white);
        if (m == Mood::Normal || m == Mood::Cry) {
            // The offset of 0.8 is not mirrored, so both pupils look the same way.
            circle(cr, 50 + s * 15 + 0.8, 52.8, 2.6);
            fill(cr, pal::ink);
        }
    }
    ellipse(cr, 50, 67, 5.5, 3.8);
    fill(cr, l.detail);
    mouth(cr, 50, 72, 6, m);
    cheeks(cr, 27, 70, 0.35);
}

void monkey(cairo_t* cr, const Look& l, Mood m) {
    for (double ex : {14.0, 86.0}) {
        circle(cr, ex, 56, 13);
        furFill(cr, l, 43, 69);
        circle(cr, ex, 56, 7.5);
        fill(cr, kPinkInner);
    }
    // Drawn over the inner halves of the ears, which leaves them joined to the head without a
    // visible edge.
    ellipse(cr, 50, 55, 35, 36);
    furFill(cr, l, 18, 92);
    // Tuft of hair on the crown.
    cairo_move_to(cr, 42, 22);
    cairo_curve_to(cr, 44, 10, 54, 8, 58, 14);
    cairo_curve_to(cr, 53, 14, 52, 18, 54, 22);
    fillStroke(cr, l.fur, kOutline, 2.4);
    // Heart-shaped face mask.
    cairo_new_path(cr);
    // The three shapes form one path, so a single call fills and outlines the whole mask.
    circle(cr, 39, 50, 14);
    circle(cr, 61, 50, 14);
    ellipse(cr, 50, 68, 24, 17);
    // With the winding rule, overlapping shapes that run in the same direction stay filled; an
    // even-odd rule would leave holes where two of them meet.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fillStroke(cr, l.face, l.furDark, 2.0);
    // The outline above also runs through the overlaps. The same shapes, 1.5 smaller, are filled
    // over those inner lines, so the border remains only round the joint silhouette.
    circle(cr, 39, 50, 12.5);
    circle(cr, 61, 50, 12.5);
    ellipse(cr, 50, 68, 22.5, 15.5);
    fill(cr, l.face);
    eye(cr, 40, 50, 5, m);
    eye(cr, 60, 50, 5, m);
    circle(cr, 46.5, 63, 1.7);
    circle(cr, 53.5, 63, 1.7);
    fill(cr, l.detail);
    mouth(cr, 50, 71, 9, m, l.detail);
}

void cat(cairo_t* cr, const Look& l, Mood m) {
    // Tall pointed ears over a wide, low face: the cat's outline.
    for (int s : {-1, 1}) {
        // The ears run down to y = 56, well below the top of the head ellipse at 67 - 26 = 41, so
        // the head drawn next covers their bases.
        cairo_move_to(cr, 50 + s * 40, 56);
        cairo_line_to(cr, 50 + s * 34, 2);
        cairo_line_to(cr, 50 + s * 8, 38);
        cairo_close_path(cr);
        furFill(cr, l, 2, 56);
        cairo_move_to(cr, 50 + s * 33, 42);
        cairo_line_to(cr, 50 + s * 31, 14);
        cairo_line_to(cr, 50 + s * 16, 36);
        cairo_close_path(cr);
        fill(cr, kPinkInner);
    }
    ellipse(cr, 50, 67, 39, 26);
    furFill(cr, l, 41, 93);
    // Forehead stripes.
    for (int i = -1; i <= 1; ++i) {
        // The outer stripes start 2 lower than the middle one and lean inwards: the middle runs
        // from 44 to 52, the others from 46 to 52.
        cairo_move_to(cr, 50 + i * 8, 44 + std::abs(i) * 2);
        cairo_line_to(cr, 50 + i * 6.5, 52);
        stroke(cr, l.detail, 3.4);
    }
    for (int s : {-1, 1}) {
        cairo_move_to(cr, 50 + s * 42, 62);
        cairo_line_to(cr, 50 + s * 32, 64);
        cairo_move_to(cr, 50 + s * 41, 70);
        cairo_line_to(cr, 50 + s * 33, 70);
        stroke(cr, l.detail, 3.0);
    }
    ellipse(cr, 50, 76, 16, 10);
    fill(cr, l.face);
    // The open moods get green eyes with slit pupils drawn here instead of by eye(), so a change
    // to the open eye there does not reach the cat.
    if (m == Mood::Normal || m == Mood::Cry) {
        for (int s : {-1, 1}) {
            ellipse(cr, 50 + s * 16, 60, 5.4, 7);
            fill(cr, Color::hex(0x3c8a3a));
            ellipse(cr, 50 + s * 16, 60, 1.8, 5.8);
            fill(cr, pal::ink);
            circle(cr, 50 + s * 16 - 1.8, 57.5, 1.5);
            fill(cr, pal::white);
        }
    } else {
        eye(cr, 34, 60, 5.5, m);
        eye(cr, 66, 60, 5.5, m);
    }
    cairo_move_to(cr, 46, 70);
    cairo_line_to(cr, 54, 70);
    cairo_line_to(cr, 50, 74.5);
    cairo_close_path(cr);
    fill(cr, Color::hex(0xe8637f));
    mouth(cr, 50, 75.5, 6, m);
    // Whiskers stick out past the head: part of the cat's silhouette.
    for (int s : {-1, 1})
        for (int i = 0; i < 3; ++i) {
            // The head is 39 wide on either side and the whiskers end at 48, so 9 units show
            // beyond it. Their spacing grows from 3.5 at the inner end to 7 at the tip, which
            // makes them fan out.
            cairo_move_to(cr, 50 + s * 20, 74 + i * 3.5);
            cairo_line_to(cr, 50 + s * 48, 70 + i * 7);
            stroke(cr, kOutline, 1.8);
        }
}

void bird(cairo_t* cr, const Look& l, Mood m) {
    // A tall crest and wings spread low at the sides: the bird's outline.
    for (int i = -1; i <= 1; ++i) {
        cairo_save(cr);
        // The origin is moved to the root of the crest, so each feather turns about its root and
        // the three fan out. The ellipse spans -27 to 3 in this local frame, and the gradient
        // turns with it; the head, drawn later, hides the roots.
        cairo_translate(cr, 50 + i * 8, 28);
        cairo_rotate(cr, i * 0.5);
        ellipse(cr, 0, -12, 5, 15);
        furFill(cr, l, -27, 3);
        cairo_restore(cr);
    }
    for (int s : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, 50 + s * 34, 76);
        cairo_rotate(cr, s * -0.9);
        ellipse(cr, 0, 0, 9, 19);
        // The wings fade to `furDark` instead of using furFill, which sets them off from the body
        // of the same colour.
        gradStroke(cr, -19, 19, l.fur, l.furDark, kOutline, kLine);
        cairo_restore(cr);
    }
    circle(cr, 50, 60, 32);
    furFill(cr, l, 28, 92);
    ellipse(cr, 50, 74, 20, 16);
    fill(cr, l.face);
    eye(cr, 38, 54, 5.5, m);
    eye(cr, 62, 54, 5.5, m);
    // A big orange beak: the bird's mark when colour is not enough.
    cairo_move_to(cr, 39, 62);
    cairo_line_to(cr, 61, 62);
    cairo_line_to(cr, 50, 77);
    cairo_close_path(cr);
    gradStroke(cr, 62, 77, l.detail.lighter(0.2), l.detail.darker(0.1), kOutline, 2.6);
    // A line just under the beak's top edge marks where it opens.
    cairo_move_to(cr, 41, 65);
    cairo_line_to(cr, 59, 65);
    stroke(cr, kOutline.alpha(0.6), 1.5);
    // In the other moods the beak stands for the mouth. The happy mouth goes below the beak's tip
    // at y = 77.
    if (m == Mood::Happy) mouth(cr, 50, 81, 5, m);
}

void rabbit(cairo_t* cr, const Look& l, Mood m) {
    for (int s : {-1, 1}) {
        cairo_save(cr);
        // Each ear is drawn around its own origin and tilted slightly outwards. It reaches to
        // local y = 21, about 50 in the box, and the head, whose top is at 37, hides that lower
        // end.
        cairo_translate(cr, 50 + s * 13, 29);
        cairo_rotate(cr, s * 0.14);
        ellipse(cr, 0, -3, 9, 24);
        furFill(cr, l, -27, 21);
        ellipse(cr, 0, -1, 4.5, 17);
        fill(cr, kPinkInner);
        cairo_restore(cr);
    }
    ellipse(cr, 50, 66, 34, 29);
    furFill(cr, l, 37, 95);
    eye(cr, 38, 61, 5, m);
    eye(cr, 62, 61, 5, m);
    ellipse(cr, 50, 71, 4, 3);
    fill(cr, Color::hex(0xe8637f));
    // Buck teeth.
    roundRect(cr, 46, 76, 8, 7, 1.5);
    // The teeth come before the mouth, so the mouth's line lies over their top edge.
    fillStroke(cr, pal::white, kOutline, 1.4);
    cairo_move_to(cr, 50, 76);
    cairo_line_to(cr, 50, 83);
    stroke(cr, kOutline, 1.0);
    mouth(cr, 50, 75, 6, m == Mood::Normal ? Mood::Wink : m);
    cheeks(cr, 22, 74, 0.5);
}

void bear(cairo_t* cr, const Look& l, Mood m) {
    // A broad, square-jawed head with small ears: the bear's outline.
    for (double ex : {24.0, 76.0}) {
        // The ears are drawn first, and the top edge of the head at y = 25 cuts across them, so
        // little more than the upper halves show.
        circle(cr, ex, 24, 11);
        furFill(cr, l, 13, 35);
        circle(cr, ex, 24, 5.5);
        fill(cr, l.face);
    }
    roundRect(cr, 6, 25, 88, 69, 30);
    furFill(cr, l, 25, 94);
    ellipse(cr, 50, 72, 19, 14);
    fillStroke(cr, l.face, l.furDark, 1.6);
    eye(cr, 33, 54, 4.8, m, pal::ink);
    eye(cr, 67, 54, 4.8, m, pal::ink);
    ellipse(cr, 50, 66, 7.5, 5);
    fill(cr, l.detail);
    circle(cr, 47.5, 64.6, 1.5);
    fill(cr, Color(1, 1, 1, 0.7));
    // Joins the nose to the mouth: it ends at y = 75, the height passed to mouth() below, so the
    // two have to move together.
    cairo_move_to(cr, 50, 71);
    cairo_line_to(cr, 50, 75);
    stroke(cr, l.detail, 2);
    mouth(cr, 50, 75, 6, m, l.detail);
}

void pig(cairo_t* cr, const Look& l, Mood m) {
    // Big ears flapping out at the sides and a snout below the chin: the pig's outline.
    for (int s : {-1, 1}) {
        // The points where an ear meets the head, (14, 30) and (30, 56) from the axis, lie about
        // 29.5 and 30 from the head's centre. That is inside its radius of 31, so the circle drawn
        // next covers the straight closing edge.
        cairo_move_to(cr, 50 + s * 14, 30);
        cairo_curve_to(cr, 50 + s * 30, 18, 50 + s * 46, 22, 50 + s * 49, 30);
        cairo_curve_to(cr, 50 + s * 47, 42, 50 + s * 40, 52, 50 + s * 30, 56);
        cairo_close_path(cr);
        // Built on `furDark`, so the ears stand out from the lighter head.
        gradStroke(cr, 18, 56, l.furDark.lighter(0.1), l.furDark, kOutline, 2.6);
    }
    circle(cr, 50, 56, 31);
    furFill(cr, l, 25, 87);
    eye(cr, 38, 50, 4.6, m);
    eye(cr, 62, 50, 4.6, m);
    // The snout: a big oval with two nostrils, below the round face.
    ellipse(cr, 50, 79, 19, 13);
    // The snout spans 66 to 92 while the head ends at 87, so it hangs 5 units below the chin and
    // changes the silhouette.
    gradStroke(cr, 66, 92, l.face, l.furDark, l.detail, 2.6);
    ellipse(cr, 43.5, 79, 3.2, 4.8);
    ellipse(cr, 56.5, 79, 3.2, 4.8);
    fill(cr, l.detail.darker(0.3));
    mouth(cr, 50, 66, 4, m, l.detail.darker(0.3));
    cheeks(cr, 24, 64, 0.4);
}
}  // namespace

// Returns a pointer to a string literal, which the caller must not free.
const char* animalPrefix(Animal a) {
    static const char* names[] = {"panda", "monkey", "cat", "bird", "rabbit", "bear", "pig"};
    return names[int(a)];
}

// Gives the flat fur colour, without the gradient of furFill; feathers use a brighter table of
// their own.
Color animalColor(Animal a) { return lookOf(a).fur; }

// (x, y) is the top left corner of a square box with side `size`. Line widths are scaled along
// with the shapes, so a head keeps its proportions at any size.
void drawAnimal(cairo_t* cr, Animal a, Mood m, double x, double y, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, size / 100.0, size / 100.0);
    // Ears, wings and smoke stay a little inside the box, so no frame cuts them off.
    cairo_translate(cr, 50, 50);
    // Scaling between the two moves shrinks the drawing about the centre of the box: a whisker tip
    // at 98 lands at 50 + 48 * 0.95 = 95.6, and one at 2 lands at 4.4.
    cairo_scale(cr, 0.95, 0.95);
    cairo_translate(cr, -50, -50);
    Look l = lookOf(a);
    // Collects the shadow and head on a temporary surface under the current transform, so they can
    // be painted once and then serve as a mask.
    cairo_push_group(cr);
    // Soft contact shadow under every head keeps them sitting on the board.
    ellipse(cr, 50, 93, 30, 5);
    // Being inside the group, the shadow is also part of the mask and picks up a faint share of
    // the Burn tints.
    fill(cr, Color(0, 0, 0, 0.18));
    switch (a) {
        case Animal::Panda: panda(cr, l, m); break;
        case Animal::Monkey: monkey(cr, l, m); break;
        case Animal::Cat: cat(cr, l, m); break;
        case Animal::Bird: bird(cr, l, m); break;
        case Animal::Rabbit: rabbit(cr, l, m); break;
        case Animal::Bear: bear(cr, l, m); break;
        case Animal::Pig: pig(cr, l, m); break;
    }
    // The popped pattern belongs to this function and is needed until the last mask, so it is
    // released only at the end.
    cairo_pattern_t* head = cairo_pop_group(cr);
    cairo_set_source(cr, head);
    cairo_paint(cr);
    if (m == Mood::Burn) {
        // Singed, not charred: a warm glow and a light dusting of soot, frizzled tufts and
        // dizzy eyes, with a few smoke curls above.
        source(cr, Color::hex(0x5a3a22, 0.32));
        // Masking with the head's own alpha tints just the pixels it covers; a plain fill would
        // stain the transparent background as well.
        cairo_mask(cr, head);
        cairo_pattern_t* glow = cairo_pattern_create_radial(50, 60, 22, 50, 60, 48);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.6, 0.15, 0);
        // The glow is clear up to radius 22 and rises to 0.6 at 48, about 0.3 at radius 35, so the
        // middle of the face keeps its colour and the rim looks hot.
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.45, 0.05, 0.6);
        cairo_set_source(cr, glow);
        cairo_mask(cr, head);
        cairo_pattern_destroy(glow);
        // The seed depends on the animal alone, not on its size or position.
        Rng rng(int(a) + 7);
        for (int i = 0; i < 3; ++i) {
            // The curls start around x = 30, 50 and 70, each shifted a little. They are drawn
            // after the masks, so the tints do not touch them.
            double sx = 30 + i * 20 + rng.range(-3, 3);
            cairo_move_to(cr, sx, 22);
            cairo_curve_to(cr, sx - 7, 15, sx + 7, 10, sx, 4);
            stroke(cr, Color(0.55, 0.55, 0.58, 0.8), 3.4);
        }
        // Eye positions per animal, so the dizzy eyes land on the real ones.
        static const double eyes[kAnimalCount][2] = {{15, 52}, {10, 50}, {16, 60}, {12, 54},
                                                     {12, 61}, {17, 54}, {12, 50}};
        // Each table row holds the distance from x = 50 and the y of the eyes in that animal's own
        // function, such as 16 and 60 for the cat's eyes at 34 and 66; moving an eye there means
        // changing its row here. The white disc and fresh spiral go over the tinted eyes, so they
        // stay readable on dark fur.
        for (int s : {-1, 1}) {
            circle(cr, 50 + s * eyes[int(a)][0], eyes[int(a)][1], 6.2);
            fill(cr, pal::white);
            eye(cr, 50 + s * eyes[int(a)][0], eyes[int(a)][1], 5.2, Mood::Burn, pal::ink);
        }
    }
    cairo_pattern_destroy(head);
    cairo_restore(cr);
}

// Draws into a box of w by h whose corner is the current origin. The stroke widths are fixed and
// do not follow w and h, so the lines look heavier on a small feather.
void drawFeather(cairo_t* cr, Animal a, double w, double h) {
    // A bright leaf in the animal's own vivid colour: a burst of them pops off a cleared piece
    // and must read on the pale board.
    static const uint32_t vivid[kAnimalCount] = {0x4cc92e, 0xff8a1c, 0xffc400, 0x23a0ff,
                                                 0xa66bff, 0xe8542a, 0xff5c96};
    Color c = Color::hex(vivid[int(a)]);
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_rotate(cr, -0.6);
    // The tip and the stalk end lie `len` from the centre, 0.48 of the shorter side, so they stay
    // in the box at any rotation. A box of 100 by 60 gives a length of 28.8 and a `wid` of 14.4.
    double len = std::min(w, h) * 0.48;
    double wid = len * 0.5;
    cairo_move_to(cr, 0, -len);
    cairo_curve_to(cr, wid, -len * 0.45, wid * 0.9, len * 0.45, 0, len * 0.8);
    cairo_curve_to(cr, -wid * 0.9, len * 0.45, -wid, -len * 0.45, 0, -len);
    cairo_close_path(cr);
    vgrad(cr, -len, len, c.lighter(0.35), c.darker(0.08));
    // Keeps the path, so the outline follows exactly the edge that was filled.
    cairo_fill_preserve(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    stroke(cr, kOutline, 1.4);
    // The rib runs on to `len`, while the blade ends at 0.8 of it; the last fifth shows as a bare
    // stalk.
    cairo_move_to(cr, 0, -len * 0.8);
    cairo_line_to(cr, 0, len);
    stroke(cr, Color(1, 1, 1, 0.85), 1.3);
    for (int i = 1; i <= 2; ++i) {
        // The pairs of veins leave the rib at -0.1 and 0.25 of `len` and rise by 0.2 of it towards
        // the edge, so they point to the tip.
        double yy = -len * 0.45 + i * len * 0.35;
        cairo_move_to(cr, 0, yy);
        cairo_line_to(cr, wid * 0.6, yy - len * 0.2);
        cairo_move_to(cr, 0, yy);
        cairo_line_to(cr, -wid * 0.6, yy - len * 0.2);
        stroke(cr, Color(1, 1, 1, 0.6), 0.9);
    }
    cairo_restore(cr);
}

}  // namespace assetgen::art

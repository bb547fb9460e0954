#include "Catalog.h"

#include <cmath>

#include "Draw.h"
#include "Text.h"
#include "art/Animals.h"
#include "art/Effects.h"
#include "art/Icons.h"
#include "art/Scenery.h"
#include "art/ShopArt.h"
#include "art/Ui.h"
#include "art/Words.h"

namespace assetgen {

using namespace assetgen::draw;
using namespace assetgen::art;

namespace {

// Piece frames: a 66-pixel head in a 67-unit cell leaves a hairline between neighbours.
constexpr int kPiece = 66;
// Piece effect overlays are centred on the piece and reach a little past it.
constexpr int kOverlay = 84;

FrameSpec frame(const std::string& name, int w, int h, DrawFn fn) {
    return FrameSpec{name, w, h, std::move(fn)};
}
// A frame drawn exactly as it is: it meets its edges on purpose, or must match its siblings.
FrameSpec kept(FrameSpec f) {
    f.keep = true;
    return f;
}

// One function gives two frames that differ in its last argument: "help" becomes help.png with
// false and help_s.png with true. Each frame keeps its own copy of fn, so the caller's may be a
// temporary.
void addPair(std::vector<FrameSpec>& out, const std::string& base, int w, int h,
             const std::function<void(cairo_t*, double, double, bool)>& fn) {
    out.push_back(
        frame(base + ".png", w, h, [fn](cairo_t* cr, double fw, double fh) { fn(cr, fw, fh, false); }));
    out.push_back(
        frame(base + "_s.png", w, h, [fn](cairo_t* cr, double fw, double fh) { fn(cr, fw, fh, true); }));
}

void addAnim(std::vector<FrameSpec>& out, const std::string& prefix, int n, int w, int h,
             void (*fn)(cairo_t*, double, double, int, int)) {
    for (int i = 0; i < n; ++i)
        out.push_back(frame(prefix + std::to_string(i + 1) + ".png", w, h,
                            [fn, i, n](cairo_t* cr, double fw, double fh) { fn(cr, fw, fh, i, n); }));
}

// A head in a coloured ring: the versus avatars.
void avatar(cairo_t* cr, double w, double h, Animal a, const Color& ring, bool unknown) {
    // The ring stays 3 inside the shorter side and the face disc 6 inside the ring: a 104 frame
    // gives radii 49 and 43, a 56 frame 25 and 19. These margins do not scale, so the ring looks
    // heavier on the small avatar.
    double r = std::min(w, h) / 2 - 3;
    circle(cr, w / 2, h / 2, r);
    gradStroke(cr, 0, h, ring.lighter(0.3), ring.darker(0.1), pal::outline, 3);
    circle(cr, w / 2, h / 2, r - 6);
    fill(cr, pal::cream);
    if (unknown) {
        // Nobody there yet: a grey silhouette and a question mark.
        cairo_save(cr);
        // The shoulders' ellipse runs past the disc and even the frame: at 104 it reaches down to
        // about 119, while the disc ends at 95. The clip cuts it to the disc.
        circle(cr, w / 2, h / 2, r - 6);
        cairo_clip(cr);
        circle(cr, w / 2, h * 0.42, r * 0.34);
        ellipse(cr, w / 2, h * 0.95, r * 0.62, r * 0.42);
        fill(cr, Color::hex(0xb8b2a6));
        cairo_restore(cr);
        // Drawn after the restore, so the clip no longer applies to it. The return below leaves
        // the animal argument unused for an unknown player.
        icon(cr, Icon::Question, w / 2, h * 0.42, r * 0.6);
        return;
    }
    cairo_save(cr);
    circle(cr, w / 2, h / 2, r - 6);
    cairo_clip(cr);
    // The head's box is 1.7 r wide and centred across, but sits 0.07 r below the middle. Its lower
    // edge is 0.92 r down, about 45 at r = 49, so the clip at 43 trims it.
    drawAnimal(cr, a, Mood::Happy, w / 2 - r * 0.85, h / 2 - r * 0.78, r * 1.7);
    cairo_restore(cr);
}

// These two wrappers fix the panel's origin at 0, 0, which gives the panel painters the signature
// a frame needs.
void panelBamboo(cairo_t* cr, double w, double h) { bambooPanel(cr, 0, 0, w, h); }
void panelWood(cairo_t* cr, double w, double h) { woodPanel(cr, 0, 0, w, h); }

// A row of animals gathered round a bamboo stalk for the main menu.
void menuAnimals(cairo_t* cr, double w, double h) {
    // Painted from back to front: the stalk first, the panda last. In the 240 x 330 frame the
    // rabbit's box covers x 0 to 110 and y 110 to 220, and the panda's starts at 48, 140, so the
    // panda overlaps the rabbit.
    bambooStalk(cr, w * 0.72, 0, h - 20, 22, 80, pal::bamboo);
    bambooLeaf(cr, w * 0.72, 40, -0.4, 60, pal::leaf);
    // The angles -0.4 and pi + 0.4 mirror each other, so the leaves leave the stalk on opposite
    // sides.
    bambooLeaf(cr, w * 0.72, 90, M_PI + 0.4, 56, pal::leaf);
    drawAnimal(cr, Animal::Monkey, Mood::Happy, w * 0.5, 20, 96);
    drawAnimal(cr, Animal::Rabbit, Mood::Normal, 0, h - 220, 110);
    drawAnimal(cr, Animal::Panda, Mood::Happy, w * 0.2, h - 190, 190);
}

void pandaPeek(cairo_t* cr, double w, double h, Mood m) {
    // The head is a square of side h, centred across: 130 x 120 puts it at x 5 to 125. A frame
    // narrower than it is high would push it past both sides.
    drawAnimal(cr, Animal::Panda, m, (w - h) / 2, 0, h);
    // The paws come after the head so that they lie over its lower edge. At 130 x 120 they are
    // centred at x 31.4 and 98.6 and end at y 118.8, which leaves just enough room for half of the
    // 2-wide outline.
    for (int s : {-1, 1}) {
        ellipse(cr, w / 2 + s * h * 0.28, h * 0.9, h * 0.13, h * 0.09);
        fillStroke(cr, Color::hex(0x26221f), pal::outline, 2);
    }
}

void coinPack(cairo_t* cr, double w, double h, int coins, bool shine) {
    // The glow has to come before the coins and the star after them. Its colour fades to zero
    // alpha at the circle's own radius, so no rim shows.
    if (shine) {
        circle(cr, w / 2, h / 2, std::min(w, h) * 0.48);
        rgrad(cr, w / 2, h / 2, std::min(w, h) * 0.48, Color(1, 0.95, 0.6, 0.9), Color(1, 0.9, 0.4, 0));
        cairo_fill(cr);
    }
    coinPile(cr, coins, w / 2, h / 2, w * 0.95, h * 0.92);
    if (shine) icon(cr, Icon::Star, w * 0.82, h * 0.18, w * 0.26);
}

std::vector<FrameSpec> commonFrames() {
    std::vector<FrameSpec> f;
    for (int i = 0; i < kAnimalCount; ++i) {
        Animal a = Animal(i);
        std::string p = animalPrefix(a);
        const std::pair<const char*, Mood> moods[] = {
            {"_normal", Mood::Normal}, {"_wink", Mood::Wink}, {"_burn", Mood::Burn}};
        for (auto [suffix, m] : moods)
            // Kept: a blink or a burn must not change the head's size.
            f.push_back(
                kept(frame(p + suffix + ".png", kPiece, kPiece,
                           [a, m = m](cairo_t* cr, double w, double) { drawAnimal(cr, a, m, 0, 0, w); })));
        f.push_back(frame(p + "_feather.png", 28, 28,
                          [a](cairo_t* cr, double w, double h) { drawFeather(cr, a, w, h); }));
    }
    f.push_back(frame("lock_1.png", kPiece, kPiece, fx::lock));
    const char* parts[4] = {"lt", "rt", "lb", "rb"};
    for (int q = 0; q < 4; ++q)
        // Kept: the quarters are cut from the whole lock and meet where they were cut.
        f.push_back(
            kept(frame(std::string("lock_1_break") + parts[q] + ".png", kPiece / 2, kPiece / 2,
                       [q](cairo_t* cr, double w, double h) { fx::lockPiece(cr, w, h, q % 2, q / 2); })));
    f.push_back(frame("bone.png", kPiece, kPiece, fx::bone));
    // The clear's pop and the held piece's shadow (the game's own effects, beside the named art).
    f.push_back(frame("pop_ring.png", 96, 96, fx::popRing));
    f.push_back(frame("pop_dot.png", 20, 20, fx::popDot));
    f.push_back(frame("lift_shadow.png", kPiece + 12, kPiece + 12, fx::liftShadow));
    // The bars span the board (469 x 603) with a little overshoot; kept, as they run past the
    // board's sides on purpose.
    f.push_back(kept(frame("lightning_h.png", 520, 60,
                           [](cairo_t* cr, double w, double h) { fx::lightningBar(cr, w, h, true); })));
    f.push_back(kept(frame("lightning_v.png", 60, 650,
                           [](cairo_t* cr, double w, double h) { fx::lightningBar(cr, w, h, false); })));

    // Prop buttons on the game screen (80 x 88) and prop toggles in the lobbies (104 x 108).
    const std::pair<const char*, Icon> items[] = {
        {"storm", Icon::Storm}, {"rocket", Icon::Rocket},     {"wand", Icon::Wand},  {"key", Icon::Key},
        {"lock", Icon::Lock},   {"bantouch", Icon::BanTouch}, {"uprow", Icon::UpRow}};
    for (auto [name, ic] : items) {
        Icon icn = ic;
        addPair(f, std::string("item_") + name, 80, 88, [icn](cairo_t* cr, double w, double h, bool pressed) {
            tileButton(cr, w, h, pal::bamboo, pressed,
                       [icn](cairo_t* c, double cx, double cy, double bw, double) {
                           icon(c, icn, cx, cy, bw * 0.92);
                       });
        });
        std::string propName = std::string(name) == "storm" ? "strom" : name;
        addPair(f, "props_" + propName, 104, 108, [icn](cairo_t* cr, double w, double h, bool picked) {
            // Picked reads as chosen, not as pressed or disabled: a bright golden rim and face
            // glow round the full-strength icon.
            tileButton(cr, w, h, picked ? Color::hex(0xffb02e) : pal::bamboo, false,
                       [icn, picked](cairo_t* c, double cx, double cy, double bw, double bh) {
                           if (picked) {
                               roundRect(c, cx - bw / 2, cy - bh / 2, bw, bh, 11);
                               rgrad(c, cx, cy, bw * 0.7, Color::hex(0xfff3b0, 0.95),
                                     Color::hex(0xffd34d, 0.6));
                               cairo_fill(c);
                           }
                           icon(c, icn, cx, cy, bw * 0.86);
                       });
            if (picked) {
                roundRect(cr, 1.5, 1.5, w - 3, h - 3 - 4, 18);
                stroke(cr, Color::hex(0xffe066), 3);
                // A picked prop also carries a tick, so the state never rests on colour alone.
                circle(cr, w - 22, 24, 15);
                fillStroke(cr, Color::hex(0x4caf50), pal::outline, 2.5);
                icon(cr, Icon::Check, w - 22, 24, 24);
            }
        });
    }
    for (int k = 1; k <= 3; ++k)
        // Kept: grass runs on past both sides of the screen.
        f.push_back(kept(frame("mainmenu_grass" + std::to_string(k) + ".png", 640, 140,
                               [k](cairo_t* cr, double w, double h) { scenery::grass(cr, w, h, k - 1); })));

    f.push_back(frame("coin_icon.png", 44, 44,
                      [](cairo_t* cr, double w, double h) { icon(cr, Icon::Coin, w / 2, h / 2, w); }));
    f.push_back(frame("coin_cost.png", 40, 40,
                      [](cairo_t* cr, double w, double h) { icon(cr, Icon::Tag, w / 2, h / 2, w); }));
    auto roundIcon = [&f](const std::string& base, int w, int h, Color c, Icon ic) {
        addPair(f, base, w, h, [c, ic](cairo_t* cr, double fw, double fh, bool pressed) {
            roundButton(cr, fw, fh, c, pressed, [ic](cairo_t* cc, double cx, double cy, double d, double) {
                icon(cc, ic, cx, cy, d * 0.62);
            });
        });
    };
    roundIcon("coin_return", 100, 84, Color::hex(0xf0624d), Icon::Back);
    roundIcon("help", 76, 80, Color::hex(0x48a9e6), Icon::Question);
    roundIcon("about", 76, 80, Color::hex(0x6cc644), Icon::Info);
    roundIcon("arrow_left", 76, 86, Color::hex(0xffa53a), Icon::ArrowLeft);
    roundIcon("arrow_right", 76, 86, Color::hex(0xffa53a), Icon::ArrowRight);
    roundIcon("classic_play", 84, 88, Color::hex(0x6cc644), Icon::Play);
    roundIcon("classic_pause", 84, 88, Color::hex(0xffa53a), Icon::Pause);
    roundIcon("pause_sound_on", 84, 88, Color::hex(0x48a9e6), Icon::SoundOn);
    roundIcon("pause_sound_off", 84, 88, Color::hex(0xa9a39a), Icon::SoundOff);
    f.push_back(frame("setting_open.png", 120, 56,
                      [](cairo_t* cr, double w, double h) { scenery::switchToggle(cr, w, h, true); }));
    f.push_back(frame("setting_close.png", 120, 56,
                      [](cairo_t* cr, double w, double h) { scenery::switchToggle(cr, w, h, false); }));
    f.push_back(frame("animal.png", 84, 84, [](cairo_t* cr, double w, double h) {
        star(cr, w / 2, h / 2, w * 0.48, w * 0.34, 12);
        gradStroke(cr, 0, h, Color::hex(0xfff3a0), pal::orange, pal::outline, 2.5);
        icon(cr, Icon::Paw, w / 2, h / 2, w * 0.5);
    }));
    f.push_back(frame("challenge_vs_small.png", 76, 60, [](cairo_t* cr, double w, double h) {
        TextStyle s;
        s.size = h * 0.7;
        s.top = Color::hex(0xfff3a0);
        s.bottom = pal::orange;
        s.outline = pal::outline;
        s.outlineWidth = 7;
        s.weight = 2.5;
        s.shadow = 3;
        Text::centered(cr, "VS", "en", w / 2, h / 2, s, w - 4);
    }));
    f.push_back(frame("vs_myhead_small.png", 56, 56, [](cairo_t* cr, double w, double h) {
        avatar(cr, w, h, Animal::Panda, pal::blue, false);
    }));
    f.push_back(frame("vs_myhead_medium.png", 104, 104, [](cairo_t* cr, double w, double h) {
        avatar(cr, w, h, Animal::Panda, pal::blue, false);
    }));
    f.push_back(frame("vs_rivalhead_small.png", 56, 56, [](cairo_t* cr, double w, double h) {
        avatar(cr, w, h, Animal::Bear, pal::red, false);
    }));
    f.push_back(frame("vs_rivalhead_medium.png", 104, 104, [](cairo_t* cr, double w, double h) {
        avatar(cr, w, h, Animal::Bear, pal::red, false);
    }));
    f.push_back(frame("challenge_head_medium.png", 104, 104, [](cairo_t* cr, double w, double h) {
        avatar(cr, w, h, Animal::Panda, Color::hex(0xa9a39a), true);
    }));
    f.push_back(frame("challenge_panda_smile.png", 130, 120,
                      [](cairo_t* cr, double w, double h) { pandaPeek(cr, w, h, Mood::Happy); }));
    f.push_back(frame("challenge_panda_cry.png", 130, 120,
                      [](cairo_t* cr, double w, double h) { pandaPeek(cr, w, h, Mood::Cry); }));
    f.push_back(frame("panda_head.png", 130, 120,
                      [](cairo_t* cr, double w, double h) { pandaPeek(cr, w, h, Mood::Normal); }));
    f.push_back(frame("waiting_roteimage.png", 120, 120, scenery::spinner));
    f.push_back(frame("rank_slider.png", 24, 44, scenery::sliderThumb));
    f.push_back(frame("rank_slider_back.png", 24, 520, scenery::sliderBack));
    // Kept: a rule is its line, edge to edge in height.
    f.push_back(kept(frame("rank_line.png", 454, 4, scenery::rule)));
    f.push_back(kept(frame("gameover_line.png", 440, 6, scenery::rule)));
    // Bar and backing share size and anchor; the bar is inset inside its frame.
    f.push_back(frame("classic_progress_back.png", 480, 18, scenery::progressBack));
    f.push_back(frame("classic_progress.png", 480, 18,
                      [](cairo_t* cr, double w, double h) { scenery::progressFill(cr, w, h, false); }));
    f.push_back(frame("input_background.png", 380, 60, scenery::inputBox));
    f.push_back(frame("coin_background.png", 270, 50, scenery::capsule));
    f.push_back(frame("challenge_name_background.png", 150, 40, scenery::namePlate));
    f.push_back(frame("props_back.png", 130, 150, scenery::slotBack));
    f.push_back(frame("props_descr_background.png", 510, 110,
                      [](cairo_t* cr, double w, double h) { card(cr, 0, 0, w, h, 22, pal::paper, 0.95); }));
    return f;
}

// Large art: the backgrounds of the game screen.
std::vector<FrameSpec> common2Frames() {
    std::vector<FrameSpec> f;
    f.push_back(frame("helpabout_back.jpg", 640, 1136, scenery::groveBackground));
    f.push_back(frame("classic_container.png", 590, 925, scenery::boardContainer));
    // Kept: the band runs from edge to edge of the screen.
    f.push_back(kept(frame("classic_top.png", 640, 60, scenery::topFrame)));
    f.push_back(frame("classic_bg2.png", 640, 260,
                      [](cairo_t* cr, double w, double h) { scenery::topBar(cr, w, h, false); }));
    f.push_back(frame("classic_bg3.png", 640, 260,
                      [](cairo_t* cr, double w, double h) { scenery::topBar(cr, w, h, true); }));
    // The right decoration is placed at x 401 and must leave the board (up to x 554) clear.
    // Kept: the stalks grow on above and below the screen.
    f.push_back(kept(frame("bamboo_decorate_left.png", 80, 900, scenery::decorationLeft)));
    f.push_back(kept(frame("bamboo_decorate_right.png", 239, 900, scenery::decorationRight)));
    f.push_back(frame("lose_warning.png", 520, 650, scenery::loseWarning));
    f.push_back(frame("challenge_props_back.png", 640, 100, scenery::propsBar));
    return f;
}

// Panels of the menus and overlays.
std::vector<FrameSpec> common3Frames() {
    std::vector<FrameSpec> f;
    f.push_back(frame("gameover_back.png", 520, 600, panelBamboo));
    // Kept: its crossed stalks are cut off square at the frame on purpose.
    f.push_back(kept(frame("pause_bamboo.png", 420, 300, scenery::bambooFrameBoard)));
    f.push_back(frame("setting_bg.png", 520, 500, panelBamboo));
    f.push_back(frame("props_background.png", 640, 460, panelWood));
    f.push_back(frame("rank_info_back.png", 500, 540, panelBamboo));
    f.push_back(frame("helpabout_info_back.png", 560, 600, panelBamboo));
    f.push_back(frame("challenge_head_back.png", 600, 210, scenery::headBack));
    f.push_back(frame("alertbg.png", 480, 280, panelBamboo));
    f.push_back(frame("mainmenu_logo_back.png", 560, 280, scenery::logoBack));
    // Kept: the signpost's stalk is planted below and cut square above; the buttons sit on it.
    f.push_back(kept(frame("mainmenu_button_back.png", 340, 560, scenery::buttonBack)));
    f.push_back(frame("mainmenu_animal.png", 240, 330, menuAnimals));
    f.push_back(frame("sunshine.png", 320, 320, scenery::sunshine));
    f.push_back(frame("getcoin_background.png", 560, 780, panelBamboo));
    f.push_back(frame("level_tips.png", 491, 158, scenery::levelBoard));
    f.push_back(frame("challenge_waiting_label_back.png", 640, 120, scenery::titleBand));
    // The help and about screens' banner: their titles stand 84 to 148 above its bottom, so the
    // ribbon's band is drawn round that line rather than in the frame's middle.
    f.push_back(frame("challenge_lable_back.png", 640, 150,
                      [](cairo_t* cr, double w, double) { ribbon(cr, 8, 2, w - 16, 75, pal::bamboo); }));
    const std::pair<const char*, int> packs[] = {
        {"600", 5}, {"1300", 7}, {"2000", 8}, {"3400", 10}, {"5000", 12}};
    for (auto [n, coins] : packs)
        f.push_back(frame(std::string("getcoin_") + n + ".png", 100, 100,
                          [c = coins](cairo_t* cr, double w, double h) { coinPack(cr, w, h, c, c >= 12); }));
    // The price button stands in the right third of a shop card: drawn a little narrower than
    // its frame (which stays the touch area) so it ends inside the card.
    addPair(f, "getcoin_button", 150, 62, [](cairo_t* cr, double w, double h, bool pressed) {
        const double inset = 16;
        cairo_translate(cr, inset, 0);
        pillButton(cr, w - 2 * inset, h, Color::hex(0x6cc644), pressed, nullptr);
    });
    return f;
}

std::vector<FrameSpec> newshopFrames() {
    std::vector<FrameSpec> f;
    // The shop's list is as wide as this panel and its rows are a sixth of its height.
    f.push_back(frame("newshop_background.png", 440, 700, shop::shopPanel));
    // A sixth of the panel's 700 is about 116.7, so a row picture of 112 leaves a gap of nearly 5
    // between rows.
    f.push_back(frame("shopitem_bg.png", 440, 112, scenery::shopItem));
    const std::pair<const char*, int> packs[] = {{"10", 2},   {"110", 3},   {"230", 4},
                                                 {"500", 5},  {"880", 6},   {"1330", 7},
                                                 {"1880", 8}, {"4100", 10}, {"6666", 12}};
    // These files share the getcoin_ prefix with those of common3, but no number occurs in both
    // lists, so the names stay distinct across the two sheets.
    for (auto [n, coins] : packs)
        f.push_back(frame(std::string("getcoin_") + n + ".png", 90, 90,
                          [c = coins](cairo_t* cr, double w, double h) { coinPack(cr, w, h, c, c >= 12); }));
    return f;
}

std::vector<FrameSpec> loadingSheetFrames() {
    std::vector<FrameSpec> f;
    f.push_back(frame("loading_bg.jpg", 640, 1136, scenery::loadingBackground));
    // The words of every language go into this one sheet, unlike the lang_ sheets, which hold one
    // language each. The loop keeps the returned vector alive while its frames are moved out.
    for (const auto& lang : languages())
        for (auto& w : words::loadingFrames(lang)) f.push_back(std::move(w));
    // Bar and backing share one anchor point, like the game's progress bar.
    f.push_back(frame("loading_proc_back.png", 388, 30, scenery::progressBack));
    // Same painter as classic_progress.png, with the flag set to true here and false there.
    f.push_back(frame("loading_proc.png", 388, 30,
                      [](cairo_t* cr, double w, double h) { scenery::progressFill(cr, w, h, true); }));
    return f;
}

std::vector<FrameSpec> propsEffectFrames() {
    std::vector<FrameSpec> f;
    // An 84-pixel overlay reaches 9 pixels past each side of a 66-pixel piece. Changing kOverlay
    // resizes all the effects that use it, in this sheet and the next.
    addAnim(f, "fire", 12, kOverlay, kOverlay, fx::fire);
    addAnim(f, "fireEffect", 12, kOverlay, kOverlay, fx::fireEffect);
    addAnim(f, "lightning", 12, kOverlay, kOverlay, fx::lightning);
    addAnim(f, "spark", 4, 48, 48, fx::spark);
    addAnim(f, "blackhole", 12, kOverlay, kOverlay, fx::blackhole);
    addAnim(f, "blackholeEffect", 24, 130, 130, fx::blackholeEffect);
    return f;
}

std::vector<FrameSpec> propsEffect2Frames() {
    std::vector<FrameSpec> f;
    addAnim(f, "bomb", 16, 160, 160, fx::bomb);
    addAnim(f, "light", 12, kOverlay, kOverlay, fx::light);
    // The rocket flies along the bottom row (y 98..165) from the right edge.
    addAnim(f, "rocket", 3, 240, 72, fx::rocket);
    // The storm stands on design y 300 over the middle of the board.
    addAnim(f, "strom", 24, 260, 400, fx::storm);
    return f;
}

std::vector<FrameSpec> propsEffect3Frames() {
    std::vector<FrameSpec> f;
    // The 23 frames of 360 x 360 come to nearly 3 million pixels, about as many as the whole of
    // propseffect2, so this sheet grows quickly with the frame count or size.
    addAnim(f, "wand", 23, 360, 360, fx::wand);
    return f;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Adding a tag adds two sheets, lang_ and lang2_, and another set of words to the loading
// sheet; the functions in words are called with each tag.
const std::vector<std::string>& languages() {
    static const std::vector<std::string> l = {"en", "zh"};
    return l;
}

// Builds the whole list anew on each call and returns it by value. With two languages that is 12
// sheets: loading, four for the languages and seven shared ones.
std::vector<SheetSpec> allSheets() {
    std::vector<SheetSpec> s;
    s.push_back({"loading", loadingSheetFrames()});
    for (const auto& lang : languages()) {
        s.push_back({"lang_" + lang, words::langFrames(lang)});
        s.push_back({"lang2_" + lang, words::lang2Frames(lang)});
    }
    s.push_back({"common", commonFrames()});
    s.push_back({"common2", common2Frames()});
    s.push_back({"common3", common3Frames()});
    s.push_back({"newshop", newshopFrames()});
    s.push_back({"propseffect", propsEffectFrames()});
    s.push_back({"propseffect2", propsEffect2Frames()});
    s.push_back({"propseffect3", propsEffect3Frames()});
    return s;
}

}  // namespace assetgen

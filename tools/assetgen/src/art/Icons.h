#pragma once
#include <cairo.h>

namespace assetgen::art {

// Pictograms shared by buttons, props and captions.
enum class Icon {
    Storm,
    Rocket,
    Wand,
    Key,
    Lock,
    BanTouch,
    UpRow,
    Coin,
    Tag,
    Play,
    Pause,
    SoundOn,
    SoundOff,
    Question,
    Info,
    ArrowLeft,
    ArrowRight,
    Back,
    Share,
    Clock,
    Paw,
    Star,
    Check,
    Close
};

// Draws the icon centred on (cx, cy) fitting a square of side s.
void icon(cairo_t* cr, Icon i, double cx, double cy, double s);
// A pile of `coins` gold coins (1 to 12) fitting w x h centred on (cx, cy).
void coinPile(cairo_t* cr, int coins, double cx, double cy, double w, double h);

}  // namespace assetgen::art

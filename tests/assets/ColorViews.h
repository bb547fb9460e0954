#pragma once
// How players with different colour vision see a picture: the four views the art is checked
// in, and CIELAB for measuring how far apart two colours look.
#include <array>
#include <string>

namespace assettest {

enum class View { Normal, Greyscale, Deuteranopia, Protanopia };
constexpr std::array<View, 4> kViews = {View::Normal, View::Greyscale, View::Deuteranopia, View::Protanopia};
const char* viewName(View v);

// Linear-light RGB in [0, 1].
struct Linear {
    double r = 0, g = 0, b = 0;
};
struct Lab {
    double L = 0, a = 0, b = 0;
};

Linear toLinear(unsigned char r, unsigned char g, unsigned char b);
// Back to 8-bit sRGB, rounded and clamped.
void toSrgb(const Linear& c, unsigned char out[3]);
// The colour as seen in `v`: greyscale keeps the luminance; the two dichromacies use the
// full-severity simulation of Machado, Oliveira and Fernandes (2009), in linear RGB.
Linear inView(const Linear& c, View v);
Lab toLab(const Linear& c);
// CIE76 colour difference.
double deltaE(const Lab& x, const Lab& y);
// CIEDE2000 colour difference (closer to what the eye sees than CIE76, most of all in the
// browns and blues).
double deltaE00(const Lab& x, const Lab& y);

}  // namespace assettest

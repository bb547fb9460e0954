#pragma once
#include <cstdint>

namespace assetgen {

// An RGBA colour with components in [0, 1]; built from 0xRRGGBB literals.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(double r_, double g_, double b_, double a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // From a 24-bit hex value and an optional alpha.
    static constexpr Color hex(uint32_t rgb, double alpha = 1.0) {
        return Color(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
    }
    // Linear mix towards o by t (0 keeps this colour, 1 gives o).
    constexpr Color mix(const Color& o, double t) const {
        return Color(r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t);
    }
    constexpr Color darker(double t) const { return mix(Color(0, 0, 0, a), t); }
    constexpr Color lighter(double t) const { return mix(Color(1, 1, 1, a), t); }
    constexpr Color alpha(double na) const { return Color(r, g, b, na); }
};

// The grove palette every family of art draws from, so the screens match.
namespace pal {
constexpr Color outline = Color::hex(0x4a2e17);
constexpr Color bamboo = Color::hex(0x7cc242);
constexpr Color bambooDark = Color::hex(0x3f7d20);
constexpr Color bambooLight = Color::hex(0xc4e88a);
constexpr Color leaf = Color::hex(0x5aa832);
constexpr Color cream = Color::hex(0xfff6dc);
constexpr Color paper = Color::hex(0xfffbef);
constexpr Color wood = Color::hex(0xc98a4b);
constexpr Color woodDark = Color::hex(0x8a5a2b);
constexpr Color woodLight = Color::hex(0xe7b877);
constexpr Color sky = Color::hex(0xdff3d0);
constexpr Color orange = Color::hex(0xff9f1c);
constexpr Color red = Color::hex(0xe84a3c);
constexpr Color blue = Color::hex(0x3ba7e0);
constexpr Color yellow = Color::hex(0xffd23f);
constexpr Color gold = Color::hex(0xf5b82e);
constexpr Color purple = Color::hex(0x8e5bd6);
constexpr Color white = Color(1, 1, 1, 1);
constexpr Color black = Color(0, 0, 0, 1);
constexpr Color ink = Color::hex(0x2b2118);
}  // namespace pal

}  // namespace assetgen

/*
 * Converts 8-bit sRGB colours to linear light, simulates how they look in each View and measures
 * how far apart two of them are. A colour goes through toLinear first, because the matrices and
 * luminance weights apply to linear light. From there it may pass through inView, then goes to
 * toLab for measuring or toSrgb for output. The functions keep no changing state, so calls do not
 * affect each other.
 */
#include "ColorViews.h"

#include <algorithm>
#include <cmath>

namespace assettest {

const char* viewName(View v) {
    switch (v) {
        case View::Normal: return "normal";
        case View::Greyscale: return "greyscale";
        case View::Deuteranopia: return "deuteranopia";
        case View::Protanopia: return "protanopia";
    }
    return "?";
}

namespace {
// The sRGB curve: a straight line near black, a power above it. 10 / 255 = 0.039 takes the line
// and gives about 0.003.
double decode(unsigned char c) {
    double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double encode(double v) {
    // Clamping first keeps the rounded result in toSrgb within 0 to 255, so the cast to a byte
    // cannot wrap.
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}
Linear apply(const double m[3][3], const Linear& c) {
    return {m[0][0] * c.r + m[0][1] * c.g + m[0][2] * c.b, m[1][0] * c.r + m[1][1] * c.g + m[1][2] * c.b,
            m[2][0] * c.r + m[2][1] * c.g + m[2][2] * c.b};
}
double luminance(const Linear& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
}  // namespace

Linear toLinear(unsigned char r, unsigned char g, unsigned char b) {
    return {decode(r), decode(g), decode(b)};
}

void toSrgb(const Linear& c, unsigned char out[3]) {
    out[0] = static_cast<unsigned char>(std::lround(encode(c.r) * 255));
    out[1] = static_cast<unsigned char>(std::lround(encode(c.g) * 255));
    out[2] = static_cast<unsigned char>(std::lround(encode(c.b) * 255));
}

Linear inView(const Linear& c, View v) {
    // Each row of both matrices sums to 1 within rounding, so greys stay as they are.
    static const double deutan[3][3] = {
        {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
    static const double protan[3][3] = {
        {0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}};
    Linear out = c;
    switch (v) {
        case View::Normal: break;
        case View::Greyscale: {
            double y = luminance(c);
            out = {y, y, y};
            break;
        }
        case View::Deuteranopia: out = apply(deutan, c); break;
        case View::Protanopia: out = apply(protan, c); break;
    }
    // The negative matrix entries can push a channel out of range: pure blue gets a red of -0.228
    // under `deutan`, which becomes 0.
    out.r = std::clamp(out.r, 0.0, 1.0);
    out.g = std::clamp(out.g, 0.0, 1.0);
    out.b = std::clamp(out.b, 0.0, 1.0);
    return out;
}

Lab toLab(const Linear& c) {
    // sRGB primaries, D65 white.
    double x = (0.4124564 * c.r + 0.3575761 * c.g + 0.1804375 * c.b) / 0.95047;
    double y = 0.2126729 * c.r + 0.7151522 * c.g + 0.0721750 * c.b;
    double z = (0.0193339 * c.r + 0.1191920 * c.g + 0.9503041 * c.b) / 1.08883;
    // Dividing by the white point above makes white 1, 1, 1, hence L = 100 and a = b = 0. The line
    // used for small `t` meets the cube root at 6/29.
    auto f = [](double t) {
        const double d = 6.0 / 29;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double deltaE(const Lab& x, const Lab& y) { return std::hypot(x.L - y.L, x.a - y.a, x.b - y.b); }

double deltaE00(const Lab& x, const Lab& y) {
    // Sharma, Wu and Dalal (2005), with kL = kC = kH = 1.
    const double deg = M_PI / 180;
    double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b), cm = (c1 + c2) / 2;
    // Raises `a` by up to half for colours near grey; the effect fades as the mean chroma grows.
    double g = 0.5 * (1 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
    double a1 = x.a * (1 + g), a2 = y.a * (1 + g);
    double cp1 = std::hypot(a1, x.b), cp2 = std::hypot(a2, y.b);
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = std::atan2(b, a);
        return h < 0 ? h + 2 * M_PI : h;
    };
    double h1 = hue(x.b, a1), h2 = hue(y.b, a2);
    double dL = y.L - x.L, dC = cp2 - cp1, dh = 0;
    // Takes the short way round the hue circle: 350 to 10 degrees is -340, which becomes 20. A
    // grey has no hue, so its difference stays 0.
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > M_PI) dh -= 2 * M_PI;
        if (dh < -M_PI) dh += 2 * M_PI;
    }
    double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2);
    // If either colour is grey its hue is 0, so the plain sum is already the other's hue.
    // Otherwise the mean is taken across the shorter arc: 350 and 10 give 0, not 180.
    double lm = (x.L + y.L) / 2, cpm = (cp1 + cp2) / 2, hm = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::abs(h1 - h2) <= M_PI)
            hm = (h1 + h2) / 2;
        else
            hm = (h1 + h2 < 2 * M_PI) ? (h1 + h2 + 2 * M_PI) / 2 : (h1 + h2 - 2 * M_PI) / 2;
    }
    double t = 1 - 0.17 * std::cos(hm - 30 * deg) + 0.24 * std::cos(2 * hm) +
               0.32 * std::cos(3 * hm + 6 * deg) - 0.20 * std::cos(4 * hm - 63 * deg);
    // Peaks at a mean hue of 275 degrees, in the blues, and feeds the term in `rt` that ties
    // chroma and hue together.
    double dTheta = 30 * deg * std::exp(-std::pow((hm / deg - 275) / 25, 2));
    double rc = 2 * std::sqrt(std::pow(cpm, 7) / (std::pow(cpm, 7) + std::pow(25.0, 7)));
    double sl = 1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
    double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    double rt = -std::sin(2 * dTheta) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

}  // namespace assettest

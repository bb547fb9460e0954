#pragma once
#include <cairo.h>

#include "Color.h"

// The drawing kit: small shape and paint helpers over cairo that every art family uses.
namespace assetgen::draw {

// Sets a solid source colour.
void source(cairo_t* cr, const Color& c);
// Sets a vertical linear gradient source from colour a at y0 to colour b at y1.
void vgrad(cairo_t* cr, double y0, double y1, const Color& a, const Color& b);
// Sets a horizontal linear gradient source from a at x0 to b at x1.
void hgrad(cairo_t* cr, double x0, double x1, const Color& a, const Color& b);
// Sets a radial gradient source from a at the centre to b at radius r.
void rgrad(cairo_t* cr, double cx, double cy, double r, const Color& a, const Color& b);

// Adds a rounded-rectangle path (radius clamped to half the smaller side).
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Adds an ellipse path centred at (cx, cy).
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// Adds a circle path.
void circle(cairo_t* cr, double cx, double cy, double r);
// Adds a closed regular star path with n points.
void star(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int n, double rot = 0);

// Fills the current path with c, keeping the path.
void fillKeep(cairo_t* cr, const Color& c);
// Fills the current path with c and clears it.
void fill(cairo_t* cr, const Color& c);
// Strokes the current path with c at width w and clears it.
void stroke(cairo_t* cr, const Color& c, double w);
// Fills with `fillColor` then outlines with `line` at width w; clears the path.
void fillStroke(cairo_t* cr, const Color& fillColor, const Color& line, double w);
// Fills the current path with a vertical gradient over [y0, y1], then outlines it; clears the path.
void gradStroke(cairo_t* cr, double y0, double y1, const Color& top, const Color& bottom, const Color& line,
                double w);

// A soft drop shadow of a rounded rectangle (drawn before the shape itself).
void shadowRect(cairo_t* cr, double x, double y, double w, double h, double r, double blur, double alpha);

// A flat "glossy" highlight band across the top part of a rounded rectangle.
void gloss(cairo_t* cr, double x, double y, double w, double h, double r, double alpha = 0.35);

// A bamboo stalk from (x, y0) to (x, y1) of width w with nodes every `seg` units.
void bambooStalk(cairo_t* cr, double x, double y0, double y1, double w, double seg, const Color& base);
// A bamboo leaf at (x, y), pointing along angle `ang` (radians), of length len.
void bambooLeaf(cairo_t* cr, double x, double y, double ang, double len, const Color& c);

// Deterministic pseudo-random numbers for scattered detail (same seed, same art).
class Rng {
public:
    explicit Rng(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    // Uniform in [0, 1).
    double next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return (m_state & 0xffffff) / double(0x1000000);
    }
    // Uniform in [a, b).
    double range(double a, double b) { return a + (b - a) * next(); }

private:
    uint32_t m_state;
};

}  // namespace assetgen::draw

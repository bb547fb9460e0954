#pragma once
#include <cairo.h>

#include <functional>

#include "../Color.h"

namespace assetgen::art {

// Draws the content of a button centred on (cx, cy) inside a face of size w x h.
using ContentFn = std::function<void(cairo_t* cr, double cx, double cy, double w, double h)>;

// A rounded "candy" button filling w x h: gradient face, dark outline and a lip below.
// Pressed buttons are darker, lose their lip and sit 4 px lower, content included.
void pillButton(cairo_t* cr, double w, double h, const Color& base, bool pressed, const ContentFn& content);
// A round button of diameter min(w, h), centred, with the same pressed treatment.
void roundButton(cairo_t* cr, double w, double h, const Color& base, bool pressed, const ContentFn& content);
// A square-ish tile button (props and items) with a cream face and a coloured rim.
void tileButton(cairo_t* cr, double w, double h, const Color& rim, bool pressed, const ContentFn& content);

// A cream paper panel with a bamboo frame and a soft shadow, inside the rectangle.
void bambooPanel(cairo_t* cr, double x, double y, double w, double h, double radius = 26);
// A wooden board with planks and pegs.
void woodPanel(cairo_t* cr, double x, double y, double w, double h, double radius = 18);
// A plain rounded cream card with a thin brown outline (inner boxes, rows).
void card(cairo_t* cr, double x, double y, double w, double h, double radius, const Color& face,
          double alpha = 1.0);
// A green ribbon band across w with folded ends (title backings).
void ribbon(cairo_t* cr, double x, double y, double w, double h, const Color& base);

}  // namespace assetgen::art

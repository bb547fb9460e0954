#pragma once
#include <cairo.h>

#include <string>
#include <vector>

#include "Color.h"

namespace assetgen {

// The two Latin faces: the display face of titles and buttons, and the rounded face of body text.
// Chinese has one face for both.
enum class Face { Display, Body };

// How a line of text is painted: a vertical gradient fill, an outline drawn under the fill and an
// optional drop shadow.
struct TextStyle {
    double size = 32;
    Color top = pal::white;
    Color bottom = pal::white;
    Color outline = pal::outline;
    double outlineWidth = 0;  // total stroke width; half of it shows outside the glyphs
    double shadow = 0;        // drop-shadow offset in pixels, 0 for none
    double weight = 0;        // extra same-colour stroke that thickens the regular faces
    Face face = Face::Display;
};

// Text through cairo with the fonts the game ships: the CJK-capable face for Chinese, the Latin
// faces otherwise. init() must succeed before any drawing.
class Text {
public:
    // Loads the faces from the given files; returns false with a message in `error` on failure.
    static bool init(const std::string& latinPath, const std::string& roundedPath, const std::string& cjkPath,
                     std::string& error);
    // The face used for text of language `lang` ("zh" picks the CJK face).
    static cairo_font_face_t* face(const std::string& lang, Face face = Face::Display);

    // Width of `s` at `size` in the face of `lang` (advance, not ink).
    static double width(cairo_t* cr, const std::string& s, const std::string& lang, double size,
                        Face face = Face::Display);
    // Draws one line centred on (cx, cy) by its ink box; shrinks the size so it fits `maxWidth`
    // (0 = no limit). Returns the size used.
    static double centered(cairo_t* cr, const std::string& s, const std::string& lang, double cx, double cy,
                           TextStyle st, double maxWidth = 0);
    // Draws one line with its ink ending at `right` and its baseline at y (Chinese: its ink's
    // bottom); shrinks the size so it
    // fits `maxWidth` (0 = no limit). Returns the size used.
    static double rightOnBaseline(cairo_t* cr, const std::string& s, const std::string& lang, double right,
                                  double y, TextStyle st, double maxWidth = 0);
    // The same with its ink starting at `left`.
    static double leftOnBaseline(cairo_t* cr, const std::string& s, const std::string& lang, double left,
                                 double y, TextStyle st, double maxWidth = 0);
    // Draws one line with its left end at x and its baseline at y.
    static void at(cairo_t* cr, const std::string& s, const std::string& lang, double x, double y,
                   const TextStyle& st);
    // Breaks `s` into lines no wider than maxWidth (words for Latin, characters for Chinese).
    static std::vector<std::string> wrap(cairo_t* cr, const std::string& s, const std::string& lang,
                                         double size, double maxWidth, Face face = Face::Display);
    // Draws wrapped text into the box, lines centred or left-aligned, starting at `top`; the
    // lines are balanced (as narrow as keeps their count). Returns the y below the last line.
    static double paragraph(cairo_t* cr, const std::string& s, const std::string& lang, double x, double top,
                            double w, const TextStyle& st, bool centre, double lineGap = 1.35);
    // paragraph() with its lines' ink centred on `cy` instead of starting at a top.
    static void paragraphAround(cairo_t* cr, const std::string& s, const std::string& lang, double x,
                                double cy, double w, const TextStyle& st, bool centre, double lineGap = 1.35);

private:
    static std::vector<std::string> balancedLines(cairo_t* cr, const std::string& s, const std::string& lang,
                                                  double w, const TextStyle& st);
    static void paint(cairo_t* cr, const std::string& s, double x, double y, const TextStyle& st);
    static double onBaseline(cairo_t* cr, const std::string& s, const std::string& lang, double end, double y,
                             TextStyle st, double maxWidth, bool endIsRight);
};

}  // namespace assetgen

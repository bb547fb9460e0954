#include "BitmapFont.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Png.h"
#include "Text.h"

namespace assetgen {

namespace {
struct Glyph {
    char c;
    double xb, yb, w, h, adv;
    int px = 0, py = 0, pw = 0, ph = 0;
};
}  // namespace

const std::string& bitmapFontChars() {
    static const std::string chars = " 0123456789x$.y+-:/%,";
    return chars;
}

std::vector<BitmapFontSpec> allBitmapFonts() {
    const Color brown = pal::outline;
    return {
        {"coin_number", 36, Color::hex(0xfff3a0), Color::hex(0xf5a623), brown, 6, 1.5, 0},
        {"combo_number", 40, Color::hex(0xffe08a), Color::hex(0xff6a00), brown, 7, 2, 2},
        {"coutdown_number", 80, Color::hex(0xffffff), Color::hex(0xffe9a0), Color::hex(0x3f2412), 12, 3, 4},
        {"getcoin_number", 28, Color::hex(0xffffff), Color::hex(0xf0f0f0), Color::hex(0x2f5d12), 6, 1.2, 0},
        // The classic level and score stand on their labels' bottoms at 845, on one baseline 14
        // above it. The versus scores are centred at 828 after captions whose frames start at
        // 830: a 15-unit box puts their baseline at 834.5, room for the captions' outline below.
        {"level_number", 28, Color::hex(0xfff3a0), Color::hex(0xffc21a), brown, 6, 1.5, 0, 40, 14},
        {"point_number", 28, Color::hex(0xffffff), Color::hex(0xd6efff), Color::hex(0x1f4f7a), 6, 1.5, 0, 15,
         14},
        {"props_number", 26, Color::hex(0xffffff), Color::hex(0xf3f3f3), brown, 6, 1.2, 0},
        // Floating scores sit one per 67-unit cell: "200" must stay narrower than a cell, or
        // the labels of a cleared row run together.
        {"score_number", 22, Color::hex(0xfffbe0), Color::hex(0xffd23f), Color::hex(0x8a3b00), 5, 1.2, 0},
    };
}

namespace {
double padOf(const BitmapFontSpec& spec) {
    return std::ceil(spec.outlineWidth / 2 + spec.weight / 2 + spec.shadow + 1);
}

// Glyph extents of every character and the line box they share.
BitmapFontMetrics measureGlyphs(const BitmapFontSpec& spec, std::vector<Glyph>& glyphs) {
    const std::string& chars = bitmapFontChars();
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* pc = cairo_create(probe);
    cairo_set_font_face(pc, Text::face("en"));
    cairo_set_font_size(pc, spec.size);
    const double pad = padOf(spec);
    double top = 0, bottom = 0;
    for (char c : chars) {
        char s[2] = {c, 0};
        cairo_text_extents_t e;
        cairo_text_extents(pc, s, &e);
        glyphs.push_back({c, e.x_bearing, e.y_bearing, e.width, e.height, e.x_advance});
        if (c != ' ') {
            top = std::max(top, -e.y_bearing);
            bottom = std::max(bottom, e.y_bearing + e.height);
        }
    }
    cairo_destroy(pc);
    cairo_surface_destroy(probe);
    return {int(std::ceil(top + pad)), int(std::ceil(top + bottom + 2 * pad))};
}

// The glyphs' baseline above the bottom of their own box.
int baselineAboveOf(const BitmapFontMetrics& glyphBox) { return glyphBox.lineHeight - glyphBox.base; }

// The line box the .fnt file states: the glyphs' own, or the spec's.
BitmapFontMetrics lineBoxOf(const BitmapFontSpec& spec, const BitmapFontMetrics& glyphBox) {
    const int above = spec.baselineAbove > 0 ? spec.baselineAbove : baselineAboveOf(glyphBox);
    const int height = spec.lineHeight > 0 ? spec.lineHeight : glyphBox.lineHeight;
    return {height - above, height};
}
}  // namespace

BitmapFontMetrics bitmapFontMetrics(const BitmapFontSpec& spec) {
    std::vector<Glyph> glyphs;
    return lineBoxOf(spec, measureGlyphs(spec, glyphs));
}

BitmapFontSpec bitmapFont(const std::string& name) {
    for (const auto& f : allBitmapFonts())
        if (f.name == name) return f;
    return {};
}

bool writeBitmapFont(const BitmapFontSpec& spec, const std::string& outDir, std::string& error) {
    std::vector<Glyph> glyphs;
    const BitmapFontMetrics m = measureGlyphs(spec, glyphs);
    const BitmapFontMetrics box = lineBoxOf(spec, m);
    const double pad = padOf(spec);
    const int base = m.base;
    const int lineHeight = m.lineHeight;
    // Every glyph's cell (as high as the glyphs' own box) puts its baseline on the line box's.
    const int yoffset = box.base - base;

    // Shelf packing: glyphs share the line height, so rows are simple.
    const int pageW = spec.size > 60 ? 512 : 256;
    int x = 0, y = 0;
    for (auto& g : glyphs) {
        if (g.c == ' ') continue;
        g.pw = int(std::ceil(g.w + 2 * pad));
        g.ph = lineHeight;
        if (x + g.pw > pageW) {
            x = 0;
            y += lineHeight + 2;
        }
        g.px = x;
        g.py = y;
        x += g.pw + 2;
    }
    int pageH = 32;
    while (pageH < y + lineHeight) pageH *= 2;

    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pageW, pageH);
    cairo_t* cr = cairo_create(page);
    TextStyle st;
    st.size = spec.size;
    st.top = spec.top;
    st.bottom = spec.bottom;
    st.outline = spec.outline;
    st.outlineWidth = spec.outlineWidth;
    st.weight = spec.weight;
    st.shadow = spec.shadow;
    for (const auto& g : glyphs) {
        if (g.c == ' ') continue;
        char s[2] = {g.c, 0};
        cairo_save(cr);
        cairo_rectangle(cr, g.px, g.py, g.pw, g.ph);
        cairo_clip(cr);
        Text::at(cr, s, "en", g.px + pad - g.xb, g.py + base, st);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    bool ok = writePng(page, outDir + "/" + spec.name + ".png", error);
    cairo_surface_destroy(page);
    if (!ok) return false;

    std::ostringstream o;
    o << "info face=\"" << spec.name << "\" size=" << int(spec.size)
      << " bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=2,2\n"
      << "common lineHeight=" << box.lineHeight << " base=" << box.base << " scaleW=" << pageW
      << " scaleH=" << pageH << " pages=1 packed=0\n"
      << "page id=0 file=\"" << spec.name << ".png\"\n"
      << "chars count=" << glyphs.size() << "\n";
    // The outline widens each glyph, so the advance grows by part of it to keep digits apart.
    const double extra = spec.outlineWidth * 0.35 + spec.weight;
    for (const auto& g : glyphs) {
        int xoff = g.c == ' ' ? 0 : int(std::floor(g.xb - pad + 0.5));
        o << "char id=" << int(g.c) << " x=" << g.px << " y=" << g.py << " width=" << g.pw
          << " height=" << g.ph << " xoffset=" << xoff << " yoffset=" << (g.c == ' ' ? 0 : yoffset)
          << " xadvance=" << int(std::lround(g.adv + extra)) << " page=0 chnl=15\n";
    }
    std::ofstream f(outDir + "/" + spec.name + ".fnt", std::ios::binary);
    f << o.str();
    if (!f) {
        error = "cannot write " + spec.name + ".fnt";
        return false;
    }
    return true;
}

}  // namespace assetgen

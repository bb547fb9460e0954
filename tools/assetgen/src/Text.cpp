/*
 * Measures, wraps and draws UTF-8 text on a cairo context, using three font faces kept in
 * file-level globals. Text::init has to succeed first, because the face lookup hands those globals
 * out unchecked. A single line is drawn by saving the context, setting the font, measuring and
 * perhaps shrinking the text, turning its ink box into a pen origin, and leaving shadow, outline
 * and fill to paint(). Paragraphs are split by wrap(), narrowed by balancedLines() and drawn line
 * by line through at().
 */
#include "Text.h"

#include <ft2build.h>

#include <cairo-ft.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "Draw.h"

namespace assetgen {

namespace {
// The faces below are opened from this library, so it has to stay alive as long as they do.
FT_Library g_ft = nullptr;
cairo_font_face_t* g_latin = nullptr;
cairo_font_face_t* g_rounded = nullptr;
cairo_font_face_t* g_cjk = nullptr;

cairo_font_face_t* loadFace(const std::string& path, std::string& error) {
    FT_Face f = nullptr;
    if (FT_New_Face(g_ft, path.c_str(), 0, &f) != 0) {
        error = "cannot load font " + path;
        return nullptr;
    }
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(f, 0);
    // Cairo identifies user data by the address of the key, so the key must be static; its
    // contents do not matter.
    static const cairo_user_data_key_t key{};
    // The FreeType face lives as long as the cairo face does.
    cairo_font_face_set_user_data(cf, &key, f, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
    return cf;
}

// Changes the font state of the context and leaves it changed, so callers wrap it in cairo_save
// and cairo_restore.
void setFont(cairo_t* cr, const std::string& lang, double size, Face face) {
    cairo_set_font_face(cr, Text::face(lang, face));
    cairo_set_font_size(cr, size);
    cairo_font_options_t* o = cairo_font_options_create();
    // Fixed options keep glyph rasterisation identical from run to run.
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    // Without metric hinting, advances are not rounded to whole pixels, so measured widths follow
    // the font size closely when text is shrunk.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// Splits UTF-8 text into code points (kept as byte strings).
std::vector<std::string> codePoints(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The lead byte gives the length of the sequence: "，" starts with 0xef, which is below
        // 0xf0, so three bytes are taken. This relies on valid UTF-8.
        size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}
// Sets the font for `st` and measures `s`; text wider than `maxWidth` (when positive) shrinks
// with its outline until it fits.
void fitToWidth(cairo_t* cr, const std::string& s, const std::string& lang, double maxWidth, TextStyle* st,
                cairo_text_extents_t* e) {
    setFont(cr, lang, st->size, st->face);
    cairo_text_extents(cr, s.c_str(), e);
    // A stroke is centred on the glyph edge, so half of it sticks out on either side and its full
    // width adds to the ink.
    double total = e->width + st->outlineWidth + st->weight;
    if (maxWidth > 0 && total > maxWidth) {
        double k = maxWidth / total;
        st->size *= k;
        // Below a factor of 0.6 the outline stops shrinking in step with the glyphs: at k = 0.5 a
        // size of 40 becomes 20, but an outline of 10 becomes 6.
        st->outlineWidth *= std::max(0.6, k);
        st->weight *= k;
        // The caller places the text by `e`, so it has to be measured again at the new size.
        setFont(cr, lang, st->size, st->face);
        cairo_text_extents(cr, s.c_str(), e);
    }
}
}  // namespace

bool Text::init(const std::string& latinPath, const std::string& roundedPath, const std::string& cjkPath,
                std::string& error) {
    // Once all three faces are loaded, further calls succeed at once and ignore their paths.
    if (g_latin && g_rounded && g_cjk) return true;
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) {
        error = "cannot initialise FreeType";
        return false;
    }
    g_latin = loadFace(latinPath, error);
    if (!g_latin) return false;
    g_rounded = loadFace(roundedPath, error);
    if (!g_rounded) return false;
    g_cjk = loadFace(cjkPath, error);
    return g_cjk != nullptr;
}

cairo_font_face_t* Text::face(const std::string& lang, Face face) {
    // The match is exact and comes before `face` is looked at, so Chinese ignores the Display or
    // Body choice and any other language string gets a Latin face.
    if (lang == "zh") return g_cjk;
    return face == Face::Body ? g_rounded : g_latin;
}

double Text::width(cairo_t* cr, const std::string& s, const std::string& lang, double size, Face face) {
    cairo_save(cr);
    setFont(cr, lang, size, face);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_restore(cr);
    return e.x_advance;
}

// Paints back to front with the font already set on the context: shadow, outline, then gradient.
// The caller must save and restore around it, since source, line width and join are changed.
void Text::paint(cairo_t* cr, const std::string& s, double x, double y, const TextStyle& st) {
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    if (st.shadow > 0) {
        cairo_move_to(cr, x + st.shadow * 0.4, y + st.shadow);
        cairo_text_path(cr, s.c_str());
        draw::source(cr, Color(0, 0, 0, 0.3));
        // The shadow is stroked as wide as the outline, so it has the silhouette of the finished
        // text and not of the bare glyphs.
        cairo_set_line_width(cr, st.outlineWidth + st.weight);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, s.c_str());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (st.outlineWidth > 0) {
        draw::source(cr, st.outline);
        // With outline 6 and weight 2 this stroke is 8 wide and reaches 4 outside the glyph; the
        // weight stroke then covers 1 of that, leaving a rim of 3, half the outline.
        cairo_set_line_width(cr, st.outlineWidth + st.weight);
        cairo_stroke_preserve(cr);
    }
    draw::vgrad(cr, y - fe.ascent * 0.8, y, st.top, st.bottom);
    if (st.weight > 0) {
        cairo_set_line_width(cr, st.weight);
        cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
}

double Text::rightOnBaseline(cairo_t* cr, const std::string& s, const std::string& lang, double right,
                             double y, TextStyle st, double maxWidth) {
    return onBaseline(cr, s, lang, right, y, st, maxWidth, true);
}

double Text::leftOnBaseline(cairo_t* cr, const std::string& s, const std::string& lang, double left, double y,
                            TextStyle st, double maxWidth) {
    return onBaseline(cr, s, lang, left, y, st, maxWidth, false);
}

// Shrinks the text first, then places it by its final ink box. For Chinese, a y_bearing of -30 and
// a height of 34 mean ink 4 below the baseline, so y moves up by 4.
double Text::onBaseline(cairo_t* cr, const std::string& s, const std::string& lang, double end, double y,
                        TextStyle st, double maxWidth, bool endIsRight) {
    cairo_save(cr);
    cairo_text_extents_t e;
    fitToWidth(cr, s, lang, maxWidth, &st, &e);
    // Chinese has no baseline of its own: its ink stands on the line instead.
    if (lang == "zh") y -= e.y_bearing + e.height;
    // Keeps the stroke inside `end` too. With end 200 on the right, x_bearing 2, width 90 and rim
    // 4, the pen starts at 104, the ink ends at 196 and the stroke at 200.
    const double rim = (st.outlineWidth + st.weight) / 2;
    paint(cr, s, endIsRight ? end - (e.x_bearing + e.width) - rim : end - e.x_bearing + rim, y, st);
    cairo_restore(cr);
    return st.size;
}

double Text::centered(cairo_t* cr, const std::string& s, const std::string& lang, double cx, double cy,
                      TextStyle st, double maxWidth) {
    cairo_save(cr);
    cairo_text_extents_t e;
    fitToWidth(cr, s, lang, maxWidth, &st, &e);
    // Centres the ink, not the advance: cx 100, x_bearing 2 and width 60 give x = 68, so the ink
    // spans 70 to 130. The baseline therefore shifts with the letters used, and strings side by
    // side may not line up.
    double x = cx - (e.x_bearing + e.width / 2);
    double y = cy - (e.y_bearing + e.height / 2);
    paint(cr, s, x, y, st);
    cairo_restore(cr);
    return st.size;
}

void Text::at(cairo_t* cr, const std::string& s, const std::string& lang, double x, double y,
              const TextStyle& st) {
    cairo_save(cr);
    setFont(cr, lang, st.size, st.face);
    paint(cr, s, x, y, st);
    cairo_restore(cr);
}

std::vector<std::string> Text::wrap(cairo_t* cr, const std::string& s, const std::string& lang, double size,
                                    double maxWidth, Face face) {
    std::vector<std::string> lines;
    // Hard line breaks first, then fill each paragraph greedily.
    size_t start = 0;
    // The `<=` lets an empty string yield one empty line, and "a\n" yield "a" and an empty line,
    // so the result is never empty.
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        std::string para = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::vector<std::string> units;
        if (lang == "zh") {
            // Closing punctuation never starts a line: it stays with the character before it.
            static const std::string kNoLineStart = "，。、！？：；）》」』”’…";
            for (const std::string& c : codePoints(para)) {
                if (!units.empty() && kNoLineStart.find(c) != std::string::npos)
                    units.back() += c;
                else
                    units.push_back(c);
            }
        } else {
            size_t p = 0;
            while (p < para.size()) {
                size_t sp = para.find(' ', p);
                // The space stays with the word before it, so joining the units gives back the
                // paragraph unchanged.
                units.push_back(para.substr(p, sp == std::string::npos ? std::string::npos : sp - p + 1));
                if (sp == std::string::npos) break;
                p = sp + 1;
            }
        }
        std::string cur;
        for (const auto& u : units) {
            std::string trial = cur + u;
            // A unit wider than maxWidth gets a line of its own and is not split; the check on
            // `cur` prevents an empty line before it.
            if (!cur.empty() && width(cr, trial, lang, size, face) > maxWidth) {
                lines.push_back(cur);
                cur = u;
            } else {
                cur = trial;
            }
        }
        while (!cur.empty() && cur.back() == ' ') cur.pop_back();
        lines.push_back(cur);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::vector<std::string> Text::balancedLines(cairo_t* cr, const std::string& s, const std::string& lang,
                                             double w, const TextStyle& st) {
    auto lines = wrap(cr, s, lang, st.size, w, st.face);
    // A single line cannot be balanced, so the search is skipped.
    if (lines.size() < 2) return lines;
    // As narrow as keeps the count of lines: the last line takes its share of the words
    // instead of one left over.
    double lo = 0, hi = w;
    // Bisects the width. `hi` always gives the wanted number of lines, which is why the final wrap
    // uses it and not `mid`. Twelve halvings narrow a width of 800 to about 0.2.
    for (int i = 0; i < 12; ++i) {
        const double mid = (lo + hi) / 2;
        if (wrap(cr, s, lang, st.size, mid, st.face).size() == lines.size())
            hi = mid;
        else
            lo = mid;
    }
    return wrap(cr, s, lang, st.size, hi, st.face);
}

double Text::paragraph(cairo_t* cr, const std::string& s, const std::string& lang, double x, double top,
                       double w, const TextStyle& st, bool centre, double lineGap) {
    auto lines = balancedLines(cr, s, lang, w, st);
    // With top 100, size 20, a gap of 1.35 and two lines, the baselines are 120 and 147 and the
    // result is 154. A paragraph started there has its first baseline at 174, continuing the same
    // spacing.
    double y = top + st.size;
    for (const auto& line : lines) {
        double lw = width(cr, line, lang, st.size, st.face);
        at(cr, line, lang, centre ? x + (w - lw) / 2 : x, y, st);
        y += st.size * lineGap;
    }
    return y - st.size;
}

void Text::paragraphAround(cairo_t* cr, const std::string& s, const std::string& lang, double x, double cy,
                           double w, const TextStyle& st, bool centre, double lineGap) {
    // wrap() returns at least one line, so `n - 1` below cannot wrap round.
    const size_t n = balancedLines(cr, s, lang, w, st).size();
    // The ink of a line runs from about 0.7 of the size above its baseline to the baseline.
    const double firstBaseline = cy - (n - 1) * st.size * lineGap / 2 + st.size * 0.35;
    // paragraph() adds the size back to reach the first baseline. For three lines of size 20
    // around cy 100 the baselines are 80, 107 and 134, so the ink runs from about 66 to 134.
    paragraph(cr, s, lang, x, firstBaseline - st.size, w, st, centre, lineGap);
}

}  // namespace assetgen

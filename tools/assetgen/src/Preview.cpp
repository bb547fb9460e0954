/*
 * Lays the frames of a sheet out in rows on a page of fixed width, then draws them with their
 * labels and saves the page as a PNG. It takes two passes because the page's height is known only
 * once the last row has been placed.
 */
#include "Preview.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Draw.h"
#include "Png.h"
#include "Text.h"

namespace assetgen {

namespace {
constexpr double kMaxShown = 420;
constexpr int kPageWidth = 1800;
constexpr int kLabel = 34;
constexpr int kGap = 14;

// One frame's place on the page, carried from the layout pass to the drawing pass. `frame` points
// into the caller's sheet, which must outlive the cells.
struct Cell {
    const FrameSpec* frame;
    double scale;
    int x, y, w, h;
};
}  // namespace

bool writeContactSheet(const SheetSpec& sheet, const std::string& path, std::string& error) {
    std::vector<Cell> cells;
    int x = kGap, y = kGap, rowH = 0;
    for (const auto& f : sheet.frames) {
        // The longer side sets the scale and small frames are not enlarged: 840 x 200 is shown at
        // 0.5 as 420 x 100. The slot is at least 150 wide to leave room for the label.
        double s = std::min(1.0, kMaxShown / std::max(f.w, f.h));
        int cw = std::max(int(f.w * s), 150), ch = int(f.h * s) + kLabel;
        if (x + cw > kPageWidth - kGap) {
            x = kGap;
            y += rowH + kGap;
            rowH = 0;
        }
        cells.push_back({&f, s, x, y, cw, ch});
        x += cw + kGap;
        rowH = std::max(rowH, ch);
    }
    // A sheet without frames still gives a page 28 pixels high, made of the two gaps.
    int height = y + rowH + kGap;
    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPageWidth, height);
    cairo_t* cr = cairo_create(page);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.28);
    cairo_paint(cr);
    for (const auto& c : cells) {
        const FrameSpec& f = *c.frame;
        double fw = f.w * c.scale, fh = f.h * c.scale;
        // Checkerboard under the frame shows its transparency.
        for (int yy = 0; yy < int(fh); yy += 8)
            for (int xx = 0; xx < int(fw); xx += 8) {
                bool dark = ((xx / 8) + (yy / 8)) % 2;
                // The last tile in a row or column is trimmed so that the board ends at the
                // frame's edge.
                cairo_rectangle(cr, c.x + xx, c.y + yy, std::min(8.0, fw - xx), std::min(8.0, fh - yy));
                cairo_set_source_rgb(cr, dark ? 0.78 : 0.9, dark ? 0.78 : 0.9, dark ? 0.78 : 0.9);
                cairo_fill(cr);
            }
        cairo_surface_t* img = renderFrame(f);
        // The scale applies to the image alone; it is undone before the labels so that their text
        // keeps its size.
        cairo_save(cr);
        cairo_translate(cr, c.x, c.y);
        cairo_scale(cr, c.scale, c.scale);
        cairo_set_source_surface(cr, img, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(img);
        char size[64];
        std::snprintf(size, sizeof size, "%d x %d", f.w, f.h);
        TextStyle st;
        st.size = 13;
        // The name and size lines sit 14 and 29 below the frame, within the 34 pixels the layout
        // added for them.
        Text::at(cr, f.name, "en", c.x, c.y + fh + 14, st);
        st.top = st.bottom = Color(0.75, 0.85, 1);
        Text::at(cr, size, "en", c.x, c.y + fh + 29, st);
    }
    cairo_destroy(cr);
    bool ok = writePng(page, path, error);
    cairo_surface_destroy(page);
    return ok;
}

}  // namespace assetgen

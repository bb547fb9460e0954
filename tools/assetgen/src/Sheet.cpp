#include "Sheet.h"

#include <stb_rect_pack.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <utility>

namespace assetgen {

namespace {
// Empty pixels kept to the right of and below a frame, so that filtered sampling at its edge does
// not pick up a neighbour.
constexpr int kGutter = 2;
constexpr int kMaxSide = 2048;

bool tryPack(const SheetSpec& spec, int scale, int w, int h, std::vector<stbrp_rect>& rects) {
    rects.assign(spec.frames.size(), stbrp_rect{});
    for (size_t i = 0; i < spec.frames.size(); ++i) {
        rects[i].id = int(i);
        rects[i].w = spec.frames[i].w * scale + kGutter;
        rects[i].h = spec.frames[i].h * scale + kGutter;
    }
    std::vector<stbrp_node> nodes(size_t(w) + kGutter);
    stbrp_context ctx;
    // The packer works in a target widened by the gutter so that frames may touch the far edges.
    stbrp_init_target(&ctx, w + kGutter, h + kGutter, nodes.data(), int(nodes.size()));
    stbrp_setup_heuristic(&ctx, STBRP_HEURISTIC_Skyline_BF_sortHeight);
    return stbrp_pack_rects(&ctx, rects.data(), int(rects.size())) == 1;
}
}  // namespace

void BuiltSheet::release() {
    // Clearing the pointer afterwards makes a second call harmless.
    if (texture) cairo_surface_destroy(texture);
    texture = nullptr;
}

namespace {
constexpr int kOpaque = 128;         // alpha that reads as part of the shape
constexpr double kFilledEdge = 0.5;  // an edge this covered is filled on purpose (a plate, a bar)
constexpr double kFitMargin = 1.5;   // pixels kept clear round fitted art

// Draws f into a w x h surface whose frame starts at (ox, oy), scaled by `scale` about the
// frame's centre, every unit of the art `pixels` pixels wide.
cairo_surface_t* draw(const FrameSpec& f, int w, int h, double ox, double oy, double scale, int pixels = 1) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_scale(cr, pixels, pixels);
    cairo_translate(cr, ox + f.w / 2.0, oy + f.h / 2.0);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -f.w / 2.0, -f.h / 2.0);
    if (f.draw) f.draw(cr, f.w, f.h);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

uint8_t alphaAt(cairo_surface_t* s, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] >> 24;
}

// Whether the shape only pokes into an edge: some of it lies on the edge, but the edge is not
// filled as a plate's or a bar's is.
bool pokesIntoAnEdge(cairo_surface_t* s, int w, int h) {
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = 0; x < w; ++x) {
        top += alphaAt(s, x, 0) >= kOpaque;
        bottom += alphaAt(s, x, h - 1) >= kOpaque;
    }
    for (int y = 0; y < h; ++y) {
        left += alphaAt(s, 0, y) >= kOpaque;
        right += alphaAt(s, w - 1, y) >= kOpaque;
    }
    auto filled = [](int n, int len) { return n >= kFilledEdge * len; };
    if (filled(top, w) || filled(bottom, w) || filled(left, h) || filled(right, h)) return false;
    return top + bottom + left + right > 0;
}
}  // namespace

cairo_surface_t* renderFrame(const FrameSpec& f, int scale) {
    cairo_surface_t* s = draw(f, f.w, f.h, 0, 0, 1);
    // The fit is measured at 1x, so every set draws the art at the same size.
    auto atScale = [&](double fit) {
        if (scale == 1 && fit == 1) return s;
        cairo_surface_destroy(s);
        return draw(f, f.w * scale, f.h * scale, 0, 0, fit, scale);
    };
    if (f.keep || f.w < 8 || f.h < 8 || !pokesIntoAnEdge(s, f.w, f.h)) return atScale(1);
    // Draw it again on a wide canvas to see how far it reaches, then small enough to fit.
    const int mx = f.w / 2, my = f.h / 2, cw = f.w + 2 * mx, ch = f.h + 2 * my;
    cairo_surface_t* wide = draw(f, cw, ch, mx, my, 1);
    double reachX = 0, reachY = 0;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (alphaAt(wide, x, y) > 0) {
                reachX = std::max(reachX, std::abs(x + 0.5 - cw / 2.0));
                reachY = std::max(reachY, std::abs(y + 0.5 - ch / 2.0));
            }
    cairo_surface_destroy(wide);
    const double fit = std::min({1.0, (f.w / 2.0 - kFitMargin) / std::max(reachX, 1.0),
                                 (f.h / 2.0 - kFitMargin) / std::max(reachY, 1.0)});
    return atScale(fit);
}

bool buildSheet(const SheetSpec& spec, BuiltSheet& out, std::string& error, int scale) {
    out.name = spec.name;
    scale = std::max(1, scale);
    const int maxSide = kMaxSide * scale;
    for (const auto& f : spec.frames) {
        if (f.w <= 0 || f.h <= 0 || f.w > kMaxSide || f.h > kMaxSide) {
            error = "frame " + f.name + " has a bad size";
            return false;
        }
    }
    std::vector<std::pair<int, int>> sizes;
    for (int w = 64; w <= maxSide; w *= 2)
        for (int h = 64; h <= maxSide; h *= 2) sizes.emplace_back(w, h);
    // Smallest area first; among equals the squarer sheet.
    std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        long aa = long(a.first) * a.second, bb = long(b.first) * b.second;
        if (aa != bb) return aa < bb;
        int da = std::abs(a.first - a.second), db = std::abs(b.first - b.second);
        if (da != db) return da < db;
        return a.first > b.first;
    });
    long needed = 0;
    for (const auto& f : spec.frames) needed += long(f.w * scale + kGutter) * (f.h * scale + kGutter);
    std::vector<stbrp_rect> rects;
    bool packed = false;
    for (auto [w, h] : sizes) {
        if (long(w) * h < needed) continue;
        if (tryPack(spec, scale, w, h, rects)) {
            out.width = w;
            out.height = h;
            packed = true;
            break;
        }
    }
    if (!packed) {
        error = "sheet " + spec.name + " does not fit in " + std::to_string(maxSide) + " x " +
                std::to_string(maxSide);
        return false;
    }
    // The packer works in power-of-two boxes, but the texture need only reach the last frame
    // (plus the gutter): the unused strip would cost memory on every device for nothing.
    int usedW = 0, usedH = 0;
    for (const auto& r : rects) {
        const FrameSpec& f = spec.frames[size_t(r.id)];
        usedW = std::max(usedW, r.x + f.w * scale + kGutter);
        usedH = std::max(usedH, r.y + f.h * scale + kGutter);
    }
    out.width = std::min(out.width, usedW);
    out.height = std::min(out.height, usedH);
    out.texture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.width, out.height);
    cairo_t* cr = cairo_create(out.texture);
    out.placements.clear();
    for (const auto& r : rects) {
        const FrameSpec& f = spec.frames[size_t(r.id)];
        cairo_surface_t* img = renderFrame(f, scale);
        const int w = f.w * scale, h = f.h * scale;
        cairo_save(cr);
        cairo_rectangle(cr, r.x, r.y, w, h);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, img, r.x, r.y);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(img);
        out.placements.push_back({f.name, r.x, r.y, w, h});
    }
    cairo_destroy(cr);
    std::sort(out.placements.begin(), out.placements.end(),
              [](const Placement& a, const Placement& b) { return a.name < b.name; });
    return true;
}

// Frames are stored whole and upright, so the offset is zero, rotated is false and the source
// rectangle spans the full size. A 30 x 40 frame at (10, 20) is written as {{10,20},{30,40}}.
// Names are inserted as they stand, so they must not contain XML markup characters.
std::string plistText(const BuiltSheet& sheet) {
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      << "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (const auto& p : sheet.placements) {
        o << "    <key>" << p.name << "</key>\n    <dict>\n"
          << "      <key>frame</key><string>{{" << p.x << "," << p.y << "},{" << p.w << "," << p.h
          << "}}</string>\n"
          << "      <key>offset</key><string>{0,0}</string>\n"
          << "      <key>rotated</key><false/>\n"
          << "      <key>sourceColorRect</key><string>{{0,0},{" << p.w << "," << p.h << "}}</string>\n"
          << "      <key>sourceSize</key><string>{" << p.w << "," << p.h << "}</string>\n"
          << "    </dict>\n";
    }
    // The size is that of the cropped texture. The file name has to match the PNG that generateAll
    // writes beside the list, which is also the sheet's name with .png added.
    o << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
      << "    <key>format</key><integer>2</integer>\n"
      << "    <key>size</key><string>{" << sheet.width << "," << sheet.height << "}</string>\n"
      << "    <key>textureFileName</key><string>" << sheet.name << ".png</string>\n"
      << "  </dict>\n</dict>\n</plist>\n";
    return o.str();
}

}  // namespace assetgen

#pragma once
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// Draws one frame into a cairo context whose origin is the frame's top-left corner.
using DrawFn = std::function<void(cairo_t* cr, double w, double h)>;

// One named frame of a sprite sheet: its pixel size and how to draw it.
// Art that would run into the frame's edge is drawn a little smaller so none of it is cut off,
// unless `keep` says the frame is drawn as it is (it meets its edges on purpose, or its size must
// match its siblings').
struct FrameSpec {
    std::string name;
    int w = 0;
    int h = 0;
    DrawFn draw;
    bool keep = false;
};

// A sprite sheet: the base of its files ("common" gives common.png and common.plist) and its frames.
struct SheetSpec {
    std::string name;
    std::vector<FrameSpec> frames;
};

// Where the packer put a frame.
struct Placement {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
};

// A packed and drawn sheet: the texture and the placement of every frame, sorted by name.
struct BuiltSheet {
    std::string name;
    int width = 0, height = 0;
    std::vector<Placement> placements;
    cairo_surface_t* texture = nullptr;  // owned; released by release()
    void release();
};

// Packs the frames (2 px transparent gutter, no rotation) into the smallest power-of-two sheet up
// to 2048 x 2048 and draws them. Returns false with a message when they do not fit. scale 2 draws
// the sheet of the 2x set: every frame at twice its size in pixels (sheets up to 4096 x 4096),
// the placements in those pixels.
bool buildSheet(const SheetSpec& spec, BuiltSheet& out, std::string& error, int scale = 1);

// Renders one frame alone into a new surface (for previews and tests), fitted inside its edges
// unless it is kept, at `scale` pixels per unit of its size.
cairo_surface_t* renderFrame(const FrameSpec& f, int scale = 1);

// The frame list in the XML property-list atlas layout (format 2) for a built sheet.
std::string plistText(const BuiltSheet& sheet);

}  // namespace assetgen

// No picture is cut off by its frame: art whose outline runs into the frame's edge (a leaf tip,
// an ear, a flame, a coin stack) loses the part past it on screen. A frame may fill an edge on
// purpose (a background, a plate, a bar, a button's side); what may not happen is a shape that
// only pokes into the edge here and there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AssetFiles.h"

using namespace assettest;

namespace {

constexpr int kOpaque = 128;         // alpha that reads as part of the shape
constexpr double kFilledEdge = 0.5;  // an edge at least this covered is filled on purpose

// Frames that meet their edges on purpose, and why.
struct Bleed {
    const char* prefix;
    const char* why;
};
const Bleed kBleeds[] = {
    {"bamboo_decorate_", "the stalks grow on above and below the screen"},
    {"mainmenu_grass", "the grass runs on past both sides of the screen"},
    {"classic_top.png", "the band runs from edge to edge of the screen"},
    {"lightning_h.png", "the bolt runs past the board's sides"},
    {"lightning_v.png", "the bolt runs past the board's top and bottom"},
    {"lock_1_break", "a quarter cut from the lock, meeting the others where it was cut"},
    {"pause_bamboo.png", "crossed stalks cut off square"},
    {"mainmenu_button_back.png", "the signpost's stalk is cut off square at the top"},
    {"rank_line.png", "a rule: its full height is the line"},
    {"gameover_line.png", "a rule: its full height is the line"},
};

bool bleedsOnPurpose(const std::string& name) {
    for (const Bleed& b : kBleeds)
        if (name.rfind(b.prefix, 0) == 0) return true;
    return false;
}

struct Edge {
    const char* name;
    int covered = 0, length = 0;
};

// How much of each edge of the frame the shape covers.
std::vector<Edge> edgesOf(const Image& img) {
    std::vector<Edge> e = {{"top"}, {"bottom"}, {"left"}, {"right"}};
    auto opaque = [&img](int x, int y) { return img.rgba[(size_t(y) * img.width + x) * 4 + 3] >= kOpaque; };
    for (int x = 0; x < img.width; ++x) {
        e[0].covered += opaque(x, 0);
        e[1].covered += opaque(x, img.height - 1);
    }
    for (int y = 0; y < img.height; ++y) {
        e[2].covered += opaque(0, y);
        e[3].covered += opaque(img.width - 1, y);
    }
    e[0].length = e[1].length = img.width;
    e[2].length = e[3].length = img.height;
    return e;
}

TEST(ClippedArt, NoShapeRunsIntoItsFramesEdge) {
    int frames = 0;
    for (const std::string& file : listFiles(resourcesDir())) {
        if (file.size() < 6 || file.compare(file.size() - 6, 6, ".plist") != 0) continue;
        const std::string sheet = file.substr(0, file.size() - 6);
        Plist plist;
        std::string error;
        ASSERT_TRUE(readPlist(resourcesDir() + "/" + file, plist, error)) << file << ": " << error;
        Image texture;
        ASSERT_TRUE(readPng(texturePath(sheet, plist), texture)) << plist.texture;
        for (const auto& [name, rect] : plist.frames) {
            if (rect.rotated || rect.w < 3 || rect.h < 3 || rect.x + rect.w > texture.width ||
                rect.y + rect.h > texture.height)
                continue;
            Image img;
            img.width = rect.w;
            img.height = rect.h;
            for (int y = 0; y < rect.h; ++y) {
                const unsigned char* row = &texture.rgba[(size_t(rect.y + y) * texture.width + rect.x) * 4];
                img.rgba.insert(img.rgba.end(), row, row + size_t(rect.w) * 4);
            }
            ++frames;
            if (bleedsOnPurpose(name)) continue;
            std::vector<Edge> edges = edgesOf(img);
            // A plate or a bar fills an edge, and its rounded ends may meet the others.
            bool plate = false;
            for (const Edge& e : edges) plate = plate || double(e.covered) / e.length >= kFilledEdge;
            if (plate) continue;
            for (const Edge& e : edges) {
                const bool clipped = e.covered > 0;
                if (clipped)
                    std::printf("%-14s %-32s %-6s %4d of %4d\n", sheet.c_str(), name.c_str(), e.name,
                                e.covered, e.length);
                EXPECT_FALSE(clipped) << sheet << " " << name << ": cut off at the " << e.name << " edge ("
                                      << e.covered << " of " << e.length << " pixels)";
            }
        }
    }
    EXPECT_GT(frames, 100) << "no sheets read";
}

}  // namespace

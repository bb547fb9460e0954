#pragma once
#include <map>
#include <string>
#include <vector>

// Readers for the generated resource files, written for the tests so that they check the files the
// way a loader sees them rather than through the generator's own code.
namespace assettest {

// The resources directory the build generated.
std::string resourcesDir();
// Whole file as bytes; empty when it cannot be read (`ok` tells the two apart).
std::string readFile(const std::string& path, bool* ok = nullptr);
// Names of the regular files below `dir`, relative to it, sorted.
std::vector<std::string> listFiles(const std::string& dir);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool rotated = false;
};

// A parsed texture-atlas property list.
struct Plist {
    std::map<std::string, Rect> frames;
    int format = 0, width = 0, height = 0;
    std::string texture;
};
// Parses a frame list; returns false with a reason in `error`.
bool readPlist(const std::string& path, Plist& out, std::string& error);

// An 8-bit RGBA image.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};
// Decodes a PNG into RGBA; returns false when it is not a readable PNG.
bool readPng(const std::string& path, Image& out);
// Writes RGBA as a PNG (for pictures the tests leave for people to look at).
bool writePng(const std::string& path, const Image& image);
// The named frame of a sheet ("common", "animal.png") cut out of its texture; false when the
// sheet or the frame is missing.
bool readFrame(const std::string& sheet, const std::string& frame, Image& out);
// The texture file of a sheet ("common", "2x/common"): named by its list, beside it.
std::string texturePath(const std::string& sheet, const Plist& plist);
// Where tests leave pictures for people (kept by CI): created on first use.
std::string outputDir();

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};
// A parsed BMFont text file.
struct Fnt {
    int lineHeight = 0, base = 0, scaleW = 0, scaleH = 0, pages = 0, count = -1;
    std::string page;
    std::map<int, Glyph> chars;
};
bool readFnt(const std::string& path, Fnt& out, std::string& error);

// One line of the asset list: kind, name and where it must be found.
struct AssetLine {
    std::string kind, name, where;
};
// Reads the tab-separated asset list, skipping comments.
bool readAssetList(const std::string& path, std::vector<AssetLine>& out);

}  // namespace assettest

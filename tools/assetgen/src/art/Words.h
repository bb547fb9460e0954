#pragma once
#include <string>
#include <vector>

#include "../Sheet.h"

// Images that carry words, drawn once per language ("en", "zh").
namespace assetgen::art::words {

// Titles, captions and worded buttons: the frames of the lang_<lc> sheet.
std::vector<FrameSpec> langFrames(const std::string& lang);
// The large pages (help and about): the frames of the lang2_<lc> sheet.
std::vector<FrameSpec> lang2Frames(const std::string& lang);
// The loading screen's worded frames for one language: logo_<lc>.png and loading_label_<lc>.png.
std::vector<FrameSpec> loadingFrames(const std::string& lang);

}  // namespace assetgen::art::words

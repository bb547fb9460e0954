#pragma once
// The TTF texts on show, for tests that look at what a player can read: each label's text, its
// box in frame pixels and its colour, so a screenshot can be checked for ink where a text belongs
// and texts for running into each other.
#include <json/json.h>

namespace bamboo {
class Node;
}

class CTextSummary {
public:
    // Adds "texts": an array of {"text", "box": [x0, y0, x1, y1] (frame pixels, origin top-left),
    // "color": [r, g, b], "clipped"} for every visible, non-empty TTF label under `root` (null:
    // none), in drawing order. A box inside a clipping scroll view is cut to the view ("clipped"
    // then says whether part of it was cut away); a label scrolled wholly out of it, or drawn
    // fully transparent, is left out.
    static void addMembers(bamboo::Node* root, Json::Value& summary);

    CTextSummary() = delete;
};

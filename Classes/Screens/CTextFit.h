#pragma once
// Texts that must keep to a width: a name in a list row stops with an ellipsis before it would
// run into the column beside it.
#include <string>

namespace bamboo {
class LabelTTF;
}

class CTextFit {
public:
    static const char* const ELLIPSIS;  // "…"

    // Shows `text` on `label`, cut at a character boundary and ended with an ellipsis when it is
    // wider than `maxWidth` (the label's own points, before its scale). True when it was cut.
    static bool showWithin(bamboo::LabelTTF* label, const std::string& text, float maxWidth);

    CTextFit() = delete;
};

#pragma once
// A floating score: a bitmap-font label that rises 20 units in 0.5 s, 20 more in 0.05 s, and
// then removes itself from its parent.
#include <string>

#include "bamboo/core/LabelBMFont.h"

class CLbBMFScore : public bamboo::LabelBMFont {
public:
    // The label with its rise already started (it runs once the label is on a running node).
    // Null when the label cannot be built; a missing font gives an empty label that still rises.
    static CLbBMFScore* create(const std::string& text, const std::string& font, float width = 0,
                               bamboo::TextHAlignment alignment = bamboo::TextHAlignment::LEFT,
                               const bamboo::Vec2& imageOffset = bamboo::Vec2());
    // Seconds from creation to removal.
    static constexpr float LIFETIME = 0.55f;

protected:
    CLbBMFScore() = default;
    // End of the rise.
    void cfRemove();
};

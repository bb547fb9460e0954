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

    // Shows `score` rising from `at` on `parent` in "score_number.fnt": added to the number of a
    // score that started less than MERGE_AGE ago where this one would overlap it, rather than
    // drawn over it. Returns the label that shows it, or null.
    static CLbBMFScore* showScore(bamboo::Node* parent, int score, const bamboo::Vec2& at, int z);
    // A score may join another that started this many seconds ago at most (before the first has
    // risen far enough to be read on its own).
    static constexpr float MERGE_AGE = 0.2f;

    int getValue() const { return m_iValue; }
    void update(float dt) override;

protected:
    CLbBMFScore() = default;
    // End of the rise.
    void cfRemove();

    int m_iValue = 0;
    float m_fAge = 0;
};

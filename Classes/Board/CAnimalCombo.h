#pragma once
// The size badge over a large group: the "animal.png" sprite with the group's size in
// "combo_number.fnt". It removes itself (with its label) 0.5 s after it starts running.
#include "bamboo/core/Sprite.h"

namespace bamboo {
class LabelBMFont;
}

class CAnimalCombo : public bamboo::Sprite {
public:
    // A badge showing n, its removal already under way; null when the badge frame is missing.
    static CAnimalCombo* create(int n);
    // Seconds from start to removal.
    static constexpr float LIFETIME = 0.5f;

    bamboo::LabelBMFont* getNumberLabel() const { return m_pNumberLabel; }

protected:
    CAnimalCombo() = default;
    bool initWithNumber(int n);
    void cfRemove();

    bamboo::LabelBMFont* m_pNumberLabel = nullptr;
};

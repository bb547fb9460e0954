#pragma once
// The level banner: a wooden board with "level N" that slides down over the game screen,
// waits and goes.
#include "bamboo/core/Layer.h"

namespace bamboo {
class FiniteTimeAction;
class LabelBMFont;
}  // namespace bamboo

class CWoodBrickLayer : public bamboo::Layer {
public:
    // The banner showing level index `level` as level + 1; null when it cannot be built.
    static CWoodBrickLayer* layer(int level);
    // The banner with the number 0; null when it cannot be built.
    static CWoodBrickLayer* create();
    bool init() override;

    // Shows n.
    void setDisplayLevel(int n);
    // Down by `drop` design units in 1.2 s, a 0.8 s wait, then cfActionEnd (a new action each
    // call).
    bamboo::FiniteTimeAction* getMoveAction(float drop = 480);
    // Design height of the banner.
    static constexpr float HEIGHT = 158;
    // Takes the banner off its parent.
    void cfActionEnd();

    bamboo::LabelBMFont* getLevelLabel() const { return m_pLevelLabel; }

protected:
    CWoodBrickLayer() = default;
    bamboo::LabelBMFont* m_pLevelLabel = nullptr;
};

#pragma once
// The piece in the player's hand lifts: it grows a little and casts a soft shadow while it
// follows the finger, and settles back when it is let go. Decoration beside the board's rules:
// a node of its own on the game layer that watches the board's dragged piece each frame; it
// touches only the piece's scale (undone exactly) and a shadow child of its own, and runs no
// action on the piece.
#include "bamboo/core/Node.h"

class CGameLayer;
class CPanda;

class CDragLift : public bamboo::Node {
public:
    // How much larger a held piece shows, and the seconds it takes to get there.
    static constexpr float LIFT_SCALE = 1.12f;
    static constexpr float LIFT_TIME = 0.08f;
    // Tag of the shadow under the held piece.
    static constexpr int TAG_SHADOW = 400;

    // Lifts `piece`, the board's dragged piece now, on `layer` (a piece already held is let go
    // first). Null, and nothing changed, when either is missing.
    static CDragLift* lift(CGameLayer* layer, CPanda* piece);

    ~CDragLift() override;

    CPanda* getPiece() const { return m_pPiece; }
    // The lift done so far, 0 to 1.
    float getProgress() const { return m_fProgress; }

    // Follows the board: grows the piece while it is held, lets it go once it is not.
    void update(float dt) override;

protected:
    CDragLift() = default;
    bool initWith(CGameLayer* layer, CPanda* piece);
    // Shows the lift at `progress` (0 resting, 1 lifted).
    void apply(float progress);
    // Puts the piece back as it was and goes.
    void settle();

    CGameLayer* m_pLayer = nullptr;
    CPanda* m_pPiece = nullptr;  // retained while lifted
    bamboo::Node* m_pShadow = nullptr;
    float m_fProgress = 0;
    float m_fShownScale = 1;  // the factor the piece's scale carries now
};

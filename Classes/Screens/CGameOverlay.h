#pragma once
// The base of the two overlays over a game (pause, game over): a colour layer that dims the
// whole window, and the slide both share. Built 400 screen units below its resting place, it
// rises over 0.5 s to sit lifted by 88 design units like the other screens; its colour reaches
// down to the window's bottom edge all the same.
#include "bamboo/core/Layer.h"

namespace bamboo {
class FiniteTimeAction;
}

class CGameOverlay : public bamboo::LayerColor {
public:
    static constexpr float SLIDE_TIME = 0.5f;
    // Design units below the resting place where the overlay starts, scaled by SCALE_Y.
    static constexpr float SLIDE_DISTANCE = 400;

    // A window-sized layer of `colour`.
    bool initWithColour(const bamboo::Color4B& colour);
    // Puts the overlay at its starting place and runs its rise.
    void slideIn();
    // Ends a rise still under way at the resting place at once (the director is about to stop
    // every action, and a half-risen overlay would stay so); any other motion is left alone.
    void finishSlideIn();
    // The move back down by the slide distance, for the way out.
    static bamboo::FiniteTimeAction* slideOutAction();

    // While the overlay is up, the game's prop buttons beside it do not answer (the board
    // itself is paused by the game layer).
    void onEnter() override;
    void onExit() override;

    // The colour covers the lift below the layer's origin too.
    void draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
              const bamboo::Color3B& color) override;

protected:
    CGameOverlay() = default;
};

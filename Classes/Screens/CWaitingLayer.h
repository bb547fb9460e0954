#pragma once
// The translucent full-window overlay shown while the host's payment service or the network is
// busy: a turning spinner and a "connecting" caption. Its hook waitingProc runs every 0.1 s for
// as long as it is up; the versus lobby's rival-waiting overlay overrides it. It takes no
// touches: the screen below switches its own menu off while it is up.
#include "Screens/IOverlay.h"
#include "bamboo/base/Color.h"
#include "bamboo/core/Layer.h"

namespace bamboo {
class Sprite;
}

class CWaitingLayer : public bamboo::LayerColor, public IOverlay {
public:
    // Seconds between two calls of waitingProc.
    static const float WAITING_INTERVAL;
    // Seconds the spinner takes for one full turn.
    static const float SPIN_TIME;

    // Autoreleased and owned by nobody until added; null when the colour layer cannot be built.
    static CWaitingLayer* create(const bamboo::Color4B& colour);
    // The colour layer filling the window, the spinner, the caption and the 0.1 s timer.
    using bamboo::LayerColor::initWithColor;
    virtual bool initWithColor(const bamboo::Color4B& colour);

    // Called every 0.1 s while the overlay is up, with the elapsed interval.
    virtual void waitingProc(float dt) {}
    // The repeating timer's callback.
    void cfWaiting(float dt);
    // Stops the timer and removes the overlay from its parent with cleanup (which destroys it
    // unless someone else holds it). A second call does nothing.
    void finish();

    // The colour covers the whole window wherever the parent sits (screens are lifted by 88).
    void draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
              const bamboo::Color3B& color) override;

    const char* overlayName() const override { return "waiting"; }

    bamboo::Sprite* getSpinner() const { return m_pSpinner; }
    bamboo::Sprite* getCaption() const { return m_pCaption; }

protected:
    CWaitingLayer() = default;

    bamboo::Sprite* m_pSpinner = nullptr;
    bamboo::Sprite* m_pCaption = nullptr;
};

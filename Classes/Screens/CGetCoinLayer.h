#pragma once
// The five-pack purchase layer the host's payment natives act on when it is the running
// scene's child with tag 100: a buy goes to the host's "buy" with the pack and an order
// number; the host then shows and hides the waiting overlay and credits the coins.
#include "App/IHostCoinLayer.h"
#include "Screens/IOverlay.h"
#include "bamboo/base/Color.h"
#include "bamboo/core/Layer.h"

namespace bamboo {
class Menu;
class MenuItem;
}  // namespace bamboo

class CWaitingLayer;

class CGetCoinLayer : public bamboo::LayerColor, public IHostCoinLayer, public IOverlay {
public:
    // The layer filled with `colour`; autoreleased, null when it cannot be built.
    static CGetCoinLayer* create(const bamboo::Color4B& colour);
    bool initWithColour(const bamboo::Color4B& colour);

    // Tags of the five buy buttons: pack index + FIRST_PACK_TAG.
    static constexpr int FIRST_PACK_TAG = 7;

    // A buy button (tag 7..11): the host's "buy" with the pack (tag - 7) and an order number.
    void buyCallback(bamboo::Ref* sender);
    // Closes the layer as the coin shop closes.
    void returnCallback(bamboo::Ref* sender);

    // ---- what the host's natives ask of it ----
    // Menu off and the waiting overlay up (black at opacity 128, z-order 303).
    void showWaitLayer() override;
    // Menu on and the waiting overlay, if up, finished and forgotten.
    void hideWaitLayer() override;
    // `coins` credited to the player and saved.
    void addCoin(int coins, int unused) override;

    // Dims the whole window evenly, wherever the overlay sits.
    void draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
              const bamboo::Color3B& color) override;
    const char* overlayName() const override { return "get_coin"; }
    // Back presses the overlay's back button.
    void keyBackClicked() override;

    bamboo::Menu* getMenu() const { return m_pMenu; }
    CWaitingLayer* getWaitingLayer() const { return m_pWaiting; }
    // The price label's text of pack `index` (0..4) in the current language: "$N.99" in
    // English, "yN" (yuan) otherwise; empty outside 0..4.
    static std::string priceText(int index);
    // The order number of the last buy.
    int getOrderNumber() const { return m_iOrder; }

protected:
    CGetCoinLayer() = default;

    bamboo::Menu* m_pMenu = nullptr;
    bamboo::MenuItem* m_pBackItem = nullptr;
    CWaitingLayer* m_pWaiting = nullptr;
    int m_iOrder = 0;
};

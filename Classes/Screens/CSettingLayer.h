#pragma once
// The settings overlay of the main menu: switches for the music and the sound effects, stored
// at once, and buttons to the help and about screens and back. It takes no touches itself;
// the main menu switches its own menu off while the overlay is up.
#include "Screens/IOverlay.h"
#include "bamboo/base/Color.h"
#include "bamboo/core/Layer.h"

namespace bamboo {
class Menu;
class MenuItem;
class MenuItemToggle;
}  // namespace bamboo

class CSettingLayer : public bamboo::LayerColor, public IOverlay {
public:
    // The overlay filled with `colour`; autoreleased, null when it cannot be built.
    static CSettingLayer* create(const bamboo::Color4B& colour);
    bool initWithColour(const bamboo::Color4B& colour);

    // Switch state 0 is on, 1 is off.
    void musicCallback(bamboo::Ref* sender);
    void soundCallback(bamboo::Ref* sender);
    // Push the help or about screen over the menu.
    void helpCallback(bamboo::Ref* sender);
    void aboutCallback(bamboo::Ref* sender);
    // The main menu's menu back on, and the overlay gone.
    void returnCallback(bamboo::Ref* sender);

    bamboo::MenuItemToggle* getMusicToggle() const { return m_pMusicToggle; }
    bamboo::MenuItemToggle* getSoundToggle() const { return m_pSoundToggle; }
    bamboo::Menu* getMenu() const { return m_pMenu; }

    // Dims the whole window evenly, wherever the overlay sits.
    void draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
              const bamboo::Color3B& color) override;
    const char* overlayName() const override { return "settings"; }
    // Back presses the overlay's back button.
    void keyBackClicked() override;

protected:
    CSettingLayer() = default;

    bamboo::MenuItemToggle* m_pMusicToggle = nullptr;
    bamboo::MenuItemToggle* m_pSoundToggle = nullptr;
    bamboo::Menu* m_pMenu = nullptr;
    bamboo::MenuItem* m_pBackItem = nullptr;
};

#pragma once
// The about screen: what the game is and its version, on a fixed information image, and a
// return button that pops the screen.
#include "bamboo/core/Layer.h"

namespace bamboo {
class Menu;
class Scene;
}  // namespace bamboo

class CAboutLayer : public bamboo::Layer {
public:
    BAMBOO_CREATE_FUNC(CAboutLayer);
    // A scene named "about" holding a new layer lifted like every screen's layer.
    static bamboo::Scene* scene();
    bool init() override;

    // Pops the screen.
    void returnCallback(bamboo::Ref* sender);
    // The Back key returns as the button does.
    void keyBackClicked() override;

    bamboo::Menu* getMenu() const { return m_pMenu; }

protected:
    CAboutLayer() = default;
    bamboo::Menu* m_pMenu = nullptr;
};

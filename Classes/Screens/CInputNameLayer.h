#pragma once
// The name entry: a one-line box of up to 8 characters, OK and cancel. OK with a name stores it
// in the player data and says so; OK with nothing typed says that a name is needed and leaves
// the box up. Cancel hides the layer with the typed text kept. It blocks nothing beneath it.
#include "Screens/IOverlay.h"
#include "bamboo/core/Layer.h"

namespace bamboo {
class EditBox;
class Menu;
class MenuItem;
}  // namespace bamboo

class CDialogLayer;

class CInputNameLayer : public bamboo::Layer, public IOverlay {
public:
    BAMBOO_CREATE_FUNC(CInputNameLayer);
    bool init() override;

    // Characters the box takes.
    static constexpr int MAX_NAME_CHARS = 8;

    void okCallback(bamboo::Ref* sender);
    // Cancel: the whole layer hidden.
    void returnCallback(bamboo::Ref* sender);
    // The message's OK: the message hidden.
    void dialogCloseCallback(bamboo::Ref* sender);

    const char* overlayName() const override { return "name_input"; }
    // Back presses cancel.
    void keyBackClicked() override;
    // Dims the whole window like every overlay.
    void draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
              const bamboo::Color3B& color) override;

    bamboo::EditBox* getEditBox() const { return m_pEditBox; }
    bamboo::Menu* getMenu() const { return m_pMenu; }
    bamboo::Layer* getPanel() const { return m_pPanel; }
    CDialogLayer* getTipDialog() const { return m_pTipDialog; }

protected:
    CInputNameLayer() = default;
    // The message of string key `key` over the layer, made on first use and then reused.
    void showTip(const char* key);

    bamboo::EditBox* m_pEditBox = nullptr;
    bamboo::Menu* m_pMenu = nullptr;
    bamboo::MenuItem* m_pCancelItem = nullptr;
    bamboo::Size m_size;
    bamboo::Layer* m_pPanel = nullptr;
    CDialogLayer* m_pTipDialog = nullptr;
};

#pragma once
// The name entry: a one-line box of up to 8 characters, OK and cancel. OK (or Return in the box)
// with a name stores it in the player data and says so; OK with nothing typed says that a name
// is needed and leaves the box up. Typing past the limit keeps the first 8 characters and says
// so under the box. Cancel hides the layer with the typed text kept. It blocks nothing beneath
// it.
#include <string>

#include "Screens/IOverlay.h"
#include "bamboo/core/Layer.h"
#include "bamboo/services/EditBox.h"

namespace bamboo {
class LabelTTF;
class Menu;
class MenuItem;
}  // namespace bamboo

class CDialogLayer;

class CInputNameLayer : public bamboo::Layer, public IOverlay, public bamboo::EditBoxDelegate {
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
    // Back presses cancel while the entry is up; once a name is stored it leaves Back to the
    // screen beneath (or to the message over it).
    bool onKeyBack() override;
    void keyBackClicked() override;
    void editBoxReturn(bamboo::EditBox* box) override;
    void editBoxTextCut(bamboo::EditBox* box) override;
    void editBoxTextChanged(bamboo::EditBox* box, const std::string& text) override;
    // The note under the box that the name was cut; null before the layer is built.
    bamboo::LabelTTF* getCutNote() const { return m_pCutNote; }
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
    bamboo::LabelTTF* m_pCutNote = nullptr;
    bamboo::Size m_size;
    bamboo::Layer* m_pPanel = nullptr;
    CDialogLayer* m_pTipDialog = nullptr;
};

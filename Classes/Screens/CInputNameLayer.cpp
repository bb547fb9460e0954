/*
 * Lets the player type a name, checks it and stores it in CGameData. init() builds a panel with
 * the edit box, OK, Cancel and a hidden "cut" note, and makes the layer the box's delegate. Return
 * in the box and the OK button both end in okCallback(), which either shows a message and keeps
 * the panel, or stores the name and hides the panel. The message dialog is a child of the layer
 * and not of the panel, so it can outlive the panel on screen. Cancel and Back hide the whole
 * layer instead.
 */
#include "Screens/CInputNameLayer.h"

#include <string>

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "App/NameText.h"
#include "Data/CGameData.h"
#include "Screens/CBackKey.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Scale9Sprite.h"
#include "bamboo/core/TextLayout.h"
#include "bamboo/services/EditBox.h"

namespace {
// Used at two levels: for the panel inside the layer, and for the box, menu and note inside the
// panel, whose pictures sit at -1. The message at 303 is a sibling of the panel and so lies over
// all of it.
constexpr int Z_CONTENT = 301;
constexpr int Z_DIALOG = 303;
const bamboo::Color3B PLACEHOLDER_GREY(150, 150, 150);
// The box background stretches between 24 units at either end, so its middle is 380 - 48 = 332
// wide. Changing BOX_W moves that middle with it.
constexpr float BOX_W = 380, BOX_H = 60;
constexpr float BOX_FONT_SIZE = 26;
constexpr float CUT_NOTE_SIZE = 20, CUT_NOTE_Y = 515;
const bamboo::Color3B CUT_NOTE_RED(200, 30, 30);
}  // namespace

bool CInputNameLayer::init() {
    if (!bamboo::Layer::init()) return false;
    m_size = bamboo::Director::getInstance()->getWinSize();
    const float half = CLayout::halfWidth();
    const bamboo::Vec2 midBottom(0.5f, 0);

    // Holds what must disappear once a name is stored. The message is added to the layer itself,
    // because hiding the panel would hide it too.
    m_pPanel = bamboo::Layer::create();
    CLayout::addSprite(m_pPanel, "alertbg.png", midBottom, half, 400, -1);
    CLayout::addSprite(m_pPanel, "input_title.png", midBottom, half, 650, -1);

    // Stretched along its straight middle only, so the patch edges stay clear of the text.
    m_pEditBox = bamboo::EditBox::create(bamboo::Size(BOX_W, BOX_H),
                                         bamboo::Scale9Sprite::createWithSpriteFrameName(
                                             "input_background.png", bamboo::Rect(24, 0, BOX_W - 48, BOX_H)));
    if (!m_pEditBox) return false;
    // The CJK font: names are typed in either script.
    m_pEditBox->setFont(CConstants::DEF_FONT_TYPE, BOX_FONT_SIZE);
    m_pEditBox->setPlaceholderFont(CConstants::DEF_FONT_TYPE, BOX_FONT_SIZE);
    m_pEditBox->setFontColor(CLayout::ink());
    m_pEditBox->setPlaceholderFontColor(PLACEHOLDER_GREY);
    m_pEditBox->setPlaceHolder(CJSONParser::sharedJSONParser()->getStrRes("inputtips"));
    m_pEditBox->setMaxLength(MAX_NAME_CHARS);
    m_pEditBox->setInputMode(bamboo::EditBoxInputMode::SINGLE_LINE);
    m_pEditBox->setInputFlag(bamboo::EditBoxInputFlag::SENSITIVE);
    m_pEditBox->setReturnType(bamboo::EditBoxReturnType::DONE);
    m_pEditBox->setAnchorPoint(bamboo::Vec2(0.5f, 0.5f));
    m_pEditBox->setPosition(CLayout::point(half, 570));
    m_pPanel->addChild(m_pEditBox, Z_CONTENT);

    bamboo::MenuItemImage* ok = CLayout::button(
        "btn_ok.png", "btn_ok_s.png", this, menu_selector(CInputNameLayer::okCallback), midBottom, 220, 410);
    bamboo::MenuItemImage* cancel =
        CLayout::button("btn_cancel.png", "btn_cancel_s.png", this,
                        menu_selector(CInputNameLayer::returnCallback), midBottom, 420, 410);
    m_pMenu = bamboo::Menu::createWithArray({ok, cancel});
    m_pMenu->setPosition(0, 0);
    m_pPanel->addChild(m_pMenu, Z_CONTENT);
    addChild(m_pPanel, Z_CONTENT);
    // Kept so that Back can press the same item a tap would.
    m_pCancelItem = cancel;
    m_pEditBox->setDelegate(this);

    // Wraps at BOX_W + 40 = 420 design units. point() is used just to scale that width, so its y
    // is irrelevant.
    m_pCutNote = bamboo::LabelTTF::create(
        CJSONParser::sharedJSONParser()->formatStrRes("namecut", MAX_NAME_CHARS), CConstants::DEF_FONT_TYPE,
        CUT_NOTE_SIZE, bamboo::Size(CLayout::point(BOX_W + 40, 0).x, 0), bamboo::TextHAlignment::CENTER);
    // Failing here lets the edit box callbacks use m_pCutNote without a null check.
    if (!m_pCutNote) return false;
    m_pCutNote->setColor(CUT_NOTE_RED);
    m_pCutNote->setPosition(CLayout::point(half, CUT_NOTE_Y));
    m_pCutNote->setVisible(false);
    m_pPanel->addChild(m_pCutNote, Z_CONTENT);
    setKeypadEnabled(true);
    return true;
}

// Both tests are needed: Cancel hides the layer, while a stored name hides the panel and leaves
// the layer visible.
bool CInputNameLayer::onKeyBack() {
    if (!isVisible() || !m_pPanel->isVisible()) return false;
    return bamboo::Layer::onKeyBack();
}

void CInputNameLayer::editBoxReturn(bamboo::EditBox*) { okCallback(nullptr); }

void CInputNameLayer::editBoxTextCut(bamboo::EditBox*) { m_pCutNote->setVisible(true); }

// Counts decoded characters, not bytes, since one Chinese character takes three bytes in UTF-8.
// With a limit of 8, the note stays at 8 characters and goes once deleting leaves 7.
void CInputNameLayer::editBoxTextChanged(bamboo::EditBox*, const std::string&) {
    // Deleting makes room again: the note is about what was left out, not what is kept.
    if (bamboo::TextLayout::decodeUtf8(m_pEditBox->getText()).size() < static_cast<size_t>(MAX_NAME_CHARS))
        m_pCutNote->setVisible(false);
}

void CInputNameLayer::keyBackClicked() { CBackKey::press(m_pCancelItem); }

void CInputNameLayer::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform&, uint8_t opacity,
                           const bamboo::Color3B&) {
    // Once the name is stored only its message is left, which dims the window itself.
    if (m_pPanel->isVisible()) CLayout::dimWindow(renderer, CLayout::dimColour(), opacity);
}

// The checks run before anything is stored, so a refused name leaves both the player data and the
// typed text as they were. The sender is not used, which is why editBoxReturn() can pass null.
void CInputNameLayer::okCallback(bamboo::Ref*) {
    const std::string name = m_pEditBox->getText();
    if (name.empty()) {
        showTip("namecannotbenull");
        return;
    }
    // Invisible characters could reverse or hide text in other players' lists.
    if (name_text::hasFormatCharacters(name)) {
        showTip("nameformatchars");
        return;
    }
    // CMainMenu tests this same name before it opens the versus lobby or the rank screen.
    CGameData::sharedGameData()->setUserName(name.c_str());
    m_pPanel->setVisible(false);
    showTip("modifynamesuccess");
}

// Hidden, not removed: CMainMenu::dialogOkCallback() keeps its pointer and shows the same layer
// again.
void CInputNameLayer::returnCallback(bamboo::Ref*) { setVisible(false); }

// After a refused name the panel is still there beneath the message, so the player can go on
// typing.
void CInputNameLayer::dialogCloseCallback(bamboo::Ref*) {
    if (m_pTipDialog) m_pTipDialog->setVisible(false);
}

// If the dialog could not be made, the pointer stays null and the next call tries again.
void CInputNameLayer::showTip(const char* key) {
    const std::string text = CJSONParser::sharedJSONParser()->getStrRes(key);
    if (m_pTipDialog) {
        m_pTipDialog->setText(text.c_str());
        m_pTipDialog->setVisible(true);
        return;
    }
    m_pTipDialog = CDialogLayer::newDialog("alertbg.png", text.c_str(), CLayout::ink(),
                                           CConstants::FONT_SIZE_DLG, this, "btn_ok.png", "btn_ok_s.png",
                                           menu_selector(CInputNameLayer::dialogCloseCallback));
    if (!m_pTipDialog) return;
    m_pTipDialog->setPosition(CLayout::point(80, 400));
    addChild(m_pTipDialog, Z_DIALOG);
}

/*
 * Builds a message panel with a background, a centred text and no, one or two buttons, and handles
 * the dimming and the Back key that go with it. Every newDialog() overload goes through build(),
 * which runs the matching initRes(). That calls initPanel() first, because the button layout
 * relies on the panel being there, and then adds the menu if there are buttons. m_pMenu doubles as
 * the mark of a dialog with buttons: without it the window is not dimmed and Back is ignored.
 */
#include "Screens/CDialogLayer.h"

#include "App/CConstants.h"
#include "Screens/CBackKey.h"
#include "Screens/CLayout.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Sprite.h"

namespace {
// Text box height given up to the panel's border without buttons or with two, and with the
// one OK button, which sits inside the panel.
constexpr float NO_BUTTON_MARGIN = 40;
constexpr float ONE_BUTTON_MARGIN = 60;
constexpr float TWO_BUTTON_MARGIN = 40;
// The OK button's bottom-left corner on the panel, in design points.
constexpr float OK_X = 148, OK_Y = 10;

// Converts a design distance to the units positions are given in. Were SCALE_X 1.5 and
// POSITION_SCALE 2, the OK button's 148 would become 111.
float designX(float x) { return x * CConstants::SCALE_X / CConstants::POSITION_SCALE; }
float designY(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

// Builds with `init`, hands the dialog to the autorelease pool, or deletes it.
template <typename Init>
CDialogLayer* build(CDialogLayer* p, Init init) {
    // The qualified call runs the base layer's init() itself, without virtual dispatch. If it
    // fails, the dialog's own set-up is not run at all.
    if (p->bamboo::Layer::init() && init(p)) {
        p->autorelease();
        return p;
    }
    // Not yet in the autorelease pool at this point, so deleting it directly does not release it
    // twice.
    delete p;
    return nullptr;
}
}  // namespace

CDialogLayer* CDialogLayer::newDialog(const char* bg, const char* text, const bamboo::Color3B& colour) {
    return newDialog(bg, text, colour, CConstants::FONT_SIZE_DLG);
}

CDialogLayer* CDialogLayer::newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                      float fontSize) {
    // Capturing by reference is enough, as build() runs the lambda before it returns and does not
    // keep it.
    return build(new CDialogLayer(), [&](CDialogLayer* p) {
        return p->initRes(bg, text, colour, fontSize, bamboo::TextHAlignment::CENTER);
    });
}

CDialogLayer* CDialogLayer::newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                      float fontSize, bamboo::Ref* target, const char* okNormal,
                                      const char* okSelected, bamboo::SEL_MenuHandler okCallback) {
    return build(new CDialogLayer(), [&](CDialogLayer* p) {
        return p->initRes(bg, text, colour, fontSize, target, okNormal, okSelected, okCallback);
    });
}

CDialogLayer* CDialogLayer::newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                      float fontSize, bamboo::TextHAlignment alignment, bamboo::Ref* target,
                                      const char* normal1, const char* selected1,
                                      bamboo::SEL_MenuHandler callback1, const char* normal2,
                                      const char* selected2, bamboo::SEL_MenuHandler callback2) {
    return build(new CDialogLayer(), [&](CDialogLayer* p) {
        return p->initRes(bg, text, colour, fontSize, alignment, target, normal1, selected1, callback1,
                          normal2, selected2, callback2);
    });
}

bool CDialogLayer::initPanel(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                             float margin) {
    // Checked before anything is created; the false travels through initRes() to build(), which
    // deletes the dialog and returns null to the caller.
    if (!bg) {
        BBLOG("CDialogLayer: no background image given");
        return false;
    }
    const float sx = CConstants::SCALE_X, sy = CConstants::SCALE_Y;
    m_pBg = bamboo::Sprite::createWithSpriteFrameName(bg);
    // The panel's bottom-left corner is the layer's origin, and the text and the menus are placed
    // from that corner.
    m_pBg->setAnchorPoint(bamboo::Vec2(0, 0));
    m_pBg->setPosition(0, 0);
    m_pBg->setScale(sx, sy);
    addChild(m_pBg);

    // This is the unscaled image size, hence the factors below. For an image 400 wide, with
    // SCALE_X 1.5 and POSITION_SCALE 2, the text box is 600 - 22.5 = 577.5 wide.
    const bamboo::Size size = m_pBg->getContentSize();
    float boxW = size.width * sx - designX(30);
    float boxH = size.height * sy - designY(margin);
    // A panel smaller than its margins would give a negative box, so each side stops at 0.
    if (boxW < 0) boxW = 0;
    if (boxH < 0) boxH = 0;
    // Always centred: the panel is read as one block, whatever the caller asked for.
    m_pText = bamboo::LabelTTF::create(text ? text : "", CConstants::DEF_FONT_TYPE, fontSize,
                                       bamboo::Size(boxW, boxH), bamboo::TextHAlignment::CENTER,
                                       bamboo::TextVAlignment::CENTER);
    m_pText->setColor(colour);
    m_pText->setPosition(size.width * sx / 2, size.height * sy / 2);
    addChild(m_pText);
    return true;
}

bool CDialogLayer::initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                           bamboo::TextHAlignment alignment) {
    // No menu is made and the keypad is not switched on, so this kind has no button of its own to
    // close it: whoever shows it has to take it away.
    return initPanel(bg, text, colour, fontSize, NO_BUTTON_MARGIN);
}

bool CDialogLayer::initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                           bamboo::Ref* target, const char* okNormal, const char* okSelected,
                           bamboo::SEL_MenuHandler okCallback) {
    if (!okNormal || !okSelected) {
        BBLOG("CDialogLayer: no OK button image given");
        return false;
    }
    if (!initPanel(bg, text, colour, fontSize, ONE_BUTTON_MARGIN)) return false;
    // Kept because a Back handler is a member function and needs this object to be called on.
    m_pTarget = target;
    bamboo::MenuItemImage* ok = bamboo::MenuItemImage::create(okNormal, okSelected, target, okCallback);
    ok->setAnchorPoint(bamboo::Vec2(0, 0));
    ok->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    // Counted from the panel's corner, since the menu is placed at the origin below.
    ok->setPosition(designX(OK_X), designY(OK_Y));
    ok->setName(CLayout::buttonName(okNormal));
    m_pMenu = bamboo::Menu::createWithItem(ok);
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu);
    setKeypadEnabled(true);
    return true;
}

void CDialogLayer::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform&, uint8_t opacity,
                        const bamboo::Color3B&) {
    // The node's opacity is handed on, so the dimming can follow it.
    if (m_pMenu) CLayout::dimWindow(renderer, CLayout::dimColour(), opacity);
}

void CDialogLayer::keyBackClicked() {
    // A disabled menu makes Back do nothing, as it does a tap. The test for children also guards
    // back() below, which is undefined on an empty list.
    if (!m_pMenu || m_pMenu->getChildren().empty() || !m_pMenu->isEnabled()) return;
    // A handler set by the owner takes the place of the button press and gets the dialog as its
    // sender. Otherwise the last button is pressed: OK when there is one, the second when there
    // are two.
    if (m_backHandler && m_pTarget)
        (m_pTarget->*m_backHandler)(this);
    else
        CBackKey::press(dynamic_cast<bamboo::MenuItem*>(m_pMenu->getChildren().back()));
}

bool CDialogLayer::initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                           bamboo::TextHAlignment alignment, bamboo::Ref* target, const char* normal1,
                           const char* selected1, bamboo::SEL_MenuHandler callback1, const char* normal2,
                           const char* selected2, bamboo::SEL_MenuHandler callback2) {
    if (!normal1 || !selected1 || !normal2 || !selected2) {
        BBLOG("CDialogLayer: a button image is missing");
        return false;
    }
    if (!initPanel(bg, text, colour, fontSize, TWO_BUTTON_MARGIN)) return false;
    // Must be set before createButton(), which takes the target from this field and not from an
    // argument.
    m_pTarget = target;
    const bamboo::Size size = m_pBg->getContentSize();
    // For an image 400 by 240 the offsets passed are -100 and 100 across and -120 down;
    // createButton() scales them.
    bamboo::MenuItem* first = createButton(normal1, selected1, callback1, -size.width / 4, -size.height / 2);
    bamboo::MenuItem* second = createButton(normal2, selected2, callback2, size.width / 4, -size.height / 2);
    // The order matters beyond the layout: the second button is the one Back presses when no
    // handler is set.
    m_pMenu = bamboo::Menu::createWithArray({first, second});
    // The buttons' offsets count from the middle of the panel, which puts them on its bottom
    // edge, a quarter of its width either side of the middle.
    m_pMenu->setPosition(size.width * CConstants::SCALE_X / 2, size.height * CConstants::SCALE_Y / 2);
    addChild(m_pMenu);
    setKeypadEnabled(true);
    return true;
}

bamboo::MenuItem* CDialogLayer::createButton(const char* normal, const char* selected,
                                             bamboo::SEL_MenuHandler callback, float x, float y) {
    bamboo::MenuItemImage* item =
        bamboo::MenuItemImage::create(normal ? normal : "", selected ? selected : "", m_pTarget, callback);
    // Anchored at the bottom middle, so x is the button's centre line and y its lower edge.
    item->setAnchorPoint(bamboo::Vec2(0.5f, 0));
    item->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    item->setPosition(designX(x), designY(y));
    item->setName(CLayout::buttonName(normal ? normal : ""));
    return item;
}

void CDialogLayer::setText(const char* text) {
    // A null text leaves the present one in place; pass an empty string to clear it.
    if (!m_pText || !text) return;
    if (m_pText->getString() != text) m_pText->setString(text);
}

#include "Screens/CDialogLayer.h"

#include "App/CConstants.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Log.h"
#include "bamboo/core/Sprite.h"

namespace {
// Text box height given up to the panel's border when there are no buttons.
constexpr float NO_BUTTON_MARGIN = 40;
}  // namespace

CDialogLayer* CDialogLayer::newDialog(const char* bg, const char* text, const bamboo::Color3B& colour) {
    return newDialog(bg, text, colour, CConstants::FONT_SIZE_DLG);
}

CDialogLayer* CDialogLayer::newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                      float fontSize) {
    CDialogLayer* p = new CDialogLayer();
    if (p->bamboo::Layer::init() && p->initRes(bg, text, colour, fontSize, bamboo::TextHAlignment::CENTER)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bool CDialogLayer::initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                           bamboo::TextHAlignment alignment) {
    if (!bg) {
        BBLOG("CDialogLayer: no background image given");
        return false;
    }
    const float sx = CConstants::SCALE_X, sy = CConstants::SCALE_Y, ps = CConstants::POSITION_SCALE;
    m_pBg = bamboo::Sprite::createWithSpriteFrameName(bg);
    m_pBg->setAnchorPoint(bamboo::Vec2(0, 0));
    m_pBg->setPosition(0, 0);
    m_pBg->setScale(sx, sy);
    addChild(m_pBg);

    const bamboo::Size size = m_pBg->getContentSize();
    float boxW = size.width * sx - 30 * sx / ps;
    float boxH = size.height * sy - NO_BUTTON_MARGIN * sy / ps;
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

void CDialogLayer::setText(const char* text) {
    if (!m_pText || !text) return;
    if (m_pText->getString() != text) m_pText->setString(text);
}

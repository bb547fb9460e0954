/*
 * Builds the level banner from sprites and a bitmap-font number, laid out in design units that
 * designX() and designY() turn into screen positions. layer() makes the banner and sets its
 * number. The action from getMoveAction() is then run on it, and ends by taking the banner off its
 * parent.
 */
#include "Board/CWoodBrickLayer.h"

#include <string>

#include "App/CConstants.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Sprite.h"

namespace {
// With SCALE_X 1.5 and POSITION_SCALE 2, a design x of 240 becomes 180.
float designX(float x) { return x * CConstants::SCALE_X / CConstants::POSITION_SCALE; }
float designY(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

bamboo::Sprite* addPart(bamboo::Node* parent, const char* frame, float x, float y, int z) {
    bamboo::Sprite* s = bamboo::Sprite::createWithSpriteFrameName(frame);
    s->setAnchorPoint(bamboo::Vec2(0, 0));
    s->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    s->setPosition(designX(x), designY(y));
    parent->addChild(s, z);
    return s;
}
}  // namespace

CWoodBrickLayer* CWoodBrickLayer::create() {
    CWoodBrickLayer* p = new CWoodBrickLayer();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

CWoodBrickLayer* CWoodBrickLayer::layer(int level) {
    CWoodBrickLayer* p = create();
    // Level indexes start at 0, so index 0 shows as 1.
    if (p) p->setDisplayLevel(level + 1);
    return p;
}

bool CWoodBrickLayer::init() {
    if (!bamboo::Layer::init()) return false;
    addPart(this, "level_tips.png", 0, 0, 0);
    addPart(this, "level_titps_title.png", 60, 50, 301);
    m_pLevelLabel = bamboo::LabelBMFont::create("0", "coutdown_number.fnt");
    // Centred on x, so a longer number grows evenly to both sides.
    m_pLevelLabel->setAnchorPoint(bamboo::Vec2(0.5f, 0));
    m_pLevelLabel->setScale(CConstants::SCALE_X / 2, CConstants::SCALE_Y / 2);
    m_pLevelLabel->setPosition(designX(240), designY(100));
    addChild(m_pLevelLabel, 301);
    addPart(this, "level_tips_start.png", 300, 50, 301);
    setContentSize(bamboo::Size(designX(491), designY(HEIGHT)));
    return true;
}

void CWoodBrickLayer::setDisplayLevel(int n) {
    if (m_pLevelLabel) m_pLevelLabel->setString(std::to_string(n));
}

// The banner is gone 1.2 + 0.8 = 2.0 s after the start. The callback is bound to this banner.
bamboo::FiniteTimeAction* CWoodBrickLayer::getMoveAction(float drop) {
    return bamboo::Sequence::create(
        bamboo::MoveBy::create(1.2f, bamboo::Vec2(0, -designY(drop))), bamboo::DelayTime::create(0.8f),
        bamboo::CallFunc::create(this, callfunc_selector(CWoodBrickLayer::cfActionEnd)));
}

void CWoodBrickLayer::cfActionEnd() { removeFromParent(); }

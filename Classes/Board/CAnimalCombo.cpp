/*
 * Builds a short-lived sprite that shows a number and schedules its own removal as part of its
 * second-phase setup, so a caller only has to place it and add it to a node.
 */
#include "Board/CAnimalCombo.h"

#include <string>

#include "App/CConstants.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/SpriteFrameCache.h"

CAnimalCombo* CAnimalCombo::create(int n) {
    auto* badge = new CAnimalCombo();
    if (!badge->initWithNumber(n)) {
        delete badge;
        return nullptr;
    }
    badge->autorelease();
    return badge;
}

bool CAnimalCombo::initWithNumber(int n) {
    // A missing frame fails the whole badge and create deletes it, while a missing font only
    // leaves the badge without its number.
    bamboo::SpriteFrame* frame = bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName("animal.png");
    if (!frame || !initWithSpriteFrame(frame)) return false;
    m_pNumberLabel = bamboo::LabelBMFont::create(std::to_string(n), "combo_number.fnt");
    if (m_pNumberLabel) {
        m_pNumberLabel->setAnchorPoint(bamboo::Vec2(0, 0));
        m_pNumberLabel->setPosition(-50 * CConstants::SCALE_X / CConstants::POSITION_SCALE,
                                    50 * CConstants::SCALE_Y / CConstants::POSITION_SCALE);
        addChild(m_pNumberLabel);
    }
    // Queued last, so a badge that failed above never holds a pending removal.
    runAction(
        bamboo::Sequence::create(bamboo::DelayTime::create(LIFETIME),
                                 bamboo::CallFunc::create(this, callfunc_selector(CAnimalCombo::cfRemove))));
    return true;
}

// Removing the badge takes its label with it.
void CAnimalCombo::cfRemove() { removeFromParent(); }

/*
 * Builds score labels that remove themselves, and folds a new score into a young one it would
 * cover. showScore gets a label from create, places it to measure its box, then either adds it to
 * the parent or gives its points to a label already there.
 */
#include "Board/CLbBMFScore.h"

#include "bamboo/core/actions/CallFunc.h"
#include "bamboo/core/actions/MoveActions.h"
#include "bamboo/core/actions/Sequence.h"

CLbBMFScore* CLbBMFScore::create(const std::string& text, const std::string& font, float width,
                                 bamboo::TextHAlignment alignment, const bamboo::Vec2& imageOffset) {
    auto* label = new CLbBMFScore();
    if (!label->initWithString(text, font, width, alignment, imageOffset)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    label->runAction(bamboo::Sequence::create(
        bamboo::MoveBy::create(0.5f, bamboo::Vec2(0, 20)), bamboo::MoveBy::create(0.05f, bamboo::Vec2(0, 20)),
        bamboo::CallFunc::create(label, callfunc_selector(CLbBMFScore::cfRemove))));
    return label;
}

void CLbBMFScore::cfRemove() { removeFromParent(); }

void CLbBMFScore::update(float dt) { m_fAge += dt; }

CLbBMFScore* CLbBMFScore::showScore(bamboo::Node* parent, int score, const bamboo::Vec2& at, int z) {
    if (!parent) return nullptr;
    CLbBMFScore* label = create(std::to_string(score), "score_number.fnt");
    if (!label) return nullptr;
    label->setPosition(at);
    const bamboo::Rect mine = label->getBoundingBox();
    for (bamboo::Node* child : parent->getChildren()) {
        auto* other = dynamic_cast<CLbBMFScore*>(child);
        if (!other || other == label || other->m_fAge > MERGE_AGE ||
            !other->getBoundingBox().intersectsRect(mine))
            continue;
        // The older label keeps its own rise and age, so joining does not prolong it: 200 joined
        // by 200 reads 400 and leaves when the first was due to. The new label was never added and
        // is left to the autorelease pool.
        other->m_iValue += score;
        other->setString(std::to_string(other->m_iValue));
        return other;
    }
    label->m_iValue = score;
    label->scheduleUpdate();
    parent->addChild(label, z);
    return label;
}

/*
 * Makes a score label whose whole life is set up at creation, so the caller only has to place it
 * and add it to a node.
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
    // Removal has to stay the last step, and the two times must add up to LIFETIME: 0.5 + 0.05 =
    // 0.55 s.
    label->runAction(bamboo::Sequence::create(
        bamboo::MoveBy::create(0.5f, bamboo::Vec2(0, 20)), bamboo::MoveBy::create(0.05f, bamboo::Vec2(0, 20)),
        bamboo::CallFunc::create(label, callfunc_selector(CLbBMFScore::cfRemove))));
    return label;
}

void CLbBMFScore::cfRemove() { removeFromParent(); }

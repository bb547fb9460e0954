/*
 * Shows one rank entry as three labels side by side, with a fourth marking a game that can be
 * watched. create() hands out a row only when initWithRank() has made the three labels, which is
 * why updateItem() and the text getters use them unchecked. A row can be refilled: updateItem()
 * and setReplay() change the labels in place, and neither touches what the other set.
 */
#include "Rank/CRankItemLayer.h"

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "Screens/CLayout.h"
#include "Screens/CTextFit.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Sprite.h"

namespace {
constexpr float ROW_WIDTH = 460, ROW_HEIGHT = 60;
// The name column keeps 20 units clear of the panel's border on the left and ends 50 short of
// the score's centre at 240, room for a score of seven digits.
constexpr float NAME_X = 82, NAME_WIDTH = 120, SCORE_X = 240, RANK_X = 400;
// The watch mark sits between the score (seven digits at most) and the rank.
constexpr float WATCH_X = 335;
constexpr int FONT_SIZE_WATCH = 20;
constexpr int Z_LINE = -1, Z_TEXT = 301;

// `x` is the middle of the column, as the label is anchored at its bottom centre: a name at 82 and
// 120 wide spans 22 to 142. Null when the label can't be made.
bamboo::LabelTTF* addLabel(bamboo::Node* parent, float x) {
    bamboo::LabelTTF* label =
        bamboo::LabelTTF::create("", CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_RANK);
    if (!label) return nullptr;
    label->setColor(CLayout::ink());
    label->setAnchorPoint(bamboo::Vec2(0.5f, 0));
    label->setPosition(CLayout::point(x, 5));
    parent->addChild(label, Z_TEXT);
    return label;
}
}  // namespace

CRankItemLayer* CRankItemLayer::create(int rank) {
    CRankItemLayer* p = new CRankItemLayer();
    if (p->initWithRank(rank)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bool CRankItemLayer::initWithRank(int rank) {
    if (!bamboo::Layer::init()) return false;
    bamboo::Vec2 size = CLayout::point(ROW_WIDTH, ROW_HEIGHT);
    setContentSize(bamboo::Size(size.x, size.y));
    m_pName = addLabel(this, NAME_X);
    m_pScore = addLabel(this, SCORE_X);
    m_pRank = addLabel(this, RANK_X);
    // Must come before updateItem(), which writes to all three; on false create() deletes the row.
    if (!m_pName || !m_pScore || !m_pRank) return false;
    CLayout::addSprite(this, "rank_line.png", bamboo::Vec2(0, 0), 3, 0, Z_LINE);
    updateItem("", 0, rank);
    return true;
}

void CRankItemLayer::updateItem(const std::string& name, int score, int rank) {
    m_strName = name;
    CTextFit::showWithin(m_pName, name, CLayout::point(NAME_WIDTH, 0).x);
    m_pScore->setString(std::to_string(score));
    m_pRank->setString(std::to_string(rank));
}

const std::string& CRankItemLayer::getShownName() const { return m_pName->getString(); }
const std::string& CRankItemLayer::getScoreText() const { return m_pScore->getString(); }
const std::string& CRankItemLayer::getRankText() const { return m_pRank->getString(); }

// The mark is made on the first true and afterwards only hidden or shown, so a row that never
// needs one carries no fourth label.
void CRankItemLayer::setReplay(bool replay) {
    m_bReplay = replay;
    if (!replay) {
        if (m_pWatch) m_pWatch->setVisible(false);
        return;
    }
    if (!m_pWatch) {
        m_pWatch = bamboo::LabelTTF::create(CJSONParser::sharedJSONParser()->getStrRes("watchreplay"),
                                            CConstants::DEF_FONT_TYPE, FONT_SIZE_WATCH);
        // The flag stays true without a mark; the next true tries again to make it.
        if (!m_pWatch) return;
        m_pWatch->setColor(bamboo::Color3B(40, 120, 30));
        m_pWatch->setAnchorPoint(bamboo::Vec2(0.5f, 0));
        m_pWatch->setPosition(CLayout::point(WATCH_X, 10));
        addChild(m_pWatch, Z_TEXT);
    }
    m_pWatch->setVisible(true);
}

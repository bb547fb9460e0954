/*
 * Lists the player's own high scores in a fixed set of rows made up front by init().
 * updateItemListFromLocal() fills them from the game data, and checkIsDisplay() hides the unfilled
 * ones and those outside the window. That test looks at world positions, so it has to run again
 * after the list has moved. rowPosition() and isInView() also serve the global list.
 */
#include "Rank/CRankItemListLayer.h"

#include "App/CConstants.h"
#include "Data/CGameData.h"
#include "Rank/CRankItemLayer.h"
#include "Screens/CLayout.h"

CRankItemListLayer* CRankItemListLayer::create() {
    CRankItemListLayer* p = new CRankItemListLayer();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

CRankItemListLayer::~CRankItemListLayer() { delete[] m_ppItems; }

bamboo::Vec2 CRankItemListLayer::rowPosition(int i) { return CLayout::point(0, -ROW_HEIGHT * i); }

// Judges by the node's position alone, not its height, and counts both edges as inside. The
// position is in the parent's space, so the parent converts it.
bool CRankItemListLayer::isInView(const bamboo::Node* node) {
    const bamboo::Node* parent = node->getParent();
    const bamboo::Vec2 world =
        parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
    return world.y >= CLayout::lengthY(VIEW_BOTTOM) && world.y <= CLayout::lengthY(VIEW_TOP);
}

bool CRankItemListLayer::init() {
    if (!bamboo::Layer::init()) return false;
    m_ppItems = new CRankItemLayer*[ITEM_COUNT]();
    for (int i = 0; i < ITEM_COUNT; ++i) {
        CRankItemLayer* row = CRankItemLayer::create(i + 1);
        if (!row) return false;
        row->setAnchorPoint(bamboo::Vec2(0, 0));
        row->setPosition(rowPosition(i));
        addChild(row);
        m_ppItems[i] = row;
    }
    return true;
}

void CRankItemListLayer::updateItemListFromLocal() {
    CGameData* data = CGameData::sharedGameData();
    // The scores are kept best first, so the made ones come before the rest.
    m_iItemSize = 0;
    // Scores of 90, 40 and 0 give two rows, ranked 1 and 2. The bound is tested first, so no score
    // past the last row is asked for.
    while (m_iItemSize < ITEM_COUNT && data->getHighScore(m_iItemSize) > 0) {
        m_ppItems[m_iItemSize]->updateItem(data->getUserName(), data->getHighScore(m_iItemSize),
                                           m_iItemSize + 1);
        ++m_iItemSize;
    }
    checkIsDisplay();
}

void CRankItemListLayer::checkIsDisplay() {
    for (int i = 0; i < ITEM_COUNT; ++i) m_ppItems[i]->setVisible(i < m_iItemSize && isInView(m_ppItems[i]));
}

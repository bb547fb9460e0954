#pragma once
// The local rank list: the player's own best scores from the save file (up to ten; scores not
// yet made have no row), one row each, with the rows outside the panel's window hidden.
#include "bamboo/core/Layer.h"

class CRankItemLayer;

class CRankItemListLayer : public bamboo::Layer {
public:
    static constexpr int ITEM_COUNT = 10;
    // Design height of one row.
    static constexpr float ROW_HEIGHT = 60;
    // Rows are seen while their world y (in design units) is within this window.
    static constexpr float VIEW_BOTTOM = 258, VIEW_TOP = 708;

    static CRankItemListLayer* create();
    bool init() override;
    ~CRankItemListLayer() override;

    // Row i shows the player's name, high score i and rank i + 1, for every score above 0.
    void updateItemListFromLocal();
    // Shows only the rows inside the panel's window.
    void checkIsDisplay();
    int getItemSize() const { return m_iItemSize; }
    CRankItemLayer* getItem(int i) const { return i >= 0 && i < m_iItemSize ? m_ppItems[i] : nullptr; }

    // Whether `node`'s position, in world coordinates, is inside the panel's window.
    static bool isInView(const bamboo::Node* node);
    // Where row i sits in its list.
    static bamboo::Vec2 rowPosition(int i);

protected:
    CRankItemListLayer() = default;

    CRankItemLayer** m_ppItems = nullptr;  // owned array; the rows belong to the layer
    int m_iItemSize = 0;                   // rows with a score
};

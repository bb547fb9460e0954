/*
 * Shows a rank list that grows on demand from one stored response. init() makes the first rows and
 * the button, updateItemList() keeps a response and fills the rows present, and moreRankCallback()
 * parses the kept text again to append rows. m_iShown ties these together: slots below it hold
 * rows, and the button sits where the next row would go.
 */
#include "Rank/CRankItemListGlobalLayer.h"

#include <algorithm>

#include "Rank/CRankItemLayer.h"
#include "Rank/CRankItemListLayer.h"
#include "Rank/CRankResponse.h"
#include "Screens/CLayout.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"

namespace {
constexpr float MORE_X = 226;
}  // namespace

CRankItemListGlobalLayer* CRankItemListGlobalLayer::create() {
    CRankItemListGlobalLayer* p = new CRankItemListGlobalLayer();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

// Frees only the pointer array; the rows are children of the layer.
CRankItemListGlobalLayer::~CRankItemListGlobalLayer() { delete[] m_ppItems; }

bool CRankItemListGlobalLayer::init() {
    if (!bamboo::Layer::init()) return false;
    // The trailing parentheses set every slot to null.
    m_ppItems = new CRankItemLayer*[MAX_ITEMS]();
    for (int i = 0; i < FIRST_ITEMS; ++i)
        if (!addRow(i)) return false;
    m_iShown = FIRST_ITEMS;
    m_pMoreButton =
        CLayout::button("btn_showmore.png", "btn_showmore_s.png", this,
                        menu_selector(CRankItemListGlobalLayer::moreRankCallback), bamboo::Vec2(0.5f, 0),
                        MORE_X, -CRankItemListLayer::ROW_HEIGHT * m_iShown);
    m_pMenu = bamboo::Menu::createWithItem(m_pMoreButton);
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu);
    return true;
}

bool CRankItemListGlobalLayer::addRow(int i) {
    CRankItemLayer* row = CRankItemLayer::create(i + 1);
    if (!row) return false;
    row->setAnchorPoint(bamboo::Vec2(0, 0));
    row->setPosition(CRankItemListLayer::rowPosition(i));
    addChild(row);
    m_ppItems[i] = row;
    return true;
}

bool CRankItemListGlobalLayer::parseRankList(const std::string& response, Json::Value* entries) {
    return CRankResponse::rankList(response, entries);
}

// Row index i is zero-based while the rank shown is i + 1. Without a usable entry the row keeps
// its present text.
void CRankItemListGlobalLayer::fillRow(CRankItemLayer* row, const Json::Value& entries, int i) {
    std::string name;
    int score = 0;
    if (row && CRankResponse::entryAt(entries, i, &name, &score)) row->updateItem(name, score, i + 1);
}

void CRankItemListGlobalLayer::updateItemList(const std::string& response) {
    // Stored even if it does not parse; the show-more button then adds nothing until a good
    // response replaces it.
    m_strResponse = response;
    Json::Value entries;
    if (parseRankList(m_strResponse, &entries))
        for (int i = 0; i < m_iShown; ++i) fillRow(m_ppItems[i], entries, i);
    checkIsDisplay();
}

void CRankItemListGlobalLayer::moreRankCallback(bamboo::Ref*) {
    Json::Value entries;
    if (!parseRankList(m_strResponse, &entries)) return;
    // With 10 rows shown and 37 entries, successive presses give 20, 30 and 37 rows, and a further
    // press adds none. With 250 entries, available is capped at 200, the size of the slot array.
    const int available = static_cast<int>(std::min<Json::ArrayIndex>(entries.size(), MAX_ITEMS));
    // Never fewer rows than are made already: a shorter response leaves the extra rows as
    // they are.
    const int count = std::max(m_iShown, std::min(available, m_iShown + MORE_STEP));
    for (int i = m_iShown; i < count; ++i) {
        if (!addRow(i)) break;
        fillRow(m_ppItems[i], entries, i);
        // Counted row by row, so if addRow() fails midway m_iShown still covers only filled slots,
        // which checkIsDisplay() dereferences.
        m_iShown = i + 1;
    }
    m_pMoreButton->setPosition(CLayout::point(MORE_X, -CRankItemListLayer::ROW_HEIGHT * m_iShown));
    checkIsDisplay();
}

void CRankItemListGlobalLayer::checkIsDisplay() {
    for (int i = 0; i < m_iShown; ++i) m_ppItems[i]->setVisible(CRankItemListLayer::isInView(m_ppItems[i]));
    if (m_pMoreButton) m_pMoreButton->setVisible(CRankItemListLayer::isInView(m_pMoreButton));
}

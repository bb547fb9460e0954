/*
 * Turns the rank service's response into rows, a batch at a time. updateItemList() keeps the text
 * and moreRankCallback() parses it again to go further; both hand the entries to showRows(), which
 * makes rows on demand, moves the button below them and lets checkIsDisplay() settle what is
 * visible. Two counters drive this: m_iRead is the next entry to read, m_iShown the next slot to
 * fill, and they part when an entry is refused.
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

CRankItemListGlobalLayer::~CRankItemListGlobalLayer() { delete[] m_ppItems; }

bool CRankItemListGlobalLayer::init() {
    if (!bamboo::Layer::init()) return false;
    // The trailing () nulls the slots; to showRows() and checkIsDisplay() a null slot means no row
    // made yet.
    m_ppItems = new CRankItemLayer*[MAX_ITEMS]();
    m_iShown = 0;
    m_pMoreButton =
        CLayout::button("btn_showmore.png", "btn_showmore_s.png", this,
                        menu_selector(CRankItemListGlobalLayer::moreRankCallback), bamboo::Vec2(0.5f, 0),
                        MORE_X, -CRankItemListLayer::ROW_HEIGHT * m_iShown);
    m_pMoreButton->setVisible(false);
    m_pMenu = bamboo::Menu::createWithItem(m_pMoreButton);
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu);
    return true;
}

bool CRankItemListGlobalLayer::addRow(int i) {
    // The rank given here is only a start value; fillRow() writes the entry's own.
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

bool CRankItemListGlobalLayer::fillRow(CRankItemLayer* row, const Json::Value& entries, int i) {
    std::string name;
    int score = 0;
    bool replay = false;
    if (!row || !CRankResponse::entryAt(entries, i, &name, &score, &replay)) return false;
    row->updateItem(name, score, i + 1);
    row->setReplay(replay);
    return true;
}

// With 12 entries and the fourth refused, a first call with count 10 leaves m_iRead at 10 and
// m_iShown at 9, and the fifth entry sits in slot 3 with rank 5. A next call with 20 is cut to 12
// and ends with 11 rows and no button.
void CRankItemListGlobalLayer::showRows(const Json::Value& entries, int count) {
    const int available = static_cast<int>(std::min<Json::ArrayIndex>(entries.size(), MAX_ITEMS));
    count = std::min(count, available);
    // Entries are read up to `count`; one that is not an entry gets no row, and the rows after
    // it keep their entries' ranks.
    for (int i = m_iRead; i < count; ++i) {
        // Stopping before m_iRead moves leaves this entry unread, so m_bMore stays true and the
        // next call tries it again.
        if (!m_ppItems[m_iShown] && !addRow(m_iShown)) break;
        m_iRead = i + 1;
        if (fillRow(m_ppItems[m_iShown], entries, i)) ++m_iShown;
    }
    m_bMore = m_iRead < available;
    m_pMoreButton->setPosition(CLayout::point(MORE_X, -CRankItemListLayer::ROW_HEIGHT * m_iShown));
    // After the move, because the button's position decides whether it shows.
    checkIsDisplay();
}

void CRankItemListGlobalLayer::updateItemList(const std::string& response) {
    m_strResponse = response;
    Json::Value entries;
    if (parseRankList(m_strResponse, &entries)) showRows(entries, std::max(m_iRead, FIRST_ITEMS));
    checkIsDisplay();
}

void CRankItemListGlobalLayer::moreRankCallback(bamboo::Ref*) {
    Json::Value entries;
    if (parseRankList(m_strResponse, &entries)) showRows(entries, m_iRead + MORE_STEP);
}

void CRankItemListGlobalLayer::checkIsDisplay() {
    // A row made for an entry that was refused stays hidden until an entry fills it.
    for (int i = 0; i < MAX_ITEMS && m_ppItems[i]; ++i)
        m_ppItems[i]->setVisible(i < m_iShown && CRankItemListLayer::isInView(m_ppItems[i]));
    if (m_pMoreButton) m_pMoreButton->setVisible(m_bMore && CRankItemListLayer::isInView(m_pMoreButton));
}

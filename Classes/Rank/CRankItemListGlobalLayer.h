#pragma once
// The global rank list: rows filled from the rank service's list response, ten at first (fewer
// when the list is shorter; none before it arrives); the show-more button below the last row,
// shown while the response holds more, grows the list by ten from it, up to 200 rows.
#include <json/json.h>

#include <string>

#include "bamboo/core/Layer.h"

namespace bamboo {
class Menu;
class MenuItemImage;
}  // namespace bamboo

class CRankItemLayer;

class CRankItemListGlobalLayer : public bamboo::Layer {
public:
    static constexpr int MAX_ITEMS = 200;
    static constexpr int FIRST_ITEMS = 10;
    static constexpr int MORE_STEP = 10;

    static CRankItemListGlobalLayer* create();
    bool init() override;
    ~CRankItemListGlobalLayer() override;

    // Keeps `response` and, when its "responseCode" is "00", shows its first "socreRank"
    // entries; anything else leaves the rows as they are.
    void updateItemList(const std::string& response);
    // Makes up to ten more rows from the response held.
    void moreRankCallback(bamboo::Ref* sender);
    // Shows only the rows (and the button) inside the panel's window.
    void checkIsDisplay();

    int getShown() const { return m_iShown; }
    CRankItemLayer* getItem(int i) const { return i >= 0 && i < m_iShown ? m_ppItems[i] : nullptr; }
    bamboo::MenuItemImage* getMoreButton() const { return m_pMoreButton; }

    // The entries of a list response whose "responseCode" is "00"; false for anything else.
    static bool parseRankList(const std::string& response, Json::Value* entries);
    // Fills `row` (rank i + 1) from entry i when it is an object with a string "username";
    // false otherwise.
    static bool fillRow(CRankItemLayer* row, const Json::Value& entries, int i);

protected:
    CRankItemListGlobalLayer() = default;
    bool addRow(int i);
    // Shows rows up to `count` of the entries (made as needed; never fewer than shown already).
    void showRows(const Json::Value& entries, int count);

    CRankItemLayer** m_ppItems = nullptr;  // owned array of MAX_ITEMS slots; the rows belong to the layer
    std::string m_strResponse;
    int m_iShown = 0;      // rows made and filled
    int m_iRead = 0;       // entries of the response read into them (refused ones get no row)
    bool m_bMore = false;  // the response holds entries past the rows shown
    bamboo::MenuItemImage* m_pMoreButton = nullptr;
    bamboo::Menu* m_pMenu = nullptr;
};

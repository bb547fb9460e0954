#pragma once
// The coin shop: a scrolling list of nine coin packs over the lobby that opened it. The first
// is a cheap pack sold once per calendar day. A purchase goes to the host's payment service
// with the pack's index; the host's success report credits the pack's coins and saves.
#include <string>

#include "Screens/IOverlay.h"
#include "bamboo/base/Color.h"
#include "bamboo/core/Layer.h"
#include "bamboo/services/TableView.h"

namespace bamboo {
class Menu;
class Sprite;
}  // namespace bamboo

class CNewShopLayer : public bamboo::LayerColor,
                      public bamboo::TableViewDataSource,
                      public bamboo::TableViewDelegate,
                      public IOverlay {
public:
    // The shop filled with `colour`; autoreleased, null when it cannot be built. It becomes
    // the open shop (pNewShopLayer).
    static CNewShopLayer* create(const bamboo::Color4B& colour);
    bool initWithColour(const bamboo::Color4B& colour);
    ~CNewShopLayer() override;

    // The host's payment of pack `index` (0..8) went through: its coins are credited to the
    // player and saved, the daily pack's day with them in the same write; an open shop
    // then rebuilds its list on its next frame.
    // Other indexes are logged and ignored.
    static void addCoin(int index);
    // Coins of pack `index`, -1 outside 0..8.
    static int getPackCoins(int index);
    // The name shown for pack `index`, from the string table's pack-name formats.
    static std::string getPackName(int index);

    // A cell's buy button: the sender's tag is the pack index.
    void buyCallback(bamboo::Ref* sender);
    // Closes the shop: the lobby beneath gets its buttons back and its coin label refreshed.
    void returnCallback(bamboo::Ref* sender);

    // Today's local date into the m_iNow* fields; "y:m:d".
    std::string getNowDay();
    // The date of the last daily-pack purchase into the m_iOld* fields: the later of the
    // record's and the stored settings'.
    void getOldDate();
    // Today's date stored in the settings as the last daily-pack purchase (the record has it
    // already, from the payment).
    void saveOldDate();
    void createGameMoreBG();
    // The contents of the cell for pack `index`; returns its item background.
    bamboo::Sprite* createCellItem(unsigned index);

    // When the daily pack was bought, save the date and rebuild the list.
    void update(float dt) override;

    // ---- the table's data source and delegate ----
    bamboo::Size cellSizeForTable(bamboo::TableView* table) override;
    bamboo::TableViewCell* tableCellAtIndex(bamboo::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(bamboo::TableView* table) override;
    void tableCellTouched(bamboo::TableView* table, bamboo::TableViewCell* cell) override {}
    void scrollViewDidScroll(bamboo::ScrollView* view) override {}
    void scrollViewDidZoom(bamboo::ScrollView* view) override {}

    // Dims the whole window evenly, wherever the overlay sits.
    void draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
              const bamboo::Color3B& color) override;
    const char* overlayName() const override { return "shop"; }
    // Back presses the overlay's back button.
    void keyBackClicked() override;

    // Whether the daily pack's buy button shows (it was not bought today).
    bool isDailyPackOffered();
    bamboo::TableView* getTable() const { return m_pTable; }
    bamboo::Menu* getReturnMenu() const { return m_pReturnMenu; }

    // The date the shop takes as today instead of the local clock's (the harness's --today);
    // a year of 0 goes back to the clock. False, changing nothing, for a date that does not exist.
    static bool setToday(int year, int month, int day);
    // The date the shop takes as today: the one set above, else the local clock's.
    static void today(int* year, int* month, int* day);
    // Whether year-month-day is a real calendar date (1..9999).
    static bool isValidDate(int year, int month, int day);

    static constexpr int PACK_COUNT = 9;
    // String-table keys of the pack-name formats; "%s" stands for the coins.
    static const char* const KEY_PACK_NAME;
    static const char* const KEY_DAILY_PACK_NAME;

    // The shop most recently created, until it is destroyed.
    static CNewShopLayer* pNewShopLayer;

protected:
    CNewShopLayer() = default;

    int m_iOldYear = 0, m_iOldMonth = 0, m_iOldDay = 0;
    int m_iNowYear = 0, m_iNowMonth = 0, m_iNowDay = 0;
    bool m_bRefresh = false;
    float m_fScaleX = 1, m_fScaleY = 1;
    bamboo::Sprite* m_pBg = nullptr;
    bamboo::Sprite* m_pCellBg = nullptr;
    bamboo::TableView* m_pTable = nullptr;
    bamboo::Size m_size;
    bamboo::Menu* m_pReturnMenu = nullptr;

    static int s_todayYear, s_todayMonth, s_todayDay;
};

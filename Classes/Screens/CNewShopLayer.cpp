#include "Screens/CNewShopLayer.h"

#include <cstdlib>

#include "Data/CGameData.h"
#include "bamboo/core/Log.h"

// Coins of each pack, as the shop's list shows them.
const char* coinSale[CNewShopLayer::PACK_COUNT] = {"188",  "110",  "230",  "500", "880",
                                                   "1330", "1880", "4100", "6666"};

int CNewShopLayer::getPackCoins(int index) {
    return index >= 0 && index < PACK_COUNT ? std::atoi(coinSale[index]) : -1;
}

void CNewShopLayer::addCoin(int index) {
    BBLOG("add coin index %d", index);
    if (index < 0 || index >= PACK_COUNT) return;
    // The daily pack (index 0) also records today's date in the open shop on its next frame;
    // that comes with the shop screen.
    int coins = getPackCoins(index);
    BBLOG("add coin %d", coins);
    CGameData::sharedGameData()->addCoin(coins);
    CGameData::sharedGameData()->save();
}

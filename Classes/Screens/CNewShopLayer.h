#pragma once
// The coin shop. For now only its payment-success handler lives here; the shop screen
// itself (the pack list, the daily pack, the buy buttons) is still to come.

class CNewShopLayer {
public:
    // The host's payment of pack `index` (0..8) went through: its coins are credited to the
    // player and saved. Other indexes are logged and ignored.
    static void addCoin(int index);

    // Coins of pack `index`, -1 outside 0..8.
    static int getPackCoins(int index);

    // Packs on sale.
    static constexpr int PACK_COUNT = 9;
};

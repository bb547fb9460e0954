#pragma once
// What the host's wait and credit natives need of the five-pack coin layer (CGetCoinLayer,
// the running scene's child with tag 100). Only that layer implements it, so the natives
// leave every other layer under tag 100 (the coin shop) alone.

class IHostCoinLayer {
public:
    virtual ~IHostCoinLayer() = default;
    // Menu off and a waiting overlay up while the host's payment runs.
    virtual void showWaitLayer() = 0;
    // Menu on again and the waiting overlay gone, if one is up.
    virtual void hideWaitLayer() = 0;
    // Credits `coins` to the player and saves; the second value is not used.
    virtual void addCoin(int coins, int unused) = 0;
};

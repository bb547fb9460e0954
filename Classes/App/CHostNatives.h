#pragma once
// What the host's five natives do in the game. The natives may be called on any thread, so
// each one only queues its work for the main thread (the next frame); the do* functions are
// that work and run on the main thread only.

class IHostCoinLayer;

class CHostNatives {
public:
    // Tag of the coin layer inside a lobby scene.
    static constexpr int COIN_LAYER_TAG = 100;

    // Where the wait and credit natives found their layer.
    enum Target {
        COIN_LAYER,   // the coin layer, which did the work
        NO_SCENE,     // no running scene
        NO_CHILD,     // no child with COIN_LAYER_TAG
        OTHER_LAYER,  // a child with that tag that is not the coin layer
    };

    // ---- natives: safe from any thread ----
    static void showWaitLayer();
    static void hideWaitLayer();
    // `coins` for the coin layer; the second value is not used.
    static void addCoin(int coins, int unused);
    // The payment of coin-shop pack `index` went through; the second value is not used.
    static void paySuccess(int index, int unused);
    // Both sound switches on (non-zero) or off.
    static void settingMusic(int on);

    // ---- the work, on the main thread ----
    static Target doShowWaitLayer();
    static Target doHideWaitLayer();
    static Target doAddCoin(int coins, int unused);
    static void doPaySuccess(int index);
    static void doSettingMusic(int on);

    // The running scene's child with COIN_LAYER_TAG when it is the coin layer, else null;
    // *why (if given) says which.
    static IHostCoinLayer* findCoinLayer(Target* why);
};

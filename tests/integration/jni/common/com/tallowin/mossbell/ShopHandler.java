package com.tallowin.mossbell;

// The host app's class whose natives the game library implements.
public final class ShopHandler {
    private ShopHandler() {}

    public static native void nativeShowWaitLayer();
    public static native void nativeHideWaitLayer();
    public static native void nativeAddCoin(int coins, int unused);
    public static native void nativePaySucessCallBaack(int index, int unused);
    public static native void nativeSettingMusic(int on);
}

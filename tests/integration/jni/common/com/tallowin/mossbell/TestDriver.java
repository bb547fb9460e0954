package com.tallowin.mossbell;

// Test-only natives (libmossbell_testdriver.so) that run the game side: its frames, its
// outgoing host calls and a look at its data.
public final class TestDriver {
    private TestDriver() {}

    // A fresh director and player data kept in dataDir.
    public static native void setUp(String dataDir);
    public static native void tearDown();
    // Runs frames of 1/60 s, so work queued for the main thread runs.
    public static native void step(int frames);
    // Puts an empty scene on screen (applied at the next step).
    public static native void runEmptyScene();
    // Adds a child with tag 100 to the running scene: "plain" (an ordinary layer) or
    // "coinlayer" (a layer taking the coin-layer calls, which it records) or "getcoin" (the
    // game's five-pack coin layer).
    public static native void addTaggedChild(String kind);
    public static native void removeTaggedChild();
    // The calls the "coinlayer" child received, as "show;hide;add 600 7;".
    public static native String coinLayerCalls();
    // The game's coin layer under tag 100 as "menu on, overlays 0" (its menu and the waiting
    // overlays over it), or "none".
    public static native String getCoinLayerState();

    // The game's outgoing calls.
    public static native void sendAllUmengEvents();
    public static native boolean umengEvent(String id);
    public static native boolean shareToSns(byte[] utf8);
    public static native boolean buy(int pack, int random);
    public static native void callThirdPay(int index);
    public static native boolean hasMethod(int method);
    // umengEvent(id) from a thread the JVM has not seen, then joined.
    public static native boolean umengEventFromNativeThread(String id);
    // umengEvent(id) count times within one native call.
    public static native void umengEventRepeat(String id, int count);

    // Player data in memory, and as a restart would read it from disk.
    public static native int coins();
    public static native int savedCoins();
    // Sound switches as stored on disk: bit 0 music, bit 1 sound effects.
    public static native int savedSwitches();

    // Collects what the game writes to its log between begin and end.
    public static native void beginLog();
    public static native String endLog();
}

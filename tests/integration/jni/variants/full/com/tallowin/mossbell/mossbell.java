package com.tallowin.mossbell;

// The host class with every method the game calls, recording each call.
public final class mossbell {
    private mossbell() {}

    public static void umengEvent(String id) { Calls.record("umengEvent(" + id + ")"); }
    public static void shareToSns(String text) { Calls.record("shareToSns(" + text + ")"); }
    public static void buy(int pack, int random) { Calls.record("buy(" + pack + "," + random + ")"); }
    public static void payForCoin(int index) { Calls.record("payForCoin(" + index + ")"); }
}

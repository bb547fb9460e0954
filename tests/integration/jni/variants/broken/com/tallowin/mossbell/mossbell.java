package com.tallowin.mossbell;

// A host class whose methods have the right names but the wrong form, except payForCoin,
// which is right but throws.
public final class mossbell {
    private mossbell() {}

    public void umengEvent(String id) { Calls.record("umengEvent(" + id + ")"); }
    public static int shareToSns(String text) { Calls.record("shareToSns(" + text + ")"); return 0; }
    public static void buy(long pack, int random) { Calls.record("buy(" + pack + "," + random + ")"); }
    public static void payForCoin(int index) {
        Calls.record("payForCoin(" + index + ")");
        throw new IllegalStateException("payment service down");
    }
}

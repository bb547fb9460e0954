package com.tallowin.mossbell;

// A host class offering none of the methods the game calls (near names only).
public final class mossbell {
    private mossbell() {}

    public static void umengevent(String id) { Calls.record("umengevent(" + id + ")"); }
    public static void share(String text) { Calls.record("share(" + text + ")"); }
}

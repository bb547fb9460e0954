package com.tallowin.mossbell;

import java.util.ArrayList;
import java.util.List;

// What the host class received from the game, in order, as "name(arg,arg)".
public final class Calls {
    private static final List<String> calls = new ArrayList<>();
    private static final List<String> threads = new ArrayList<>();

    private Calls() {}

    public static synchronized void record(String call) {
        calls.add(call);
        threads.add(Thread.currentThread().getName());
    }

    // Everything recorded since the last take.
    public static synchronized List<String> take() {
        List<String> out = new ArrayList<>(calls);
        calls.clear();
        threads.clear();
        return out;
    }

    // The names of the threads that made the calls not yet taken.
    public static synchronized List<String> threads() {
        return new ArrayList<>(threads);
    }
}

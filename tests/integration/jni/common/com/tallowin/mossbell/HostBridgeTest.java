package com.tallowin.mossbell;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

// The game library seen from a real JVM, as the host app sees it. The argument names the
// host class on the class path: "full" (every method), "missing" (none of them), "broken"
// (wrong forms, and a payForCoin that throws) or "noclass" (no host class at all).
public final class HostBridgeTest {
    private static int failures = 0;
    private static String variant;

    private static void check(boolean ok, String what) {
        if (ok) {
            System.out.println("ok: " + what);
        } else {
            ++failures;
            System.out.println("FAIL: " + what);
        }
    }

    private static void checkEquals(Object expected, Object actual, String what) {
        boolean ok = expected.equals(actual);
        check(ok, ok ? what : what + " (expected " + expected + ", got " + actual + ")");
    }

    // The game's log while `action` runs, echoed for whoever reads the test output.
    private static String logOf(Runnable action) {
        TestDriver.beginLog();
        String log;
        try {
            action.run();
        } finally {
            log = TestDriver.endLog();
        }
        for (String line : log.split("\n"))
            if (!line.isEmpty()) System.out.println("log| " + line);
        return log;
    }

    private static void checkLogHas(String log, String text, String what) {
        check(log.contains(text), what + ": log has \"" + text + "\"");
    }

    private static boolean hostHas(String method) {
        switch (variant) {
            case "full": return true;
            case "broken": return method.equals("payForCoin");
            default: return false;
        }
    }

    // The log line that says why a call of `method` with `signature` was skipped.
    private static String skipLine(String method, String signature) {
        if (variant.equals("noclass")) return "host class com/tallowin/mossbell/mossbell not found";
        return "static method " + method + signature + " not found, call skipped";
    }

    private static String repeat(String s, int n) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < n; ++i) b.append(s);
        return b.toString();
    }

    private static void outgoingCalls() {
        String[] names = {"umengEvent", "shareToSns", "buy", "payForCoin"};
        for (int i = 0; i < names.length; ++i)
            checkEquals(hostHas(names[i]), TestDriver.hasMethod(i), "hasMethod " + names[i]);
        Calls.take();

        // Analytics: the six event ids of the game, in the order sent.
        String log = logOf(TestDriver::sendAllUmengEvents);
        if (hostHas("umengEvent")) {
            checkEquals(Arrays.asList("umengEvent(00001)", "umengEvent(00002)", "umengEvent(00003)",
                                      "umengEvent(00004)", "umengEvent(00005)", "umengEvent(00006)"),
                        Calls.take(), "umengEvent with every event id");
        } else {
            checkEquals(Collections.emptyList(), Calls.take(), "umengEvent not called");
            checkLogHas(log, skipLine("umengEvent", "(Ljava/lang/String;)V"), "umengEvent skipped");
        }

        // Share texts, cut to 511 bytes at a character boundary and decoded as UTF-8.
        String panda = new String(Character.toChars(0x1F43C));
        Object[][] shares = {
            {"I scored 1234 points!".getBytes(StandardCharsets.UTF_8), "I scored 1234 points!"},
            {"我得了1234分".getBytes(StandardCharsets.UTF_8), "我得了1234分"},
            {(panda + " panda").getBytes(StandardCharsets.UTF_8), panda + " panda"},
            {new byte[] {'A', (byte) 0xFF, 'B'}, "A\uFFFDB"},
            {repeat("a", 600).getBytes(StandardCharsets.UTF_8), repeat("a", 511)},
            {repeat("é", 300).getBytes(StandardCharsets.UTF_8), repeat("é", 255)},
            {repeat("€", 200).getBytes(StandardCharsets.UTF_8), repeat("€", 170)},
            {repeat(panda, 150).getBytes(StandardCharsets.UTF_8), repeat(panda, 127)},
            {("a" + repeat(panda, 150)).getBytes(StandardCharsets.UTF_8), "a" + repeat(panda, 127)},
            {(repeat("€", 170) + "a").getBytes(StandardCharsets.UTF_8), repeat("€", 170) + "a"},
        };
        for (Object[] c : shares) {
            byte[] bytes = (byte[]) c[0];
            String expected = (String) c[1];
            String what = "shareToSns of " + bytes.length + " bytes";
            boolean[] called = new boolean[1];
            log = logOf(() -> called[0] = TestDriver.shareToSns(bytes));
            checkEquals(hostHas("shareToSns"), called[0], what + " reported as called");
            if (hostHas("shareToSns")) {
                checkEquals(Collections.singletonList("shareToSns(" + expected + ")"), Calls.take(), what);
            } else {
                checkEquals(Collections.emptyList(), Calls.take(), what + " not called");
                checkLogHas(log, skipLine("shareToSns", "(Ljava/lang/String;)V"), what + " skipped");
            }
        }

        // Five-pack purchase.
        log = logOf(() -> {
            TestDriver.buy(2, 345);
            TestDriver.buy(4, 0);
        });
        if (hostHas("buy")) {
            checkEquals(Arrays.asList("buy(2,345)", "buy(4,0)"), Calls.take(), "buy(II)V with pack and order");
        } else {
            checkEquals(Collections.emptyList(), Calls.take(), "buy not called");
            checkLogHas(log, skipLine("buy", "(II)V"), "buy skipped");
        }

        // Coin-shop purchase through the pay interface, twice: a throwing host must not stop it.
        log = logOf(() -> {
            TestDriver.callThirdPay(4);
            TestDriver.callThirdPay(8);
        });
        if (hostHas("payForCoin")) {
            checkEquals(Arrays.asList("payForCoin(4)", "payForCoin(8)"), Calls.take(), "payForCoin(I)V with the index");
            checkLogHas(log, "jni:showShare openLoginDialog open", "callThirdPay");
        } else {
            checkEquals(Collections.emptyList(), Calls.take(), "payForCoin not called");
            checkLogHas(log, "jni:showShare openLoginDialog not exist", "callThirdPay");
        }
        if (variant.equals("broken")) {
            checkLogHas(log, "payment service down", "the host's exception is reported");
            checkLogHas(log, "jni: payForCoin threw; the exception was cleared", "and cleared");
        }

        // A thread the JVM has never seen is attached for the call, and detached after.
        boolean[] called = new boolean[1];
        log = logOf(() -> called[0] = TestDriver.umengEventFromNativeThread("00003"));
        checkEquals(hostHas("umengEvent"), called[0], "umengEvent from a native thread");
        if (hostHas("umengEvent")) {
            List<String> threads = Calls.threads();
            checkEquals(Collections.singletonList("umengEvent(00003)"), Calls.take(), "native thread's call arrives");
            check(threads.size() == 1 && !threads.get(0).equals(Thread.currentThread().getName()),
                  "and runs on that thread, not on " + Thread.currentThread().getName() + ": " + threads);
        } else {
            Calls.take();
        }

        // Many calls in one native frame: each releases its local references (the JVM checks,
        // with -Xcheck:jni, and would warn of a growing local reference table).
        TestDriver.beginLog();
        TestDriver.umengEventRepeat("00002", 3000);
        log = TestDriver.endLog();
        checkEquals(hostHas("umengEvent") ? 3000 : 0, Calls.take().size(), "3000 calls in one native frame");
        check(!log.contains("WARNING"), "no JNI warnings");
    }

    private static void waitAndCreditNatives() {
        // Before any scene: nothing to act on.
        String log = logOf(() -> {
            ShopHandler.nativeShowWaitLayer();
            TestDriver.step(1);
        });
        checkLogHas(log, "nativeShowWaitLayer: no running scene", "no scene");

        TestDriver.runEmptyScene();
        TestDriver.step(1);
        int coins = TestDriver.coins();
        log = logOf(() -> {
            ShopHandler.nativeShowWaitLayer();
            ShopHandler.nativeHideWaitLayer();
            ShopHandler.nativeAddCoin(600, 7);
            TestDriver.step(1);
        });
        checkLogHas(log, "nativeShowWaitLayer: no child with tag 100", "no such child");
        checkLogHas(log, "nativeHideWaitLayer: no child with tag 100", "no such child");
        checkLogHas(log, "nativeAddCoin: no child with tag 100", "no such child");
        checkEquals(coins, TestDriver.coins(), "no coins without the coin layer");

        TestDriver.addTaggedChild("plain");
        TestDriver.step(1);
        log = logOf(() -> {
            ShopHandler.nativeShowWaitLayer();
            ShopHandler.nativeAddCoin(600, 7);
            TestDriver.step(1);
        });
        checkLogHas(log, "nativeShowWaitLayer: child with tag 100 is not the coin layer", "other layer");
        checkLogHas(log, "nativeAddCoin: child with tag 100 is not the coin layer", "other layer");
        TestDriver.removeTaggedChild();

        TestDriver.addTaggedChild("coinlayer");
        TestDriver.step(1);
        ShopHandler.nativeShowWaitLayer();
        ShopHandler.nativeAddCoin(600, 7);
        ShopHandler.nativeHideWaitLayer();
        checkEquals("", TestDriver.coinLayerCalls(), "natives wait for the main thread");
        TestDriver.step(1);
        checkEquals("show;add 600 7;hide;", TestDriver.coinLayerCalls(), "coin layer gets wait, credit, hide");
        TestDriver.removeTaggedChild();
        TestDriver.step(1);

        // The game's own five-pack layer: the wait goes up over it with its menu off, the
        // credit is saved, and the hide takes the overlay down once, however often it comes.
        TestDriver.addTaggedChild("getcoin");
        TestDriver.step(1);
        checkEquals("menu on, overlays 0", TestDriver.getCoinLayerState(), "coin layer at rest");
        int before = TestDriver.coins();
        ShopHandler.nativeShowWaitLayer();
        TestDriver.step(1);
        checkEquals("menu off, overlays 1", TestDriver.getCoinLayerState(), "wait native shows the overlay");
        ShopHandler.nativeShowWaitLayer();
        TestDriver.step(1);
        checkEquals("menu off, overlays 1", TestDriver.getCoinLayerState(), "a second wait keeps one overlay");
        Thread host = new Thread(() -> ShopHandler.nativeAddCoin(2000, 11), "payment-service");
        host.start();
        try {
            host.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        TestDriver.step(1);
        checkEquals(before + 2000, TestDriver.savedCoins(), "credit native adds and saves the coins");
        ShopHandler.nativeHideWaitLayer();
        ShopHandler.nativeHideWaitLayer();
        TestDriver.step(2);
        checkEquals("menu on, overlays 0", TestDriver.getCoinLayerState(), "hide native takes the overlay down");
        TestDriver.removeTaggedChild();
        TestDriver.step(1);
    }

    private static void paymentNatives() throws InterruptedException {
        int coins = TestDriver.coins();
        String log = logOf(() -> {
            ShopHandler.nativePaySucessCallBaack(3, 0);
            checkEquals(coins, TestDriver.coins(), "success waits for the main thread");
            TestDriver.step(1);
        });
        checkLogHas(log, "add coin index 3", "success native");
        checkEquals(coins + 500, TestDriver.coins(), "pack 3 credits 500");
        checkEquals(coins + 500, TestDriver.savedCoins(), "and is saved");

        // From a thread of the host's own.
        Thread t = new Thread(() -> ShopHandler.nativePaySucessCallBaack(8, 0), "payment-service");
        t.start();
        t.join();
        TestDriver.step(1);
        checkEquals(coins + 500 + 6666, TestDriver.savedCoins(), "pack 8 from another thread credits 6666");

        log = logOf(() -> {
            ShopHandler.nativePaySucessCallBaack(9, 0);
            ShopHandler.nativePaySucessCallBaack(-1, 0);
            TestDriver.step(1);
        });
        checkLogHas(log, "add coin index 9", "pack 9 reported");
        checkEquals(coins + 500 + 6666, TestDriver.savedCoins(), "packs outside 0..8 credit nothing");
    }

    private static void musicNative() {
        String log = logOf(() -> {
            ShopHandler.nativeSettingMusic(0);
            TestDriver.step(1);
        });
        checkLogHas(log, "set Music Status", "music native");
        checkEquals(0, TestDriver.savedSwitches(), "switch 0 turns music and effects off");
        ShopHandler.nativeSettingMusic(7);
        TestDriver.step(1);
        checkEquals(3, TestDriver.savedSwitches(), "switch 7 turns both on");
    }

    private static void deleteTree(Path dir) throws IOException {
        try (Stream<Path> paths = Files.walk(dir)) {
            List<Path> all = new ArrayList<>();
            paths.forEach(all::add);
            all.sort(Comparator.reverseOrder());
            for (Path p : all) Files.deleteIfExists(p);
        }
    }

    public static void main(String[] args) throws Exception {
        variant = args[0];
        Path dir = Files.createTempDirectory("mossbell-jni-");
        System.loadLibrary("mossbell");
        System.loadLibrary("mossbell_testdriver");
        TestDriver.setUp(dir.toString() + "/");
        try {
            outgoingCalls();
            waitAndCreditNatives();
            paymentNatives();
            musicNative();
        } finally {
            TestDriver.tearDown();
            deleteTree(dir);
        }
        if (failures > 0) {
            System.out.println(failures + " check(s) failed (" + variant + ")");
            System.exit(1);
        }
        System.out.println("all checks passed (" + variant + ")");
    }
}

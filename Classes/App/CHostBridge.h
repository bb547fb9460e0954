#pragma once
// The game's one way to the platform host, which owns payment, sharing and analytics. The
// game calls the statics; the active host (the Android app through JNI, the desktop store)
// answers, and without one every call is logged and skipped.
#include <cstddef>
#include <string>

class CHostBridge {
public:
    // The static void methods of the host class the game may call.
    enum Method { UMENG_EVENT, SHARE_TO_SNS, BUY, PAY_FOR_COIN, METHOD_COUNT };

    // The host class, in JNI form.
    static const char* const HOST_CLASS;
    // Name and JNI signature of `m` ("umengEvent", "(Ljava/lang/String;)V" ...); null for
    // a value outside the enum.
    static const char* methodName(Method m);
    static const char* methodSignature(Method m);

    // What a host provides. Each call returns false when the host lacks the method, in which
    // case nothing was called. Calls may come from any thread.
    class Host {
    public:
        virtual ~Host() = default;
        // Whether the host offers `m` right now.
        virtual bool hasMethod(Method m) = 0;
        virtual bool umengEvent(const char* id) = 0;
        // `text` is already cut to MAX_SHARE_BYTES.
        virtual bool shareToSns(const std::string& text) = 0;
        virtual bool buy(int pack, int random) = 0;
        virtual bool payForCoin(int index) = 0;
    };

    // Makes `host` the one that answers (not owned; it must outlive its time as the host).
    // Null goes back to the logging default.
    static void setHost(Host* host);
    static Host* getHost();

    static bool hasMethod(Method m);
    // Analytics event `id` (a CConstants::UMENG_* value); a null id is refused.
    static bool umengEvent(const char* id);
    // Shares `text`, cut by cutShareText().
    static bool shareToSns(const std::string& text);
    // Five-pack purchase: pack 0..4 and an order number 0..999.
    static bool buy(int pack, int random);
    // Coin-shop purchase of pack `index`.
    static bool payForCoin(int index);

    // The longest share text the host accepts, in bytes.
    static constexpr size_t MAX_SHARE_BYTES = 511;
    // `text` cut to at most MAX_SHARE_BYTES, never inside a UTF-8 sequence.
    static std::string cutShareText(const std::string& text);
};

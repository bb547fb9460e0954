#include "App/CHostBridge.h"

#include <atomic>

#include "bamboo/base/Log.h"

namespace {

struct MethodInfo {
    const char* name;
    const char* signature;
};

const MethodInfo kMethods[CHostBridge::METHOD_COUNT] = {
    {"umengEvent", "(Ljava/lang/String;)V"},
    {"shareToSns", "(Ljava/lang/String;)V"},
    {"buy", "(II)V"},
    {"payForCoin", "(I)V"},
};

// Without a platform host nothing can be paid, shared or counted: say so and go on.
class NoHost : public CHostBridge::Host {
public:
    bool hasMethod(CHostBridge::Method m) override { return false; }
    bool umengEvent(const char* id) override {
        BBLOG("host: no host, umengEvent(%s) skipped", id);
        return false;
    }
    bool shareToSns(const std::string& text) override {
        BBLOG("host: no host, shareToSns skipped: %s", text.c_str());
        return false;
    }
    bool buy(int pack, int random) override {
        BBLOG("host: no host, buy(%d, %d) skipped", pack, random);
        return false;
    }
    bool payForCoin(int index) override {
        BBLOG("host: no host, payForCoin(%d) skipped", index);
        return false;
    }
};

NoHost g_noHost;
std::atomic<CHostBridge::Host*> g_host{nullptr};

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

const char* const CHostBridge::HOST_CLASS = "com/tallowin/mossbell/mossbell";

const char* CHostBridge::methodName(Method m) {
    return m >= 0 && m < METHOD_COUNT ? kMethods[m].name : nullptr;
}

const char* CHostBridge::methodSignature(Method m) {
    return m >= 0 && m < METHOD_COUNT ? kMethods[m].signature : nullptr;
}

void CHostBridge::setHost(Host* host) { g_host.store(host); }

CHostBridge::Host* CHostBridge::getHost() {
    Host* h = g_host.load();
    return h ? h : &g_noHost;
}

bool CHostBridge::hasMethod(Method m) {
    if (m < 0 || m >= METHOD_COUNT) return false;
    return getHost()->hasMethod(m);
}

bool CHostBridge::umengEvent(const char* id) {
    if (!id) {
        BBLOG("host: umengEvent without an event id refused");
        return false;
    }
    return getHost()->umengEvent(id);
}

bool CHostBridge::shareToSns(const std::string& text) { return getHost()->shareToSns(cutShareText(text)); }

bool CHostBridge::buy(int pack, int random) { return getHost()->buy(pack, random); }

bool CHostBridge::payForCoin(int index) { return getHost()->payForCoin(index); }

std::string CHostBridge::cutShareText(const std::string& text) {
    if (text.size() <= MAX_SHARE_BYTES) return text;
    // The first byte left out must start a character. A UTF-8 character is at most four
    // bytes, so at most three continuation bytes are stepped back over; longer runs are not
    // UTF-8 at all and are cut where they stand.
    size_t cut = MAX_SHARE_BYTES;
    size_t back = 0;
    while (back < 3 && cut > 0 && isContinuation(static_cast<unsigned char>(text[cut]))) {
        --cut;
        ++back;
    }
    if (isContinuation(static_cast<unsigned char>(text[cut]))) cut = MAX_SHARE_BYTES;
    return text.substr(0, cut);
}

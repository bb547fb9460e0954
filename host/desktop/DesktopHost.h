#pragma once
// The host on a desktop: analytics events go to a JSON-lines file in the data directory,
// shared texts to the clipboard (and the log), purchases to the desktop store.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "App/CHostBridge.h"
#include "DesktopStore.h"

class DesktopHost : public CHostBridge::Host {
public:
    // Milliseconds since 1970-01-01 UTC.
    using Clock = std::function<int64_t()>;

    // An empty clock reads the system clock.
    explicit DesktopHost(DesktopStore::Mode storeMode, Clock clock = Clock());

    // Every method of the host is offered.
    bool hasMethod(CHostBridge::Method m) override;
    // Appends {"id": id, "time": UTC time with milliseconds} as one line to analyticsPath().
    bool umengEvent(const char* id) override;
    // Logs the text and, on the next frame, puts it on the clipboard.
    bool shareToSns(const std::string& text) override;
    bool buy(int pack, int random) override;
    bool payForCoin(int index) override;

    DesktopStore& store() { return m_store; }

    // "analytics.jsonl" in the writable directory.
    static std::string analyticsPath();
    static const char* const ANALYTICS_FILE;
    // `ms` since the epoch as "YYYY-MM-DDThh:mm:ss.mmmZ".
    static std::string formatTime(int64_t ms);

private:
    Clock m_clock;
    DesktopStore m_store;
    std::mutex m_fileMutex;
};

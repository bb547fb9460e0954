/*
 * Carries out the game's requests to its host by desktop means. Analytics events are stamped by
 * m_clock and appended under m_fileMutex, shared text is handed to the main thread, and purchases
 * pass to m_store. The true that a request returns says it was taken, not how it ended: a failed
 * append is only logged, and a purchase's outcome does not come back this way.
 */
#include "DesktopHost.h"

#include <json/json.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"

const char* const DesktopHost::ANALYTICS_FILE = "analytics.jsonl";

namespace {
int64_t systemMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

DesktopHost::DesktopHost(DesktopStore::Mode storeMode, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(systemMillis)), m_store(storeMode) {}

bool DesktopHost::hasMethod(CHostBridge::Method m) { return m >= 0 && m < CHostBridge::METHOD_COUNT; }

std::string DesktopHost::analyticsPath() {
    return bamboo::FileUtils::getInstance()->getWritablePath() + ANALYTICS_FILE;
}

std::string DesktopHost::formatTime(int64_t ms) {
    int64_t secs = ms / 1000;
    int64_t rest = ms % 1000;
    // Division rounds toward zero, so a time before 1970 needs a borrow: -1 gives secs 0 and rest
    // -1, which become -1 and 999, or 23:59:59.999 on the last day of 1969.
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    // Fails when the year does not fit in tm_year; the caller then gets an empty string.
    if (!gmtime_r(&t, &tm)) return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(rest));
    return buf;
}

bool DesktopHost::umengEvent(const char* id) {
    Json::Value line(Json::objectValue);
    line["id"] = id;
    line["time"] = formatTime(m_clock());
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::string text = Json::writeString(builder, line) + "\n";

    std::string path = analyticsPath();
    // Events may come from more than one thread; each line must land whole.
    std::lock_guard<std::mutex> lock(m_fileMutex);
    if (!bamboo::FileUtils::appendToRegularFile(path, text))
        BBLOG("host: cannot append the event %s to %s: %s", id, path.c_str(), std::strerror(errno));
    return true;
}

bool DesktopHost::shareToSns(const std::string& text) {
    BBLOG("share: %s", text.c_str());
    // The clipboard belongs to the window's thread.
    bamboo::Director::getInstance()->performInMainThread([text] {
        // This may run after the director has gone, so it is looked up afresh and tested. The text
        // was captured by copy because the caller's string may be gone by then too.
        bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
        if (director && director->getBackend()) director->getBackend()->setClipboardText(text);
    });
    return true;
}

bool DesktopHost::buy(int pack, int random) {
    m_store.buy(pack, random);
    return true;
}

bool DesktopHost::payForCoin(int index) {
    m_store.payForCoin(index);
    return true;
}

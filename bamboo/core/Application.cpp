/*
 * Registers the most recently constructed Application as the process-wide instance, and derives
 * the device language from the override or else the first usable environment variable.
 */
#include "bamboo/core/Application.h"

#include <cctype>
#include <cstdlib>

namespace bamboo {

namespace {
Application* g_app = nullptr;
std::string g_langOverride;
}  // namespace

Application::Application() { g_app = this; }
Application::~Application() {
    // A newer application may have taken the slot, so only the registered one clears it.
    if (g_app == this) g_app = nullptr;
}
Application* Application::getInstance() { return g_app; }

void setDeviceLanguageOverride(const std::string& code) { g_langOverride = code; }

std::string getDeviceLanguage() {
    std::string v = g_langOverride;
    if (v.empty()) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* e = std::getenv(name);
            if (e && *e && std::string(e) != "C" && std::string(e) != "POSIX") {
                v = e;
                break;
            }
        }
    }
    // "zh_CN.UTF-8", "zh-Hans", "en:fr" -> the first two letters.
    std::string code;
    for (char c : v) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (code.size() == 2) break;
    }
    // "C.UTF-8" passes the "C" test above but yields only "c", so it ends up as "en".
    return code.size() == 2 ? code : "en";
}

}  // namespace bamboo

#pragma once
// The game's application object: the platform calls it when the app has launched and when it
// goes to the background or comes back.
#include <string>

namespace bamboo {

class Application {
public:
    Application();
    virtual ~Application();
    // The one application object of the process (null before one is made).
    static Application* getInstance();

    // Returns false when the game cannot start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // The platform is closing the app (a desktop window's close button); the director ends
    // right after. The place to keep what the player would lose.
    virtual void applicationWillQuit() {}
};

// The device language as a two-letter lower-case code ("zh", "en", ...). Read from the
// environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) unless an override is set.
std::string getDeviceLanguage();
void setDeviceLanguageOverride(const std::string& code);

}  // namespace bamboo

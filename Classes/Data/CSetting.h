#pragma once
// The two sound switches, kept in the engine's stored settings apart from the save file.
// The first use on a device writes a full set of defaults (switches on, the daily-pack date
// zero).

class CSetting {
public:
    // The singleton, created on first call.
    static CSetting* sharedSetting();
    // Drops the singleton. For tests only.
    static void purgeSharedSetting();

    virtual ~CSetting();

    // True once the defaults have been stored; the first call on a device stores them,
    // flushes and returns false.
    bool isHaveSaveFile();

    // Store the switch and flush at once.
    void setSoundEffect(bool on);
    void setBgMusic(bool on);
    // The switch; an absent entry reads as on.
    bool getSoundEffect();
    bool getBgMusic();

    static CSetting* m_sSharedSetting;
    static const char* const KEY_SOUNDEFFECT;
    static const char* const KEY_BGMUSIC;
    static const char* const KEY_HAVEFILE;
    // Date of the last daily coin-pack purchase.
    static const char* const KEY_YEAR;
    static const char* const KEY_MONTH;
    static const char* const KEY_DAY;

private:
    CSetting() = default;
    CSetting(const CSetting&) = delete;
    CSetting& operator=(const CSetting&) = delete;
};

/*
 * Keeps two on/off switches in the engine's UserDefault store; the object holds no values of its
 * own. Each getter and setter runs isHaveSaveFile() first, so a full set of defaults exists before
 * a switch is read or changed.
 */
#include "Data/CSetting.h"

#include "bamboo/base/Log.h"
#include "bamboo/services/UserDefault.h"

CSetting* CSetting::m_sSharedSetting = nullptr;
const char* const CSetting::KEY_SOUNDEFFECT = "soundeffect";
const char* const CSetting::KEY_BGMUSIC = "bgmusic";
const char* const CSetting::KEY_HAVEFILE = "havefile";
const char* const CSetting::KEY_YEAR = "year";
const char* const CSetting::KEY_MONTH = "month";
const char* const CSetting::KEY_DAY = "day";

CSetting* CSetting::sharedSetting() {
    if (!m_sSharedSetting) m_sSharedSetting = new CSetting();
    return m_sSharedSetting;
}

void CSetting::purgeSharedSetting() {
    delete m_sSharedSetting;
    m_sSharedSetting = nullptr;
}

CSetting::~CSetting() = default;

bool CSetting::isHaveSaveFile() {
    bamboo::UserDefault* ud = bamboo::UserDefault::getInstance();
    // The marker is tested before anything is written, so the defaults go in once and a later call
    // cannot reset the player's choices.
    if (ud->getBoolForKey(KEY_HAVEFILE, false)) return true;
    BBLOG("this is setting data");
    ud->setBoolForKey(KEY_HAVEFILE, true);
    ud->setBoolForKey(KEY_BGMUSIC, true);
    ud->setBoolForKey(KEY_SOUNDEFFECT, true);
    ud->setIntegerForKey(KEY_YEAR, 0);
    ud->setIntegerForKey(KEY_MONTH, 0);
    ud->setIntegerForKey(KEY_DAY, 0);
    // A failed flush keeps the values pending in memory; the next flush retries them.
    if (!ud->flush()) BBLOG("settings defaults not yet on disk");
    return false;
}

void CSetting::setSoundEffect(bool on) {
    // Must come before the store below. Otherwise the next getter would find no marker and write
    // both switches back to on, losing a switch just turned off.
    isHaveSaveFile();
    bamboo::UserDefault* ud = bamboo::UserDefault::getInstance();
    ud->setBoolForKey(KEY_SOUNDEFFECT, on);
    ud->flush();
}

void CSetting::setBgMusic(bool on) {
    isHaveSaveFile();
    bamboo::UserDefault* ud = bamboo::UserDefault::getInstance();
    ud->setBoolForKey(KEY_BGMUSIC, on);
    ud->flush();
}

bool CSetting::getSoundEffect() {
    isHaveSaveFile();
    return bamboo::UserDefault::getInstance()->getBoolForKey(KEY_SOUNDEFFECT, true);
}

bool CSetting::getBgMusic() {
    isHaveSaveFile();
    return bamboo::UserDefault::getInstance()->getBoolForKey(KEY_BGMUSIC, true);
}

#include "App/CMusicManage.h"

#include "App/SoundEffects.h"
#include "Data/CSetting.h"
#include "bamboo/base/Log.h"
#include "bamboo/services/AudioEngine.h"

const char* const CMusicManage::m_sSoundEffect[SOUND_EFFECT_COUNT] = {
    "bird1.mp3",      "bird2.mp3",       "bird3.mp3",      "bird4.mp3",          "bird5.mp3",
    "bird6.mp3",      "bird7.mp3",       "bomb.mp3",       "click_classic.mp3",  "drop_crash.mp3",
    "drop.mp3",       "five_fire.mp3",   "four_merge.mp3", "lightning_bomb.mp3", "lose_point.mp3",
    "lose.mp3",       "pause.mp3",       "point_bomb.mp3", "six_merge.mp3",      "strom.mp3",
    "three_bomb.mp3", "three_merge.mp3", "unlock.mp3",     "warning_die.mp3",
};

static_assert(SOUND_WARNING == CMusicManage::SOUND_EFFECT_COUNT - 1,
              "SoundEffects.h names the table's last effect");

const char* const CMusicManage::m_sBgMusic[BG_MUSIC_COUNT] = {
    "bgm_menu.mp3",
    "bgm_game.mp3",
    "bgm_fight.mp3",
};

void CMusicManage::preLoadMusic() {
    bamboo::AudioEngine* audio = bamboo::AudioEngine::getInstance();
    for (const char* file : m_sBgMusic) audio->preloadBackgroundMusic(file);
}

void CMusicManage::playMusic(int index) {
    if (index < 0 || index >= BG_MUSIC_COUNT) {
        BBLOG("CMusicManage::playMusic: no track %d", index);
        return;
    }
    // The switch is read now, so a change in the settings counts from the next play.
    if (!CSetting::sharedSetting()->getBgMusic()) return;
    bamboo::AudioEngine::getInstance()->playBackgroundMusic(m_sBgMusic[index], true);
}

void CMusicManage::playSoundEffect(int index) {
    if (index < 0 || index >= SOUND_EFFECT_COUNT) {
        BBLOG("CMusicManage::playSoundEffect: no effect %d", index);
        return;
    }
    if (!CSetting::sharedSetting()->getSoundEffect()) return;
    bamboo::AudioEngine::getInstance()->playEffect(m_sSoundEffect[index], false);
}

void CMusicManage::pauseMusic() { bamboo::AudioEngine::getInstance()->pauseBackgroundMusic(); }

void CMusicManage::resumeMusic() {
    // A track paused because music was switched off must not come back with the next game
    // resume or return from the background; switching music on starts a track anew.
    if (!CSetting::sharedSetting()->getBgMusic()) return;
    bamboo::AudioEngine::getInstance()->resumeBackgroundMusic();
}

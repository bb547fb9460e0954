#pragma once
// Sound by number: 24 short effects and 3 background tracks in fixed tables, played through
// the engine's audio player and gated by the player's sound switches, read at every call.

class CMusicManage {
public:
    static constexpr int SOUND_EFFECT_COUNT = 24;
    static constexpr int BG_MUSIC_COUNT = 3;
    // Effect files by sound index (the animals' touch sounds are 0..6, by piece type).
    static const char* const m_sSoundEffect[SOUND_EFFECT_COUNT];
    // Track files by track index: 0 menu, 1 game, 2 versus.
    static const char* const m_sBgMusic[BG_MUSIC_COUNT];

    // Asks the audio player to load the three tracks ahead of use, in index order.
    static void preLoadMusic();
    // Starts track index looping (replacing the one playing) unless music is switched off.
    // An index outside the table is logged and ignored.
    static void playMusic(int index);
    // Plays effect index once unless sound effects are switched off. An index outside the
    // table is logged and ignored.
    static void playSoundEffect(int index);
    // Pauses the current track whatever the switches say.
    static void pauseMusic();
    // Resumes the current track unless music is switched off (the effects switch does not
    // count), so a track silenced by the music switch stays silent.
    static void resumeMusic();

    CMusicManage() = delete;
};

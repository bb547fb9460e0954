#pragma once
// The effects' indices into CMusicManage's table, by what they sound for. The animals' touch
// sounds are 0..6, by piece type.
constexpr int SOUND_REFUSED = 4;  // the fifth bird call doubles as "not now"
constexpr int SOUND_BOMB = 7;
constexpr int SOUND_CLICK_CLASSIC = 8;
constexpr int SOUND_DROP_CRASH = 9;
constexpr int SOUND_DROP = 10;
constexpr int SOUND_FIVE_FIRE = 11;
constexpr int SOUND_FOUR_MERGE = 12;
constexpr int SOUND_LIGHTNING_BOMB = 13;
constexpr int SOUND_LOSE_POINT = 14;
constexpr int SOUND_LOSE = 15;
constexpr int SOUND_PAUSE = 16;
constexpr int SOUND_POINT_BOMB = 17;
constexpr int SOUND_SIX_MERGE = 18;
constexpr int SOUND_STROM = 19;
constexpr int SOUND_THREE_BOMB = 20;
constexpr int SOUND_THREE_MERGE = 21;
constexpr int SOUND_UNLOCK = 22;
constexpr int SOUND_WARNING = 23;

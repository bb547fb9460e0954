#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Synth.h"

namespace assetgen {

// One sound file of the game: its name, whether it is a looping music track, and its synthesis.
struct SoundSpec {
    std::string file;  // "bird1.mp3", "bgm_menu.mp3", ...
    bool music = false;
    std::function<synth::Pcm()> render;
    // Rewards (merges, a special going off, a lock opening) sit at the top of the effects' range.
    bool reward = false;
};

// The 24 effects and the 3 music tracks, in the game's index order (effects first).
std::vector<SoundSpec> allSounds();

// The highest peak a rendered buffer may reach (-2.5 dBFS): room for the encoder's overshoot so
// that the decoded file stays under -1 dBFS.
constexpr double kSoundPeak = 0.75;
// Loudness (synth::loudness, dBFS) of ordinary effects and of rewards.
constexpr double kEffectLoudnessDb = -16.5;
constexpr double kRewardLoudnessDb = -13.5;
// The animals' touch calls, by synth::weightedLoudness (dBFS).
constexpr double kCallLoudnessDb = -16.8;
// The music tracks, by synth::weightedLoudness (dBFS): about 6 LU under the effects.
constexpr double kMusicLoudnessDb = -20.5;

}  // namespace assetgen

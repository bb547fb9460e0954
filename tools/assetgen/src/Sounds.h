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
};

// The 24 effects and the 3 music tracks, in the game's index order (effects first).
std::vector<SoundSpec> allSounds();

// The peak every rendered buffer is normalised to; comfortably below full scale.
constexpr double kSoundPeak = 0.89;

}  // namespace assetgen

#pragma once
// The audio device of a backend that keeps nothing: plays nothing, opens no file and records
// nothing (a board running for hours must not grow), but reports the music state a real device
// would, so callers see the same answers.
#include <memory>

#include "bamboo/backend/AudioDevice.h"

namespace bamboo {

std::unique_ptr<AudioDevice> createSilentAudioDevice();

}  // namespace bamboo

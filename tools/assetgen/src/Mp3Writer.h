#pragma once
#include <string>

#include "Synth.h"

namespace assetgen {

// Encodes mono PCM at synth::kRate with LAME at a fixed constant bitrate (music 96 kbit/s, effects
// 64 kbit/s) and no tags, so equal input gives equal bytes. Refuses buffers that would clip.
bool writeMp3(const synth::Pcm& pcm, bool music, const std::string& path, std::string& error);

}  // namespace assetgen

#pragma once
#include <string>

#include "Synth.h"

namespace assetgen {

// Encodes mono PCM at synth::kRate with LAME at a fixed constant bitrate (music 96 kbit/s, effects
// 64 kbit/s), so equal input gives equal bytes. The stream opens with LAME's info frame, whose
// delay and padding let a gapless decoder return exactly the given samples. Music is a loop: it is
// encoded between copies of its own end and start, and the info frame tells the decoder to drop
// them, so the decoded end runs into the decoded start as smoothly as any two inner samples.
// Refuses buffers that would clip.
bool writeMp3(const synth::Pcm& pcm, bool music, const std::string& path, std::string& error);

}  // namespace assetgen

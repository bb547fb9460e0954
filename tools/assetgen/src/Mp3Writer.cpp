#include "Mp3Writer.h"

#include <lame/lame.h>

#include <cmath>
#include <fstream>
#include <vector>

namespace assetgen {

bool writeMp3(const synth::Pcm& pcm, bool music, const std::string& path, std::string& error) {
    for (float v : pcm) {
        if (!std::isfinite(v) || std::abs(v) >= 1.0f) {
            error = path + ": the rendered sound clips";
            return false;
        }
    }
    lame_global_flags* g = lame_init();
    if (!g) {
        error = "cannot initialise LAME";
        return false;
    }
    lame_set_num_channels(g, 1);
    lame_set_in_samplerate(g, synth::kRate);
    lame_set_out_samplerate(g, synth::kRate);
    lame_set_mode(g, MONO);
    lame_set_VBR(g, vbr_off);
    lame_set_brate(g, music ? 96 : 64);
    lame_set_quality(g, 2);
    lame_set_bWriteVbrTag(g, 0);
    lame_set_write_id3tag_automatic(g, 0);
    if (lame_init_params(g) < 0) {
        lame_close(g);
        error = "LAME rejected its settings";
        return false;
    }
    std::vector<short> samples(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) samples[i] = short(std::lround(pcm[i] * 32767.0f));
    std::vector<unsigned char> out(size_t(1.25 * samples.size() + 7200));
    int n = lame_encode_buffer(g, samples.data(), samples.data(), int(samples.size()), out.data(), int(out.size()));
    if (n < 0) {
        lame_close(g);
        error = path + ": LAME failed to encode";
        return false;
    }
    std::vector<unsigned char> tail(7200);
    int m = lame_encode_flush(g, tail.data(), int(tail.size()));
    lame_close(g);
    if (m < 0) {
        error = path + ": LAME failed to flush";
        return false;
    }
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), n);
    f.write(reinterpret_cast<const char*>(tail.data()), m);
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace assetgen

#include "Mp3Writer.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace assetgen {

namespace {

// Samples of wrap-round context on each side of a loop: one MP3 frame.
constexpr size_t kLoopContext = 1152;

// CRC-16 (polynomial 0x8005, reflected), as the info frame's own checksum uses.
uint16_t crc16(const unsigned char* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Adds `extra` samples to both the delay and the padding that LAME's info frame records, and
// re-signs the frame. False when the frame is not laid out as expected.
bool widenGaplessTrim(unsigned char* frame, size_t size, size_t extra) {
    const char* tags[] = {"Info", "Xing"};
    size_t info = size;
    for (const char* t : tags)
        for (size_t i = 0; i + 4 <= std::min<size_t>(size, 64); ++i)
            if (std::memcmp(frame + i, t, 4) == 0) info = std::min(info, i);
    // The Xing part (tag, flags, frames, bytes, table of contents, quality) is 120 bytes; the
    // LAME extension follows with delay and padding 21 bytes in and its checksum at 34.
    const size_t ext = info + 120;
    if (info == size || ext + 36 > size || std::memcmp(frame + ext, "LAME", 4) != 0) return false;
    unsigned char* dp = frame + ext + 21;
    if (crc16(frame, ext + 34) != uint16_t((frame[ext + 34] << 8) | frame[ext + 35])) return false;
    size_t delay = (size_t(dp[0]) << 4) | (dp[1] >> 4);
    size_t padding = (size_t(dp[1] & 0x0f) << 8) | dp[2];
    delay += extra;
    padding += extra;
    if (delay > 0xfff || padding > 0xfff) return false;
    dp[0] = uint8_t(delay >> 4);
    dp[1] = uint8_t(((delay & 0x0f) << 4) | (padding >> 8));
    dp[2] = uint8_t(padding & 0xff);
    uint16_t crc = crc16(frame, ext + 34);
    frame[ext + 34] = uint8_t(crc >> 8);
    frame[ext + 35] = uint8_t(crc & 0xff);
    return true;
}

}  // namespace

bool writeMp3(const synth::Pcm& pcm, bool music, const std::string& path, std::string& error) {
    for (float v : pcm) {
        if (!std::isfinite(v) || std::abs(v) >= 1.0f) {
            error = path + ": the rendered sound clips";
            return false;
        }
    }
    const size_t context = music ? std::min(kLoopContext, pcm.size()) : 0;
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
    lame_set_bWriteVbrTag(g, 1);
    lame_set_write_id3tag_automatic(g, 0);
    if (lame_init_params(g) < 0) {
        lame_close(g);
        error = "LAME rejected its settings";
        return false;
    }
    // A loop is encoded with its own end before it and its own start after it, so the encoder
    // sees the wrap as the music does rather than as a cut from silence.
    std::vector<short> samples;
    samples.reserve(pcm.size() + 2 * context);
    auto push = [&samples](float v) { samples.push_back(short(std::lround(v * 32767.0f))); };
    for (size_t i = pcm.size() - context; i < pcm.size(); ++i) push(pcm[i]);
    for (float v : pcm) push(v);
    for (size_t i = 0; i < context; ++i) push(pcm[i]);
    std::vector<unsigned char> out(size_t(1.25 * samples.size() + 7200));
    int n = lame_encode_buffer(g, samples.data(), samples.data(), int(samples.size()), out.data(),
                               int(out.size()));
    if (n < 0) {
        lame_close(g);
        error = path + ": LAME failed to encode";
        return false;
    }
    std::vector<unsigned char> tail(7200);
    int m = lame_encode_flush(g, tail.data(), int(tail.size()));
    if (m < 0) {
        lame_close(g);
        error = path + ": LAME failed to flush";
        return false;
    }
    // The stream opened with a placeholder of the info frame's size; fill it in now that the
    // totals are known.
    std::vector<unsigned char> info(4096);
    size_t infoSize = lame_get_lametag_frame(g, info.data(), info.size());
    lame_close(g);
    if (infoSize == 0 || infoSize > info.size() || infoSize > size_t(n)) {
        error = path + ": LAME gave no info frame";
        return false;
    }
    if (context && !widenGaplessTrim(info.data(), infoSize, context)) {
        error = path + ": cannot record the loop's trim in the info frame";
        return false;
    }
    std::copy(info.begin(), info.begin() + long(infoSize), out.begin());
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

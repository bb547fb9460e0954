// Feeds arbitrary bytes to the replay reader. An input starting with 'R' is a raw body (after
// its claimed frame and input counts, 4 bytes each): the target compresses it under a header of
// its own, so the fuzzer reaches the body's parser instead of stopping at zlib's checksum.
// Whatever reads must write again and read back the same.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Replay/CReplay.h"

namespace {
uint32_t le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void put32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string wrapped(const uint8_t* data, size_t size) {
    if (size < 9) return std::string();
    const uint32_t frames = le32(data + 1), inputs = le32(data + 5);
    const uint8_t* body = data + 9;
    const size_t bodySize = size - 9;
    std::string out("MBRP", 4);
    out.push_back(static_cast<char>(CReplay::FORMAT_VERSION & 0xff));
    out.push_back(static_cast<char>(CReplay::FORMAT_VERSION >> 8));
    put32(&out, CReplay::RULES_VERSION);
    put32(&out, frames);
    put32(&out, inputs);
    put32(&out, static_cast<uint32_t>(bodySize));
    out.push_back(1);
    put32(&out, 1000);
    uLongf n = compressBound(bodySize);
    std::string packed(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &n, body, bodySize, 1) != Z_OK) return std::string();
    packed.resize(n);
    return out + packed;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = size > 0 && data[0] == 'R'
                                  ? wrapped(data, size)
                                  : std::string(reinterpret_cast<const char*>(data), size);
    CReplay replay;
    std::string error;
    if (!replay.decode(bytes, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    const std::string again = replay.encode();
    CReplay back;
    if (again.empty() || !back.decode(again, &error)) std::abort();
    if (back.inputs != replay.inputs || back.frameTimes != replay.frameTimes ||
        back.end.boardHash != replay.end.boardHash || back.end.score != replay.end.score ||
        back.start.score != replay.start.score ||
        std::memcmp(back.start.rand48, replay.start.rand48, sizeof replay.start.rand48) != 0)
        std::abort();
    return 0;
}

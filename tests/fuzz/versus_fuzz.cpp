// The versus server's frame reader and request handler under arbitrary client bytes. The input
// is a run of chunks, each [session 0-3][length][bytes]: every session's bytes go through its
// own frame reader, whole requests reach one lobby, and a stream the reader gives up on
// disconnects that session (the next chunk for it starts a fresh connection). Time moves on a
// little with every chunk so the match clock, silence and practice cues all get exercised.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FrameCodec.h"
#include "VersusLobby.h"

namespace {

class EncodingOutput : public versus::LobbyOutput {
public:
    void send(versus::SessionId, const SM_MESSAGE& message) override {
        std::string frame;
        // Everything the lobby sends must frame, and read back as what it was.
        if (!versus::FrameCodec::encode(message, &frame)) __builtin_trap();
        versus::FrameCodec reader;
        reader.feed(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
        std::string payload;
        SM_MESSAGE back;
        if (reader.next(&payload) != versus::FrameCodec::Status::FRAME || !back.ParseFromString(payload))
            __builtin_trap();
    }
    void close(versus::SessionId) override {}
    void wantPracticeRival(int, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EncodingOutput output;
    versus::LobbySettings settings;
    settings.matchLength = std::chrono::seconds(3);
    settings.practiceAfter = std::chrono::seconds(2);
    versus::VersusLobby lobby(settings, output);
    constexpr int SESSIONS = 4;
    versus::FrameCodec codecs[SESSIONS];
    versus::SessionId ids[SESSIONS];
    bool open[SESSIONS] = {};
    versus::SessionId next = 1;
    auto now = versus::Clock::time_point() + std::chrono::hours(1);

    size_t pos = 0;
    while (pos + 2 <= size) {
        int s = data[pos] % SESSIONS;
        size_t length = data[pos + 1];
        pos += 2;
        if (length > size - pos) length = size - pos;
        if (!open[s]) {
            codecs[s] = versus::FrameCodec();
            ids[s] = next++;
            open[s] = true;
            lobby.connected(ids[s], now, data[pos - 2] >= 0xf0);
        }
        codecs[s].feed(data + pos, length);
        pos += length;
        std::string payload;
        versus::FrameCodec::Status status;
        while ((status = codecs[s].next(&payload)) == versus::FrameCodec::Status::FRAME) {
            CM_MESSAGE request;
            if (!request.ParsePartialFromString(payload) || !request.IsInitialized()) {
                status = versus::FrameCodec::Status::BROKEN;
                break;
            }
            lobby.received(ids[s], request, now);
        }
        if (status == versus::FrameCodec::Status::BROKEN) {
            lobby.disconnected(ids[s], now);
            open[s] = false;
        }
        now += std::chrono::milliseconds(700);
        lobby.tick(now);
        if (lobby.figures().players > static_cast<uint64_t>(SESSIONS)) __builtin_trap();
    }
    lobby.shutdown(now);
    if (lobby.figures().players != 0) __builtin_trap();
    return 0;
}

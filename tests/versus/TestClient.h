#pragma once
// A blocking versus client for tests: raw frames over loopback, so a test can also send what
// no well-behaved client would.
#include <chrono>
#include <optional>
#include <string>

#include "FrameCodec.h"
#include "fight.pb.h"

namespace versus {

class TestClient {
public:
    TestClient(const std::string& id, uint16_t port);
    ~TestClient();
    bool connected() const { return m_fd >= 0; }

    CM_MESSAGE request(OpCode op) const;
    void send(const CM_MESSAGE& message, size_t chunk = 0);  // chunk > 0: that many bytes per write
    void sendRaw(const std::string& bytes);
    // The next message, waiting up to `timeout`; nothing on timeout or a closed stream.
    std::optional<SM_MESSAGE> receive(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Skips messages until one with this op code arrives.
    std::optional<SM_MESSAGE> await(OpCode op, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // True once the server has closed the stream (within the timeout).
    bool closedByServer(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Connects and runs the game's chain to being seated; returns the ENTER_TABLE answer.
    std::optional<SM_MESSAGE> joinTable();

    std::string id;
    // Requests say the client takes resume tokens, as newer games do.
    bool asksToken = false;

private:
    int m_fd = -1;
    FrameCodec m_codec;
};

}  // namespace versus

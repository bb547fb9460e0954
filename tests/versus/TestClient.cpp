/*
 * Speaks the versus protocol over one blocking TCP socket to loopback. Outgoing messages are
 * framed by FrameCodec and written whole or in pieces; incoming bytes pass through the client's
 * own codec, which keeps what one read leaves over for the next receive(). await() is built on
 * receive(), and joinTable() on send() and await().
 */
#include "TestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace versus {

TestClient::TestClient(const std::string& clientId, uint16_t port) : id(clientId) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        // Marks the client as unconnected: sends then do nothing and closedByServer() returns
        // true.
        m_fd = -1;
        return;
    }
    // Without Nagle's algorithm, small writes are not held back and merged while earlier data is
    // unacknowledged, which matters for frames sent in chunks.
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

TestClient::~TestClient() {
    if (m_fd >= 0) ::close(m_fd);
}

CM_MESSAGE TestClient::request(OpCode op) const {
    CM_MESSAGE m;
    m.set_apiverison("0.1.0");
    m.set_opcode(op);
    m.mutable_client()->set_id(id);
    m.mutable_client()->set_name("Name " + id);
    m.mutable_client()->set_winrate(0);
    m.mutable_client()->set_level(1);
    if (asksToken) m.set_resumetoken("");
    return m;
}

void TestClient::send(const CM_MESSAGE& message, size_t chunk) {
    std::string frame;
    FrameCodec::encode(message, &frame);
    if (chunk == 0) {
        sendRaw(frame);
        return;
    }
    // A 10-byte frame with a chunk of 4 goes out as 4, 4 and 2 bytes.
    for (size_t pos = 0; pos < frame.size(); pos += chunk) sendRaw(frame.substr(pos, chunk));
}

void TestClient::sendRaw(const std::string& bytes) {
    size_t pos = 0;
    while (m_fd >= 0 && pos < bytes.size()) {
        // The kernel may take only part, so the loop goes on from pos. MSG_NOSIGNAL makes a closed
        // peer an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(m_fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL);
        if (n <= 0) return;
        pos += static_cast<size_t>(n);
    }
}

std::optional<SM_MESSAGE> TestClient::receive(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string payload;
    for (;;) {
        // The codec is asked before the socket: one read can bring several frames, and poll()
        // knows nothing of those already read.
        if (m_codec.next(&payload) == FrameCodec::Status::FRAME) {
            SM_MESSAGE m;
            if (m.ParseFromString(payload)) return m;
            return std::nullopt;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (m_fd < 0 || left.count() <= 0) return std::nullopt;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        uint8_t buffer[4096];
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        m_codec.feed(buffer, static_cast<size_t>(n));
    }
}

std::optional<SM_MESSAGE> TestClient::await(OpCode op, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // Passing only the time left keeps a run of other messages from stretching the wait. Those
        // skipped are gone for later calls.
        auto m = receive(left);
        if (!m) return std::nullopt;
        if (m->opcode() == op) return m;
    }
}

bool TestClient::closedByServer(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        uint8_t buffer[4096];
        // Bytes that still arrive are dropped without reaching the codec. A receive error, such as
        // a reset, counts as closed too.
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return true;
}

// Each request waits for the answer before it, because ENTER_TABLE must carry the room that the
// ENTER_ROOM answer gave.
std::optional<SM_MESSAGE> TestClient::joinTable() {
    send(request(GET_ONLINE_COUNT));
    if (!await(GET_ONLINE_COUNT)) return std::nullopt;
    send(request(ENTER_ROOM));
    auto room = await(ENTER_ROOM);
    if (!room) return std::nullopt;
    CM_MESSAGE enter = request(ENTER_TABLE);
    *enter.mutable_room() = room->room();
    send(enter);
    return await(ENTER_TABLE);
}

}  // namespace versus

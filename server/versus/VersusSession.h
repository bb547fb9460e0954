#pragma once
// One versus TCP connection: reads frames into requests, writes queued frames in order. It is
// transport only; what a request means is the lobby's business.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio.hpp>

#include "FrameCodec.h"
#include "LobbyOutput.h"

class CM_MESSAGE;

namespace versus {

class VersusSession : public std::enable_shared_from_this<VersusSession> {
public:
    // Far more than a running match ever queues; a client that lets this pile up is not reading.
    static constexpr size_t MAX_QUEUED_BYTES = 256 * 1024;
    static constexpr size_t MAX_FRAMES_PER_WRITE = 64;

    struct Handlers {
        std::function<void(SessionId, const CM_MESSAGE&)> request;
        // Called once, when the connection is gone for whatever reason.
        std::function<void(SessionId)> closed;
        std::function<void(size_t)> bytesIn;
        std::function<void(size_t)> frameOut;  // frames written
    };

    VersusSession(boost::asio::ip::tcp::socket socket, SessionId id, Handlers handlers);
    SessionId id() const { return m_id; }

    void start();
    // Queues a whole frame; thread-safe.
    void deliver(std::string frame);
    // Closes once what is queued has been written; thread-safe.
    void closeAfterWrites();
    // Closes now, dropping what is queued; thread-safe.
    void abort();

private:
    void readMore();
    void writeNext();
    void shutdownSocket();
    void finish();

    boost::asio::ip::tcp::socket m_socket;
    boost::asio::strand<boost::asio::any_io_executor> m_strand;
    SessionId m_id;
    Handlers m_handlers;
    FrameCodec m_codec;
    std::array<uint8_t, 4096> m_readBuffer{};
    std::deque<std::string> m_queue;
    // The frames of the write in flight and their buffers.
    std::vector<std::string> m_writing;
    std::vector<boost::asio::const_buffer> m_buffers;
    size_t m_queuedBytes = 0;
    bool m_bWriting = false;
    bool m_bClosing = false;
    bool m_bFinished = false;
};

}  // namespace versus

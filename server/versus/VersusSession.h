#pragma once
// One versus TCP connection: reads frames into requests, writes queued frames in order. It is
// transport only; what a request means is the lobby's business.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio.hpp>

#include "FrameCodec.h"
#include "LobbyOutput.h"
#include "fight.pb.h"

namespace versus {

class VersusSession : public std::enable_shared_from_this<VersusSession> {
public:
    // Far more than a running match ever queues; a client that lets this pile up is not reading.
    static constexpr size_t MAX_QUEUED_BYTES = 256 * 1024;
    // One turn reads at most this many buffers before letting other sessions run.
    static constexpr int MAX_READS_PER_TURN = 16;

    struct Handlers {
        std::function<void(SessionId, const CM_MESSAGE&)> request;
        // Called once, when the connection is gone for whatever reason.
        std::function<void(SessionId)> closed;
        std::function<void(size_t)> bytesIn;
        std::function<void(size_t)> frameOut;  // frames written
        // The bytes this session holds of frames not yet whole changed by `delta`; false when
        // the server's total is over its limit and this session must go.
        std::function<bool(int64_t delta)> unfinished;
        // The stream could not be read (why, in a few words); the session closes after it.
        std::function<void(SessionId, const char* why)> malformed;
    };
    // Read from the socket into a buffer shared by every session on the thread: a connection
    // holds memory only for the part of a frame it has not finished.
    static constexpr size_t READ_CHUNK = 16384;

    VersusSession(boost::asio::ip::tcp::socket socket, SessionId id, Handlers handlers);
    SessionId id() const { return m_id; }

    void start();
    // Queues a whole frame; thread-safe. Frames queued while a write is out, or before the
    // session's next turn, go out together in one write.
    void deliver(const std::string& frame);
    // Closes once what is queued has been written; thread-safe.
    void closeAfterWrites();
    // Closes now, dropping what is queued; thread-safe.
    void abort();
    // Reads no further request until `until`: those the client sends meanwhile wait in the
    // connection. Call from within this session's request handler.
    void holdReads(std::chrono::steady_clock::time_point until) { m_holdUntil = until; }

private:
    void readMore();
    void readAvailable();
    // Hands the buffered whole frames to the handler; false when the session finished or its
    // reads are held (a timer then takes them up again).
    bool handleFrames();
    void flush();
    void writeNext();
    void shutdownSocket();
    void finish();

    boost::asio::ip::tcp::socket m_socket;
    boost::asio::strand<boost::asio::any_io_executor> m_strand;
    SessionId m_id;
    Handlers m_handlers;
    FrameCodec m_codec;
    size_t m_unfinished = 0;  // bytes of an unfinished frame last counted in the shared total
    CM_MESSAGE m_request;
    std::chrono::steady_clock::time_point m_holdUntil{};     // strand only
    std::unique_ptr<boost::asio::steady_timer> m_holdTimer;  // made when first needed

    // Filled by deliver() from any thread; the strand swaps it into m_writing for each write.
    std::mutex m_outMutex;
    std::string m_pending;
    size_t m_pendingFrames = 0;
    size_t m_queuedBytes = 0;     // pending and in flight
    bool m_bFlushPosted = false;  // a flush() is on its way to the strand
    bool m_bOutClosed = false;    // closing or closed: deliver() drops frames

    // Strand only.
    std::string m_writing;
    size_t m_writingFrames = 0;
    bool m_bWriting = false;
    bool m_bClosing = false;
    bool m_bFinished = false;
};

}  // namespace versus

#include "VersusSession.h"

#include <array>

namespace versus {

namespace asio = boost::asio;

VersusSession::VersusSession(asio::ip::tcp::socket socket, SessionId id, Handlers handlers)
    : m_socket(std::move(socket)),
      m_strand(asio::make_strand(m_socket.get_executor())),
      m_id(id),
      m_handlers(std::move(handlers)) {}

void VersusSession::start() {
    asio::dispatch(m_strand, [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        // Reads are ours to make once the socket says it has data: no read that finds nothing.
        self->m_socket.non_blocking(true, ignored);
        self->readMore();
    });
}

void VersusSession::readMore() {
    m_socket.async_wait(
        asio::ip::tcp::socket::wait_read,
        asio::bind_executor(m_strand, [self = shared_from_this()](boost::system::error_code ec) {
            if (ec || self->m_bFinished) {
                self->finish();
                return;
            }
            self->readAvailable();
        }));
}

void VersusSession::readAvailable() {
    for (int turn = 0; turn < MAX_READS_PER_TURN; ++turn) {
        boost::system::error_code ec;
        static thread_local std::array<uint8_t, READ_CHUNK> chunk;
        size_t n = m_socket.read_some(asio::buffer(chunk), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            readMore();
            return;
        }
        if (ec) {
            finish();
            return;
        }
        if (m_handlers.bytesIn) m_handlers.bytesIn(n);
        m_codec.feed(chunk.data(), n);
        if (!handleFrames()) return;
        // A short read emptied the socket: the next data wakes the wait again.
        if (n < chunk.size()) {
            readMore();
            return;
        }
    }
    // A client with more to say waits its turn behind the others.
    asio::post(m_strand, [self = shared_from_this()] {
        if (!self->m_bFinished) self->readAvailable();
    });
}

bool VersusSession::handleFrames() {
    for (;;) {
        // Read in place: the codec lets a large frame's buffer go once it is done.
        std::string_view payload;
        FrameCodec::Status status = m_codec.next(&payload);
        if (status == FrameCodec::Status::NEED_MORE) {
            size_t pending = m_codec.pending();
            if (pending != m_unfinished && m_handlers.unfinished) {
                int64_t delta = static_cast<int64_t>(pending) - static_cast<int64_t>(m_unfinished);
                m_unfinished = pending;
                if (!m_handlers.unfinished(delta) && pending > 0) {
                    // Too many connections hold unfinished frames at once: this one goes.
                    finish();
                    return false;
                }
            }
            return true;
        }
        const char* why = nullptr;
        if (status == FrameCodec::Status::BROKEN)
            why = m_codec.error();
        else if (!m_request.ParsePartialFromArray(payload.data(), static_cast<int>(payload.size())))
            why = "a frame that is not a request";
        else if (!m_request.IsInitialized())
            why = "a request missing its required fields";
        if (why) {
            // A stream we cannot read any further: this connection ends, no one else notices.
            if (m_handlers.malformed) m_handlers.malformed(m_id, why);
            finish();
            return false;
        }
        m_handlers.request(m_id, m_request);
        if (m_bFinished) return false;
        if (m_holdUntil > std::chrono::steady_clock::now()) {
            if (!m_holdTimer) m_holdTimer = std::make_unique<asio::steady_timer>(m_strand);
            m_holdTimer->expires_at(m_holdUntil);
            m_holdTimer->async_wait(
                asio::bind_executor(m_strand, [self = shared_from_this()](boost::system::error_code ec) {
                    if (ec || self->m_bFinished) return;
                    if (self->handleFrames()) self->readMore();
                }));
            return false;
        }
    }
}

void VersusSession::deliver(const std::string& frame) {
    bool overflow = false;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        if (m_bOutClosed) return;
        m_queuedBytes += frame.size();
        if (m_queuedBytes > MAX_QUEUED_BYTES) {
            // Not reading what we send: this client goes.
            m_bOutClosed = true;
            m_pending.clear();
            overflow = true;
        } else {
            m_pending += frame;
            ++m_pendingFrames;
            if (m_bFlushPosted) return;
            m_bFlushPosted = true;
        }
    }
    if (overflow) {
        abort();
        return;
    }
    // Posted, not run here: the frames for this session queued meanwhile share its write.
    asio::post(m_strand, [self = shared_from_this()] { self->flush(); });
}

void VersusSession::flush() {
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_bFlushPosted = false;
    }
    if (!m_bWriting && !m_bFinished) writeNext();
}

void VersusSession::writeNext() {
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_writing.swap(m_pending);
        m_pending.clear();
        m_writingFrames = m_pendingFrames;
        m_pendingFrames = 0;
    }
    if (m_writing.empty()) {
        m_bWriting = false;
        if (m_bClosing) shutdownSocket();
        return;
    }
    m_bWriting = true;
    asio::async_write(
        m_socket, asio::buffer(m_writing),
        asio::bind_executor(m_strand, [self = shared_from_this()](boost::system::error_code ec, size_t n) {
            self->m_bWriting = false;
            if (ec || self->m_bFinished) {
                self->finish();
                return;
            }
            {
                std::lock_guard<std::mutex> lock(self->m_outMutex);
                self->m_queuedBytes -= std::min(n, self->m_queuedBytes);
            }
            if (self->m_handlers.frameOut) self->m_handlers.frameOut(self->m_writingFrames);
            self->writeNext();
        }));
}

void VersusSession::closeAfterWrites() {
    {
        // Nothing queued after this goes out.
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_bOutClosed = true;
    }
    asio::dispatch(m_strand, [self = shared_from_this()] {
        if (self->m_bFinished || self->m_bClosing) return;
        self->m_bClosing = true;
        // Writes what is still queued, then shuts the socket down.
        if (!self->m_bWriting) self->writeNext();
    });
}

void VersusSession::abort() {
    asio::dispatch(m_strand, [self = shared_from_this()] { self->finish(); });
}

void VersusSession::shutdownSocket() {
    // The peer reads everything we sent, then sees the end of the stream; the pending read
    // then fails and finish() reports the close.
    boost::system::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    finish();
}

void VersusSession::finish() {
    if (m_bFinished) return;
    m_bFinished = true;
    if (m_unfinished && m_handlers.unfinished) m_handlers.unfinished(-static_cast<int64_t>(m_unfinished));
    m_unfinished = 0;
    boost::system::error_code ignored;
    m_socket.close(ignored);
    if (m_holdTimer) m_holdTimer->cancel();
    {
        // A write in flight still reads m_writing; its handler sees the error and stops.
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_bOutClosed = true;
        m_pending.clear();
        m_pendingFrames = 0;
        m_queuedBytes = 0;
    }
    if (m_handlers.closed) m_handlers.closed(m_id);
}

}  // namespace versus

#include "VersusSession.h"

#include "fight.pb.h"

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
        self->readMore();
    });
}

void VersusSession::readMore() {
    m_socket.async_read_some(
        asio::buffer(m_readBuffer),
        asio::bind_executor(m_strand, [self = shared_from_this()](boost::system::error_code ec, size_t n) {
            if (ec || self->m_bFinished) {
                self->finish();
                return;
            }
            if (self->m_handlers.bytesIn) self->m_handlers.bytesIn(n);
            self->m_codec.feed(self->m_readBuffer.data(), n);
            std::string payload;
            for (;;) {
                FrameCodec::Status status = self->m_codec.next(&payload);
                if (status == FrameCodec::Status::NEED_MORE) break;
                CM_MESSAGE request;
                if (status == FrameCodec::Status::BROKEN ||
                    !(request.ParsePartialFromString(payload) && request.IsInitialized())) {
                    // A stream we cannot read any further: this connection ends, no one else notices.
                    self->finish();
                    return;
                }
                self->m_handlers.request(self->m_id, request);
                if (self->m_bFinished) return;
            }
            self->readMore();
        }));
}

void VersusSession::deliver(std::string frame) {
    asio::dispatch(m_strand, [self = shared_from_this(), frame = std::move(frame)]() mutable {
        if (self->m_bFinished || self->m_bClosing) return;
        self->m_queuedBytes += frame.size();
        if (self->m_queuedBytes > MAX_QUEUED_BYTES) {
            self->finish();
            return;
        }
        self->m_queue.push_back(std::move(frame));
        if (!self->m_bWriting) self->writeNext();
    });
}

void VersusSession::writeNext() {
    if (m_queue.empty()) {
        m_bWriting = false;
        if (m_bClosing) shutdownSocket();
        return;
    }
    m_bWriting = true;
    // Everything queued so far goes out in one write: under load that is one system call for
    // many frames.
    m_writing.clear();
    while (!m_queue.empty() && m_writing.size() < MAX_FRAMES_PER_WRITE) {
        m_writing.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    m_buffers.clear();
    for (const std::string& frame : m_writing) m_buffers.push_back(asio::buffer(frame));
    asio::async_write(
        m_socket, m_buffers,
        asio::bind_executor(m_strand, [self = shared_from_this()](boost::system::error_code ec, size_t n) {
            if (ec || self->m_bFinished) {
                self->m_bWriting = false;
                self->m_queue.clear();
                self->m_writing.clear();
                self->finish();
                return;
            }
            self->m_queuedBytes -= n;
            if (self->m_handlers.frameOut) self->m_handlers.frameOut(self->m_writing.size());
            self->writeNext();
        }));
}

void VersusSession::closeAfterWrites() {
    asio::dispatch(m_strand, [self = shared_from_this()] {
        if (self->m_bFinished || self->m_bClosing) return;
        self->m_bClosing = true;
        if (!self->m_bWriting) self->shutdownSocket();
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
    boost::system::error_code ignored;
    m_socket.close(ignored);
    // A write in flight still reads its buffer; its handler clears the queue.
    if (!m_bWriting) {
        m_queue.clear();
        m_writing.clear();
    }
    m_queuedBytes = 0;
    if (m_handlers.closed) m_handlers.closed(m_id);
}

}  // namespace versus

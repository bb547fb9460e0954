#pragma once
// The versus stream's frames, both directions: a varint32 length (seven bits a byte, low group
// first, the high bit set on every byte but the last) and then that many bytes of one message.
// The game and the server both read and write them here, so the two refuse the same streams.
// One codec per stream; not thread-safe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace google::protobuf {
class MessageLite;
}

namespace versus {

// Bytes of a varint that holds `length` when written as short as it goes.
constexpr size_t framePrefixLength(size_t length) {
    size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

class FrameCodec {
public:
    // Our messages are a few hundred bytes at most; anything near this is a broken or hostile
    // stream.
    static constexpr size_t MAX_FRAME = size_t{64} * 1024;

    // The prefix `length` is written with.
    static constexpr size_t prefixLength(size_t length) { return framePrefixLength(length); }
    // The longest prefix read: what MAX_FRAME takes (three bytes). Nobody writes a longer one,
    // so a fourth byte is a broken stream even when it would pad a small length.
    static constexpr size_t MAX_PREFIX = framePrefixLength(MAX_FRAME);

    enum class Status {
        NEED_MORE,  // no whole frame buffered yet
        FRAME,      // one frame's payload was taken
        BROKEN,     // a prefix over MAX_PREFIX bytes or a frame over MAX_FRAME: drop the connection
    };
    enum class Fault {
        NONE,
        LONG_PREFIX,  // the prefix went on past MAX_PREFIX bytes
        LONG_FRAME,   // the prefix announced more than MAX_FRAME bytes
    };

    // Appends bytes as they came off the socket, in any split.
    void feed(const uint8_t* data, size_t length);
    // Takes the next whole frame's payload from the front. The view stays valid until the next
    // call to feed(), next() or reset(). Once BROKEN, always BROKEN until reset().
    Status next(std::string_view* payload);
    // The same, copied out; what the codec held for that frame is let go at once.
    Status next(std::string* payload);
    // Why the stream broke; NONE while it has not.
    Fault fault() const { return m_fault; }
    // The fault as a short fixed text for a log line or a close reason ("frame too long");
    // null while the stream is whole.
    const char* error() const;
    // The length a LONG_FRAME prefix announced.
    uint32_t refusedLength() const { return m_refusedLength; }
    // Forgets every byte held and any fault: the start of a new stream.
    void reset();
    // Bytes buffered but not yet taken as a frame.
    size_t pending() const { return m_buffer.size() - m_start; }
    // Memory the buffer holds: no more than a small frame's once nothing is pending.
    size_t held() const { return m_buffer.capacity(); }

    // The frame (prefix and payload) of one message; false when it cannot be serialised or is
    // over MAX_FRAME.
    static bool encode(const google::protobuf::MessageLite& message, std::string* frame);
    // The same for a message already serialised.
    static bool encodePayload(std::string_view payload, std::string* frame);

private:
    // Drops the bytes of frames already taken, and a buffer grown for a large one.
    void compact();
    Status breakWith(Fault fault);

    std::string m_buffer;
    size_t m_start = 0;  // first byte not yet taken
    Fault m_fault = Fault::NONE;
    uint32_t m_refusedLength = 0;
};

}  // namespace versus

#pragma once
// The versus stream's frames: a varint32 length (seven bits a byte, low group first) and then
// that many bytes of one message. Frames longer than MAX_FRAME mark the stream as broken.
#include <cstddef>
#include <cstdint>
#include <string>

namespace google::protobuf {
class MessageLite;
}

namespace versus {

class FrameCodec {
public:
    // Our messages are a few dozen bytes; anything near this is a broken or hostile stream.
    static constexpr size_t MAX_FRAME = 64 * 1024;

    enum class Status {
        NEED_MORE,  // no whole frame buffered yet
        FRAME,      // one frame's payload was taken
        BROKEN,     // bad length prefix or a frame over MAX_FRAME: drop the connection
    };

    // Appends bytes as they came off the socket, in any split.
    void feed(const uint8_t* data, size_t length);
    // Takes the next whole frame's payload from the front. Once BROKEN, always BROKEN.
    Status next(std::string* payload);
    // Bytes buffered but not yet taken as a frame.
    size_t pending() const { return m_buffer.size() - m_start; }
    // Memory the buffer holds: no more than a small frame's once nothing is pending.
    size_t held() const { return m_buffer.capacity(); }

    // The frame (prefix and payload) of one message; false when it cannot be serialised or is
    // over MAX_FRAME.
    static bool encode(const google::protobuf::MessageLite& message, std::string* frame);
    // The same for a message already serialised.
    static bool encodePayload(const std::string& payload, std::string* frame);

private:
    std::string m_buffer;
    size_t m_start = 0;  // first byte not yet consumed
    bool m_bBroken = false;
};

}  // namespace versus

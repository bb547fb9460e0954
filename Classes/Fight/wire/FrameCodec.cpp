#include "FrameCodec.h"

#include <google/protobuf/message_lite.h>

namespace versus {

namespace {

// The prefix covers MAX_FRAME, and no length in it is left unread.
static_assert(FrameCodec::MAX_PREFIX == 3);
static_assert(FrameCodec::MAX_FRAME < (size_t{1} << (7 * FrameCodec::MAX_PREFIX)));

// Above this a buffer is given back once empty, and consumed bytes are dropped before growing.
constexpr size_t SMALL_BUFFER = 4096;

void putLength(size_t size, std::string* frame) {
    frame->clear();
    uint32_t value = static_cast<uint32_t>(size);
    while (value >= 0x80) {
        frame->push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    frame->push_back(static_cast<char>(value));
}

}  // namespace

void FrameCodec::compact() {
    if (m_start == 0) return;
    if (m_start == m_buffer.size()) {
        // Nothing left over: an idle connection keeps no buffer grown for a large frame.
        if (m_buffer.capacity() > SMALL_BUFFER)
            std::string().swap(m_buffer);
        else
            m_buffer.clear();
        m_start = 0;
    } else if (m_start > SMALL_BUFFER) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
}

void FrameCodec::feed(const uint8_t* data, size_t length) {
    if (m_fault != Fault::NONE || !data || length == 0) return;
    // Compact before growing so a long-lived connection's buffer stays the size of one frame.
    compact();
    m_buffer.append(reinterpret_cast<const char*>(data), length);
}

FrameCodec::Status FrameCodec::breakWith(Fault fault) {
    m_fault = fault;
    return Status::BROKEN;
}

FrameCodec::Status FrameCodec::next(std::string_view* payload) {
    if (m_fault != Fault::NONE) return Status::BROKEN;
    // The frame handed out last is done with now.
    if (m_start == m_buffer.size()) {
        compact();
        return Status::NEED_MORE;
    }
    uint32_t length = 0;
    size_t pos = m_start;
    for (size_t i = 0;; ++i) {
        if (pos == m_buffer.size()) return Status::NEED_MORE;
        const uint8_t byte = static_cast<uint8_t>(m_buffer[pos++]);
        length |= static_cast<uint32_t>(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80)) break;
        // Known at once, without waiting for bytes a broken peer may never send.
        if (i + 1 == MAX_PREFIX) return breakWith(Fault::LONG_PREFIX);
    }
    if (length > MAX_FRAME) {
        m_refusedLength = length;
        return breakWith(Fault::LONG_FRAME);
    }
    if (m_buffer.size() - pos < length) return Status::NEED_MORE;
    *payload = std::string_view(m_buffer.data() + pos, length);
    m_start = pos + length;
    return Status::FRAME;
}

FrameCodec::Status FrameCodec::next(std::string* payload) {
    std::string_view view;
    Status status = next(&view);
    if (status == Status::FRAME) {
        payload->assign(view.data(), view.size());
        if (m_start == m_buffer.size()) compact();
    }
    return status;
}

const char* FrameCodec::error() const {
    switch (m_fault) {
        case Fault::LONG_PREFIX: return "frame length prefix too long";
        case Fault::LONG_FRAME: return "frame too long";
        case Fault::NONE: break;
    }
    return nullptr;
}

void FrameCodec::reset() {
    std::string().swap(m_buffer);
    m_start = 0;
    m_fault = Fault::NONE;
    m_refusedLength = 0;
}

bool FrameCodec::encodePayload(std::string_view payload, std::string* frame) {
    if (payload.size() > MAX_FRAME) return false;
    putLength(payload.size(), frame);
    frame->append(payload.data(), payload.size());
    return true;
}

bool FrameCodec::encode(const google::protobuf::MessageLite& message, std::string* frame) {
    size_t size = message.ByteSizeLong();
    if (size > MAX_FRAME) return false;
    putLength(size, frame);
    size_t head = frame->size();
    frame->resize(head + size);
    return message.SerializeToArray(&(*frame)[head], static_cast<int>(size));
}

}  // namespace versus

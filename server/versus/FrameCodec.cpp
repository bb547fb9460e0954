#include "FrameCodec.h"

#include <google/protobuf/message_lite.h>

namespace versus {

void FrameCodec::feed(const uint8_t* data, size_t length) {
    if (m_bBroken || length == 0) return;
    // Compact before growing so a long-lived connection's buffer stays the size of one frame.
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 4096) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(reinterpret_cast<const char*>(data), length);
}

FrameCodec::Status FrameCodec::next(std::string* payload) {
    if (m_bBroken) return Status::BROKEN;
    uint32_t length = 0;
    size_t pos = m_start;
    for (int shift = 0;; shift += 7) {
        if (pos == m_buffer.size()) return Status::NEED_MORE;
        // A varint32 has at most five bytes; 64 KiB needs three, so a fourth is already wrong.
        if (shift > 14) {
            m_bBroken = true;
            return Status::BROKEN;
        }
        uint8_t byte = static_cast<uint8_t>(m_buffer[pos++]);
        length |= static_cast<uint32_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) break;
    }
    if (length > MAX_FRAME) {
        m_bBroken = true;
        return Status::BROKEN;
    }
    if (m_buffer.size() - pos < length) return Status::NEED_MORE;
    payload->assign(m_buffer, pos, length);
    m_start = pos + length;
    if (m_start == m_buffer.size()) {
        // Nothing left over: an idle connection keeps no buffer grown for a large frame.
        if (m_buffer.capacity() > 4096)
            std::string().swap(m_buffer);
        else
            m_buffer.clear();
        m_start = 0;
    }
    return Status::FRAME;
}

namespace {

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

bool FrameCodec::encodePayload(const std::string& payload, std::string* frame) {
    if (payload.size() > MAX_FRAME) return false;
    putLength(payload.size(), frame);
    *frame += payload;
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

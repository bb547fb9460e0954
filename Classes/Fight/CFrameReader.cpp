/*
 * Collects received bytes and cuts them into length-prefixed messages. After each append(), next()
 * should be called until it stops returning FRAME, since one chunk can complete several frames.
 * m_uStart marks the first byte not yet taken.
 */
#include "Fight/CFrameReader.h"

void CFrameReader::append(const unsigned char* data, size_t length) {
    if (!data || length == 0 || m_bBroken) return;
    // Drop what the frames already taken used, so the buffer stays as small as one frame.
    if (m_uStart > 0 && (m_uStart == m_vBuffer.size() || m_uStart >= 4096)) {
        m_vBuffer.erase(m_vBuffer.begin(), m_vBuffer.begin() + static_cast<std::ptrdiff_t>(m_uStart));
        m_uStart = 0;
    }
    m_vBuffer.insert(m_vBuffer.end(), data, data + length);
}

CFrameReader::Result CFrameReader::next(const unsigned char** body, uint32_t* length) {
    if (m_bBroken) return BROKEN;
    const unsigned char* p = m_vBuffer.data() + m_uStart;
    const size_t available = m_vBuffer.size() - m_uStart;

    uint64_t value = 0;
    size_t used = 0;
    for (;;) {
        if (used == available) return NEED_MORE;
        if (used == 5) {
            m_bBroken = true;
            return BROKEN;
        }
        const unsigned char b = p[used];
        // Seven bits per byte, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300. The high
        // bit says that another byte follows.
        value |= static_cast<uint64_t>(b & 0x7F) << (7 * used);
        ++used;
        if (value > MAX_FRAME_LENGTH) {
            m_uLastLength = static_cast<uint32_t>(value > UINT32_MAX ? UINT32_MAX : value);
            m_bBroken = true;
            return BROKEN;
        }
        if ((b & 0x80) == 0) break;
    }
    const uint32_t size = static_cast<uint32_t>(value);
    m_uLastLength = size;
    // m_uStart has not moved, so the next call decodes the same length again with more bytes
    // behind it.
    if (available - used < size) return NEED_MORE;
    *body = p + used;
    *length = size;
    m_uStart += used + size;
    return FRAME;
}

void CFrameReader::reset() {
    m_vBuffer.clear();
    m_uStart = 0;
    m_uLastLength = 0;
    m_bBroken = false;
}

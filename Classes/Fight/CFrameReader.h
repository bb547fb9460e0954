#pragma once
// Splits the versus byte stream into frames: a varint32 length, then that many bytes of one
// message. Bytes arrive in chunks of any size; an incomplete frame waits for the next chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

class CFrameReader {
public:
    // The server's messages are a few hundred bytes at most; a longer announced length means
    // the stream is broken.
    static constexpr uint32_t MAX_FRAME_LENGTH = 64 * 1024;

    enum Result {
        FRAME,      // a whole frame was taken from the front
        NEED_MORE,  // what is left is the start of a frame
        BROKEN,     // a length above MAX_FRAME_LENGTH or a length of more than five bytes
    };

    void append(const unsigned char* data, size_t length);
    // Takes the next frame. On FRAME, *body and *length describe its message bytes, valid until
    // the next call to any member. On BROKEN nothing more can be read until reset().
    Result next(const unsigned char** body, uint32_t* length);
    // The length announced by the frame last taken or refused.
    uint32_t lastLength() const { return m_uLastLength; }
    // Forgets every byte held.
    void reset();
    // Bytes held and not yet taken.
    size_t pending() const { return m_vBuffer.size() - m_uStart; }

private:
    std::vector<unsigned char> m_vBuffer;
    size_t m_uStart = 0;
    uint32_t m_uLastLength = 0;
    bool m_bBroken = false;
};

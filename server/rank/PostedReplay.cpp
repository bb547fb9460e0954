/*
 * Checks and converts the text fields of a replay post: base64 into the replay's bytes, the player
 * key into a hash. Both checks are strict, so that the same bytes have only one accepted spelling.
 */
#include "server/rank/PostedReplay.h"

#include <openssl/evp.h>

namespace mossbell::server {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Four characters make 24 bits, or three bytes. "TQ==" gives 19 and 16, so n is 0x4D0000 and the
// single byte out is "M"; "TR==" gives 0x4D1000, whose dropped bits are not zero, and is refused.
// Empty text decodes to an empty string, which is not a refusal.
std::optional<std::string> decodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=' && last && j >= 2) {
                v[j] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return std::nullopt;  // nothing after padding
            v[j] = base64Value(c);
            if (v[j] < 0) return std::nullopt;
        }
        uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        // Bits the padding drops must be zero, or two texts would name one replay.
        if ((pad == 1 && (n & 0xff)) || (pad == 2 && (n & 0xffff))) return std::nullopt;
        out += static_cast<char>(n >> 16);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(n & 0xff);
    }
    return out;
}

bool isPlayerKey(const std::string& key) {
    if (key.size() != 64) return false;
    for (char c : key)
        if (hexValue(c) < 0) return false;
    return true;
}

// Reads 64 characters without checking them, so `key` must have passed isPlayerKey first. Two
// digits make a byte: "a7" is 10 * 16 + 7 = 167.
std::string playerKeyHash(const std::string& key) {
    unsigned char bytes[32];
    for (size_t i = 0; i < 32; ++i)
        bytes[i] = static_cast<unsigned char>(hexValue(key[2 * i]) * 16 + hexValue(key[2 * i + 1]));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes, sizeof bytes, digest, &length, EVP_sha256(), nullptr);
    static const char* HEX = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 15];
    }
    return out;
}

}  // namespace mossbell::server

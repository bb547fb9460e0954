/*
 * Hands out the install's key as text, looking first in memory, then in the file, and only then
 * drawing new bytes and storing them. s_key is filled only once the text is known to be in the
 * file, so a failed draw or write returns an empty string and the next call goes through the same
 * steps again. purge empties s_key but leaves the file.
 */
#include "Replay/CPlayerKey.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

const char* const CPlayerKey::FILE_NAME = "pk";

namespace {
std::string s_key;

// Both sources may give fewer bytes than asked or be interrupted by a signal, so each loop goes on
// from where it got to until n bytes are in.
bool drawRandom(unsigned char* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::getrandom(out + got, n - got, 0);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        break;
    }
    if (got == n) return true;
    // Kernels without getrandom still have the device.
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The device starts again at the first byte, over anything getrandom already wrote.
    got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, out + got, n - got);
        if (r > 0)
            got += static_cast<size_t>(r);
        else if (!(r < 0 && errno == EINTR))
            break;
    }
    ::close(fd);
    return got == n;
}

// Accepts just the form hexKey writes, less its newline: 64 digits, with capitals A to F refused.
bool isKeyText(const std::string& text) {
    if (text.size() != 2 * CPlayerKey::KEY_BYTES) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace

std::string CPlayerKey::hexKey() {
    if (!s_key.empty()) return s_key;
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    const std::string path = files->getWritablePath() + FILE_NAME;
    std::string text;
    const auto read = bamboo::FileUtils::readRegularFile(path, 4096, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (read == bamboo::FileUtils::ReadResult::Ok && isKeyText(text)) {
        s_key = text;
        return s_key;
    }
    if (read != bamboo::FileUtils::ReadResult::Missing)
        BBLOG("CPlayerKey: the stored key is unreadable; drawing a new one");

    unsigned char bytes[KEY_BYTES];
    if (!drawRandom(bytes, sizeof bytes)) {
        BBLOG("CPlayerKey: the system gave no random bytes");
        return std::string();
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xa7 becomes "a7".
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    std::memset(bytes, 0, sizeof bytes);
    // Only the player may read it: anyone holding it can post under the player's name.
    if (!files->writeFileAtomically(path, hex + "\n", nullptr, 0600)) {
        BBLOG("CPlayerKey: the key could not be stored");
        return std::string();
    }
    s_key = hex;
    return s_key;
}

void CPlayerKey::purge() { s_key.clear(); }

/*
 * Builds a player id by printing a random 64-bit number in decimal behind PREFIX, and stores it in
 * the game data on request.
 */
#include "Fight/CPlayerId.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <random>

#include "Data/CGameData.h"

const char* const CPlayerId::PREFIX = "mossbell_";

namespace {

uint64_t randomNumber() {
    uint64_t value = 0;
    unsigned char* p = reinterpret_cast<unsigned char*>(&value);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until all eight are filled; any other error leaves it for the fallback.
    while (got < sizeof value) {
        ssize_t n = getrandom(p + got, sizeof value - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (got == sizeof value) return value;
    // No getrandom (an old kernel): the library's device, mixed with the time and the pid.
    try {
        std::random_device device;
        value = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        value = 0;
    }
    return value ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<uint64_t>(getpid()) << 20);
}

}  // namespace

std::string CPlayerId::generate() {
    // The longest id is 9 prefix characters, 20 digits and the terminator, 30 bytes in all, so
    // snprintf never cuts it.
    char id[MAX_LENGTH];
    std::snprintf(id, sizeof id, "%s%" PRIu64, PREFIX, randomNumber());
    return id;
}

const char* CPlayerId::assignTo(CGameData* data) {
    if (!data) return "";
    data->setUserID(generate().c_str());
    return data->getUserID();
}

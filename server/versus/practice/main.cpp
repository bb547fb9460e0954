// mossbell-practice-board: the practice rival's board. A classic board, headless, played by the
// game's built-in player in real time; prints "points N" whenever the score changes. Ends when
// its standard input closes (the server is done with it) or after --seconds.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "App/AppDelegate.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "Board/CAutoPlayer.h"
#include "Board/CBoardSummary.h"
#include "DesktopHost.h"
#include "Harness.h"
#include "bamboo/backend/headless/SizesOnlyBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"

namespace {

// Polls standard input with a zero timeout, so the frame loop never waits here. Nothing to read,
// or a failed poll, counts as still open.
bool inputClosed() {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    char buffer[256];
    // Input that does arrive is read and thrown away, otherwise poll would report the same bytes
    // on every frame. A read of 0 bytes is end of file, which can come without POLLHUP, for
    // instance when input is redirected from /dev/null.
    return ::read(0, buffer, sizeof buffer) <= 0;
}

// The first occurrence of `name` decides: a good value is returned, a bad one ends the process
// with status 2. A name given as the last argument has no value after it and is ignored, so the
// fallback applies.
double argDouble(int argc, char** argv, const char* name, double fallback, double low, double high) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) {
            char* end = nullptr;
            double v = std::strtod(argv[i + 1], &end);
            // The whole argument must be a number: "5x" stops at the x and is refused. NaN fails
            // both range comparisons and is refused too.
            if (end && *end == '\0' && v >= low && v <= high) return v;
            std::fprintf(stderr, "mossbell-practice-board: %s wants a number from %g to %g\n", name, low,
                         high);
            std::exit(2);
        }
    return fallback;
}

const char* argText(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const double pace = argDouble(argc, argv, "--pace", CAutoPlayer::DEFAULT_MOVE_INTERVAL, 0.05, 60);
    const double seconds = argDouble(argc, argv, "--seconds", 600, 1, 3600);
    const auto seed = static_cast<uint32_t>(argDouble(argc, argv, "--seed", 1, 0, 4294967295.0));

    std::string resources = Harness::findResourcesDir("");
    if (!resources.empty()) bamboo::FileUtils::getInstance()->addSearchPath(resources);
    // Its own save file, thrown away: a practice board earns nothing. The server gives it the
    // directory (--data-dir) and removes it once the board has ended, killed or not.
    std::string dir;
    const char* given = argText(argc, argv, "--data-dir");
    if (given) {
        dir = given;
    } else {
        char made[] = "/tmp/mossbell-practice-XXXXXX";
        if (!::mkdtemp(made)) return 1;
        dir = made;
    }
    bamboo::FileUtils::getInstance()->setWritablePath(dir);

    // Nobody watches this board: pictures keep only their sizes, labels are measured but not
    // drawn, nothing plays. The scene graph, and so the game, is the same as with pictures.
    std::unique_ptr<bamboo::Backend> backend = bamboo::createSizesOnlyBackend();
    bamboo::Director* director = bamboo::Director::getInstance();
    director->setBackend(backend.get());
    auto host = std::make_unique<DesktopHost>(DesktopStore::Mode::DECLINE);
    CHostBridge::setHost(host.get());
    auto app = std::make_unique<AppDelegate>();
    app->setFirstSceneName("game");
    CConstants::MODE = 0;
    int status = 0;
    if (!app->applicationDidFinishLaunching()) {
        std::fprintf(stderr, "mossbell-practice-board: the board could not start\n");
        status = 1;
    } else {
        auto player = std::make_unique<CAutoPlayer>(static_cast<float>(pace), seed);
        player->attach();
        using Clock = std::chrono::steady_clock;
        const double dt = 1.0 / 60;
        const auto start = Clock::now();
        auto next = start;
        int lastPoints = -1;
        long long frame = 0;
        while (!director->hasEnded() && !inputClosed()) {
            director->step(static_cast<float>(dt));
            if (++frame % 6 == 0) {
                Json::Value summary;
                CBoardSummary::addMembers(summary);
                int points = summary.isMember("score") ? summary["score"].asInt() : lastPoints;
                if (points != lastPoints && points >= 0) {
                    std::printf("points %d\n", points);
                    std::fflush(stdout);
                    lastPoints = points;
                }
            }
            if (std::chrono::duration<double>(Clock::now() - start).count() > seconds) break;
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt));
            std::this_thread::sleep_until(next);
        }
        player->detach();
    }
    if (bamboo::Director::getInstanceIfAlive()) bamboo::Director::destroyInstance();
    CHostBridge::setHost(nullptr);
    host.reset();
    app.reset();
    backend.reset();
    // A directory it was given is its owner's to remove.
    std::error_code removeError;
    if (!given) std::filesystem::remove_all(dir, removeError);
    if (removeError)
        std::fprintf(stderr, "mossbell-practice-board: could not remove %s: %s\n", dir.c_str(),
                     removeError.message().c_str());
    return status;
}

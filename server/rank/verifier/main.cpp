// mossbell-replay-verifier: plays posted replays again, headless, one at a time. Reads
// requests from standard input ("<bytes>\n" then that many bytes of a replay) and answers each
// with one JSON line on standard output. Each replay runs in a child forked for it, under a
// CPU-time and memory limit, so that a replay which crashes or spins costs only that child;
// the parent stays small and ready. Ends when its standard input closes.
#include <fcntl.h>
#include <json/json.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "App/AppDelegate.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "DesktopHost.h"
#include "Harness.h"
#include "Replay/CReplay.h"
#include "Replay/CReplayPlayer.h"
#include "bamboo/backend/headless/SizesOnlyBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"

// The sanitizers map terabytes of shadow memory: an address-space limit would fail them, not
// the replay.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MOSSBELL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MOSSBELL_UNDER_SANITIZER 1
#endif
#endif
#ifndef MOSSBELL_UNDER_SANITIZER
#define MOSSBELL_UNDER_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
// Each child ends with _exit and its game's threads still there, on purpose.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
#endif

namespace {

long argLong(int argc, char** argv, const char* name, long fallback, long low, long high) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) {
            char* end = nullptr;
            long v = std::strtol(argv[i + 1], &end, 10);
            if (end && *end == '\0' && v >= low && v <= high) return v;
            std::fprintf(stderr, "mossbell-replay-verifier: %s wants a number from %ld to %ld\n", name, low,
                         high);
            std::exit(2);
        }
    return fallback;
}

std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, v);
}

std::string refusal(const std::string& reason) {
    Json::Value out(Json::objectValue);
    out["ok"] = false;
    out["reason"] = reason;
    return compact(out);
}

bool readAll(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t got = ::read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const std::string& s) {
    const char* p = s.data();
    size_t n = s.size();
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// One request: its length line, then the bytes. False at the end of input or on a bad line.
bool readRequest(std::string* bytes) {
    std::string line;
    char c;
    while (true) {
        ssize_t got = ::read(0, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (c == '\n') break;
        if (c < '0' || c > '9' || line.size() > 9) return false;
        line += c;
    }
    if (line.empty()) return false;
    size_t n = std::strtoul(line.c_str(), nullptr, 10);
    if (n > CReplay::MAX_ENCODED_SIZE) return false;
    bytes->assign(n, '\0');
    return readAll(0, bytes->data(), n);
}

// In the child: the game plays the replay to its end. The verdict's line, or a refusal.
std::string play(const std::string& bytes, long maxFrames) {
    CReplay replay;
    std::string error;
    if (!replay.decode(bytes, &error)) return refusal("the replay is refused: " + error);
    if (replay.end.frames > static_cast<uint32_t>(maxFrames) || replay.frameTimes.size() > size_t(maxFrames))
        return refusal("the replay is longer than the " + std::to_string(maxFrames) + " frames verified");
    int w = 0, h = 0;
    if (!CReplayPlayer::frameSizeOf(replay, &w, &h))
        return refusal("the replay's frame size is not whole pixels");
    char tmpl[] = "/tmp/mossbell-verify-XXXXXX";
    if (!::mkdtemp(tmpl)) return refusal("no scratch directory");
    const std::string dir = std::string(tmpl) + "/";
    struct Remove {
        std::string dir;
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } remove{dir};
    bamboo::FileUtils::getInstance()->setWritablePath(dir);

    // The child ends with _exit once its verdict is out: nothing of the game is torn down
    // (the texture cache's workers may still be reading the backend), so these are never freed.
    // Nobody sees this board: pictures keep only their sizes, which plays the same game.
    bamboo::Backend* backend = bamboo::createSizesOnlyBackend(w, h).release();
    if (!backend) return refusal("no headless backend");
    bamboo::Director* director = bamboo::Director::getInstance();
    director->setBackend(backend);
    auto* host = new DesktopHost(DesktopStore::Mode::DECLINE);
    CHostBridge::setHost(host);
    auto* app = new AppDelegate();
    app->setFirstSceneName("game");
    CConstants::MODE = 0;
    auto& player = *new CReplayPlayer(replay);
    if (!player.prepare(&error)) return refusal("the replay's start is refused: " + error);
    if (!app->applicationDidFinishLaunching()) return refusal("the board could not start");
    const bamboo::Size frame = director->getFrameSize();
    if (frame.width != w || frame.height != h) return refusal("the replay's frame size cannot be shown");
    while (!director->hasEnded() && !player.isDone()) {
        float dt = 0;
        if (!player.beforeStep(&dt)) break;
        director->step(dt);
    }
    Json::Value out(Json::objectValue);
    out["ok"] = true;
    out["replay"] = player.summary();
    return compact(out);
}

// Runs one replay in a child under the limits; its verdict line.
std::string verify(const std::string& bytes, long maxFrames, long cpuSeconds, long memoryMiB) {
    int fds[2];
    if (::pipe(fds) != 0) return refusal("no pipe");
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return refusal("cannot fork");
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The game's own chatter on standard output would read as a verdict.
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 1);
        // A replay that spins is stopped by the kernel; one that grows fails its allocation.
        rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
        ::setrlimit(RLIMIT_CPU, &cpu);
#if !MOSSBELL_UNDER_SANITIZER
        rlimit mem{static_cast<rlim_t>(memoryMiB) << 20, static_cast<rlim_t>(memoryMiB) << 20};
        ::setrlimit(RLIMIT_AS, &mem);
#else
        (void)memoryMiB;
#endif
        std::string line = play(bytes, maxFrames) + "\n";
        writeAll(fds[1], line);
        // The game's own teardown is not needed: the process is thrown away.
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string line;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        line.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return refusal("the replay took more than the " + std::to_string(cpuSeconds) + " s of CPU verified");
    if (line.empty() || line.back() != '\n') {
        Json::Value out(Json::objectValue);
        out["ok"] = false;
        out["crashed"] = true;
        out["reason"] = WIFSIGNALED(status)
                            ? std::string("the board died of signal ") + std::to_string(WTERMSIG(status))
                            : std::string("the board ended without a verdict");
        return compact(out);
    }
    line.pop_back();
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const long maxFrames = argLong(argc, argv, "--max-frames", 60L * 60 * 60, 1, CReplay::MAX_FRAMES);
    const long cpuSeconds = argLong(argc, argv, "--cpu-seconds", 5, 1, 3600);
    const long memoryMiB = argLong(argc, argv, "--memory-mib", 1024, 64, 1 << 20);
    ::signal(SIGPIPE, SIG_IGN);
    std::string resources = Harness::findResourcesDir("");
    if (!resources.empty()) bamboo::FileUtils::getInstance()->addSearchPath(resources);
    // Ready: the pool waits for this line before it sends work.
    std::printf("ready\n");
    std::fflush(stdout);
    std::string bytes;
    while (readRequest(&bytes)) {
        std::string line = verify(bytes, maxFrames, cpuSeconds, memoryMiB) + "\n";
        if (!writeAll(1, line)) break;
    }
    return 0;
}

/*
 * Runs a fixed set of child processes that play replays again and turns their one-line JSON
 * answers into verdicts. submit() puts a replay and its callback in an idle worker's mailbox and
 * wakes the threads. The owning thread takes them in run(), exchanges them with its process over
 * two pipes in verify(), counts the outcome and calls back. start() must come first, since it
 * fills the worker list and launches the threads. The mutex covers mailboxes, pids and the stop
 * flag, while pipe traffic goes on without it so that workers don't hold each other up.
 */
#include "server/rank/VerifierPool.h"

#include <fcntl.h>
#include <json/json.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/common/Log.h"

extern char** environ;

namespace mossbell::server {

using Clock = std::chrono::steady_clock;

// One process and the thread that serves it. The pid and the mailbox are shared and need the
// pool's mutex; the pipe ends and the read buffer are used by the worker's own thread once that
// runs, and by start() or the destructor outside that time.
struct VerifierPool::Worker {
    int index = 0;
    pid_t pid = 0;
    int in = -1;   // the worker's standard input
    int out = -1;  // its standard output
    // Bytes read past the last newline, kept for the next readLine() call.
    std::string buffered;
    // The mailbox: a replay waiting for this worker, and whom to tell.
    bool busy = false;
    std::string replay;
    Done done;
    std::thread thread;
};

namespace {

// A line from `fd` by `deadline`, into `line` (without its newline); false on end, error or time.
bool readLine(int fd, std::string& buffered, Clock::time_point deadline, std::string& line) {
    // The buffer is searched before polling, because one read may bring more than a line. With
    // "ab\ncd" buffered, this returns "ab" and leaves "cd", without touching the descriptor.
    while (true) {
        auto nl = buffered.find('\n');
        if (nl != std::string::npos) {
            line = buffered.substr(0, nl);
            buffered.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // Capping the wait at a second keeps the value within int. With 2500 ms left the polls
        // last up to 1000, 1000 and 500 ms; a timeout or a signal goes round again and reads the
        // clock afresh.
        int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (rc < 0 && errno != EINTR) return false;
        if (rc <= 0) continue;
        char chunk[4096];
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of file: the worker's side of the pipe is closed, which is how its death
        // shows here before the deadline.
        if (got <= 0) return false;
        buffered.append(chunk, static_cast<size_t>(got));
        if (buffered.size() > (1u << 20)) return false;  // no verdict is this long
    }
}

// A pipe may take part of the data, so the pointer and count move on by what was accepted: 10
// bytes with 4 taken leave 6 for the next round. The worker reads a whole request before
// answering, so sending everything first does not leave both sides waiting on each other.
bool writeAll(int fd, const char* p, size_t n, Clock::time_point deadline) {
    while (n > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd pf{fd, POLLOUT, 0};
        int rc = ::poll(&pf, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (rc < 0 && errno != EINTR) return false;
        if (rc <= 0) continue;
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

Verdict failed(std::string reason) {
    Verdict v;
    v.kind = Verdict::Kind::FAILED;
    v.reason = std::move(reason);
    return v;
}

}  // namespace

VerifierPool::VerifierPool(Config config, MetricsRegistry& metrics)
    : m_config(std::move(config)),
      m_busy(metrics.counter("mossbell_rank_verifier_busy_total",
                             "Posts answered 503 because every replay verifier had a replay.")),
      m_restarts(metrics.counter("mossbell_rank_verifier_restarts_total",
                                 "Replay verifier processes started again after they died or overran.")),
      m_seconds(metrics.histogram("mossbell_rank_verification_seconds",
                                  "Time to play a posted replay again, from hand-over to verdict.",
                                  {0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10})) {
    // Indexed by Verdict::Kind in count(), so the order must match the enum: FAILED is 2 and lands
    // on "failed". A new kind needs a name here and a larger m_outcomes.
    const char* names[] = {"verified", "refused", "failed"};
    for (int i = 0; i < 3; ++i)
        m_outcomes[i] = &metrics.counter("mossbell_rank_verifications_total",
                                         "Posted replays played again, by outcome.", {{"outcome", names[i]}});
}

VerifierPool::~VerifierPool() {
    {
        // The flag is set under the mutex so that a thread between testing it and going to sleep
        // cannot miss the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    for (auto& w : m_workers) {
        // Join before kill: until its thread has ended, the worker's pipes and pid are still in
        // use. A failed start() leaves workers without threads, hence the joinable test.
        if (w->thread.joinable()) w->thread.join();
        kill(*w);
    }
}

std::string VerifierPool::findProgram() {
    // A set variable decides alone: if it names nothing executable the result is empty, with no
    // fallback to the server's directory.
    if (const char* set = ::getenv("MOSSBELL_REPLAY_VERIFIER"))
        return ::access(set, X_OK) == 0 ? set : std::string();
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    // Keeps the directory with its slash, so "/opt/bin/server" gives
    // "/opt/bin/mossbell-replay-verifier".
    path = path.substr(0, path.rfind('/') + 1) + "mossbell-replay-verifier";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

bool VerifierPool::spawn(Worker& w, std::string& error) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these descriptors out of other programs started meanwhile; the copies
    // that dup2 makes at 0 and 1 do not carry the flag. Descriptor 2 is left alone, so the
    // worker's errors go where the server's go.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // Nothing else of ours goes with it: the listening socket, clients' connections, the
    // store's connections are not the verifier's to hold (none of them is close-on-exec).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own: a kill reaches the replay's child too.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Named strings, because argv holds bare pointers into them until posix_spawn returns.
    std::string frames = std::to_string(m_config.maxFrames), cpu = std::to_string(m_config.cpuSeconds),
                mem = std::to_string(m_config.memoryMiB);
    const char* argv[] = {
        m_config.program.c_str(), "--max-frames", frames.c_str(), "--cpu-seconds", cpu.c_str(),
        "--memory-mib",           mem.c_str(),    nullptr};
    pid_t pid = 0;
    int rc =
        posix_spawn(&pid, m_config.program.c_str(), &actions, &attr, const_cast<char* const*>(argv), environ);
    // The child's pipe ends are closed here whether or not the spawn worked. If the server kept
    // fromChild[1] open, reading w.out would not report end of file when the worker dies.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // posix_spawn returns its error number instead of setting errno, so rc is what strerror gets.
    if (rc != 0) {
        error = m_config.program + ": " + std::strerror(rc);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    w.in = toChild[1];
    w.out = fromChild[0];
    // Leftovers from the previous process would otherwise be taken for this one's first line.
    w.buffered.clear();
    std::string line;
    if (!readLine(w.out, w.buffered, Clock::now() + std::chrono::seconds(30), line) || line != "ready") {
        error = m_config.program + " did not start";
        std::lock_guard<std::mutex> lock(m_mutex);
        // The pid is stored just so that kill() can signal and reap the process and close both
        // pipes. On success it is stored only after "ready", which keeps submit() away from a
        // worker still loading.
        w.pid = pid;
        kill(w);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    w.pid = pid;
    return true;
}

void VerifierPool::kill(Worker& w) {
    // The test matters beyond skipping work: kill(-0) would signal the server's own process group.
    // With pid 0 only the pipes are closed, and a second call does nothing.
    if (w.pid > 0) {
        ::kill(-w.pid, SIGKILL);
        ::kill(w.pid, SIGKILL);
        while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    w.pid = 0;
    if (w.in >= 0) ::close(w.in);
    if (w.out >= 0) ::close(w.out);
    w.in = w.out = -1;
}

bool VerifierPool::start(std::string& error) {
    if (m_config.program.empty()) {
        error = "mossbell-replay-verifier not found beside the server";
        return false;
    }
    for (int i = 0; i < std::max(1, m_config.workers); ++i) {
        auto w = std::make_unique<Worker>();
        w->index = i;
        if (!spawn(*w, error)) return false;
        m_workers.push_back(std::move(w));
    }
    // Threads start once the list is complete, so they never see it grow. The raw pointer stays
    // good because each Worker is held by unique_ptr.
    for (auto& w : m_workers) w->thread = std::thread([this, p = w.get()] { run(*p); });
    return true;
}

bool VerifierPool::submit(std::string replay, Done done) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& w : m_workers) {
            if (w->busy || w->pid <= 0) continue;
            w->busy = true;
            w->replay = std::move(replay);
            w->done = std::move(done);
            // All threads share one condition variable, so notify_one could wake a thread whose
            // mailbox is empty and leave this replay waiting.
            m_cv.notify_all();
            return true;
        }
    }
    m_busy.inc();
    return false;
}

std::vector<int> VerifierPool::workerPids() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> out;
    for (auto& w : m_workers) out.push_back(w->pid);
    return out;
}

void VerifierPool::run(Worker& w) {
    while (true) {
        std::string replay;
        Done done;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // An idle worker that died is found within a second and replaced before a replay
            // is handed to it.
            while (
                !m_cv.wait_for(lock, std::chrono::seconds(1), [&] { return m_stop || (w.busy && w.done); })) {
                // WNOHANG gives 0 while the process lives. The check runs under the mutex, so
                // submit() cannot pick this worker between the discovery of its death and the
                // clearing of its pid.
                if (w.pid > 0 && ::waitpid(w.pid, nullptr, WNOHANG) == w.pid) {
                    logf("rank: replay verifier %d died while idle; starting it again", w.index);
                    w.pid = 0;  // reaped: kill() must not wait for it again
                    kill(w);
                    // spawn() takes the mutex itself, and other workers must be able to accept
                    // replays during the restart. A replay handed over before the relock is found,
                    // as the wait tests its condition first.
                    lock.unlock();
                    restart(w);
                    lock.lock();
                }
            }
            if (m_stop) {
                if (w.done) {
                    Done d = std::move(w.done);
                    // The callback is run without the mutex, so it may call back into the pool.
                    lock.unlock();
                    d(failed("the service is stopping"));
                }
                return;
            }
            // The mailbox is emptied but busy stays true until the callback returns, so submit()
            // passes this worker over in the meantime.
            replay = std::move(w.replay);
            done = std::move(w.done);
        }
        auto start = Clock::now();
        Verdict v = verify(w, replay);
        count(v, std::chrono::duration<double>(Clock::now() - start).count());
        done(std::move(v));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            w.busy = false;
        }
    }
}

void VerifierPool::restart(Worker& w) {
    std::string error;
    // Submit skips a worker without a pid, so one that cannot start leaves the others to work;
    // it is tried again each second, without spinning.
    while (!spawn(w, error)) {
        logf("rank: replay verifier %d: %s", w.index, error.c_str());
        std::unique_lock<std::mutex> lock(m_mutex);
        // Stopping cuts the pause short and leaves the worker without a process; run() then sees
        // the flag and ends.
        if (m_cv.wait_for(lock, std::chrono::seconds(1), [&] { return m_stop; })) return;
    }
    m_restarts.inc();
}

void VerifierPool::count(const Verdict& v, double seconds) {
    m_outcomes[static_cast<int>(v.kind)]->inc();
    m_seconds.observe(seconds);
}

Verdict VerifierPool::verify(Worker& w, const std::string& replay) {
    // One deadline spans sending the length, sending the replay and waiting for the answer. The
    // casts let wallSeconds hold fractions, such as 2.5 for 2500 ms.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(m_config.wallSeconds));
    // The worker's framing is a decimal length, a newline, then exactly that many bytes: a 12-byte
    // replay goes out as "12\n" and its 12 bytes.
    std::string header = std::to_string(replay.size()) + "\n";
    std::string line;
    bool answered = w.in >= 0 && writeAll(w.in, header.data(), header.size(), deadline) &&
                    writeAll(w.in, replay.data(), replay.size(), deadline) &&
                    readLine(w.out, w.buffered, deadline, line);
    Json::Value root;
    if (answered) {
        Json::CharReaderBuilder b;
        std::unique_ptr<Json::CharReader> reader(b.newCharReader());
        std::string errs;
        answered = reader->parse(line.data(), line.data() + line.size(), &root, &errs) && root.isObject();
    }
    // "crashed" means the child forked for the replay died while the worker itself could still
    // answer; the worker is replaced all the same.
    if (!answered || root.get("crashed", false).asBool()) {
        // Dead, overrun or talking nonsense: nothing of it is trusted, and a fresh one takes over.
        std::string why = Clock::now() >= deadline ? "the verifier ran out of time" : "the verifier died";
        if (answered) why = root.get("reason", "").asString();
        logf("rank: replay verifier %d: %s; starting it again", w.index, why.c_str());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            kill(w);
        }
        restart(w);
        return failed("a replay verifier stopped mid-replay; try again later");
    }
    Verdict v;
    // Undecodable replays and those over the CPU limit arrive here too, as refusals without
    // "crashed", so the worker carries on.
    if (!root.get("ok", false).asBool()) {
        v.kind = Verdict::Kind::REFUSED;
        v.reason = root.get("reason", "the replay was refused").asString();
        return v;
    }
    // A missing "replay" reads as null, "matches" then falls back to false, and the post is
    // refused rather than verified.
    const Json::Value& r = root["replay"];
    if (!r.get("matches", false).asBool()) {
        v.kind = Verdict::Kind::REFUSED;
        std::string why = r.get("reason", Json::Value()).isString() ? r["reason"].asString() : std::string();
        v.reason = "the replay does not reach its recorded end (played to score " +
                   std::to_string(r.get("score", -1).asInt()) + ", board " +
                   r.get("board_hash", "").asString() + "; it claims score " +
                   std::to_string(r.get("recorded_score", -1).asInt()) + ", board " +
                   r.get("recorded_board_hash", "").asString() + ")" + (why.empty() ? "" : ": " + why);
        return v;
    }
    v.kind = Verdict::Kind::VERIFIED;
    v.score = r.get("score", -1).asInt64();
    v.boardHash = r.get("board_hash", "").asString();
    return v;
}

}  // namespace mossbell::server

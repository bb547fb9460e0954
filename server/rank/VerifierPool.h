#pragma once
// The replay verifiers: worker processes (mossbell-replay-verifier), each playing one posted
// replay again at a time, with a thread here per worker that feeds it and waits on it under a
// wall deadline. A worker that dies or overruns is killed and started again; its replay's post
// is answered "try again", never ranked.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/common/Metrics.h"

namespace mossbell::server {

struct Verdict {
    enum class Kind {
        VERIFIED,  // played to its recorded end
        REFUSED,   // the replay is bad, or did not reach its recorded end
        FAILED,    // the worker died or overran: nothing is known of the replay
    };
    Kind kind = Kind::FAILED;
    std::string reason;
    int64_t score = 0;      // the score the replay reached (VERIFIED)
    std::string boardHash;  // the final board's hash, 16 hex digits (VERIFIED)
};

class VerifierPool {
public:
    struct Config {
        std::string program;  // the verifier's path
        int workers = 1;
        long maxFrames = 216000;
        int cpuSeconds = 5;
        double wallSeconds = 10;
        long memoryMiB = 1024;
    };
    using Done = std::function<void(Verdict)>;

    VerifierPool(Config config, MetricsRegistry& metrics);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Starts every worker; false with `error` when the first cannot start.
    bool start(std::string& error);
    // Hands `replay` to an idle worker; `done` is called on that worker's thread. False at once
    // when every worker has a replay.
    bool submit(std::string replay, Done done);
    // The worker processes' ids (tests end one of them on purpose); 0 for one being restarted.
    std::vector<int> workerPids() const;

    // mossbell-replay-verifier beside this program, or MOSSBELL_REPLAY_VERIFIER; empty if none.
    static std::string findProgram();

private:
    struct Worker;
    void run(Worker& w);
    bool spawn(Worker& w, std::string& error);
    void kill(Worker& w);
    // Starts a worker again after kill(), retrying until it starts or the pool stops.
    void restart(Worker& w);
    Verdict verify(Worker& w, const std::string& replay);
    void count(const Verdict& v, double seconds);

    Config m_config;
    mutable std::mutex m_mutex;  // guards every worker's mailbox and pid, and m_stop
    std::condition_variable m_cv;
    std::vector<std::unique_ptr<Worker>> m_workers;
    bool m_stop = false;

    Counter* m_outcomes[3];
    Counter& m_busy;
    Counter& m_restarts;
    Histogram& m_seconds;
};

}  // namespace mossbell::server

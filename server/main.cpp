// mossbell-server: the game's online services on one asio io_context, a thread per core.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/common/Log.h"
#include "server/common/Metrics.h"
#include "server/common/Options.h"
#include "server/common/ShutdownSignals.h"
#include "server/rank/RankService.h"
#include "server/rank/RankStore.h"
#include "server/versus/VersusService.h"

using namespace mossbell::server;

int main(int argc, char** argv) {
    Options options;
    ParseResult parsed = parseOptions(argc, argv, options);
    if (!parsed.run) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    // A client that hangs up mid-response must not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    // Every connection is a descriptor: allow as many as the system lets this user have.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    int threads =
        options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, threads);
    auto io = std::make_unique<boost::asio::io_context>(threads);
    MetricsRegistry metrics;
    std::vector<std::unique_ptr<Service>> services;

    if (options.rankPort != 0) {
        std::string error;
        // The store's connections, and as many threads calling it. PostgreSQL commits run side by
        // side and share their log flushes, so it gets more than the io threads; SQLite has one
        // writer, and a second thread keeps list reads from waiting behind it.
        int storeThreads = options.databaseUrl.empty() ? std::max(2, threads) : std::max(16, threads);
        std::unique_ptr<RankStore> store = openRankStore(options, storeThreads, error);
        if (!store) {
            logf("rank: %s", error.c_str());
            return 1;
        }
        services.push_back(
            std::make_unique<RankService>(*io, options, metrics, std::move(store), storeThreads));
    }

    if (options.versusPort != 0) services.push_back(std::make_unique<VersusService>(*io, options, metrics));

    if (services.empty()) {
        logf("mossbell-server: no service to run: both ports are 0");
        return 2;
    }
    for (auto& s : services)
        if (!s->start()) return 1;

    auto deadline = std::make_unique<boost::asio::steady_timer>(*io);
    std::atomic<size_t> draining{services.size()};
    auto stopNow = [&io] { io->stop(); };
    auto signals = std::make_unique<ShutdownSignals>(
        *io,
        [&](int signo) {
            logf("signal %d: draining (at most %.3gs)", signo, options.drainSeconds);
            deadline->expires_after(std::chrono::duration_cast<boost::asio::steady_timer::duration>(
                std::chrono::duration<double>(options.drainSeconds)));
            deadline->async_wait([&](const boost::system::error_code& ec) {
                if (!ec) {
                    logf("drain took too long; stopping");
                    stopNow();
                }
            });
            for (auto& s : services)
                s->drain([&] {
                    if (--draining == 0) stopNow();
                });
        },
        [&] {
            logf("second signal: stopping now");
            stopNow();
        });
    logf("mossbell-server running with %d threads", threads);

    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([&io] { io->run(); });
    io->run();
    for (auto& t : pool) t.join();

    // Everything bound to the io_context goes before it: the signals, the timer, the services'
    // sockets; then the io_context with any connection still parked in it. The stores close
    // with their last owner.
    signals.reset();
    deadline.reset();
    services.clear();
    io.reset();
    logf("mossbell-server stopped");
    return 0;
}

#include "server/rank/RankService.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/common/Log.h"
#include "server/rank/RankApi.h"
#include "server/rank/StorePool.h"
#include "server/rank/VerifierPool.h"

namespace mossbell::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

class RankSession;

namespace {

// Descriptors kept free beside the connections: the store reconnecting or opening its journal
// files, the log, the sanitizers' own checks. Without them a full house of idle connections
// would break every request of the connections already in.
constexpr size_t SPARE_DESCRIPTORS = 16;

// How many connections fit in what this process may still open, less the spare ones.
size_t connectionLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<size_t>::max();
    size_t open = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.') ++open;
        ::closedir(dir);
        --open;  // the directory's own descriptor
    }
    size_t left = files.rlim_cur > open ? static_cast<size_t>(files.rlim_cur) - open : 0;
    return left > SPARE_DESCRIPTORS + 1 ? left - SPARE_DESCRIPTORS : 1;
}

VerifierPool::Config verifierConfig(const Options& o) {
    VerifierPool::Config c;
    c.program = VerifierPool::findProgram();
    c.workers =
        o.verifiers > 0 ? o.verifiers : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    c.maxFrames = o.verifyMaxFrames;
    c.cpuSeconds = o.verifyCpuSeconds;
    c.wallSeconds = o.verifyWallSeconds;
    return c;
}

}  // namespace

struct RankService::Core {
    Core(asio::io_context& io, const Options& o, MetricsRegistry& metrics, std::unique_ptr<RankStore> s,
         int storeThreads)
        : io(io),
          options(o),
          store(std::move(s)),
          pool(std::make_unique<StorePool>(storeThreads,
                                           STORE_QUEUE_PER_THREAD * static_cast<size_t>(storeThreads))),
          api(*store, metrics, o.postRate, std::chrono::milliseconds(250), pool.get()),
          verifiers(std::make_unique<VerifierPool>(verifierConfig(o), metrics)),
          acceptor(asio::make_strand(io)),
          acceptRetry(acceptor.get_executor()),
          connections(metrics.gauge("mossbell_rank_connections", "Open connections to the rank service.")),
          timeouts(metrics.counter("mossbell_rank_timeouts_total",
                                   "Connections closed because a request or response took too long.")),
          resets(metrics.counter("mossbell_rank_resets_total",
                                 "Connections the client reset or dropped in the middle of a request.")),
          refusedPerAddress(
              metrics.counter("mossbell_rank_refused_per_address_total",
                              "Connections closed at once: their address had --max-per-address open.")) {}
    // The store's threads finish before anything their jobs use goes.
    ~Core() {
        api.close();
        pool->close();
    }

    // Jobs that may wait for a store thread, per thread; beyond them a request gets its 503.
    static constexpr size_t STORE_QUEUE_PER_THREAD = 128;

    asio::io_context& io;
    Options options;
    std::unique_ptr<RankStore> store;
    std::unique_ptr<StorePool> pool;
    RankApi api;
    // After the api: its threads, which answer through the api, stop first.
    std::unique_ptr<VerifierPool> verifiers;
    tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;  // on the acceptor's strand
    Gauge& connections;
    Counter& timeouts;
    Counter& resets;
    Counter& refusedPerAddress;
    std::chrono::steady_clock::time_point perAddressLogged;  // on the acceptor's strand

    // Set with `draining`, read by sessions without the lock: a request that completes after a
    // drain began is answered with Connection: close even before drainIdle() reaches its session.
    std::atomic<bool> stopping{false};

    size_t maxSessions = std::numeric_limits<size_t>::max();  // set by start()
    std::chrono::steady_clock::time_point fullLogged;         // on the acceptor's strand

    std::mutex mutex;  // guards the fields below
    std::unordered_map<RankSession*, std::weak_ptr<RankSession>> sessions;
    std::unordered_map<std::string, size_t> perAddress;  // open connections by client address
    bool draining = false;
    bool backlogTaken = false;  // the drain has accepted what waited in the listen queue
    bool full = false;          // accepting stopped at maxSessions; the next session to end resumes it
    // Set by drain() when sessions remain, and moved out by sessionEnded().
    std::function<void()> drained;

    void accept(const std::shared_ptr<Core>& self);
    // Takes one accepted connection in; false when accepting must pause (no descriptors left).
    bool admit(const std::shared_ptr<Core>& self, tcp::socket socket, bool drainAccepted);
    void sessionEnded(RankSession* s, const std::string& address, const std::shared_ptr<Core>& self);
};

class RankSession : public std::enable_shared_from_this<RankSession> {
public:
    RankSession(tcp::socket socket, std::shared_ptr<RankService::Core> core, std::string remote,
                bool drainAccepted)
        : m_stream(std::move(socket)),
          m_timer(m_stream.get_executor()),
          m_core(std::move(core)),
          m_remote(std::move(remote)),
          m_draining(drainAccepted) {
        m_core->connections.add(1);
    }
    ~RankSession() {
        m_core->connections.add(-1);
        m_core->sessionEnded(this, m_remote, m_core);
    }

    void run() {
        // The caller is on the acceptor's strand, so the first read has to be moved to this
        // connection's own.
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    // Closes the connection when it sits between requests; one with a request under way
    // finishes it and closes afterwards.
    void drainIdle() {
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            self->m_draining = true;
            // A connection between requests waits in a read: cancelling it tells whether bytes
            // of a request had come (they are read on and answered) or none (it closes).
            if (!self->m_busy && self->m_parser) {
                self->m_drainCancel = true;
                beast::error_code ec;
                self->m_stream.socket().cancel(ec);
            }
        });
    }

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::steady_clock::duration timeout() const {
        // requestTimeout is in seconds and may have a fraction: 2.5 becomes 2500 ms.
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(m_core->options.requestTimeout));
    }

    void read() {
        m_parser.emplace();
        m_parser->body_limit(RankApi::MAX_BODY_BYTES);
        m_parser->header_limit(8192);
        m_busy = false;
        m_timedOut = false;
        // The whole request must arrive within one timeout: a slow sender cannot hold us. The
        // deadline is a timer of ours rather than the stream's, which would close the socket
        // before the 408 could be sent. During a drain (a connection taken from the listen
        // queue, say) a request gets a second: its client has sent it by then or never will.
        auto limit = timeout();
        if (m_draining) limit = std::min<Clock::duration>(limit, std::chrono::seconds(1));
        m_stream.expires_never();
        m_timer.expires_after(limit);
        m_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->m_timedOut = true;
            beast::error_code ignored;
            self->m_stream.socket().cancel(ignored);
        });
        http::async_read_header(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (ec) return onRead(ec);
        auto& req = m_parser->get();
        auto expect = req[http::field::expect];
        if (!beast::iequals(expect, "100-continue") || m_parser->is_done()) return readBody();
        // The client waits for this before it sends the body.
        static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
        m_stream.expires_after(timeout());
        asio::async_write(m_stream, asio::buffer(CONTINUE),
                          [self = shared_from_this()](beast::error_code e, size_t) {
                              self->m_stream.expires_never();
                              if (e) return self->onRead(e);
                              self->readBody();
                          });
    }

    void readBody() {
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec == asio::error::operation_aborted && m_drainCancel && !m_timedOut) {
            m_drainCancel = false;
            beast::error_code e;
            if (!m_parser->got_some() && m_buffer.size() == 0 && m_stream.socket().available(e) == 0)
                return close();
            if (m_parser->is_header_done()) return readBody();
            return http::async_read_header(
                m_stream, m_buffer, *m_parser,
                [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
        }
        m_drainCancel = false;
        m_timer.cancel();
        m_busy = true;
        auto start = Clock::now();
        if (ec && m_timedOut) {
            // Only a request begun and not finished gets a 408 and a line; an idle keep-alive
            // is simply closed.
            if (!m_parser->got_some()) return close();
            m_core->timeouts.inc();
            logf("rank %s - 408 request not complete within %.3gs; closed", m_remote.c_str(),
                 m_core->options.requestTimeout);
            HttpResponse res = RankApi::error(408, "request not complete in time");
            res.keep_alive(false);
            res.prepare_payload();
            m_core->api.record(RankApi::Endpoint::OTHER, 408, 0);
            return write(std::move(res), true);
        }
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == asio::error::eof)
            return close();
        if (ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
            ec == asio::error::connection_aborted || ec == http::error::partial_message) {
            // The client went away mid-request: nobody to answer, and not a bad request.
            if (ec != asio::error::connection_reset || m_parser->got_some() || m_buffer.size() > 0)
                m_core->resets.inc();
            return close();
        }
        if (ec) {
            unsigned status = 400;
            std::string message = "malformed HTTP request";
            if (ec == http::error::body_limit) {
                status = 413;
                message = "body larger than 4096 bytes";
            } else if (ec == http::error::header_limit) {
                status = 431;
                message = "request headers too large";
            }
            RankApi::Endpoint endpoint = RankApi::Endpoint::OTHER;
            std::string what = "-";
            if (m_parser->is_header_done()) {
                const auto& req = m_parser->get();
                endpoint = RankApi::endpointOf(std::string(req.target()));
                what = std::string(req.method_string()) + " " + std::string(req.target());
            }
            HttpResponse res = RankApi::error(status, message);
            res.keep_alive(false);
            res.prepare_payload();
            m_core->api.record(endpoint, status, std::chrono::duration<double>(Clock::now() - start).count());
            logRequest(what, {}, status, res.body().size(), start);
            return write(std::move(res), true);
        }
        HttpRequest req = m_parser->release();
        if (m_core->stopping.load(std::memory_order_acquire)) m_draining = true;
        if (!m_draining) {
            // The full top list goes out as its cached bytes, shared by every session.
            if (auto snap = m_core->api.prebuilt(req, Clock::now())) {
                logRequest(req.method_string(), req.target(), 200, snap->body.size(), start);
                return writeCached(std::move(snap));
            }
        }
        // The answer may come from a store thread: it comes back to this connection's strand.
        auto what = std::make_shared<std::pair<std::string, std::string>>(std::string(req.method_string()),
                                                                          std::string(req.target()));
        m_core->api.handle(
            req, m_remote, Clock::now(), [self = shared_from_this(), what, start](HttpResponse res) {
                auto executor = self->m_stream.get_executor();
                asio::dispatch(executor,
                               [self = std::move(self), what, start, res = std::move(res)]() mutable {
                                   self->respond(std::move(res), what->first, what->second, start);
                               });
            });
    }

    void respond(HttpResponse res, const std::string& method, const std::string& target,
                 Clock::time_point start) {
        if (m_core->stopping.load(std::memory_order_acquire)) m_draining = true;
        bool closeAfter = !res.keep_alive() || m_draining;
        if (closeAfter) res.keep_alive(false);
        logRequest(method, target, res.result_int(), res.body().size(), start);
        write(std::move(res), closeAfter);
    }

    void writeCached(std::shared_ptr<const TopListCache::Snapshot> snap) {
        m_stream.expires_after(timeout());
        // Points into the snapshot, which is not copied. Moving snap into the handler passes on
        // ownership without moving the bytes, and keeps them alive until the write ends even if
        // the cache has replaced its list.
        asio::const_buffer wire = asio::buffer(snap->wire);
        asio::async_write(m_stream, wire,
                          [self = shared_from_this(), snap = std::move(snap)](beast::error_code ec, size_t) {
                              self->afterWrite(ec, false);
                          });
    }

    void write(HttpResponse res, bool closeAfter) {
        // async_write refers to the message until it completes, so the handler holds it on the
        // heap.
        auto msg = std::make_shared<HttpResponse>(std::move(res));
        m_stream.expires_after(timeout());
        http::async_write(m_stream, *msg,
                          [self = shared_from_this(), msg, closeAfter](beast::error_code ec, size_t) {
                              self->afterWrite(ec, closeAfter);
                          });
    }

    void afterWrite(beast::error_code ec, bool closeAfter) {
        if (ec == beast::error::timeout) {
            m_core->timeouts.inc();
            return;
        }
        // m_draining is tested again because a drain may have begun during the write, after a
        // keep-alive response was chosen.
        if (ec || closeAfter || m_draining) return close();
        read();
    }

    void close() {
        beast::error_code ec;
        m_timer.cancel();
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        m_stream.close();
    }

    // One line per request, built in buffers kept by the thread: no allocation per request.
    void logRequest(std::string_view method, std::string_view target, unsigned status, size_t bytes,
                    Clock::time_point start) {
        thread_local std::string what, line;
        what.assign(method);
        // The malformed-request path passes method and target already joined in `method`, with an
        // empty target.
        if (!target.empty()) {
            what += ' ';
            what += target;
        }
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        char tail[64];
        int n = std::snprintf(tail, sizeof tail, "\" %u %zu %.3fms", status, bytes, ms);
        line.assign("rank ");
        line += m_remote;
        line += " \"";
        // The target comes from the client, so it goes through the log escaping and is not
        // appended raw.
        appendLogSafe(line, what);
        // snprintf returns the length it wanted, even when it cut the text; the cap of 63 keeps
        // append() inside `tail`.
        if (n > 0) line.append(tail, std::min(static_cast<size_t>(n), sizeof tail - 1));
        logLine(line);
    }

    beast::tcp_stream m_stream;
    asio::steady_timer m_timer;  // the deadline of the request being read
    beast::flat_buffer m_buffer{8192};
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::shared_ptr<RankService::Core> m_core;
    std::string m_remote;
    bool m_busy = false;
    bool m_timedOut = false;
    bool m_draining = false;
    bool m_drainCancel = false;  // the read was cancelled by drainIdle()
};

bool RankService::Core::admit(const std::shared_ptr<Core>& self, tcp::socket socket, bool drainAccepted) {
    beast::error_code ec;
    auto ep = socket.remote_endpoint(ec);
    std::string remote = ec ? "unknown" : ep.address().to_string();
    bool overCap = false, full = false;
    size_t open = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A connection accepted as a drain begins came from the listen queue like the ones the
        // drain takes in itself: it is answered once too.
        drainAccepted |= draining;
        size_t& mine = perAddress[remote];
        overCap = options.rankMaxPerAddress != 0 && mine >= options.rankMaxPerAddress;
        if (overCap && mine == 0) perAddress.erase(remote);
        if (!overCap) ++mine;
    }
    if (overCap) {
        // Closed at once, so that one host's idle sockets cannot take everyone's places.
        refusedPerAddress.inc();
        auto now = std::chrono::steady_clock::now();
        if (now - perAddressLogged >= std::chrono::seconds(1)) {
            perAddressLogged = now;
            logf("rank %s - connection refused: %zu open from this address (--max-per-address)",
                 remote.c_str(), options.rankMaxPerAddress);
        }
        socket.close(ec);
        return true;
    }
    auto session = std::make_shared<RankSession>(std::move(socket), self, remote, drainAccepted);
    {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.emplace(session.get(), session);
        open = sessions.size();
        full = self->full = !draining && open >= maxSessions;
    }
    session->run();
    if (!full) return true;
    // Further connections wait in the listen queue, not in a descriptor of ours.
    auto now = std::chrono::steady_clock::now();
    if (now - fullLogged >= std::chrono::seconds(1)) {
        fullLogged = now;
        logf("rank: %zu connections open, all the descriptor limit leaves room for; new ones wait", open);
    }
    return false;
}

void RankService::Core::accept(const std::shared_ptr<Core>& self) {
    acceptor.async_accept(asio::make_strand(io), [self](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (!self->acceptor.is_open()) {
            // Accepted just before a drain closed the acceptor: answered once like the rest.
            if (!ec) self->admit(self, std::move(socket), true);
            return;
        }
        if (!ec) {
            if (!self->admit(self, std::move(socket), false)) return;
            // Everything else that waits is taken in this pass too: busy keep-alive
            // connections must not make new ones wait a turn each.
            for (;;) {
                tcp::socket next(asio::make_strand(self->io));
                self->acceptor.accept(next, ec);
                if (ec) break;
                if (!self->admit(self, std::move(next), false)) return;
            }
            if (ec != asio::error::would_block && ec != asio::error::try_again) {
                logf("rank: accept failed: %s; retrying in 100 ms", ec.message().c_str());
                self->acceptRetry.expires_after(std::chrono::milliseconds(100));
                self->acceptRetry.async_wait([self](beast::error_code e) {
                    if (!e && self->acceptor.is_open()) self->accept(self);
                });
                return;
            }
        } else {
            // Out of file descriptors, most likely, taken by something besides our connections:
            // the error would come back at once, so wait a moment instead of spinning on it.
            logf("rank: accept failed: %s; retrying in 100 ms", ec.message().c_str());
            self->acceptRetry.expires_after(std::chrono::milliseconds(100));
            self->acceptRetry.async_wait([self](beast::error_code e) {
                if (!e && self->acceptor.is_open()) self->accept(self);
            });
            return;
        }
        self->accept(self);
    });
}

void RankService::Core::sessionEnded(RankSession* s, const std::string& address,
                                     const std::shared_ptr<Core>& self) {
    std::function<void()> done;
    bool resume = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.erase(s);
        auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
        if (draining && backlogTaken && sessions.empty() && drained) done = std::move(drained);
        if (full && !draining && sessions.size() < maxSessions) {
            full = false;
            resume = true;
        }
    }
    if (resume)
        asio::post(acceptor.get_executor(), [self] {
            if (self->acceptor.is_open()) self->accept(self);
        });
    if (done) done();
}

RankService::RankService(asio::io_context& io, const Options& options, MetricsRegistry& metrics,
                         std::unique_ptr<RankStore> store, int storeThreads)
    : m_core(std::make_shared<Core>(io, options, metrics, std::move(store), std::max(1, storeThreads))) {}

RankService::~RankService() {
    beast::error_code ec;
    m_core->acceptor.close(ec);
    // Store calls still under way finish now; their answers go to an io_context that no longer
    // runs, and connections left there close with it.
    m_core->api.close();
    m_core->pool->close();
}

bool RankService::start() {
    beast::error_code ec;
    auto address = asio::ip::make_address(m_core->options.bindAddress, ec);
    if (ec) {
        logf("rank: bad bind address %s", logSafe(m_core->options.bindAddress).c_str());
        return false;
    }
    tcp::endpoint ep(address, m_core->options.rankPort);
    auto& a = m_core->acceptor;
    a.open(ep.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) a.non_blocking(true, ec);
    if (ec) {
        logf("rank: cannot listen on %s:%u: %s", m_core->options.bindAddress.c_str(),
             m_core->options.rankPort, ec.message().c_str());
        return false;
    }
    std::string verifierError;
    if (m_core->verifiers->start(verifierError)) {
        m_core->api.verifyWith(m_core->verifiers.get(), m_core->options.acceptUnverified);
    } else if (m_core->options.acceptUnverified) {
        logf("rank: %s; replays are not verified and every post ranks unverified", verifierError.c_str());
        m_core->verifiers.reset();
    } else {
        logf("rank: %s; without it no post can rank (--accept-unverified ranks them unchecked)",
             verifierError.c_str());
        return false;
    }
    m_core->maxSessions = connectionLimit();
    m_core->api.start();
    logf("rank: listening on %s:%u (store: %s)", m_core->options.bindAddress.c_str(), port(),
         m_core->store->kind());
    m_core->accept(m_core);
    return true;
}

// Asks the socket itself, and gives 0 when it has no local endpoint, as before start().
uint16_t RankService::port() const {
    beast::error_code ec;
    auto ep = m_core->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

void RankService::drain(std::function<void()> done) {
    std::vector<std::shared_ptr<RankSession>> live;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->draining = true;
        m_core->stopping.store(true, std::memory_order_release);
        for (auto& [p, w] : m_core->sessions)
            if (auto s = w.lock()) live.push_back(std::move(s));
        m_core->drained = std::move(done);
    }
    for (auto& s : live) s->drainIdle();
    live.clear();
    asio::post(m_core->acceptor.get_executor(), [core = m_core] {
        // Clients already in the listen queue were accepted by the kernel: they are taken in
        // and answered (once each) rather than reset by the close.
        beast::error_code ec;
        while (core->acceptor.is_open()) {
            tcp::socket next(asio::make_strand(core->io));
            core->acceptor.accept(next, ec);
            if (ec) break;
            core->admit(core, std::move(next), true);
        }
        core->acceptor.close(ec);
        core->acceptRetry.cancel();
        std::function<void()> finished;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            core->backlogTaken = true;
            if (core->sessions.empty() && core->drained) finished = std::move(core->drained);
        }
        if (finished) finished();
    });
}

}  // namespace mossbell::server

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
#include <unordered_map>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/common/Log.h"
#include "server/rank/RankApi.h"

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

}  // namespace

struct RankService::Core {
    Core(asio::io_context& io, const Options& o, MetricsRegistry& metrics, std::unique_ptr<RankStore> s)
        : io(io),
          options(o),
          store(std::move(s)),
          api(*store, metrics, o.postRate),
          acceptor(asio::make_strand(io)),
          acceptRetry(acceptor.get_executor()),
          connections(metrics.gauge("mossbell_rank_connections", "Open connections to the rank service.")),
          timeouts(metrics.counter("mossbell_rank_timeouts_total",
                                   "Connections closed because a request or response took too long.")) {}

    asio::io_context& io;
    Options options;
    std::unique_ptr<RankStore> store;
    RankApi api;
    tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;  // on the acceptor's strand
    Gauge& connections;
    Counter& timeouts;

    // Set with `draining`, read by sessions without the lock: a request that completes after a
    // drain began is answered with Connection: close even before drainIdle() reaches its session.
    std::atomic<bool> stopping{false};

    size_t maxSessions = std::numeric_limits<size_t>::max();  // set by start()
    std::chrono::steady_clock::time_point fullLogged;         // on the acceptor's strand

    std::mutex mutex;  // guards the fields below
    std::unordered_map<RankSession*, std::weak_ptr<RankSession>> sessions;
    bool draining = false;
    bool full = false;  // accepting stopped at maxSessions; the next session to end resumes it
    std::function<void()> drained;

    void accept(const std::shared_ptr<Core>& self);
    void sessionEnded(RankSession* s, const std::shared_ptr<Core>& self);
};

class RankSession : public std::enable_shared_from_this<RankSession> {
public:
    RankSession(tcp::socket socket, std::shared_ptr<RankService::Core> core)
        : m_stream(std::move(socket)), m_core(std::move(core)) {
        beast::error_code ec;
        auto ep = m_stream.socket().remote_endpoint(ec);
        m_remote = ec ? "unknown" : ep.address().to_string();
        m_core->connections.add(1);
    }
    ~RankSession() {
        m_core->connections.add(-1);
        m_core->sessionEnded(this, m_core);
    }

    void run() {
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    // Closes the connection when it sits between requests; one with a request under way
    // finishes it and closes afterwards.
    void drainIdle() {
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            self->m_draining = true;
            // Bytes already waiting in the socket are a request begun: it is read and answered.
            beast::error_code pending;
            bool waiting = self->m_stream.socket().available(pending) > 0;
            if (!self->m_busy && self->m_parser && !self->m_parser->got_some() &&
                self->m_buffer.size() == 0 && !waiting) {
                beast::error_code ec;
                self->m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
                self->m_stream.close();
            }
        });
    }

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::steady_clock::duration timeout() const {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(m_core->options.requestTimeout));
    }

    void read() {
        m_parser.emplace();
        m_parser->body_limit(RankApi::MAX_BODY_BYTES);
        m_parser->header_limit(8192);
        m_busy = false;
        // The whole request must arrive within one timeout: a slow sender cannot hold us.
        m_stream.expires_after(timeout());
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        m_busy = true;
        auto start = Clock::now();
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset || ec == asio::error::eof) {
            return close();
        }
        if (ec == beast::error::timeout) {
            // Only a request begun and not finished is worth a line; an idle keep-alive is not.
            if (m_parser->got_some()) {
                m_core->timeouts.inc();
                logf("rank %s - 408 request not complete within %.3gs; closed", m_remote.c_str(),
                     m_core->options.requestTimeout);
            }
            return;  // the stream has closed the socket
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
        HttpResponse res = m_core->api.handle(req, m_remote, Clock::now());
        bool closeAfter = !res.keep_alive() || m_draining;
        if (closeAfter) res.keep_alive(false);
        logRequest(req.method_string(), req.target(), res.result_int(), res.body().size(), start);
        write(std::move(res), closeAfter);
    }

    void writeCached(std::shared_ptr<const TopListCache::Snapshot> snap) {
        m_stream.expires_after(timeout());
        asio::const_buffer wire = asio::buffer(snap->wire);
        asio::async_write(m_stream, wire,
                          [self = shared_from_this(), snap = std::move(snap)](beast::error_code ec, size_t) {
                              self->afterWrite(ec, false);
                          });
    }

    void write(HttpResponse res, bool closeAfter) {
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
        if (ec || closeAfter || m_draining) return close();
        read();
    }

    void close() {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        m_stream.close();
    }

    // One line per request, built in buffers kept by the thread: no allocation per request.
    void logRequest(std::string_view method, std::string_view target, unsigned status, size_t bytes,
                    Clock::time_point start) {
        thread_local std::string what, line;
        what.assign(method);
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
        appendLogSafe(line, what);
        if (n > 0) line.append(tail, std::min(static_cast<size_t>(n), sizeof tail - 1));
        logLine(line);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer{8192};
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::shared_ptr<RankService::Core> m_core;
    std::string m_remote;
    bool m_busy = false;
    bool m_draining = false;
};

void RankService::Core::accept(const std::shared_ptr<Core>& self) {
    acceptor.async_accept(asio::make_strand(io), [self](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
        if (!ec) {
            auto session = std::make_shared<RankSession>(std::move(socket), self);
            bool refused, full = false;
            size_t open = 0;
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                refused = self->draining;
                if (!refused) {
                    self->sessions.emplace(session.get(), session);
                    open = self->sessions.size();
                    full = self->full = open >= self->maxSessions;
                }
            }
            if (!refused) session->run();
            if (full) {
                // Further connections wait in the listen queue, not in a descriptor of ours.
                auto now = std::chrono::steady_clock::now();
                if (now - self->fullLogged >= std::chrono::seconds(1)) {
                    self->fullLogged = now;
                    logf(
                        "rank: %zu connections open, all the descriptor limit leaves room for; new ones wait",
                        open);
                }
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

void RankService::Core::sessionEnded(RankSession* s, const std::shared_ptr<Core>& self) {
    std::function<void()> done;
    bool resume = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sessions.erase(s);
        if (draining && sessions.empty() && drained) done = std::move(drained);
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
                         std::unique_ptr<RankStore> store)
    : m_core(std::make_shared<Core>(io, options, metrics, std::move(store))) {}

RankService::~RankService() {
    beast::error_code ec;
    m_core->acceptor.close(ec);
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
    if (ec) {
        logf("rank: cannot listen on %s:%u: %s", m_core->options.bindAddress.c_str(),
             m_core->options.rankPort, ec.message().c_str());
        return false;
    }
    m_core->maxSessions = connectionLimit();
    logf("rank: listening on %s:%u (store: %s)", m_core->options.bindAddress.c_str(), port(),
         m_core->store->kind());
    m_core->accept(m_core);
    return true;
}

uint16_t RankService::port() const {
    beast::error_code ec;
    auto ep = m_core->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

void RankService::drain(std::function<void()> done) {
    std::vector<std::shared_ptr<RankSession>> live;
    bool now;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->draining = true;
        m_core->stopping.store(true, std::memory_order_release);
        for (auto& [p, w] : m_core->sessions)
            if (auto s = w.lock()) live.push_back(std::move(s));
        now = m_core->sessions.empty();
        if (!now) m_core->drained = std::move(done);
    }
    asio::post(m_core->acceptor.get_executor(), [core = m_core] {
        beast::error_code ec;
        core->acceptor.close(ec);
        core->acceptRetry.cancel();
    });
    for (auto& s : live) s->drainIdle();
    live.clear();
    if (now) done();
}

}  // namespace mossbell::server

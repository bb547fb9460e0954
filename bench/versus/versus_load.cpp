// versus_load: a load generator for the versus server that speaks its real framing. It opens
// --matches pairs of players (plus --idle connections that only ping), lets matchmaking seat
// them, starts every match, then has each player report its score --rate times a second and
// measures, at the rival, how many relayed scores arrive per second and how long each took.
//
//   versus_load --port 53777 --matches 1000 --seconds 10 --rate 50 --idle 8000 --threads 4 [--spin 1]
//               [--sources N] [--hold SECONDS] [--idle-in-room 1]
//
// --sources N spreads the connections over the loopback addresses 127.0.0.1 to 127.0.0.N: one
// source address runs out of ports near 28,000 connections to one server port. --hold keeps
// every connection open (heartbeats going) that many seconds after the window, for a memory
// reading of the server while it holds them. --idle-in-room 1 has the idle connections enter
// the room (so the lobby holds each as a player) instead of only sending heartbeats.
//
// With --spin 1 the threads poll instead of sleeping: on loopback the server's send otherwise
// pays for waking a sleeping generator thread on another core, which a real client's machine
// would pay for itself.
//
// Each thread runs its own io_context and players, so the generator shares no locks between
// threads. A score's send time travels in the score itself (microseconds on the steady clock,
// 31 bits), so the rival reads its latency off the frame without any shared table.
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "FrameCodec.h"
#include "fight.pb.h"

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 53777;
    int matches = 1000;
    int idle = 0;
    double seconds = 10;
    double rate = 50;
    int threads = 4;
    bool spin = false;
    bool idleInRoom = false;  // idle connections enter the room (the lobby then holds them)
    int sources = 1;
    double hold = 0;
};

const Clock::time_point g_epoch = Clock::now();

int32_t stamp(Clock::time_point t) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(t - g_epoch).count();
    return static_cast<int32_t>(us & 0x7fffffff);
}

// One thread's share of the players and what it measured.
struct Worker {
    asio::io_context io{1};
    std::atomic<uint64_t> relayed{0};
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> started{0};
    std::atomic<uint64_t> connected{0};
    std::atomic<uint64_t> failed{0};
    std::atomic<uint64_t> answered{0};  // connections the server has answered at least once
    std::atomic<uint64_t> closed{0};    // connections that ended after connecting
    // Connects in flight at once: a burst of tens of thousands overflows the listen backlog,
    // and the retried SYNs then take seconds.
    int connecting = 0;
    size_t nextToStart = 0;
    std::atomic<bool> measuring{false};
    std::atomic<bool> sending{true};  // cleared after the window, so what is in flight can land
    std::mutex latencyMutex;          // taken only by this worker while measuring, and at the end
    std::vector<uint32_t> latencyUs;
    std::vector<uint32_t> worstBySlice;  // the worst latency in each 10 ms of the window
    Clock::time_point windowStart;
};

class Player : public std::enable_shared_from_this<Player> {
public:
    Player(Worker& worker, const Options& o, std::string id, bool idle, Clock::duration phase,
           asio::ip::address source)
        : m_worker(worker),
          m_socket(worker.io),
          m_options(o),
          m_id(std::move(id)),
          m_bIdle(idle),
          m_phase(phase),
          m_source(source) {}

    // `done` runs once the connect has finished, either way.
    void start(std::function<void()> done) {
        auto self = shared_from_this();
        tcp::endpoint endpoint(asio::ip::make_address(m_options.host), m_options.port);
        boost::system::error_code ec;
        if (!m_source.is_unspecified()) {
            m_socket.open(endpoint.protocol(), ec);
            // The port is then chosen at connect time, unique per destination, rather than
            // per address at bind time.
            if (!ec)
                ::setsockopt(m_socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &kOne,
                             sizeof kOne);
            if (!ec) m_socket.bind(tcp::endpoint(m_source, 0), ec);
            if (ec) {
                std::fprintf(stderr, "bind %s: %s\n", m_source.to_string().c_str(), ec.message().c_str());
                ++m_worker.failed;
                asio::post(m_worker.io, done);
                return;
            }
        }
        m_socket.async_connect(endpoint, [self, done](boost::system::error_code ec) {
            done();
            if (ec) {
                if (self->m_worker.failed++ < 10) std::fprintf(stderr, "connect: %s\n", ec.message().c_str());
                return;
            }
            self->m_socket.set_option(tcp::no_delay(true));
            ++self->m_worker.connected;
            // Clients' heartbeats fall at random moments, not all in the same millisecond.
            self->m_nextPing = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  self->m_phase * (5.0 * self->m_options.rate));
            self->read();
            self->request(self->m_bIdle && !self->m_options.idleInRoom ? PING : ENTER_ROOM);
        });
    }

    // Called by the worker's clock: sends what is due by `now`.
    void due(Clock::time_point now) {
        if (!m_socket.is_open()) return;
        if (m_bPlaying && m_worker.sending.load(std::memory_order_relaxed)) {
            while (m_nextScore <= now) {
                request(SEND_POINT, stamp(Clock::now()));
                ++m_worker.sent;
                m_nextScore += interval();
                // Far behind (the generator itself stalled): skip rather than burst.
                if (now - m_nextScore > std::chrono::milliseconds(100)) m_nextScore = now + interval();
            }
        }
        if (m_nextPing.time_since_epoch().count() != 0 && now >= m_nextPing) {
            m_nextPing = now + std::chrono::seconds(5);
            request(PING);
        }
    }

private:
    Clock::duration interval() const {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / m_options.rate));
    }

    void request(OpCode op, int value = 0) {
        CM_MESSAGE m;
        m.set_apiverison("0.1.0");
        m.set_opcode(op);
        m.mutable_client()->set_id(m_id);
        m.mutable_client()->set_name("load");
        m.mutable_client()->set_winrate(0);
        m.mutable_client()->set_level(1);
        if (m_room) m.mutable_room()->set_id(m_room);
        if (op == CHANGE_STATE) m.set_playstate(READY);
        if (op == SEND_POINT) m.set_point(value);
        std::string frame;
        versus::FrameCodec::encode(m, &frame);
        // Frames asked for while a write is out go together in the next one.
        m_pending += frame;
        if (!m_bWriting) write();
    }

    void write() {
        m_bWriting = true;
        m_writing.swap(m_pending);
        m_pending.clear();
        auto self = shared_from_this();
        asio::async_write(m_socket, asio::buffer(m_writing), [self](boost::system::error_code ec, size_t) {
            self->m_bWriting = false;
            if (ec) return;
            if (!self->m_pending.empty()) self->write();
        });
    }

    void read() {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_buffer), [self](boost::system::error_code ec, size_t n) {
            if (ec) {
                ++self->m_worker.closed;
                return;
            }
            self->m_codec.feed(self->m_buffer, n);
            if (!self->m_bAnswered) {
                self->m_bAnswered = true;
                ++self->m_worker.answered;
            }
            std::string payload;
            SM_MESSAGE m;
            while (self->m_codec.next(&payload) == versus::FrameCodec::Status::FRAME)
                if (m.ParseFromString(payload)) self->handle(m);
            self->read();
        });
    }

    void handle(const SM_MESSAGE& m) {
        switch (m.opcode()) {
            case ENTER_ROOM:
                m_room = m.room().id();
                if (!m_bIdle) request(ENTER_TABLE);
                break;
            case ENTER_TABLE:
                if (m.table().clients_size() == 2 && !m_bReady) {
                    m_bReady = true;
                    request(CHANGE_STATE);
                }
                break;
            case GAME_START:
                m_bPlaying = true;
                m_nextScore = Clock::now() + m_phase;
                ++m_worker.started;
                break;
            case SEND_POINT: {
                m_worker.relayed.fetch_add(1, std::memory_order_relaxed);
                if (!m_worker.measuring.load(std::memory_order_relaxed)) break;
                uint32_t us = static_cast<uint32_t>(stamp(Clock::now()) - m.point()) & 0x7fffffff;
                auto slice = static_cast<size_t>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_worker.windowStart)
                        .count() /
                    10);
                std::lock_guard<std::mutex> lock(m_worker.latencyMutex);
                m_worker.latencyUs.push_back(us);
                auto& worst = m_worker.worstBySlice;
                if (slice < worst.size()) worst[slice] = std::max(worst[slice], us);
                break;
            }
            default: break;
        }
    }

    Worker& m_worker;
    tcp::socket m_socket;
    const Options& m_options;
    std::string m_id;
    bool m_bIdle;
    Clock::duration m_phase;     // spreads the players' scores over one interval
    asio::ip::address m_source;  // unspecified: the kernel's choice
    bool m_bAnswered = false;
    static constexpr int kOne = 1;
    int m_room = 0;
    bool m_bReady = false, m_bPlaying = false, m_bWriting = false;
    Clock::time_point m_nextScore{}, m_nextPing{};
    uint8_t m_buffer[4096];
    versus::FrameCodec m_codec;
    std::string m_pending, m_writing;
};

// Starts the worker's players a bounded number at a time.
void startMore(Worker& worker, std::vector<std::shared_ptr<Player>>& players) {
    constexpr int kInFlight = 256;
    while (worker.connecting < kInFlight && worker.nextToStart < players.size()) {
        ++worker.connecting;
        players[worker.nextToStart++]->start([&worker, &players] {
            --worker.connecting;
            startMore(worker, players);
        });
    }
}

// Each worker's clock: every millisecond, whatever its players have due.
void runClock(Worker& worker, std::vector<std::shared_ptr<Player>>& players, asio::steady_timer& timer,
              Clock::time_point at) {
    timer.expires_at(at);
    timer.async_wait([&worker, &players, &timer, at](boost::system::error_code ec) {
        if (ec) return;
        auto now = Clock::now();
        for (auto& p : players) p->due(now);
        auto next = at + std::chrono::milliseconds(1);
        runClock(worker, players, timer, next < now ? now : next);
    });
}

double flag(int argc, char** argv, const char* name, double fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atof(argv[i + 1]);
    return fallback;
}

template <typename F>
uint64_t total(std::vector<std::unique_ptr<Worker>>& workers, F field) {
    uint64_t sum = 0;
    for (auto& w : workers) sum += field(*w).load();
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--host") == 0) o.host = argv[i + 1];
    o.port = static_cast<uint16_t>(flag(argc, argv, "--port", o.port));
    o.matches = static_cast<int>(flag(argc, argv, "--matches", o.matches));
    o.idle = static_cast<int>(flag(argc, argv, "--idle", o.idle));
    o.seconds = flag(argc, argv, "--seconds", o.seconds);
    o.rate = flag(argc, argv, "--rate", o.rate);
    o.threads = std::max(1, static_cast<int>(flag(argc, argv, "--threads", o.threads)));
    o.spin = flag(argc, argv, "--spin", 0) != 0;
    o.idleInRoom = flag(argc, argv, "--idle-in-room", 0) != 0;
    o.sources = std::clamp(static_cast<int>(flag(argc, argv, "--sources", 1)), 1, 254);
    o.hold = flag(argc, argv, "--hold", 0);
    auto source = [&](int i) {
        if (o.sources == 1) return asio::ip::address();
        return asio::ip::address(asio::ip::address_v4(0x7f000001u + static_cast<uint32_t>(i % o.sources)));
    };

    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < o.threads; ++i) workers.push_back(std::make_unique<Worker>());
    std::vector<std::vector<std::shared_ptr<Player>>> players(o.threads);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> phase(0, 1.0 / o.rate);
    auto offset = [&] {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(phase(random)));
    };
    for (int i = 0; i < o.idle; ++i) {
        int w = i % o.threads;
        players[w].push_back(
            std::make_shared<Player>(*workers[w], o, "idle_" + std::to_string(i), true, offset(), source(i)));
    }
    for (int i = 0; i < 2 * o.matches; ++i) {
        int w = i % o.threads;
        players[w].push_back(std::make_shared<Player>(*workers[w], o, "load_" + std::to_string(i), false,
                                                      offset(), source(o.idle + i)));
    }
    std::vector<std::unique_ptr<asio::steady_timer>> clocks;
    std::vector<std::thread> pool;
    for (int w = 0; w < o.threads; ++w) {
        clocks.push_back(std::make_unique<asio::steady_timer>(workers[w]->io));
        asio::post(workers[w]->io, [&, w] {
            startMore(*workers[w], players[w]);
            runClock(*workers[w], players[w], *clocks[w], Clock::now());
        });
        pool.emplace_back([&, w] {
            if (!o.spin) {
                workers[w]->io.run();
                return;
            }
            auto work = asio::make_work_guard(workers[w]->io);
            for (;;) workers[w]->io.poll();
        });
    }
    auto deadline = Clock::now() + std::chrono::seconds(60 + (o.idle + 2 * o.matches) / 2000);
    auto started = [&] {
        return total(
            workers, [](Worker & w) -> auto& { return w.started; });
    };
    auto answered = [&] {
        return total(
            workers, [](Worker & w) -> auto& { return w.answered; });
    };
    auto failed = [&] {
        return total(
            workers, [](Worker & w) -> auto& { return w.failed; });
    };
    const uint64_t everyone = static_cast<uint64_t>(o.idle) + 2 * o.matches;
    while ((started() < static_cast<uint64_t>(2 * o.matches) || answered() + failed() < everyone) &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::printf("connections %llu, answered %llu, failed %llu, players in a match %llu of %d\n",
                (unsigned long long)total(
                    workers, [](Worker & w) -> auto& { return w.connected; }),
                (unsigned long long)answered(), (unsigned long long)failed(), (unsigned long long)started(),
                2 * o.matches);
    std::fflush(stdout);  // the script times the server's CPU from this line
    // A second to settle, then the measured window.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uint64_t relayedBefore = total(
        workers, [](Worker & w) -> auto& { return w.relayed; });
    uint64_t sentBefore = total(
        workers, [](Worker & w) -> auto& { return w.sent; });
    auto begin = Clock::now();
    for (auto& w : workers) {
        std::lock_guard<std::mutex> lock(w->latencyMutex);
        w->windowStart = begin;
        w->worstBySlice.assign(static_cast<size_t>(o.seconds * 100) + 200, 0);
    }
    for (auto& w : workers) w->measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    for (auto& w : workers) w->measuring = false;
    double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    uint64_t relayed = total(
                           workers, [](Worker & w) -> auto& { return w.relayed; }) -
                       relayedBefore;
    uint64_t sent = total(
                        workers, [](Worker & w) -> auto& { return w.sent; }) -
                    sentBefore;
    // Every score sent must reach its rival: stop sending, let the queues drain, and count.
    for (auto& w : workers) w->sending = false;
    auto all = [&](auto field) { return total(workers, field); };
    auto sentAll = [](Worker & w) -> auto& { return w.sent; };
    auto relayedAll = [](Worker & w) -> auto& { return w.relayed; };
    for (auto drain = Clock::now() + std::chrono::seconds(5);
         all(relayedAll) < all(sentAll) && Clock::now() < drain;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t sentTotal = all(sentAll), relayedTotal = all(relayedAll);
    std::vector<uint32_t> samples;
    for (auto& w : workers) {
        std::lock_guard<std::mutex> lock(w->latencyMutex);
        samples.insert(samples.end(), w->latencyUs.begin(), w->latencyUs.end());
    }
    std::sort(samples.begin(), samples.end());
    auto pct = [&](double p) {
        return samples.empty()
                   ? 0u
                   : samples[std::min(samples.size() - 1, static_cast<size_t>(p * samples.size()))];
    };
    std::printf("offered %.0f scores/s\n", sent / elapsed);
    std::printf(
        "relayed %.0f frames/s over %.1f s; latency us p50 %u p90 %u p99 %u p99.9 %u max %u (%zu samples)\n",
        relayed / elapsed, elapsed, pct(0.5), pct(0.9), pct(0.99), pct(0.999),
        samples.empty() ? 0u : samples.back(), samples.size());
    // When in the window the slow frames came: a stall shows as a run of slices, a periodic
    // cost as slices at a steady spacing.
    std::vector<uint32_t> worst(workers[0]->worstBySlice.size(), 0);
    for (auto& w : workers) {
        std::lock_guard<std::mutex> lock(w->latencyMutex);
        for (size_t i = 0; i < worst.size(); ++i) worst[i] = std::max(worst[i], w->worstBySlice[i]);
    }
    std::string slow;
    int slowSlices = 0;
    for (size_t i = 0; i < worst.size(); ++i) {
        if (worst[i] < 1000) continue;
        if (++slowSlices <= 40)
            slow += " " + std::to_string(i * 10) + "ms:" + std::to_string(worst[i] / 1000);
    }
    std::printf("10 ms slices with a frame over 1 ms: %d (at ms since the window began: worst ms)%s%s\n",
                slowSlices, slow.c_str(), slowSlices > 40 ? " ..." : "");
    std::printf("lost %llu of %llu scores sent in the whole run\n",
                (unsigned long long)(sentTotal > relayedTotal ? sentTotal - relayedTotal : 0),
                (unsigned long long)sentTotal);
    if (o.hold > 0) {
        std::printf("holding every connection for %.0f s\n", o.hold);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::duration<double>(o.hold));
        std::printf("after holding: %llu of %llu connections closed\n",
                    (unsigned long long)total(
                        workers, [](Worker & w) -> auto& { return w.closed; }),
                    (unsigned long long)everyone);
    }
    std::fflush(stdout);
    std::_Exit(0);
}

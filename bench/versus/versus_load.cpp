// versus_load: a load generator for the versus server that speaks its real framing. It opens
// --matches pairs of players (plus --idle connections that only ping), lets matchmaking seat
// them, starts every match, then has each player report its score --rate times a second and
// measures, at the rival, how many relayed scores arrive per second and how long each took.
//
//   versus_load --port 53777 --matches 1000 --seconds 10 --rate 50 --idle 8000
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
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
    int threads = 2;
};

struct Stats {
    std::atomic<uint64_t> relayed{0};
    std::atomic<uint64_t> started{0};
    std::atomic<uint64_t> connected{0};
    std::mutex latencyMutex;
    std::vector<uint32_t> latencyUs;  // samples taken while measuring
    std::atomic<bool> measuring{false};
};

class Player;
std::mutex g_playersMutex;
std::unordered_map<std::string, Player*> g_players;

class Player : public std::enable_shared_from_this<Player> {
public:
    Player(asio::io_context& io, const Options& o, Stats& stats, std::string id, bool idle)
        : m_socket(asio::make_strand(io)),
          m_timer(m_socket.get_executor()),
          m_options(o),
          m_stats(stats),
          m_id(std::move(id)),
          m_bIdle(idle),
          m_sent(4096) {}

    void start() {
        {
            std::lock_guard<std::mutex> lock(g_playersMutex);
            g_players[m_id] = this;
        }
        auto self = shared_from_this();
        tcp::endpoint endpoint(asio::ip::make_address(m_options.host), m_options.port);
        m_socket.async_connect(endpoint, [self](boost::system::error_code ec) {
            if (ec) {
                std::fprintf(stderr, "connect: %s\n", ec.message().c_str());
                return;
            }
            self->m_socket.set_option(tcp::no_delay(true));
            ++self->m_stats.connected;
            self->read();
            self->request(self->m_bIdle ? PING : ENTER_ROOM);
            self->tick();
        });
    }

    // Send time of this player's score number `seq`, for the rival's latency.
    Clock::time_point sentAt(int seq) {
        std::lock_guard<std::mutex> lock(m_sentMutex);
        return m_sent[static_cast<size_t>(seq) % m_sent.size()];
    }

private:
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
        if (op == SEND_POINT) {
            m.set_point(value);
            std::lock_guard<std::mutex> lock(m_sentMutex);
            m_sent[static_cast<size_t>(value) % m_sent.size()] = Clock::now();
        }
        std::string frame;
        versus::FrameCodec::encode(m, &frame);
        m_queue.push_back(std::move(frame));
        if (m_queue.size() == 1) write();
    }

    void write() {
        auto self = shared_from_this();
        asio::async_write(m_socket, asio::buffer(m_queue.front()),
                          [self](boost::system::error_code ec, size_t) {
                              if (ec) return;
                              self->m_queue.pop_front();
                              if (!self->m_queue.empty()) self->write();
                          });
    }

    void read() {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_buffer), [self](boost::system::error_code ec, size_t n) {
            if (ec) return;
            self->m_codec.feed(self->m_buffer, n);
            std::string payload;
            while (self->m_codec.next(&payload) == versus::FrameCodec::Status::FRAME) {
                SM_MESSAGE m;
                if (m.ParseFromString(payload)) self->handle(m);
            }
            self->read();
        });
    }

    void handle(const SM_MESSAGE& m) {
        switch (m.opcode()) {
            case ENTER_ROOM:
                m_room = m.room().id();
                request(ENTER_TABLE);
                break;
            case ENTER_TABLE:
                if (m.table().clients_size() == 2 && !m_bReady) {
                    m_bReady = true;
                    request(CHANGE_STATE);
                }
                break;
            case GAME_START:
                m_bPlaying = true;
                ++m_stats.started;
                break;
            case SEND_POINT: {
                ++m_stats.relayed;
                if (!m_stats.measuring) break;
                Player* rival = nullptr;
                {
                    std::lock_guard<std::mutex> lock(g_playersMutex);
                    auto it = g_players.find(m.client().id());
                    if (it != g_players.end()) rival = it->second;
                }
                if (!rival) break;
                auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() -
                                                                                rival->sentAt(m.point()));
                std::lock_guard<std::mutex> lock(m_stats.latencyMutex);
                m_stats.latencyUs.push_back(static_cast<uint32_t>(std::min<int64_t>(us.count(), UINT32_MAX)));
                break;
            }
            default: break;
        }
    }

    void tick() {
        // Scores at the rate asked for; a ping every 5 s either way.
        auto interval =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_options.rate));
        m_timer.expires_after(m_bIdle ? std::chrono::seconds(5) : interval);
        auto self = shared_from_this();
        m_timer.async_wait([self, interval](boost::system::error_code ec) {
            if (ec) return;
            if (self->m_bIdle) {
                self->request(PING);
            } else {
                if (self->m_bPlaying) self->request(SEND_POINT, ++self->m_seq);
                self->m_pingDue += interval;
                if (self->m_pingDue > std::chrono::seconds(5)) {
                    self->m_pingDue = Clock::duration::zero();
                    self->request(PING);
                }
            }
            self->tick();
        });
    }

    tcp::socket m_socket;
    asio::steady_timer m_timer;
    const Options& m_options;
    Stats& m_stats;
    std::string m_id;
    bool m_bIdle;
    int m_room = 0;
    bool m_bReady = false, m_bPlaying = false;
    int m_seq = 0;
    Clock::duration m_pingDue{};
    uint8_t m_buffer[4096];
    versus::FrameCodec m_codec;
    std::deque<std::string> m_queue;
    std::mutex m_sentMutex;
    std::vector<Clock::time_point> m_sent;
};

double flag(int argc, char** argv, const char* name, double fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atof(argv[i + 1]);
    return fallback;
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
    o.threads = static_cast<int>(flag(argc, argv, "--threads", o.threads));

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    Stats stats;
    std::vector<std::shared_ptr<Player>> players;
    std::vector<std::thread> pool;
    for (int i = 0; i < o.threads; ++i) pool.emplace_back([&io] { io.run(); });
    for (int i = 0; i < o.idle; ++i) {
        players.push_back(std::make_shared<Player>(io, o, stats, "idle_" + std::to_string(i), true));
        players.back()->start();
    }
    for (int i = 0; i < 2 * o.matches; ++i) {
        players.push_back(std::make_shared<Player>(io, o, stats, "load_" + std::to_string(i), false));
        players.back()->start();
    }
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (stats.started < static_cast<uint64_t>(2 * o.matches) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::printf("connections %llu, players in a match %llu of %d\n",
                (unsigned long long)stats.connected.load(), (unsigned long long)stats.started.load(),
                2 * o.matches);
    // A second to settle, then the measured window.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uint64_t before = stats.relayed;
    stats.measuring = true;
    auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    stats.measuring = false;
    double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    uint64_t relayed = stats.relayed - before;
    std::vector<uint32_t> samples;
    {
        std::lock_guard<std::mutex> lock(stats.latencyMutex);
        samples = stats.latencyUs;
    }
    std::sort(samples.begin(), samples.end());
    auto pct = [&](double p) {
        return samples.empty()
                   ? 0u
                   : samples[std::min(samples.size() - 1, static_cast<size_t>(p * samples.size()))];
    };
    std::printf("relayed %.0f frames/s over %.1f s; latency us p50 %u p99 %u p99.9 %u max %u (%zu samples)\n",
                relayed / elapsed, elapsed, pct(0.5), pct(0.99), pct(0.999),
                samples.empty() ? 0u : samples.back(), samples.size());
    std::fflush(stdout);
    std::_Exit(0);
}

#pragma once
// Matchmaking and relaying between several versus servers through one Redis: each server
// lists its lone waiting players per room, takes a waiting player from another live server
// when it has none of its own, and exchanges the routed players' messages over pub/sub. A lost
// connection is made again: commands fail fast meanwhile (nothing waits on a dead Redis) and
// are tried again at most once a second; the subscription is renewed by the receiving thread.
//
// The commands block (up to their time-out on a Redis that hangs), so the server runs them only
// on the link's own thread, through post(); nothing that serves players waits for them.
#include <hiredis/hiredis.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace versus {

class RedisLink {
public:
    // What travels between servers, one byte each.
    enum Kind : char {
        JOIN = 'J',       // seat my player at your table (payload: its ENTER_TABLE request)
        REQUEST = 'R',    // my player's next request
        GONE = 'G',       // my player's connection ended
        MESSAGE = 'M',    // a message for your player
        CLOSE = 'C',      // close your player's connection
        KICK = 'K',       // the player on your session logged in elsewhere (payload: their id)
        ELSEWHERE = 'L',  // the player of mine you seat logged in elsewhere (payload: their id)
        // After an outage either side may hold what the other has let go (a lost GONE or CLOSE):
        // now and then each says what it holds, and the other lets go of the rest.
        ROUTES = 'O',  // my sessions I route to you (payload: their ids, space-separated)
        HOLDS = 'H',   // your sessions whose players I seat (payload: their ids, space-separated)
    };
    struct Envelope {
        Kind kind;
        std::string fromNode;
        // The session id on the server where the player is connected (for KICK: on the receiver).
        uint64_t session;
        std::string payload;
    };
    struct WaitingTable {
        std::string node;
        int table;
    };

    // `url`: redis://host[:port]. Nothing connects until start().
    explicit RedisLink(std::string url);
    ~RedisLink();

    // Connects both links and starts receiving; false with `error` filled when Redis is not there.
    bool start(std::function<void(Envelope)> onEnvelope, std::string* error);
    // Runs what was posted before it, then stops both threads and leaves Redis.
    void stop();

    // Runs `job` on the link's thread, after every job posted before it. Jobs beyond a bound
    // (a Redis that hangs while players keep talking) are dropped, and the log says so once.
    void post(std::function<void()> job);
    // The link's thread, for timers whose handlers talk to Redis.
    boost::asio::io_context& context() { return m_work; }
    // Whether Redis is not answering right now (lost, or a command waits longer than a moment):
    // whoever would wait for an answer goes on without one.
    bool away() const;
    const std::string& node() const { return m_node; }
    // Where the link says it was lost or made again; unset: silent. Call before start().
    void setLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }
    // How many times the command link has been made: a change means Redis may have forgotten
    // what this server put there (its waiting tables).
    uint64_t connections() const { return m_connections.load(); }

    // Says this server is alive; the mark expires unless renewed (every few seconds).
    void heartbeat();
    void advertise(int room, int table, bool waiting);
    // Whether another server still renews its mark.
    bool alive(const std::string& node);
    // Whether anyone reads that server's inbox (a process that died stops at once, long
    // before its mark expires). True without an answer: nobody is known dead.
    bool listening(const std::string& node);
    // How many times our own inbox has been subscribed: a change means the others' may have
    // been renewed just now too (Redis came back).
    uint64_t subscriptions() const { return m_subscriptions.load(); }
    // Takes a table of another live server where someone waits in this room; with `lowerOnly`,
    // only of a server whose node sorts before ours.
    std::optional<WaitingTable> takeWaiting(int room, bool lowerOnly = false);
    // Puts back, first in line, a table takeWaiting() gave that was not used after all.
    void giveBack(int room, const WaitingTable& table);
    // The tables this server lists as waiting in the room.
    std::vector<int> ownWaiting(int room);
    // False when no server listens on that node's inbox (it has died).
    bool send(const std::string& node, Kind kind, uint64_t session, const std::string& payload);

    // Replaces this server's entry in the shared online list; it expires with the server.
    void publishPresence(const std::string& entry);
    // The entries of the other live servers; those of dead ones are cleared on the way.
    std::vector<std::string> othersPresence();
    // Records that a player id logged in on this server's `session` and returns where it was
    // logged in before, if anywhere.
    struct Login {
        std::string node;
        uint64_t session;
    };
    std::optional<Login> claimLogin(const std::string& id, uint64_t session);

    static bool parseUrl(const std::string& url, std::string* host, int* port);

private:
    redisReply* command(const char* format, ...);
    // Under m_commandMutex: a working command link, connecting again when one is due.
    bool commandLink();
    // Connects and subscribes to our inbox; null with `error` filled when it cannot.
    redisContext* subscribe(std::string* error);
    void receiveLoop();
    void log(const std::string& line);

    std::string m_url, m_host;
    int m_port = 6379;
    std::string m_node;
    std::mutex m_commandMutex;
    redisContext* m_command = nullptr;
    std::chrono::steady_clock::time_point m_nextConnect{};  // under m_commandMutex
    bool m_bCommandLost = false;                            // said so in the log; under m_commandMutex
    std::atomic<uint64_t> m_connections{0};
    std::atomic<uint64_t> m_subscriptions{0};
    std::mutex m_subscriberMutex;  // the pointer; the receiver alone reads through it
    redisContext* m_subscriber = nullptr;
    std::thread m_receiver;
    boost::asio::io_context m_work{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_workGuard{
        m_work.get_executor()};
    std::thread m_worker;
    std::atomic<size_t> m_queued{0};
    std::atomic<bool> m_bDropping{false};  // said so in the log
    std::atomic<bool> m_bLinkUp{false};
    // When the command now waiting on Redis was sent, as steady clock ticks; 0: none is.
    std::atomic<int64_t> m_commandSince{0};
    std::atomic<bool> m_bStopping{false};
    std::function<void(Envelope)> m_onEnvelope;
    std::function<void(const std::string&)> m_log;
};

}  // namespace versus

/*
 * Connects servers through Redis: they share lists of waiting tables, records of who is alive,
 * online or logged in, and packets sent to each other's inboxes. There are two connections, since
 * a subscribed one is kept for receiving. The command link is guarded by m_commandMutex and made
 * again by commandLink() when lost; the subscriber is read by the receiver thread, which turns
 * packets into envelopes for the handler given to start(). The worker thread runs the jobs handed
 * to post(). start() comes first, and stop() ends both threads before freeing the connections.
 */
#include "RedisLink.h"

#include <sys/socket.h>

#include <cstdarg>
#include <cstdio>
#include <random>

namespace versus {

namespace {

// A server that stops renewing its keys counts as gone after this long, so heartbeat() and
// publishPresence() must be repeated well inside it.
constexpr int NODE_TTL_SECONDS = 10;
// Only the link's thread waits for these; a Redis that is gone still costs it little.
constexpr timeval COMMAND_TIMEOUT{1, 0};
// A command unanswered for longer than this means Redis is away for whoever would wait on it.
constexpr auto AWAY_AFTER = std::chrono::milliseconds(100);
// Jobs waiting for the link's thread; far more than a live Redis ever lets pile up.
constexpr size_t MAX_QUEUED_JOBS = 100000;
// A connection attempt gets 0.2 s (200000 microseconds) and is made at most once a second while
// the link stays down, so calls in between fail at once instead of each waiting.
constexpr timeval RECONNECT_TIMEOUT{0, 200000};
constexpr auto RECONNECT_EVERY = std::chrono::seconds(1);

// A Redis list of "node:table" entries, taken from the front, which the servers on this Redis read
// and edit together.
std::string waitingKey(int room) { return "mossbell:versus:waiting:" + std::to_string(room); }
std::string nodeKey(const std::string& node) { return "mossbell:versus:node:" + node; }
std::string inbox(const std::string& node) { return "mossbell:versus:inbox:" + node; }
std::string presenceKey(const std::string& node) { return "mossbell:versus:presence:" + node; }
const char* const NODES_KEY = "mossbell:versus:nodes";
std::string loginKey(const std::string& id) { return "mossbell:versus:login:" + id; }
// A login record only matters while its connection may still be open.
constexpr int LOGIN_TTL_SECONDS = 24 * 3600;

// Sixteen hex digits, so a name never contains the ':' or ' ' that separates it from what follows
// in list entries, packets and login records.
std::string randomNode() {
    std::random_device device;
    std::mt19937_64 rng((static_cast<uint64_t>(device()) << 32) ^ device());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(rng()));
    return text;
}

}  // namespace

RedisLink::RedisLink(std::string url) : m_url(std::move(url)), m_node(randomNode()) {}

RedisLink::~RedisLink() { stop(); }

bool RedisLink::parseUrl(const std::string& url, std::string* host, int* port) {
    const std::string scheme = "redis://";
    if (url.compare(0, scheme.size(), scheme) != 0) return false;
    std::string rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find('/'));
    size_t colon = rest.rfind(':');
    *port = 6379;
    if (colon != std::string::npos) {
        std::string digits = rest.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *port = std::stoi(digits);
        if (*port < 1 || *port > 65535) return false;
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) return false;
    *host = rest;
    return true;
}

// Blocks until both connections stand. The order matters: the inbox is subscribed before the
// heartbeat announces this node, and the handler is stored before the receiver thread that calls
// it starts. On false, a connection already opened stays in its member for stop() to free.
bool RedisLink::start(std::function<void(Envelope)> onEnvelope, std::string* error) {
    if (!parseUrl(m_url, &m_host, &m_port)) {
        *error = "--redis-url wants redis://host[:port]";
        return false;
    }
    // At start a Redis that is not there is an error, not something to wait for.
    timeval timeout{5, 0};
    m_command = redisConnectWithTimeout(m_host.c_str(), m_port, timeout);
    if (!m_command || m_command->err) {
        *error = "redis " + m_host + ":" + std::to_string(m_port) + ": " +
                 (m_command ? m_command->errstr : "out of memory");
        return false;
    }
    redisSetTimeout(m_command, COMMAND_TIMEOUT);
    ++m_connections;
    m_bLinkUp = true;
    m_subscriber = subscribe(error);
    if (!m_subscriber) return false;
    m_onEnvelope = std::move(onEnvelope);
    heartbeat();
    m_receiver = std::thread([this] { receiveLoop(); });
    m_worker = std::thread([this] { m_work.run(); });
    return true;
}

// Queues a job for the worker thread without waiting for it. The count goes up before it is
// tested, so a call that finds 100000 already waiting takes its own one back and drops the job.
void RedisLink::post(std::function<void()> job) {
    if (m_queued.fetch_add(1) >= MAX_QUEUED_JOBS) {
        --m_queued;
        if (!m_bDropping.exchange(true)) log("redis: too much waiting for the link; dropping what comes");
        return;
    }
    m_work.post([this, job = std::move(job)] {
        --m_queued;
        job();
        // The next refusal is logged again only after the backlog has fallen below 50000, so a
        // queue hovering at the limit does not fill the log.
        if (m_queued.load() < MAX_QUEUED_JOBS / 2) m_bDropping = false;
    });
}

// Takes no lock, because a thread inside a command holds m_commandMutex for as long as Redis is
// silent. m_commandSince is 0 between commands; with one sent 30 ms ago this is false, at 150 ms
// it is true.
bool RedisLink::away() const {
    if (!m_bLinkUp) return true;
    int64_t since = m_commandSince.load();
    if (!since) return false;
    auto sent = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
    return std::chrono::steady_clock::now() - sent > AWAY_AFTER;
}

// Returns a connection the caller owns, already subscribed to this node's inbox, or null with
// *error set. It gets no command time-out here, since an inbox may be quiet for long.
redisContext* RedisLink::subscribe(std::string* error) {
    timeval timeout{1, 0};
    redisContext* c = redisConnectWithTimeout(m_host.c_str(), m_port, timeout);
    if (!c || c->err) {
        *error = "redis " + m_host + ":" + std::to_string(m_port) + ": " + (c ? c->errstr : "out of memory");
        if (c) redisFree(c);
        return nullptr;
    }
    redisReply* reply = static_cast<redisReply*>(redisCommand(c, "SUBSCRIBE %s", inbox(m_node).c_str()));
    bool subscribed = reply && reply->type == REDIS_REPLY_ARRAY;
    if (reply) freeReplyObject(reply);
    if (!subscribed) {
        *error = "redis: SUBSCRIBE failed";
        redisFree(c);
        return nullptr;
    }
    ++m_subscriptions;
    return c;
}

void RedisLink::log(const std::string& line) {
    if (m_log) m_log(line);
}

// Joins both threads, so it must not be called from a job or from the envelope handler. The
// destructor calls it again after an explicit stop, and then it returns early.
void RedisLink::stop() {
    if (m_worker.joinable()) {
        // What was posted goes out first (a drain's last notices), then the thread ends.
        m_work.post([this] { m_work.stop(); });
        m_workGuard.reset();
        m_worker.join();
    }
    // Set only once the worker has ended, because commandLink() refuses to reconnect while it is
    // set and the last jobs may need a new link.
    if (m_bStopping.exchange(true)) return;
    {
        // Wakes the receiver out of its blocking read.
        std::lock_guard<std::mutex> lock(m_subscriberMutex);
        if (m_subscriber && m_subscriber->fd >= 0) ::shutdown(m_subscriber->fd, SHUT_RDWR);
    }
    // The receiver reads through the subscriber without the lock, so it must have ended before
    // that connection is freed below.
    if (m_receiver.joinable()) m_receiver.join();
    std::lock_guard<std::mutex> lock(m_commandMutex);
    if (m_command && !m_command->err) {
        redisReply* r = static_cast<redisReply*>(
            redisCommand(m_command, "DEL %s %s", nodeKey(m_node).c_str(), presenceKey(m_node).c_str()));
        if (r) freeReplyObject(r);
        r = static_cast<redisReply*>(redisCommand(m_command, "SREM %s %s", NODES_KEY, m_node.c_str()));
        if (r) freeReplyObject(r);
    }
    if (m_command) {
        redisFree(m_command);
        m_command = nullptr;
    }
    std::lock_guard<std::mutex> subscriber(m_subscriberMutex);
    if (m_subscriber) {
        redisFree(m_subscriber);
        m_subscriber = nullptr;
    }
}

// Call with m_commandMutex held; true means m_command can be used. A link found failed is retried
// at once, and after that no sooner than a second from the start of the last attempt.
bool RedisLink::commandLink() {
    if (m_command && !m_command->err) return true;
    auto now = std::chrono::steady_clock::now();
    if (m_command) {
        // A context that failed stays failed: it goes, and a new one is tried when due.
        if (!m_bCommandLost) log(std::string("redis: link lost (") + m_command->errstr + "); trying again");
        m_bCommandLost = true;
        m_bLinkUp = false;
        redisFree(m_command);
        m_command = nullptr;
        m_nextConnect = now;
    }
    if (m_bStopping || now < m_nextConnect) return false;
    m_nextConnect = now + RECONNECT_EVERY;
    redisContext* c = redisConnectWithTimeout(m_host.c_str(), m_port, RECONNECT_TIMEOUT);
    if (!c || c->err) {
        if (c) redisFree(c);
        return false;
    }
    redisSetTimeout(c, COMMAND_TIMEOUT);
    m_command = c;
    m_bCommandLost = false;
    m_bLinkUp = true;
    ++m_connections;
    log("redis: link made again");
    return true;
}

// Call with m_commandMutex held. Null means no link or no answer; any other reply is the caller's
// to free. A %s argument stays one argument even with spaces in it, and %b takes a pointer and a
// size_t length.
redisReply* RedisLink::command(const char* format, ...) {
    if (!commandLink()) return nullptr;
    va_list args;
    va_start(args, format);
    m_commandSince = std::chrono::steady_clock::now().time_since_epoch().count();
    void* reply = redisvCommand(m_command, format, args);
    m_commandSince = 0;
    va_end(args);
    // A time-out leaves the context failed: Redis is away until it is made again.
    if (m_command->err) m_bLinkUp = false;
    return static_cast<redisReply*>(reply);
}

void RedisLink::heartbeat() {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    if (redisReply* r = command("SET %s 1 EX %d", nodeKey(m_node).c_str(), NODE_TTL_SECONDS))
        freeReplyObject(r);
}

bool RedisLink::alive(const std::string& node) {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* r = command("EXISTS %s", nodeKey(node).c_str());
    // Without an answer from Redis nobody is known dead.
    bool live = !r || r->type != REDIS_REPLY_INTEGER || r->integer == 1;
    if (r) freeReplyObject(r);
    return live;
}

// Asks whether anyone is subscribed to the node's inbox right now, which its node key cannot tell:
// the key can outlast a crashed server by up to ten seconds. No answer counts as yes, as in
// alive().
bool RedisLink::listening(const std::string& node) {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* r = command("PUBSUB NUMSUB %s", inbox(node).c_str());
    // [channel, count]
    bool heard = !r || r->type != REDIS_REPLY_ARRAY || r->elements != 2 ||
                 r->element[1]->type != REDIS_REPLY_INTEGER || r->element[1]->integer > 0;
    if (r) freeReplyObject(r);
    return heard;
}

// Adds at the back while takeWaiting() looks from the front, so earlier entries come first.
// Removal uses count 0, which clears every copy of the entry.
void RedisLink::advertise(int room, int table, bool waiting) {
    std::string entry = m_node + ":" + std::to_string(table);
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* r = waiting ? command("RPUSH %s %s", waitingKey(room).c_str(), entry.c_str())
                            : command("LREM %s 0 %s", waitingKey(room).c_str(), entry.c_str());
    if (r) freeReplyObject(r);
}

// Looks at the first 64 entries only, so an own table further back is not reported.
std::vector<int> RedisLink::ownWaiting(int room) {
    std::vector<int> tables;
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* list = command("LRANGE %s 0 63", waitingKey(room).c_str());
    if (!list) return tables;
    if (list->type == REDIS_REPLY_ARRAY)
        for (size_t i = 0; i < list->elements; ++i) {
            const redisReply* e = list->element[i];
            if (e->type != REDIS_REPLY_STRING) continue;
            std::string entry(e->str, e->len);
            if (entry.size() > m_node.size() && entry.compare(0, m_node.size() + 1, m_node + ":") == 0)
                tables.push_back(std::atoi(entry.c_str() + m_node.size() + 1));
        }
    freeReplyObject(list);
    return tables;
}

// Claims another server's waiting table from the first 64 entries. With lowerOnly it takes only
// from names that sort before its own, so two servers both using it cannot take each other's
// table: a name starting f3 may take from one starting 0a, not the reverse.
std::optional<RedisLink::WaitingTable> RedisLink::takeWaiting(int room, bool lowerOnly) {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* list = command("LRANGE %s 0 63", waitingKey(room).c_str());
    if (!list) return std::nullopt;
    std::optional<WaitingTable> taken;
    if (list->type == REDIS_REPLY_ARRAY) {
        for (size_t i = 0; i < list->elements && !taken; ++i) {
            const redisReply* e = list->element[i];
            if (e->type != REDIS_REPLY_STRING) continue;
            std::string entry(e->str, e->len);
            size_t colon = entry.find(':');
            if (colon == std::string::npos) continue;
            std::string node = entry.substr(0, colon);
            if (node == m_node || (lowerOnly && node > m_node)) continue;
            redisReply* alive = command("EXISTS %s", nodeKey(node).c_str());
            bool live = alive && alive->type == REDIS_REPLY_INTEGER && alive->integer == 1;
            if (alive) freeReplyObject(alive);
            // Whoever removes the entry owns it; a dead server's entries are cleared on the way.
            redisReply* removed = command("LREM %s 1 %s", waitingKey(room).c_str(), entry.c_str());
            // Redis runs LREM atomically, so when two servers race for a single entry only one of
            // them gets the count 1.
            bool mine = removed && removed->type == REDIS_REPLY_INTEGER && removed->integer == 1;
            if (removed) freeReplyObject(removed);
            if (live && mine) taken = WaitingTable{node, std::atoi(entry.c_str() + colon + 1)};
        }
    }
    freeReplyObject(list);
    return taken;
}

// Puts a table that was taken back at the front, so it does not lose its turn to later entries.
void RedisLink::giveBack(int room, const WaitingTable& table) {
    std::string entry = table.node + ":" + std::to_string(table.table);
    std::lock_guard<std::mutex> lock(m_commandMutex);
    if (redisReply* r = command("LPUSH %s %s", waitingKey(room).c_str(), entry.c_str())) freeReplyObject(r);
}

// The packet is one kind byte, the sender's node, a space, the session number, a space and the
// payload, which %b carries whole even with zero bytes. True means Redis passed it to at least one
// subscriber, not that it was handled.
bool RedisLink::send(const std::string& node, Kind kind, uint64_t session, const std::string& payload) {
    std::string packet;
    packet.push_back(kind);
    packet += m_node + " " + std::to_string(session) + " ";
    packet += payload;
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* r = command("PUBLISH %s %b", inbox(node).c_str(), packet.data(), packet.size());
    bool heard = r && r->type == REDIS_REPLY_INTEGER && r->integer > 0;
    if (r) freeReplyObject(r);
    return heard;
}

// The entry is stored before the name is listed, since othersPresence() strikes off a listed name
// whose entry is missing. The SADD on each call lists the name again should that have happened.
void RedisLink::publishPresence(const std::string& entry) {
    std::lock_guard<std::mutex> lock(m_commandMutex);
    if (redisReply* r = command("SET %s %b EX %d", presenceKey(m_node).c_str(), entry.data(), entry.size(),
                                NODE_TTL_SECONDS))
        freeReplyObject(r);
    if (redisReply* r = command("SADD %s %s", NODES_KEY, m_node.c_str())) freeReplyObject(r);
}

std::vector<std::string> RedisLink::othersPresence() {
    std::vector<std::string> entries;
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* nodes = command("SMEMBERS %s", NODES_KEY);
    if (!nodes) return entries;
    if (nodes->type == REDIS_REPLY_ARRAY) {
        for (size_t i = 0; i < nodes->elements; ++i) {
            const redisReply* n = nodes->element[i];
            if (n->type != REDIS_REPLY_STRING) continue;
            std::string node(n->str, n->len);
            if (node == m_node) continue;
            redisReply* entry = command("GET %s", presenceKey(node).c_str());
            // Only a definite NIL strikes the name off; a null reply, from a failed link, leaves
            // it listed.
            if (entry && entry->type == REDIS_REPLY_STRING) {
                entries.emplace_back(entry->str, entry->len);
            } else if (entry && entry->type == REDIS_REPLY_NIL) {
                // Its server stopped renewing it: gone.
                if (redisReply* r = command("SREM %s %s", NODES_KEY, node.c_str())) freeReplyObject(r);
            }
            if (entry) freeReplyObject(entry);
        }
    }
    freeReplyObject(nodes);
    return entries;
}

// Stores "node session" under the player's id and returns the previous holder in one step, so of
// two servers claiming together the later sees the earlier. The result may name this same node; it
// is empty for a first login and also when Redis gave no usable answer.
std::optional<RedisLink::Login> RedisLink::claimLogin(const std::string& id, uint64_t session) {
    std::string mine = m_node + " " + std::to_string(session);
    std::lock_guard<std::mutex> lock(m_commandMutex);
    redisReply* r = command("SET %s %s EX %d GET", loginKey(id).c_str(), mine.c_str(), LOGIN_TTL_SECONDS);
    std::optional<Login> before;
    if (r && r->type == REDIS_REPLY_STRING) {
        std::string old(r->str, r->len);
        size_t space = old.find(' ');
        if (space != std::string::npos)
            before = Login{old.substr(0, space), std::strtoull(old.c_str() + space + 1, nullptr, 10)};
    }
    if (r) freeReplyObject(r);
    return before;
}

// Only this thread replaces m_subscriber while it runs, so it may read through its copy of the
// pointer unlocked; the mutex is there for stop(), which uses the same pointer to shut the socket
// down.
void RedisLink::receiveLoop() {
    while (!m_bStopping) {
        redisContext* subscriber;
        {
            std::lock_guard<std::mutex> lock(m_subscriberMutex);
            subscriber = m_subscriber;
        }
        if (!subscriber) {
            std::string error;
            subscriber = subscribe(&error);
            if (!subscriber) {
                // Again in a second; stop() is heard within a twentieth of it.
                for (int i = 0; i < 20 && !m_bStopping; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            std::lock_guard<std::mutex> lock(m_subscriberMutex);
            m_subscriber = subscriber;
            // stop() may have looked while there was none to wake.
            if (m_bStopping) break;
        }
        void* raw = nullptr;
        if (redisGetReply(subscriber, &raw) != REDIS_OK || !raw) {
            if (m_bStopping) break;
            // Messages published meanwhile are lost, as they are to any late subscriber; the
            // servers' own time-outs cover a hand-over that goes unanswered.
            std::lock_guard<std::mutex> lock(m_subscriberMutex);
            redisFree(m_subscriber);
            m_subscriber = nullptr;
            continue;
        }
        redisReply* reply = static_cast<redisReply*>(raw);
        // ["message", channel, packet]
        if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 &&
            reply->element[2]->type == REDIS_REPLY_STRING) {
            std::string packet(reply->element[2]->str, reply->element[2]->len);
            // The search starts at 1 because byte 0 is the kind and could itself equal a space.
            // For a kind byte followed by "ab 42 hi", first is 3 and second is 6, which gives node
            // ab, session 42 and payload hi.
            size_t first = packet.find(' ', 1);
            size_t second = first == std::string::npos ? first : packet.find(' ', first + 1);
            if (second != std::string::npos && packet.size() >= 1) {
                Envelope e;
                e.kind = static_cast<Kind>(packet[0]);
                e.fromNode = packet.substr(1, first - 1);
                e.session = std::strtoull(packet.c_str() + first + 1, nullptr, 10);
                e.payload = packet.substr(second + 1);
                // Runs on this thread with no lock held here; the next packet is read only once it
                // returns.
                m_onEnvelope(std::move(e));
            }
        }
        freeReplyObject(reply);
    }
}

}  // namespace versus

/*
 * Lets a test drive the fight client in two ways: over a real socket, or by handing bytes straight
 * to its data function. Both use the same framing helper, so a message looks the same on either
 * path. Events come back through the listener, possibly on the receive thread, which is why they
 * are stored under a mutex and tests can block until one arrives. The fight client is a singleton
 * that outlives each test, so the fixture gives it new records and a new listener before a test,
 * and ends the connection and waits for the thread before that listener is destroyed.
 */
#pragma once
// Shared pieces for the versus tests: a scripted fake server (a real TCP listener on loopback
// that sends chosen bytes and reads the game's frames), a listener that records every event,
// and a fixture that wires both to the fight client singleton.
#include <arpa/inet.h>
#include <google/protobuf/io/coded_stream.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "Fight/CNetwork.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "Fight/IOnFightListener.h"
#include "Fight/wire/FrameCodec.h"
#include "fight.pb.h"

namespace fight_test {

typedef std::vector<unsigned char> Bytes;
using namespace std::chrono_literals;

// Generous: CI may run on two cores under a sanitizer.
constexpr auto WAIT = 20s;

// Puts the body length as a varint in front of the body. The 8 spare bytes leave room for the
// prefix, which takes at most 5, and the buffer is then cut to what was written: a 300-byte body
// starts with 308 bytes, gets a 2-byte prefix and ends as 302. Partial serialization lets a test
// frame a message whose required fields are missing.
inline Bytes frameOf(const google::protobuf::MessageLite& message) {
    std::string body = message.SerializePartialAsString();
    Bytes out(body.size() + 8);
    uint8_t* p = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(
        static_cast<uint32_t>(body.size()), out.data());
    p = std::copy(body.begin(), body.end(), p);
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

inline SM_MESSAGE reply(OpCode op, OpResult result = SUCCESS) {
    SM_MESSAGE m;
    m.set_opcode(op);
    m.set_opresult(result);
    return m;
}

// Without a name the field stays unset, which the receiver can tell apart from an empty name.
inline void setClient(Client* c, const char* id, const char* name = nullptr) {
    c->set_id(id);
    if (name) c->set_name(name);
}

class FakeServer {
public:
    // A receive buffer size (0 for the system's) is given to the accepted socket too.
    explicit FakeServer(int backlog = 4, int receiveBuffer = 0) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Has to happen before listen, because an accepted socket takes its buffer size from the
        // listening one.
        if (receiveBuffer > 0)
            setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 makes the system pick a free port, so test runs side by side do not collide. The
        // chosen number is read back with getsockname below.
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, backlog) != 0) {
            // Marks the test as failed but does not stop it, and port() stays 0.
            ADD_FAILURE() << "fake server cannot listen";
            return;
        }
        socklen_t len = sizeof addr;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~FakeServer() {
        closeClient();
        if (m_listen >= 0) ::close(m_listen);
    }

    int port() const { return m_port; }
    // Nothing listens on port() any more: connections there are refused, as with a server down.
    void stopListening() {
        // Closes just the listening socket; a connection already accepted goes on working.
        if (m_listen >= 0) ::close(m_listen);
        m_listen = -1;
    }

    // Polls first so that a game that never connects gives false after the timeout instead of
    // blocking the test. The server works with one connection, the one accepted last.
    bool accept(std::chrono::milliseconds timeout = WAIT) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) return false;
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_client < 0) return false;
        int one = 1;
        // Sends small writes at once, so chunks a test sends separately are not held back to be
        // merged.
        setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return true;
    }
    int clientSocket() const { return m_client; }

    // Loops because the kernel may take only part of the bytes. MSG_NOSIGNAL turns a connection
    // closed by the game into a failed send; otherwise SIGPIPE would end the whole test process.
    void send(const Bytes& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(m_client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                ADD_FAILURE() << "fake server send failed";
                return;
            }
            sent += static_cast<size_t>(n);
        }
    }
    void send(const SM_MESSAGE& m) { send(frameOf(m)); }

    void closeClient() {
        if (m_client >= 0) ::close(m_client);
        // Makes a second call harmless: the destructor calls this again, and the old number may
        // belong to another descriptor by then.
        m_client = -1;
    }

    // The next request the game sent, pings skipped unless asked for.
    bool nextRequest(CM_MESSAGE* out, bool skipPing = true, std::chrono::milliseconds timeout = WAIT) {
        // Fixed once for the whole call, so skipped pings and partial frames do not extend the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::string_view body;
            // Frames already buffered are used up before the socket is read, since one recv can
            // bring several requests. Those not returned now stay in the reader for the next call.
            while (m_reader.next(&body) == versus::FrameCodec::Status::FRAME) {
                CM_MESSAGE m;
                if (!m.ParseFromArray(body.data(), static_cast<int>(body.size()))) {
                    ADD_FAILURE() << "the game sent an unparsable frame";
                    return false;
                }
                // The body is a view into the reader's buffer with the prefix right before it, so
                // stepping back by the prefix length gives the whole frame. It is copied here,
                // before more bytes are fed to the reader, and before the ping check, so that
                // skipped pings are recorded too.
                const auto* start = reinterpret_cast<const unsigned char*>(body.data());
                m_rawFrames.emplace_back(start - versus::FrameCodec::prefixLength(body.size()),
                                         start + body.size());
                if (skipPing && m.opcode() == PING) {
                    ++m_pings;
                    continue;
                }
                *out = m;
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_client, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
            unsigned char buf[4096];
            ssize_t n = ::recv(m_client, buf, sizeof buf, 0);
            // The game closed the connection or the read failed, so no further request can come.
            if (n <= 0) return false;
            m_reader.feed(buf, static_cast<size_t>(n));
        }
    }
    // True when the game closed its end: a read that reports end of stream.
    bool waitForClose(std::chrono::milliseconds timeout = WAIT) {
        // Bytes that arrive before the close are read and thrown away, not given to the frame
        // reader. Requests a test still wants must be fetched with nextRequest first.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_client, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
            unsigned char buf[4096];
            ssize_t n = ::recv(m_client, buf, sizeof buf, 0);
            // A failed read, such as a reset connection, counts as closed just like a regular end
            // of stream.
            if (n <= 0) return true;
        }
    }
    // Counts the pings nextRequest skipped; those it returned to a caller with skipPing off are
    // not included.
    int pingsSeen() const { return m_pings; }
    // Every frame read so far, length prefix included.
    const std::vector<Bytes>& rawFrames() const { return m_rawFrames; }

private:
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    int m_pings = 0;
    // Keeps an incomplete frame between calls until its remaining bytes arrive.
    versus::FrameCodec m_reader;
    std::vector<Bytes> m_rawFrames;
};

// Records every listener call as one line of text and releases the records it is handed, as
// the real listener must.
class RecordingListener : public IOnFightListener {
public:
    virtual ~RecordingListener() = default;

    // Returns a copy, so the caller can compare it while the receive thread goes on adding events.
    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // Matches by prefix, so arguments can be left out. A short prefix may catch more than one
    // kind: "onConnect" counts both onConnectServer and onConnectTimeout.
    size_t count(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const auto& e : m_events)
            if (e.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    // Waits until `n` events starting with `prefix` were seen.
    bool waitFor(const std::string& prefix, size_t n = 1, std::chrono::milliseconds timeout = WAIT) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Counts from the start of the list, so events recorded before the call count too. To wait
        // for a new one, take count() first and ask for one more.
        return m_changed.wait_for(lock, timeout, [&] {
            size_t seen = 0;
            for (const auto& e : m_events)
                if (e.compare(0, prefix.size(), prefix) == 0) ++seen;
            return seen >= n;
        });
    }
    // Time of the n-th (from 1) event starting with `prefix`.
    std::chrono::steady_clock::time_point timeOf(const std::string& prefix, size_t n = 1) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The counter drops only on a match because && checks the prefix first: with n = 2 the
        // first match leaves 1 and the second reaches 0 and returns. If there are too few matches,
        // the result is a default time point.
        for (size_t i = 0; i < m_events.size(); ++i)
            if (m_events[i].compare(0, prefix.size(), prefix) == 0 && --n == 0) return m_times[i];
        return {};
    }
    // Both lists are emptied together, because timeOf uses one index for the two.
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
        m_times.clear();
    }
    // Run on the receive thread right after onConnectServer is recorded.
    std::function<void()> onConnect;
    // Called after the event is recorded, with the text as received, which may be null.
    std::function<void(const char*)> onDisconnect;

    void getOnlineCount(int count) override { add("getOnlineCount " + std::to_string(count)); }
    // The rooms and the list itself are released here without asking whether the fight client
    // keeps them, unlike single records. The text is built first, as it reads from them.
    void getRoomList(CRoomList* rooms) override {
        std::string s = "getRoomList";
        for (CRoom* r : *rooms) {
            s += " " + std::to_string(r->id) + ":" + r->name;
            delete r;
        }
        delete rooms;
        add(s);
    }
    void getTableList(CTableList* tables) override {
        std::string s = "getTableList";
        for (CTable* t : *tables) {
            s += " " + describe(t);
            delete t;
        }
        delete tables;
        add(s);
    }
    void enterRoom(CClient* client, CRoom* room) override {
        // Here and in the methods below, the description comes before the release, since it reads
        // the record's fields.
        add("enterRoom " + describe(client) + " " + describe(room));
        release(client);
        release(room);
    }
    void enterTable(CClient* client, CTable* table) override {
        add("enterTable " + describe(client) + " " + describe(table));
        release(client);
        release(table);
    }
    void changeState(CClient* client, int state) override {
        add("changeState " + describe(client) + " " + std::to_string(state));
        release(client);
    }
    void gameStart() override { add("gameStart"); }
    void sendPoint(CClient* client, int point) override {
        add("sendPoint " + describe(client) + " " + std::to_string(point));
        release(client);
    }
    // Room and table may be null: they are then written as "room(null)" and "table(null)", and
    // releasing a null pointer does nothing.
    void syncData(CClient* client, CRoom* room, CTable* table) override {
        add("syncData " + describe(client) + " " + describe(room) + " " + describe(table));
        release(client);
        release(room);
        release(table);
    }
    void leaveTable(CTable* table, CClient* client) override {
        add("leaveTable " + describe(table) + " " + describe(client));
        release(table);
        release(client);
    }
    void changeTable(CTable* table) override {
        add("changeTable " + describe(table));
        release(table);
    }
    void leaveRoom(CClient* client, CRoom* room) override {
        add("leaveRoom " + describe(client) + " " + describe(room));
        release(client);
        release(room);
    }
    void fightComplete(CClient* client, int point) override {
        add("fightComplete " + describe(client) + " " + std::to_string(point));
        release(client);
    }
    void gameFinish(int reason) override { add("gameFinish " + std::to_string(reason)); }
    void useProp(CClient* client, int prop) override {
        add("useProp " + describe(client) + " " + std::to_string(prop));
        release(client);
    }
    void error(int opCode, int result) override {
        add("error " + std::to_string(opCode) + " " + std::to_string(result));
    }
    void unSupportMessageType(int opCode) override { add("unSupportMessageType " + std::to_string(opCode)); }
    void onDisconnectServer(int code, const char* text) override {
        add("onDisconnectServer " + std::to_string(code) + " " + (text ? text : "(null)"));
        if (onDisconnect) onDisconnect(text);
    }
    void onConnectTimeout() override { add("onConnectTimeout"); }
    void kickByServer(CClient* client, int reason) override {
        add("kickByServer " + describe(client) + " " + std::to_string(reason));
        release(client);
    }
    void rivalConnection(bool away) override { add(std::string("rivalConnection ") + (away ? "1" : "0")); }
    void onConnectServer() override {
        add("onConnectServer");
        // Runs after add has given up the mutex, so the callback may itself query this listener.
        if (onConnect) onConnect();
    }

    static std::string describe(const CClient* c) {
        if (!c) return "client(null)";
        // Compares addresses, not ids: a copy of "me" prints as client(me,Guest,0), the fight
        // client's own record as *client(me,Ann,1).
        std::string own = c == CFightClient::sharedFightClient()->getClient() ? "*" : "";
        return own + "client(" + c->id + "," + c->name + "," + std::to_string(c->playState) + ")";
    }
    static std::string describe(const CRoom* r) {
        if (!r) return "room(null)";
        std::string own = r == CFightClient::sharedFightClient()->getRoom() ? "*" : "";
        return own + "room(" + std::to_string(r->id) + "," + r->name + ")";
    }
    static std::string describe(const CTable* t) {
        if (!t) return "table(null)";
        std::string own = t == CFightClient::sharedFightClient()->getTable() ? "*" : "";
        std::string s =
            own + "table(" + std::to_string(t->id) + "," + t->name + "," + std::to_string(t->tableState);
        // Adds only the ids, so a table with two players ends in ",me,rival".
        for (const CClient* c : t->clients) s += std::string(",") + c->id;
        return s + ")";
    }

private:
    // The event and its time go in under one lock to keep the lists in step. Waiters are notified
    // after the lock is released, so a woken thread need not wait for it again.
    void add(const std::string& e) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(e);
            m_times.push_back(std::chrono::steady_clock::now());
        }
        m_changed.notify_all();
    }
    // What the fight client keeps stays with it; everything else is ours to release.
    static void release(CClient* c) {
        // Compares with what the fight client holds at this moment. Deleting its current record
        // would leave the singleton with a dangling pointer.
        if (c != CFightClient::sharedFightClient()->getClient()) delete c;
    }
    static void release(CRoom* r) {
        if (r != CFightClient::sharedFightClient()->getRoom()) delete r;
    }
    static void release(CTable* t) {
        if (t != CFightClient::sharedFightClient()->getTable()) delete t;
    }

    // Guards the two lists below, which the test thread and the receive thread both use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

// The fight client with a fresh local player "me" / "Ann", no room or table, and a recording
// listener; every connection is ended and its threads gone before the next test.
class FightTest : public ::testing::Test {
protected:
    // The new client is handed over to the fight client, so tests do not delete it.
    void SetUp() override {
        fc = CFightClient::sharedFightClient();
        fc->setListener(&listener);
        fc->setClient(new CClient("me", "Ann", 0.0f, 1));
        fc->replaceRoom(nullptr);
        fc->replaceTable(nullptr);
    }
    // The order matters: the receive thread uses the listener and these records, so it is told to
    // stop and waited for before the records are replaced and the listener goes away with the
    // fixture.
    void TearDown() override {
        fc->disconnectServer();
        waitIdle();
        fc->replaceRoom(nullptr);
        fc->replaceTable(nullptr);
    }
    // Waits for the receive thread to end (it ends by itself once told to).
    static bool waitIdle(std::chrono::milliseconds timeout = WAIT) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!CNetwork::sharedNetwork()->isIdle()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // Connects to `server` and waits until the game is connected and the server has it.
    void connect(FakeServer& server) {
        // Taken before connecting, so that on a reconnect an earlier onConnectServer is not
        // mistaken for the new one.
        const size_t before = listener.count("onConnectServer");
        fc->connectServerByIP("127.0.0.1", server.port());
        // A failed ASSERT leaves just this helper; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(server.accept());
        ASSERT_TRUE(listener.waitFor("onConnectServer", before + 1));
    }
    // Skips the socket and runs the data function on the test's own thread.
    void feed(const Bytes& bytes) {
        CFightClient::messageReceived(bytes.data(), static_cast<int>(bytes.size()));
    }
    void feed(const SM_MESSAGE& m) { feed(frameOf(m)); }

    CFightClient* fc = nullptr;
    RecordingListener listener;
};

}  // namespace fight_test

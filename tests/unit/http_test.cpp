// The HTTP client against a real server on loopback: GET and POST, status codes, refused and
// silent servers, callbacks on the main thread in completion order, transfers running side by
// side, and shutting down with transfers in flight.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bamboo/core/AutoreleasePool.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Ref.h"
#include "bamboo/services/HttpClient.h"
#include "bamboo/services/HttpRequest.h"
#include "bamboo/services/HttpResponse.h"

using namespace bamboo;

namespace {

// A small threaded HTTP/1.1 server: one thread per connection, one request per connection.
class TestServer {
public:
    struct Request {
        std::string method, path, body, contentType;
    };
    struct Reply {
        int code = 200;
        std::string body;
    };
    // Returns the reply; may block (a held or silent route) until stop() or its own release.
    using Handler = std::function<Reply(const Request&)>;

    // Binds to loopback with port 0, so the kernel picks a free port and parallel test runs do not
    // collide. If bind or listen fails, the constructor returns early with m_port still 0 and no
    // acceptor thread, which is what SetUp checks for.
    explicit TestServer(Handler handler) : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 16) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        // The address now holds the port the kernel chose, in network byte order. It is set before
        // the acceptor thread starts, so handlers and tests read a value that no longer changes.
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }
    ~TestServer() { stop(); }

    // Ends the server in a fixed order: set the flag, wake the held handlers, close the listening
    // socket so accept fails, then join. A second call returns at the flag, which matters because
    // TearDown calls stop() and the destructor calls it again.
    void stop() {
        {
            // The lock covers just the flag. Holding it across the joins would deadlock, since a
            // handler leaving waitFor and the acceptor storing a connection both need this mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped) return;
            m_stopped = true;
        }
        m_cv.notify_all();
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        // The acceptor is joined first because it is the thread that appends to m_connections.
        // Once it has ended, the vector can be walked without the lock.
        if (m_acceptor.joinable()) m_acceptor.join();
        for (auto& t : m_connections) t.join();
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Blocks a handler until the named event is signalled or the server stops; false on stop
    // or after a generous limit (so a broken client cannot hang the test run).
    bool waitFor(const std::string& event) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before the first wait, so an event signalled earlier is seen at
        // once. Stopping also satisfies the predicate, hence the extra test of m_stopped that
        // turns a stop into false.
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] {
            return m_stopped || m_events.count(event);
        }) && !m_stopped;
    }
    // Events are sticky: an entry is never removed, so signal and waitFor may come in either order
    // and one signal releases every waiter on that name.
    void signal(const std::string& event) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events[event] = true;
        }
        m_cv.notify_all();
    }
    int requestsSeen() const { return m_seen; }

private:
    void acceptLoop() {
        for (;;) {
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            // Taken after accept returns, so the blocking call never holds the mutex. Checking
            // m_stopped under the same lock that stop() uses means no connection thread is added
            // once the server has been stopped.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped) {
                ::close(fd);
                return;
            }
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Runs on the connection's own thread: reads until the whole request is in, calls the handler,
    // sends one reply and closes. The handler may block here for seconds without holding up other
    // connections.
    void serve(int fd) {
        std::string data;
        char buf[4096];
        size_t headerEnd = std::string::npos;
        size_t contentLength = 0;
        for (;;) {
            // A request is complete when the headers, the four bytes of the blank line and the
            // declared body have arrived. With headerEnd at 100 and a content length of 5, that
            // takes 109 bytes.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            data.append(buf, static_cast<size_t>(n));
            // TCP may split the request anywhere, so the search covers all data so far and finds a
            // blank line that straddles two reads. The length is parsed once, when the header end
            // first turns up; a GET without the header gets "0" and needs no body.
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos)
                contentLength = std::stoul(header(data.substr(0, headerEnd), "content-length", "0"));
        }
        Request req;
        std::string head = data.substr(0, headerEnd);
        // Splits the request line at its first two spaces. For "GET /hello HTTP/1.1" they are at 3
        // and 10, so the method is the first 3 characters and the path is the 6 starting at index
        // 4.
        size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
        req.method = head.substr(0, sp1);
        req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
        req.body = data.substr(headerEnd + 4, contentLength);
        req.contentType = header(head, "content-type", "");
        // Counted before the handler runs, so a request that is still being held is included. The
        // shutdown test relies on this to know that all three have arrived.
        ++m_seen;
        Reply reply = m_handler(req);
        // The exact length and "Connection: close" tell the client where the body ends.
        // MSG_NOSIGNAL matters when the client has already hung up, as after a timeout: without it
        // the write could raise SIGPIPE and end the test process.
        std::string out = "HTTP/1.1 " + std::to_string(reply.code) +
                          " Test\r\nContent-Length: " + std::to_string(reply.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + reply.body;
        ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        ::close(fd);
    }

    // Finds a header by name, or returns dflt. The search begins at the first line break, which
    // skips the request line. Keys are lowered before comparing, so the name passed in must be
    // lower case.
    static std::string header(const std::string& head, const std::string& name, const std::string& dflt) {
        size_t pos = 0;
        while ((pos = head.find("\r\n", pos)) != std::string::npos) {
            pos += 2;
            size_t colon = head.find(':', pos);
            if (colon == std::string::npos) break;
            std::string key = head.substr(pos, colon - pos);
            for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key == name) {
                size_t end = head.find("\r\n", colon);
                std::string v =
                    head.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
                // Drops the spaces after the colon. The last header has no line break after it,
                // because head was cut at the blank line; its value then runs to the end of the
                // string.
                return v.substr(v.find_first_not_of(' '));
            }
        }
        return dflt;
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Guarded by m_mutex, like m_stopped and m_connections. Presence of the key is what counts,
    // not the stored value.
    std::map<std::string, bool> m_events;
    bool m_stopped = false;
    // Atomic because connection threads increment it while the test thread polls it without the
    // lock.
    std::atomic<int> m_seen{0};
};

// A callback target that records what it was handed and when it dies.
class Receiver : public Ref {
public:
    // Holds its own copies of the strings, so tests can inspect them after the request and
    // response are gone.
    struct Seen {
        std::string tag;
        bool succeed;
        long code;
        std::string body;
        std::string error;
        std::thread::id thread;
    };
    explicit Receiver(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Receiver() override {
        if (m_destroyed) *m_destroyed = true;
    }
    // Records first and calls onEach second, so the hook sees the new entry already counted in
    // seen. The thread id is taken here to let tests check which thread delivered the callback.
    void onResponse(HttpClient* client, HttpResponse* response) {
        HttpRequest* req = response->getHttpRequest();
        seen.push_back({req->getTag(), response->isSucceed(), response->getResponseCode(),
                        response->getResponseDataString(), response->getErrorBuffer(),
                        std::this_thread::get_id()});
        if (onEach) onEach(seen.back());
    }
    std::vector<Seen> seen;
    std::function<void(const Seen&)> onEach;

private:
    // Points to a flag owned by the test, which must outlive the receiver; null means nobody wants
    // to know.
    bool* m_destroyed;
};

// Builds a GET unless the caller changes the type afterwards. Tests never release the result
// themselves, and the url may be empty, which the refusal test uses.
HttpRequest* makeRequest(const std::string& url, const std::string& tag, Receiver* target) {
    HttpRequest* r = HttpRequest::create();
    r->setUrl(url);
    r->setTag(tag);
    r->setResponseCallback(target, httpresponse_selector(Receiver::onResponse));
    return r;
}

// Runs on a connection thread, not the test's. The held routes answer 500 when their wait fails,
// so a client that ran transfers one by one would show up as a wrong body rather than as a hang.
TestServer::Reply route(TestServer* self, const TestServer::Request& req) {
    if (req.path == "/hello") return {200, "hello"};
    if (req.path == "/echo") return {200, req.method + " " + req.contentType + " " + req.body};
    if (req.path == "/missing") return {404, "nothing here"};
    if (req.path == "/first") {
        // Held until the test has seen the second request's callback.
        self->signal("first-arrived");
        return self->waitFor("release-first") ? TestServer::Reply{200, "first"}
                                              : TestServer::Reply{500, "unreleased"};
    }
    if (req.path == "/second") {
        // Only answered while the first is still held: proves the two run side by side.
        return self->waitFor("first-arrived") ? TestServer::Reply{200, "second"}
                                              : TestServer::Reply{500, "alone"};
    }
    if (req.path == "/silent") {
        // No test signals this event, so the route stays quiet until the server stops or the
        // 20-second limit passes.
        self->waitFor("never");
        return {200, "too late"};
    }
    return {400, "unknown route"};
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before anything is created, so the comparison in TearDown counts whatever the test
        // itself left behind.
        m_refsBefore = Ref::liveCount();
        // The handler looks up m_server when a request arrives rather than when it is built,
        // because the pointer is not set until make_unique has returned. No request is sent before
        // that.
        m_server = std::make_unique<TestServer>(
            [this](const TestServer::Request& r) { return route(m_server.get(), r); });
        ASSERT_NE(m_server->port(), 0);
        m_receiver = new Receiver(&m_receiverGone);
    }
    // The client goes first so that its transfers are dropped and let go of their targets while
    // the server is still up. The receiver and server follow, and the leak count comes last, when
    // nothing should hold a reference any more.
    void TearDown() override {
        HttpClient::destroyInstance();
        Director::destroyInstance();
        // Null when a test has already given up its reference; releasing again would be one
        // release too many.
        if (m_receiver) m_receiver->release();
        m_server->stop();
        EXPECT_EQ(Ref::liveCount(), m_refsBefore) << "requests, responses or targets leaked";
    }
    // Steps frames until done() holds; waiting for real sockets is the one place for a sleep.
    bool pumpUntil(const std::function<bool()>& done, int maxSteps = 3000) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return true;
            Director::getInstance()->step(1 / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Waits for at least this many callbacks, so a test that cares about extra ones has to check
    // the exact size itself.
    bool pumpFor(size_t callbacks) {
        return pumpUntil([&] { return m_receiver->seen.size() >= callbacks; });
    }

    int64_t m_refsBefore = 0;
    std::unique_ptr<TestServer> m_server;
    Receiver* m_receiver = nullptr;
    bool m_receiverGone = false;
};

TEST_F(HttpTest, GetReturnsTheBodyOnTheMainThread) {
    HttpClient::getInstance()->send(makeRequest(m_server->url("/hello"), "GET HELLO", m_receiver));
    ASSERT_TRUE(pumpFor(1));
    const auto& s = m_receiver->seen[0];
    EXPECT_EQ(s.tag, "GET HELLO");
    EXPECT_TRUE(s.succeed);
    EXPECT_EQ(s.code, 200);
    EXPECT_EQ(s.body, "hello");
    EXPECT_TRUE(s.error.empty());
    EXPECT_EQ(s.thread, std::this_thread::get_id());
    EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0u);
}

TEST_F(HttpTest, PostSendsTheBodyAndContentType) {
    HttpRequest* r = makeRequest(m_server->url("/echo"), "POST SCORE", m_receiver);
    r->setRequestType(HttpRequest::Type::POST);
    // The quotes and the backslash inside the JSON show that the body reaches the server byte for
    // byte, with no escaping added on the way.
    const std::string body = "{\"gameName\":\"mossbell\",\"playerName\":\"a\\\"b\",\"socre\":1200}";
    r->setRequestData(body);
    r->setContentType("application/json");
    HttpClient::getInstance()->send(r);
    ASSERT_TRUE(pumpFor(1));
    EXPECT_TRUE(m_receiver->seen[0].succeed);
    EXPECT_EQ(m_receiver->seen[0].body, "POST application/json " + body);
}

// The echo route joins method, content type and body with single spaces, so an empty body leaves
// the expected string ending in a space.
TEST_F(HttpTest, PostWithoutContentTypeOrBody) {
    HttpRequest* r = makeRequest(m_server->url("/echo"), "EMPTY POST", m_receiver);
    r->setRequestType(HttpRequest::Type::POST);
    HttpClient::getInstance()->send(r);
    ASSERT_TRUE(pumpFor(1));
    EXPECT_TRUE(m_receiver->seen[0].succeed);
    // curl's default form type, and nothing after it.
    EXPECT_EQ(m_receiver->seen[0].body, "POST application/x-www-form-urlencoded ");
}

// Outcomes that are not a 200: whether the transfer completed and what code it reports.
struct OutcomeCase {
    const char* name;
    // A function rather than a string, because the server's port is not known until SetUp, long
    // after the cases are listed. Lambdas without captures convert to this pointer type.
    std::string (*url)(const TestServer&);
    // True means the transfer completed, whatever the status: a 404 with a body still counts. A
    // failed transfer carries code 0, since no status was received.
    bool succeed;
    long code;
};
// GoogleTest finds this by argument type and prints the case name on failure instead of the raw
// bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class HttpOutcomeTest : public HttpTest, public ::testing::WithParamInterface<OutcomeCase> {};

int unusedPort() {
    // Bind, read the port, close: nothing listens there afterwards.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the kernel assigns a free one, which is then read back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

TEST_P(HttpOutcomeTest, ReportsTransferAndStatus) {
    HttpRequest* r = makeRequest(GetParam().url(*m_server), GetParam().name, m_receiver);
    r->setConnectTimeoutMs(2000);
    // Far shorter than the server's 20-second hold, so the silent case ends by the client's own
    // limit and not by a late reply.
    r->setTotalTimeoutMs(400);
    HttpClient::getInstance()->send(r);
    ASSERT_TRUE(pumpFor(1));
    const auto& s = m_receiver->seen[0];
    EXPECT_EQ(s.succeed, GetParam().succeed);
    EXPECT_EQ(s.code, GetParam().code);
    // The error text and the success flag must agree: empty for a completed transfer, filled for a
    // failed one.
    EXPECT_EQ(s.error.empty(), GetParam().succeed) << s.error;
    EXPECT_EQ(s.thread, std::this_thread::get_id());
}

// The file case names a path that normally exists on a Unix host, so its failure comes from the
// scheme and not from a missing file. The malformed one has an IPv6 bracket that is never closed.
// Case names become part of the test names, so they must stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, HttpOutcomeTest,
    ::testing::Values(
        OutcomeCase{"NotFoundWithBody", [](const TestServer& s) { return s.url("/missing"); }, true, 404},
        OutcomeCase{
            "Refused",
            [](const TestServer&) { return "http://127.0.0.1:" + std::to_string(unusedPort()) + "/"; }, false,
            0},
        OutcomeCase{"TimedOut", [](const TestServer& s) { return s.url("/silent"); }, false, 0},
        OutcomeCase{"FileScheme", [](const TestServer&) { return std::string("file:///etc/passwd"); }, false,
                    0},
        OutcomeCase{"Malformed", [](const TestServer&) { return std::string("http://[::1"); }, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpTest, TheNotFoundBodyIsKept) {
    HttpClient::getInstance()->send(makeRequest(m_server->url("/missing"), "404", m_receiver));
    ASSERT_TRUE(pumpFor(1));
    EXPECT_EQ(m_receiver->seen[0].body, "nothing here");
}

TEST_F(HttpTest, TwoTransfersRunAtOnceAndCallBackInCompletionOrder) {
    // Closes the loop between the two routes: /second waits for /first to arrive, and /first waits
    // for this signal, sent from the second's callback. A client that queued transfers, or held
    // callbacks back to keep the sending order, could not finish either way.
    m_receiver->onEach = [this](const Receiver::Seen& s) {
        if (s.tag == "second") m_server->signal("release-first");
    };
    HttpClient* client = HttpClient::getInstance();
    client->send(makeRequest(m_server->url("/first"), "first", m_receiver));
    client->send(makeRequest(m_server->url("/second"), "second", m_receiver));
    EXPECT_EQ(client->getPendingCount(), 2u);
    ASSERT_TRUE(pumpFor(2));
    // pumpFor accepts more than two, so the exact count is checked before indexing.
    ASSERT_EQ(m_receiver->seen.size(), 2u);
    EXPECT_EQ(m_receiver->seen[0].tag, "second");
    EXPECT_EQ(m_receiver->seen[0].body, "second");
    EXPECT_EQ(m_receiver->seen[1].tag, "first");
    EXPECT_EQ(m_receiver->seen[1].body, "first");
    for (const auto& s : m_receiver->seen) EXPECT_EQ(s.thread, std::this_thread::get_id());
}

// The test drops its own reference right after sending, which leaves the client's as the one
// keeping the target alive. The flag must then flip once the callback has been delivered.
TEST_F(HttpTest, TheTargetLivesUntilItsCallbackRan) {
    HttpClient::getInstance()->send(makeRequest(m_server->url("/hello"), "hello", m_receiver));
    Receiver* target = m_receiver;
    m_receiver = nullptr;
    target->release();  // the screen went away while the request runs
    EXPECT_FALSE(m_receiverGone);
    size_t calls = 0;
    target->onEach = [&](const Receiver::Seen&) { ++calls; };
    // Waits on the flag and not on the receiver's list, because the receiver is freed during one
    // of these steps and may not be touched afterwards.
    ASSERT_TRUE(pumpUntil([&] { return m_receiverGone; }));
    EXPECT_EQ(calls, 1u);
}

TEST_F(HttpTest, FunctionCallbacksAndSendingFromACallback) {
    HttpClient* client = HttpClient::getInstance();
    std::vector<std::string> bodies;
    HttpRequest* first = HttpRequest::create();
    first->setUrl(m_server->url("/hello"));
    // Sends a second request from inside the first one's callback, so the client must accept new
    // work while it is delivering. Both lambdas capture bodies by reference, which holds because
    // the test waits for both before returning.
    first->setResponseCallback([&](HttpClient* c, HttpResponse* resp) {
        bodies.push_back(resp->getResponseDataString());
        HttpRequest* next = HttpRequest::create();
        next->setUrl(m_server->url("/missing"));
        next->setResponseCallback(
            [&](HttpClient*, HttpResponse* r2) { bodies.push_back(std::to_string(r2->getResponseCode())); });
        c->send(next);
    });
    client->send(first);
    ASSERT_TRUE(pumpUntil([&] { return bodies.size() >= 2; }));
    EXPECT_EQ(bodies, (std::vector<std::string>{"hello", "404"}));
}

// Refusal happens inside send: the pending count is 0 straight away, with no frame step. The leak
// check in TearDown also covers the refused request.
TEST_F(HttpTest, RequestsWithoutAUrlAreRefused) {
    HttpClient* client = HttpClient::getInstance();
    client->send(nullptr);
    client->send(makeRequest("", "no url", m_receiver));
    EXPECT_EQ(client->getPendingCount(), 0u);
}

// Shutting down with transfers in flight: nothing is called back, everything is released.
struct ShutdownCase {
    const char* name;
    // The two ways a game can end the client: directly, or by destroying the director, which has
    // to take the client down too.
    void (*shutdown)();
};
void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class HttpShutdownTest : public HttpTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(HttpShutdownTest, CancelsInFlightTransfers) {
    HttpClient* client = HttpClient::getInstance();
    client->send(makeRequest(m_server->url("/silent"), "silent", m_receiver));
    client->send(makeRequest(m_server->url("/first"), "held", m_receiver));
    client->send(makeRequest(m_server->url("/hello"), "quick", m_receiver));
    // The end of the frame that sent them: from now on only the client holds the requests.
    AutoreleasePool::instance().drain();
    // No frame steps here: the quick one finishes on the worker but is never delivered, and
    // must be dropped like the others.
    for (int i = 0; i < 2000 && m_server->requestsSeen() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(m_server->requestsSeen(), 3);
    // The third request has been seen, but its reply may still be on the way. The pause gives the
    // worker time to finish it, so shutdown meets a completed but undelivered response.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    Receiver* target = m_receiver;
    m_receiver = nullptr;
    int calls = 0;
    target->onEach = [&](const Receiver::Seen&) { ++calls; };
    // After this the client's references are the last ones. The target is still alive for the
    // check below but is gone after shutdown, so it must not be used from there on.
    target->release();
    EXPECT_FALSE(m_receiverGone);
    GetParam().shutdown();
    EXPECT_TRUE(m_receiverGone) << "the client still holds the callback target";
    EXPECT_EQ(calls, 0);

    // A fresh client on a fresh director works.
    Director::getInstance()->step(1 / 60.f);
    // Cleared before the new receiver takes the same flag, since the old one has just set it.
    m_receiverGone = false;
    m_receiver = new Receiver(&m_receiverGone);
    HttpClient::getInstance()->send(makeRequest(m_server->url("/hello"), "after", m_receiver));
    ASSERT_TRUE(pumpFor(1));
    EXPECT_EQ(m_receiver->seen[0].body, "hello");
}

INSTANTIATE_TEST_SUITE_P(Shutdown, HttpShutdownTest,
                         ::testing::Values(ShutdownCase{"Client", [] { HttpClient::destroyInstance(); }},
                                           ShutdownCase{"Director", [] { Director::destroyInstance(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The client is deleted while its own delivery code is still on the call stack. The further step
// afterwards shows that the director no longer calls into it, and the empty list shows that the
// silent request was dropped without a callback.
TEST_F(HttpTest, DestroyingTheClientFromItsOwnCallback) {
    HttpClient* client = HttpClient::getInstance();
    client->send(makeRequest(m_server->url("/silent"), "silent", m_receiver));
    HttpRequest* r = HttpRequest::create();
    r->setUrl(m_server->url("/hello"));
    bool called = false;
    r->setResponseCallback([&](HttpClient*, HttpResponse*) {
        called = true;
        HttpClient::destroyInstance();
    });
    client->send(r);
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    Director::getInstance()->step(1 / 60.f);
    EXPECT_TRUE(m_receiver->seen.empty());
}

}  // namespace

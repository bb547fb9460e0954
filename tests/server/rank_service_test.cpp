// The real mossbell-server over loopback, on both stores: many clients at once, a kill -9 in the
// middle of posts, slow and idle clients, malformed HTTP, the post limit, the request log, the
// drain on SIGTERM and two processes sharing one database.
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "ServerProcess.h"
#include "StoreFixture.h"

namespace {

Json::Value parse(const std::string& body) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errs;
    r->parse(body.data(), body.data() + body.size(), &v, &errs);
    return v;
}

const char* const UPLOAD = "/vardo/api/rank/uploadScore";
const char* const LIST = "/vardo/api/rank/mossbell/200";

// Awaits a condition with a generous limit instead of sleeping a fixed time.
template <typename F>
bool eventually(F f, double seconds = 30) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return f();
}

// One keep-alive GET on a connection we hold; the status, or 0 when no whole answer came.
int statusOn(RawConnection& c, const std::string& target) {
    if (!c.send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n")) return 0;
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
        std::string more = c.read(1, 10);
        if (more.empty()) return 0;
        head += more;
    }
    int status = 0, length = 0;
    if (std::sscanf(head.c_str(), "HTTP/1.1 %d", &status) != 1) return 0;
    auto at = head.find("Content-Length: ");
    if (at != std::string::npos) length = std::atoi(head.c_str() + at + 16);
    if (c.read(static_cast<size_t>(length), 10).size() != static_cast<size_t>(length)) return 0;
    return status;
}

}  // namespace

class RankServiceTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_store.reset();  // the server opens its own
    }
    bool startServer(ServerProcess& server, int& port, std::vector<std::string> extra = {}) {
        port = freeLoopbackPort();
        std::vector<std::string> args = {"--rank-port",   std::to_string(port),
                                         "--versus-port", "0",
                                         "--bind",        "127.0.0.1",
                                         "--threads",     "4",
                                         "--post-rate",   "0"};
        for (auto& a : storeArgs()) args.push_back(a);
        for (auto& a : extra) args.push_back(a);
        return server.start(args, port);
    }
    std::map<std::string, int> listed(int port) {
        std::map<std::string, int> out;
        HttpResult r = httpCall(port, "GET", LIST);
        EXPECT_EQ(r.status, 200) << r.body;
        Json::Value root = parse(r.body);
        for (const auto& e : root["socreRank"]) out[e["username"].asString()] = e["socre"].asInt();
        return out;
    }
};

TEST_P(RankServiceTest, FiftyConcurrentClientsLoseNothing) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    constexpr int CLIENTS = 50, POSTS = 10;
    std::atomic<int> bad{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; ++c)
        clients.emplace_back([&, c] {
            for (int i = 1; i <= POSTS; ++i) {
                HttpResult r =
                    httpCall(port, "POST", UPLOAD, postBody("client" + std::to_string(c), c * 100 + i));
                int rank = parse(r.body)["rank"].asInt();
                if (r.status != 200 || rank < 1 || rank > CLIENTS) ++bad;
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(bad.load(), 0);
    auto l = listed(port);
    ASSERT_EQ(l.size(), static_cast<size_t>(CLIENTS));
    for (int c = 0; c < CLIENTS; ++c) EXPECT_EQ(l["client" + std::to_string(c)], c * 100 + POSTS);
    // Ranks now follow the scores exactly.
    EXPECT_EQ(parse(httpCall(port, "POST", UPLOAD, postBody("client0", 0)).body)["rank"].asInt(), CLIENTS);
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

TEST_P(RankServiceTest, KillNineDuringPostsLosesNoAcknowledgedScore) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    constexpr int WRITERS = 8;
    std::mutex mutex;
    std::map<std::string, int> acked;  // the highest score each player was answered for
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([&, w] {
            for (int score = 1; !stop; ++score) {
                std::string name = "writer" + std::to_string(w) + "-" + std::to_string(score % 5);
                HttpResult r = httpCall(port, "POST", UPLOAD, postBody(name, score));
                if (r.status != 200 || !parse(r.body)["rank"].isInt()) break;  // the server is gone
                ++answered;
                std::lock_guard<std::mutex> lock(mutex);
                acked[name] = std::max(acked[name], score);
            }
        });
    ASSERT_TRUE(eventually([&] { return answered.load() >= 200; }, 120));
    EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
    stop = true;
    for (auto& t : writers) t.join();

    ServerProcess again;
    ASSERT_TRUE(startServer(again, port)) << again.log();
    auto l = listed(port);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(acked.empty());
    for (const auto& [name, score] : acked) EXPECT_GE(l[name], score) << name;
    EXPECT_EQ(again.stop(SIGTERM), 0);
}

TEST_P(RankServiceTest, KeptAliveListRequestsShareTheCachedAnswerAndFollowChanges) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    ASSERT_EQ(httpCall(port, "POST", UPLOAD, postBody("ann", 10)).status, 200);
    const std::string get = std::string("GET ") + LIST + " HTTP/1.1\r\nHost: x\r\n";
    // Pipelined on one connection: two answers kept alive, then one that closes.
    RawConnection conn(port);
    ASSERT_TRUE(conn.connected());
    ASSERT_TRUE(conn.send(get + "\r\n" + get + "\r\n" + get + "Connection: close\r\n\r\n"));
    std::string answers = conn.readAll(30);
    const std::string body = "{\"responseCode\":\"00\",\"socreRank\":[{\"username\":\"ann\",\"socre\":10}]}";
    const std::string kept = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(answers.substr(0, 2 * kept.size()), kept + kept) << answers;
    std::string last = answers.substr(2 * kept.size());
    EXPECT_EQ(last.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << last;
    EXPECT_NE(last.find("Connection: close\r\n"), std::string::npos) << last;
    EXPECT_EQ(last.substr(last.size() - body.size()), body);

    // A post between two requests of a kept-alive connection shows in the second answer.
    // The first answer is read before the post, which could otherwise be served first.
    RawConnection again(port);
    ASSERT_TRUE(again.send(get + "\r\n"));
    std::string first = again.read(kept.size(), 30);
    EXPECT_EQ(first, kept);
    ASSERT_EQ(httpCall(port, "POST", UPLOAD, postBody("bob", 20)).status, 200);
    ASSERT_TRUE(again.send(get + "Connection: close\r\n\r\n"));
    std::string second = again.readAll(30);
    EXPECT_NE(second.find("{\"username\":\"bob\",\"socre\":20},{\"username\":\"ann\",\"socre\":10}"),
              std::string::npos)
        << second;
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST_P(RankServiceTest, SlowIdleAndMalformedClientsAreCutOffWithoutHoldingOthers) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--request-timeout", "1"})) << server.log();

    // A body sent a byte at a time cannot hold the connection past the request timeout.
    RawConnection slow(port);
    ASSERT_TRUE(slow.connected());
    std::string body = postBody("slow", 5);
    ASSERT_TRUE(slow.send("POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n"));
    RawConnection idle(port);
    ASSERT_TRUE(idle.connected());
    // Others are served meanwhile.
    EXPECT_EQ(httpCall(port, "GET", "/healthz").status, 200);
    bool closed = false;
    for (size_t i = 0; i < body.size() - 1 && !closed; ++i) {
        if (!slow.send(body.substr(i, 1)))
            closed = true;
        else
            closed = slow.closedWithin(0.2);
    }
    EXPECT_TRUE(closed || slow.closedWithin(30));
    EXPECT_TRUE(idle.closedWithin(30));
    EXPECT_EQ(listed(port).count("slow"), 0u);

    struct Raw {
        const char* what;
        std::string bytes;
        const char* status;
    };
    const std::vector<Raw> cases = {
        {"garbage request line", "HELLO\r\n\r\n", "HTTP/1.1 400"},
        {"body over 4 KiB",
         "POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n" +
             std::string(5000, ' '),
         "HTTP/1.1 413"},
        {"chunked body over 4 KiB",
         "POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
         "chunked\r\n\r\n1400\r\n" +
             std::string(5120, ' ') + "\r\n0\r\n\r\n",
         "HTTP/1.1 413"},
        {"headers over 8 KiB",
         "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
    };
    for (const Raw& c : cases) {
        RawConnection conn(port);
        ASSERT_TRUE(conn.connected());
        conn.send(c.bytes);
        std::string answer = conn.readAll(30);
        EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.what << ": " << answer;
        EXPECT_NE(answer.find("\"error\""), std::string::npos) << c.what;
    }
    EXPECT_EQ(httpCall(port, "GET", "/healthz").status, 200);
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

TEST_P(RankServiceTest, PostLimitLogAndMetricsOverTheWire) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--post-rate", "1"})) << server.log();
    EXPECT_EQ(httpCall(port, "POST", UPLOAD, postBody("ann", 5)).status, 200);
    HttpResult limited = httpCall(port, "POST", UPLOAD, postBody("ann", 6));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.contentType, "application/json");
    HttpResult metrics = httpCall(port, "GET", "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.body.find("mossbell_rank_posts_limited_total 1\n"), std::string::npos) << metrics.body;
    EXPECT_NE(metrics.body.find("mossbell_rank_errors_total{endpoint=\"upload_score\"} 1\n"),
              std::string::npos);
    EXPECT_EQ(server.stop(SIGTERM), 0);
    std::string log = server.log();
    EXPECT_NE(log.find("rank 127.0.0.1 \"POST /vardo/api/rank/uploadScore\" 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("rank 127.0.0.1 \"POST /vardo/api/rank/uploadScore\" 429 "), std::string::npos) << log;
    EXPECT_NE(log.find("rank 127.0.0.1 \"GET /metrics\" 200 "), std::string::npos) << log;
}

TEST_P(RankServiceTest, SigtermFinishesTheRequestInFlightAndClosesIdleConnections) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--request-timeout", "60"})) << server.log();
    RawConnection idle(port);
    RawConnection busy(port);
    ASSERT_TRUE(idle.connected() && busy.connected());
    EXPECT_EQ(httpCall(port, "GET", "/healthz").status, 200);  // both connections are accepted by now
    std::string body = postBody("late", 77);
    ASSERT_TRUE(busy.send("POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 5)));
    std::thread term([&] { EXPECT_EQ(server.stop(SIGTERM), 0) << server.log(); });
    EXPECT_TRUE(idle.closedWithin(30));
    ASSERT_TRUE(busy.send(body.substr(5)));
    std::string answer = busy.readAll(30);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("{\"rank\":1}"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    term.join();

    ServerProcess again;
    ASSERT_TRUE(startServer(again, port)) << again.log();
    EXPECT_EQ(listed(port)["late"], 77);
    EXPECT_EQ(again.stop(SIGTERM), 0);
}

TEST_P(RankServiceTest, TwoProcessesOnOneStoreAgreeOnEveryRank) {
    ServerProcess a, b;
    int portA, portB;
    ASSERT_TRUE(startServer(a, portA)) << a.log();
    ASSERT_TRUE(startServer(b, portB)) << b.log();
    for (int i = 0; i < 20; ++i) {
        int port = i % 2 ? portA : portB;
        HttpResult r = httpCall(port, "POST", UPLOAD, postBody("p" + std::to_string(i), 1000 - i));
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(parse(r.body)["rank"].asInt(), i + 1);
    }
    // Each process's cached list catches up with posts made through the other.
    for (int port : {portA, portB})
        EXPECT_TRUE(eventually([&] { return listed(port).size() == 20u; })) << port;
    EXPECT_EQ(a.stop(SIGTERM), 0);
    EXPECT_EQ(b.stop(SIGTERM), 0);
}

TEST_P(RankServiceTest, RunningOutOfFileDescriptorsOnlyDelaysNewConnections) {
    ServerProcess server;
    server.setMaxFiles(48);
    int port;
    // The first connection is held open while the rest wait: no timeout may close it meanwhile.
    ASSERT_TRUE(startServer(server, port, {"--request-timeout", "60"})) << server.log();
    {
        std::vector<std::unique_ptr<RawConnection>> hog;
        for (int i = 0; i < 80; ++i) hog.push_back(std::make_unique<RawConnection>(port));
        // The ones beyond what the limit allows wait in the listen queue until connections close.
        ASSERT_TRUE(eventually([&] { return server.log().find("new ones wait") != std::string::npos; }))
            << server.log();
        // Descriptors are left for the store: a connection already in still gets its answer, even
        // when the store has to reconnect first (and the sanitizers still have room to work).
        dropStoreConnections();
        EXPECT_TRUE(eventually([&] { return statusOn(*hog[0], "/healthz") == 200; }, 10)) << server.log();
    }
    EXPECT_TRUE(eventually([&] { return httpCall(port, "GET", "/healthz").status == 200; })) << server.log();
    // Where accept did fail (something else took the descriptors), it waited between tries
    // instead of spinning on the error.
    std::string log = server.log();
    size_t failures = 0;
    for (size_t at = log.find("accept failed"); at != std::string::npos;
         at = log.find("accept failed", at + 1))
        ++failures;
    EXPECT_LT(failures, 1000u);
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

INSTANTIATE_FOR_EVERY_STORE(RankServiceTest);

TEST(ServerCommandLine, HelpIsQuotedInTheReadmeAndBadFlagsExitWithTwo) {
    char tmpl[] = "/tmp/mossbell-server-help-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string exe = MOSSBELL_SERVER_EXE;
    auto status = [&](const std::string& args) {
        int st = std::system((exe + " " + args + " >" + tmpl + " 2>&1").c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    auto output = [&] {
        std::ifstream in(tmpl);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    EXPECT_EQ(status("--help"), 0);
    const std::string help = output();
    std::ifstream readme(MOSSBELL_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    EXPECT_NE(text.str().find(help), std::string::npos) << "README.md does not quote mossbell-server --help";
    for (const char* bad : {"--rank-port 70000", "--rank-port x", "--post-rate -1", "--nope", "--data-dir",
                            "--threads 9999", "--rank-port 0 --versus-port 0"}) {
        EXPECT_EQ(status(bad), 2) << bad << ": " << output();
        EXPECT_NE(output().find("mossbell-server"), std::string::npos) << bad;
    }
    ::unlink(tmpl);
}

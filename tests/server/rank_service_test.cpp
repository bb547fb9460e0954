// The real mossbell-server over loopback, on both stores: many clients at once, a kill -9 in the
// middle of posts, slow and idle clients, malformed HTTP, the post limit, the request log, the
// drain on SIGTERM and two processes sharing one database.
#include <json/json.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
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

// Parse errors are dropped, so a caller notices a bad body only through the fields it then reads.
// An absent member reads as null and asInt() on null gives 0, which fails the rank checks below
// because ranks start at 1.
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

// Milliseconds a fresh-connection request takes, with its status.
std::pair<int, double> timedCall(int port, const std::string& target) {
    auto t0 = std::chrono::steady_clock::now();
    int status = httpCall(port, "GET", target).status;
    return {status, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()};
}

// The value of one metric line ("name{labels} value"), or -1 when it is not there.
double metricValue(const std::string& text, const std::string& series) {
    auto at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::atof(text.c_str() + at + series.size() + 2);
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
        std::vector<std::string> args = {"--rank-port", std::to_string(port), "--versus-port", "0", "--bind",
                                         "127.0.0.1", "--threads", "4", "--post-rate", "0",
                                         // These posts bring no replay.
                                         "--accept-unverified"};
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

// Client c posts c * 100 + 1 up to c * 100 + 10, so client 7 ends at 710 and no two clients'
// ranges overlap. That fixes the final order whatever way the threads interleave. The closing post
// of 0 cannot lower client0's best of 10, so it must be answered with the last rank, 50.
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
                // While the clients race, the exact rank depends on timing. Only its range is
                // certain, since no more than CLIENTS players ever exist.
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
    constexpr int WRITERS = 16;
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
    if (GetParam() == "sqlite") {
        // The kill comes among posts that share commits.
        std::string m = httpCall(port, "GET", "/metrics").body;
        EXPECT_LT(metricValue(m, "mossbell_rank_post_commits_total"),
                  metricValue(m, "mossbell_rank_requests_total{endpoint=\"upload_score\"}"));
    }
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

// Posts that arrive while the store is busy go in together once it is free (on SQLite in one
// transaction): each is answered only then, with its own rank right after its own post, and
// one the database refuses gets its error without costing the others theirs. All the posts of
// a round tie, so their ranks follow the order they were committed in, which the list shows.
TEST_P(RankServiceTest, PostsArrivingTogetherAreEachAnsweredWithTheirOwnOutcome) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    ASSERT_EQ(httpCall(port, "POST", UPLOAD, postBody("ann", 1000)).status, 200);
    refuseNamesStartingWith("cursed", m_dir + "/data/rank.sqlite3");
    if (HasFatalFailure()) return;
    sqlite3* other = nullptr;
    std::function<void()> stall, resume;
    if (GetParam() == "sqlite") {
        ASSERT_EQ(sqlite3_open((m_dir + "/data/rank.sqlite3").c_str(), &other), SQLITE_OK);
        stall = [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", 0, 0, 0), SQLITE_OK); };
        resume = [&] { sqlite3_exec(other, "ROLLBACK", 0, 0, 0); };
    } else {
        stall = [&] {
            ASSERT_TRUE(m_pg->openSession(m_url, "BEGIN; LOCK TABLE rank_scores IN EXCLUSIVE MODE"));
        };
        resume = [&] { m_pg->closeSession(); };
    }
    auto metric = [&](const char* series) {
        return metricValue(httpCall(port, "GET", "/metrics").body, series);
    };
    struct Case {
        const char* what;
        int good, refused;
    };
    const Case cases[] = {
        {"none refused", 12, 0}, {"one refused", 8, 1}, {"several refused", 5, 3}, {"all refused", 0, 4}};
    int above = 1;  // ann, and every earlier round's players: each round ties below the last
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const int score = 900 - static_cast<int>(k) * 10;
        std::vector<std::string> names;
        for (int i = 0; i < c.good + c.refused; ++i)
            names.push_back((i % 3 == 1 && c.refused > i / 3) || c.good == 0
                                ? "cursed" + std::to_string(k) + "-" + std::to_string(i)
                                : "r" + std::to_string(k) + "-" + std::to_string(i));
        double commitsBefore = metric("mossbell_rank_post_commits_total");
        stall();
        if (HasFatalFailure()) return;
        std::vector<std::unique_ptr<RawConnection>> conns;
        for (const std::string& name : names) {
            std::string body = postBody(name, score);
            conns.push_back(std::make_unique<RawConnection>(port));
            EXPECT_TRUE(conns.back()->send(std::string("POST ") + UPLOAD +
                                           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\n\r\n" + body));
        }
        // Every post waits for the store before it is let go (the store's busy wait is 5 s).
        bool allIn = eventually(
            [&] { return metric("mossbell_rank_posts_in_flight") == static_cast<double>(names.size()); }, 4);
        resume();
        ASSERT_TRUE(allIn) << c.what << "\n" << server.log();
        // SQLite commits the posts of a round one after another, so their ranks follow that
        // order and no two are alike. PostgreSQL orders ties by a sequence taken before the
        // commits, which may finish in another order: there each rank is only within the round.
        bool oneWriter = GetParam() == "sqlite";
        std::map<int, std::string> byRank;
        int refusedAnswers = 0, ranked = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            std::string answer = conns[i]->readAll(30);
            int status = 0;
            std::sscanf(answer.c_str(), "HTTP/1.1 %d", &status);
            auto at = answer.find("\r\n\r\n");
            Json::Value body = parse(at == std::string::npos ? "" : answer.substr(at + 4));
            if (names[i].rfind("cursed", 0) == 0) {
                EXPECT_EQ(status, 503) << c.what << ": " << names[i] << "\n" << answer;
                ++refusedAnswers;
                continue;
            }
            EXPECT_EQ(status, 200) << c.what << ": " << names[i] << "\n" << answer;
            int rank = body["rank"].asInt();
            ++ranked;
            EXPECT_GT(rank, above) << c.what << ": " << names[i];
            EXPECT_LE(rank, above + c.good) << c.what << ": " << names[i];
            if (oneWriter) {
                EXPECT_TRUE(byRank.emplace(rank, names[i]).second)
                    << c.what << ": two posts answered rank " << rank;
            }
        }
        EXPECT_EQ(refusedAnswers, c.refused) << c.what;
        EXPECT_EQ(ranked, c.good) << c.what;
        // The list holds the round below the earlier ones, in the order of the answers, and
        // none of the refused.
        HttpResult listed = httpCall(port, "GET", LIST);
        Json::Value rows = parse(listed.body)["socreRank"];
        ASSERT_EQ(rows.size(), static_cast<unsigned>(above + c.good)) << c.what << "\n" << listed.body;
        for (int r = above; r < above + c.good; ++r)
            EXPECT_EQ(rows[r]["socre"].asInt(), score) << c.what << ": row " << r;
        for (const auto& [rank, name] : byRank)
            EXPECT_EQ(rows[rank - 1]["username"].asString(), name) << c.what;
        above += c.good;
        if (GetParam() == "sqlite" && names.size() > 2) {
            // The waiting posts shared commits (a refused one had its group retried one by one).
            EXPECT_LT(metric("mossbell_rank_post_commits_total") - commitsBefore,
                      static_cast<double>(names.size()))
                << c.what;
        }
    }
    if (other) sqlite3_close(other);
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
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
        {"body over 1 MiB",
         "POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: 1049600\r\n\r\n" +
             std::string(1049600, ' '),
         "HTTP/1.1 413"},
        {"chunked body over 1 MiB",
         "POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
         "chunked\r\n\r\n100400\r\n" +
             std::string(0x100400, ' ') + "\r\n0\r\n\r\n",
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
    // The newline in the pattern keeps a count of 1 from also matching 10 or 12. The refused post
    // is expected in both counters, as limited and as an upload error.
    EXPECT_NE(metrics.body.find("mossbell_rank_posts_limited_total 1\n"), std::string::npos) << metrics.body;
    EXPECT_NE(metrics.body.find("mossbell_rank_errors_total{endpoint=\"upload_score\"} 1\n"),
              std::string::npos);
    EXPECT_EQ(server.stop(SIGTERM), 0);
    // Read after the process has exited, when it can add no more lines.
    std::string log = server.log();
    EXPECT_NE(log.find("rank 127.0.0.1 \"POST /vardo/api/rank/uploadScore\" 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("rank 127.0.0.1 \"POST /vardo/api/rank/uploadScore\" 429 "), std::string::npos) << log;
    EXPECT_NE(log.find("rank 127.0.0.1 \"GET /metrics\" 200 "), std::string::npos) << log;
}

TEST_P(RankServiceTest, SigtermFinishesTheRequestInFlightAndClosesIdleConnections) {
    ServerProcess server;
    int port;
    // With a 60 second timeout, an idle connection that closes within 30 seconds was closed by the
    // shutdown and not by the timeout.
    ASSERT_TRUE(startServer(server, port, {"--request-timeout", "60"})) << server.log();
    RawConnection idle(port);
    RawConnection busy(port);
    ASSERT_TRUE(idle.connected() && busy.connected());
    EXPECT_EQ(httpCall(port, "GET", "/healthz").status, 200);  // both connections are accepted by now
    std::string body = postBody("late", 77);
    ASSERT_TRUE(busy.send("POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 5)));
    // stop() waits for the server to exit, and the server is waiting for the rest of busy's body,
    // which this thread still has to send. Calling it here directly would block both.
    std::thread term([&] { EXPECT_EQ(server.stop(SIGTERM), 0) << server.log(); });
    // The idle connection closing shows that the drain has begun, so the rest of the body below
    // really arrives during shutdown.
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
        // Odd posts go to a and even ones to b, with falling scores, so each new player comes
        // last. Post 3 sends 997 to a and must get rank 4; a process that knew only its own posts
        // would answer 2.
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

// The store stops answering for a while: for SQLite another process holds the write lock, for
// PostgreSQL the database's processes are stopped (SIGSTOP) and then a table lock is held. The
// cached list and /healthz answer at once all along, the post waiting on the store answers once
// the store does, and /healthz tells which is which.
TEST_P(RankServiceTest, AStalledStoreLeavesTheListAndHealthAnswering) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    ASSERT_EQ(httpCall(port, "POST", UPLOAD, postBody("ann", 10)).status, 200);
    ASSERT_EQ(listed(port)["ann"], 10);
    auto stalledAndBack = [&](const char* what, const std::function<void()>& stall,
                              const std::function<void()>& resume, bool healthDown) {
        stall();
        std::string body = postBody("bob", 20);
        RawConnection waiting(port);
        ASSERT_TRUE(waiting.send("POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body));
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        bool sawDown = false;
        while (std::chrono::steady_clock::now() < until) {
            auto [listStatus, listMs] = timedCall(port, LIST);
            EXPECT_EQ(listStatus, 200) << what;
            EXPECT_LT(listMs, 1000) << what;
            auto [healthStatus, healthMs] = timedCall(port, "/healthz");
            EXPECT_TRUE(healthStatus == 200 || healthStatus == 503) << what << ": " << healthStatus;
            EXPECT_LT(healthMs, 1000) << what;
            sawDown |= healthStatus == 503;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (healthDown) {
            EXPECT_TRUE(sawDown) << what << ": /healthz said ok while the store hung";
        }
        resume();
        std::string answer = waiting.read(12, 30);
        EXPECT_EQ(answer, "HTTP/1.1 200") << what << "\n" << server.log();
        EXPECT_TRUE(eventually([&] { return httpCall(port, "GET", "/healthz").status == 200; })) << what;
        EXPECT_TRUE(eventually([&] { return listed(port)["bob"] == 20; })) << what;
        ASSERT_EQ(httpCall(port, "POST", UPLOAD, postBody("bob", 0)).status, 200);  // for the next round
    };
    if (GetParam() == "sqlite") {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir + "/data/rank.sqlite3").c_str(), &other), SQLITE_OK);
        stalledAndBack(
            "write lock held", [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", 0, 0, 0), SQLITE_OK); },
            [&] { sqlite3_exec(other, "ROLLBACK", 0, 0, 0); }, false);
        sqlite3_close(other);
    } else {
        std::vector<int> pids = m_pg->serverPids(m_url);
        ASSERT_GE(pids.size(), 2u);
        stalledAndBack(
            "database stopped",
            [&] {
                for (int pid : pids) ::kill(pid, SIGSTOP);
            },
            [&] {
                for (int pid : pids) ::kill(pid, SIGCONT);
            },
            true);
        stalledAndBack(
            "table locked",
            [&] {
                ASSERT_TRUE(
                    m_pg->openSession(m_url, "BEGIN; LOCK TABLE rank_scores IN ACCESS EXCLUSIVE MODE"));
            },
            [&] { m_pg->closeSession(); }, false);
    }
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

// A store that answers every post with an error (its table gone) is not healthy, however well
// it answers pings; it is again once posts work.
TEST_P(RankServiceTest, HealthIsDownWhilePostsFail) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    ASSERT_EQ(httpCall(port, "POST", UPLOAD, postBody("ann", 10)).status, 200);
    std::function<void(const char*)> run;
    sqlite3* other = nullptr;
    if (GetParam() == "sqlite") {
        ASSERT_EQ(sqlite3_open((m_dir + "/data/rank.sqlite3").c_str(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 5000);
        run = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(other, sql, 0, 0, 0), SQLITE_OK) << sql; };
    } else {
        run = [&](const char* sql) { ASSERT_TRUE(m_pg->openSession(m_url, sql)) << sql; };
    }
    run("ALTER TABLE rank_scores RENAME TO rank_scores_away");
    EXPECT_EQ(httpCall(port, "POST", UPLOAD, postBody("bob", 20)).status, 503);
    EXPECT_EQ(httpCall(port, "GET", "/healthz").status, 503);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // pings come and go meanwhile
    EXPECT_EQ(httpCall(port, "GET", "/healthz").status, 503);
    run("ALTER TABLE rank_scores_away RENAME TO rank_scores");
    EXPECT_TRUE(eventually([&] { return httpCall(port, "GET", "/healthz").status == 200; })) << server.log();
    EXPECT_EQ(httpCall(port, "POST", UPLOAD, postBody("bob", 20)).status, 200);
    if (other) sqlite3_close(other);
    if (m_pg) m_pg->closeSession();
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

// SIGTERM while the server is stopped with connections and their posts waiting in the listen
// queue: each is taken in and answered before the process exits, and each is kept.
TEST_P(RankServiceTest, SigtermAnswersThePostsWaitingInTheListenQueue) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    ASSERT_EQ(httpCall(port, "GET", "/healthz").status, 200);
    server.signal(SIGSTOP);
    constexpr int WAITING = 8;
    std::vector<std::unique_ptr<RawConnection>> queued;
    for (int i = 0; i < WAITING; ++i) {
        queued.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(queued.back()->connected());
        std::string body = postBody("queued" + std::to_string(i), 100 + i);
        ASSERT_TRUE(
            queued.back()->send("POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
    }
    server.signal(SIGTERM);
    server.signal(SIGCONT);
    for (int i = 0; i < WAITING; ++i) {
        std::string answer = queued[static_cast<size_t>(i)]->readAll(30);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << i << ": " << answer << "\n" << server.log();
        EXPECT_NE(answer.find("{\"rank\":"), std::string::npos) << i;
    }
    // It ends by itself, the drain done (signal 0 only waits).
    EXPECT_EQ(server.stop(0), 0) << server.log();

    ServerProcess again;
    ASSERT_TRUE(startServer(again, port)) << again.log();
    auto l = listed(port);
    for (int i = 0; i < WAITING; ++i) EXPECT_EQ(l["queued" + std::to_string(i)], 100 + i) << i;
    EXPECT_EQ(again.stop(SIGTERM), 0);
}

// One address may keep --max-per-address connections; more are closed at once, and a place
// that frees up can be taken again.
TEST_P(RankServiceTest, OneAddressKeepsAtMostItsShareOfConnections) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--max-per-address", "3", "--request-timeout", "60"}))
        << server.log();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        ASSERT_EQ(statusOn(*held.back(), "/healthz"), 200) << i;
    }
    RawConnection extra(port);
    EXPECT_TRUE(extra.closedWithin(10));
    held.pop_back();
    EXPECT_TRUE(eventually([&] {
        RawConnection again(port);
        return statusOn(again, "/healthz") == 200;
    })) << server.log();
    held.clear();
    EXPECT_TRUE(eventually([&] {
        return metricValue(httpCall(port, "GET", "/metrics").body,
                           "mossbell_rank_refused_per_address_total") >= 1;
    }));
    EXPECT_NE(server.log().find("--max-per-address"), std::string::npos);
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

// What the client sees at the edges of HTTP: a request not whole in time gets its 408, a
// client that asks for 100-continue gets it before it sends the body, and a client that
// resets mid-request is counted as a reset, not as a bad request.
TEST_P(RankServiceTest, TimeoutsContinuesAndResetsOverTheWire) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--request-timeout", "0.5"})) << server.log();
    {
        RawConnection slow(port);
        ASSERT_TRUE(
            slow.send("POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n{"));
        std::string answer = slow.readAll(30);
        EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    }
    {
        RawConnection asks(port);
        std::string body = postBody("patient", 9);
        ASSERT_TRUE(
            asks.send("POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                      "Content-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n"));
        EXPECT_EQ(asks.read(25, 10), "HTTP/1.1 100 Continue\r\n\r\n");
        ASSERT_TRUE(asks.send(body));
        EXPECT_EQ(asks.read(12, 10), "HTTP/1.1 200");
    }
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const char part[] =
            "POST /vardo/api/rank/uploadScore HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n{";
        ASSERT_GT(::send(fd, part, sizeof part - 1, 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        linger hard{1, 0};  // close with a reset
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
    }
    EXPECT_TRUE(eventually([&] {
        return metricValue(httpCall(port, "GET", "/metrics").body, "mossbell_rank_resets_total") == 1;
    })) << httpCall(port, "GET", "/metrics").body;
    std::string metrics = httpCall(port, "GET", "/metrics").body;
    EXPECT_EQ(metricValue(metrics, "mossbell_rank_errors_total{endpoint=\"other\"}"), 1)
        << metrics;  // the 408
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
}

INSTANTIATE_FOR_EVERY_STORE(RankServiceTest);

// A damaged database file is refused at start with a clear message, instead of being ranked
// from.
TEST(RankServiceDamagedStore, ADamagedSqliteFileIsRefusedAtStart) {
    char tmpl[] = "/tmp/mossbell-rank-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string file = dir + "/" + mossbell::server::SqliteRankStore::FILE_NAME;
    {
        std::string error;
        auto store = mossbell::server::SqliteRankStore::open(file, error);
        ASSERT_NE(store, nullptr) << error;
        for (int i = 0; i < 3000; ++i) store->postScore("mossbell", "player" + std::to_string(i), i);
    }
    {
        // Garbage over a page in the middle of the rankings, past the file's header.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096 * 8);
        std::string junk(4096, '\xa5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    ServerProcess server;
    int port = freeLoopbackPort();
    EXPECT_FALSE(server.start(
        {"--rank-port", std::to_string(port), "--versus-port", "0", "--bind", "127.0.0.1", "--data-dir", dir},
        port));
    EXPECT_FALSE(server.running());
    std::string log = server.log();
    EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("refusing to rank from it"), std::string::npos) << log;
    std::system(("rm -rf " + dir).c_str());
}

TEST(ServerCommandLine, HelpIsQuotedInTheReadmeAndBadFlagsExitWithTwo) {
    char tmpl[] = "/tmp/mossbell-server-help-XXXXXX";
    // mkstemp() fills in the X's and creates the file. Only the name is needed, as the shell
    // reopens it for each run.
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string exe = MOSSBELL_SERVER_EXE;
    // Each run overwrites the file, so output() shows the latest command only. A death by signal
    // gives -1, which matches no expected status.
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
    // The help must appear in the README as one unbroken piece, so any change to its wording or
    // line breaks has to be copied there.
    EXPECT_NE(text.str().find(help), std::string::npos) << "README.md does not quote mossbell-server --help";
    for (const char* bad : {"--rank-port 70000", "--rank-port x", "--post-rate -1", "--nope", "--data-dir",
                            "--threads 9999", "--rank-port 0 --versus-port 0"}) {
        EXPECT_EQ(status(bad), 2) << bad << ": " << output();
        EXPECT_NE(output().find("mossbell-server"), std::string::npos) << bad;
    }
    ::unlink(tmpl);
}

// Verified score posts over loopback: replays recorded by the real game (mossbell --headless
// --autoplay) are played again by the server's verifier processes before anything ranks.
#include <json/json.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "Replay/CReplay.h"
#include "ServerProcess.h"
#include "StoreFixture.h"
#include "server/rank/PostedReplay.h"

namespace {

const char* const UPLOAD = "/vardo/api/rank/uploadScore";
const char* const LIST = "/vardo/api/rank/mossbell/200";
const char* const REPLAY = "/vardo/api/rank/mossbell/replay/";
// Both keys have the form the last test accepts, 64 lowercase characters, and differ from each
// other, so they can stand for two players.
const std::string KEY_A(64, 'a');
const std::string KEY_B = std::string(63, 'b') + "c";

// The parse result is not checked. A body that is not JSON can leave the value null, whose
// asString() is empty and asInt() is 0, so the caller's own expectation reports the failure.
Json::Value parse(const std::string& body) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errs;
    r->parse(body.data(), body.data() + body.size(), &v, &errs);
    return v;
}

// Polled often: a replay's child process lives only a moment.
constexpr std::chrono::milliseconds POLL{2};

// Takes three bytes as one 24-bit number and writes it as four 6-bit indexes into the alphabet:
// "Man" is 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
std::string base64(const std::string& bytes) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The uint8_t casts matter where char is signed: without them a byte such as 0xff would
        // extend to -1 and overwrite the bits of its neighbours.
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s : {18, 12, 6, 0}) out += A[(n >> s) & 63];
    }
    // The loop leaves zero, one or two bytes. One byte fills two characters ("M" gives "TQ=="),
    // two bytes fill three ("Ma" gives "TWE="), and zero adds nothing. The unused low bits stay 0,
    // which the strict decoder requires.
    if (i + 1 == bytes.size()) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        out += A[(n >> 18) & 63];
        out += A[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += A[(n >> 18) & 63];
        out += A[(n >> 12) & 63];
        out += A[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Score, replay and key are separate arguments so that a test can make them contradict each other.
// The replay may hold any bytes because it is encoded, but the name and key go in unescaped and
// must not contain quotes or backslashes. The spelling "socre" is part of the request, like
// "socreRank" in the list, so it cannot change here alone.
std::string verifiedPost(const std::string& name, long long score, const std::string& replay,
                         const std::string& key) {
    return "{\"gameName\":\"mossbell\",\"playerName\":\"" + name + "\",\"socre\":" + std::to_string(score) +
           ",\"replay\":\"" + base64(replay) + "\",\"playerKey\":\"" + key + "\"}";
}

// A classic game played by the built-in player for `frames` frames, as the game recorded it.
std::string recordGame(int frames) {
    // mkdtemp writes the chosen name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mossbell-verify-game-XXXXXX";
    if (!mkdtemp(tmpl)) return {};
    std::string dir = tmpl;
    std::string cmd = std::string(MOSSBELL_EXE) + " --headless --autoplay --scene game --frames " +
                      std::to_string(frames) + " --data-dir " + dir + " > /dev/null 2>&1";
    // Stays empty when the game exits with an error or leaves no recording; SetUp and the tests
    // using the long game check for that.
    std::string bytes;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream f(dir + "/replays/last-0.mbr", std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        bytes = s.str();
    }
    // The recording is already in memory by now, so the directory can go whether or not the game
    // succeeded.
    std::filesystem::remove_all(dir);
    return bytes;
}

// A replay that does not decode only records a failure here, and the caller carries on with
// whatever was decoded.
CReplay decoded(const std::string& bytes) {
    CReplay r;
    std::string error;
    EXPECT_TRUE(r.decode(bytes, &error)) << error;
    return r;
}

// The replay's verifier processes: the server's children.
std::vector<int> childrenOf(int pid) {
    // Linux lists children per thread, under the thread that forked them, so every task directory
    // of the process is read. The process has to exist: this iterator is built without an error
    // code and throws when the directory is missing. The result has no promised order.
    std::vector<int> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream f(task.path() / "children");
        int c;
        while (f >> c) out.push_back(c);
    }
    return out;
}

// The descriptors of `pid` that are sockets.
int socketsOf(int pid) {
    // Each entry in the fd directory is a link, and a socket's link text starts with "socket:". A
    // descriptor closed between listing and reading gives an empty path and is not counted; a pid
    // without such a directory gives 0.
    int n = 0;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (std::filesystem::read_symlink(fd.path(), ec).string().rfind("socket:", 0) == 0) ++n;
    return n;
}

}  // namespace

class RankVerifyTest : public StoreTest {
protected:
    // Recording means playing a whole game, so it is done once for the suite and the tests share
    // the bytes, working on copies when they edit. The second game runs 24 times as many frames,
    // which keeps a verifier busy long enough for a test to catch it in the middle of a replay.
    static void SetUpTestSuite() {
        s_game = new std::string(recordGame(1500));
        s_long = new std::string(recordGame(36000));
    }
    static void TearDownTestSuite() {
        delete s_game;
        delete s_long;
    }
    void SetUp() override {
        StoreTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so it has
        // to be checked again before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        m_store.reset();  // the server opens its own
        ASSERT_FALSE(s_game->empty()) << "the game recorded no replay";
        // The score comes from the recording itself, so a post with m_score agrees with what the
        // replay claims.
        m_score = decoded(*s_game).end.score;
        ASSERT_GT(m_score, 0);
    }
    bool startServer(ServerProcess& server, int& port, std::vector<std::string> extra = {}) {
        port = freeLoopbackPort();
        std::vector<std::string> args = {"--rank-port", std::to_string(port), "--versus-port", "0", "--bind",
                                         "127.0.0.1", "--post-rate", "0", "--verifiers", "2",
                                         // A sanitizer's build plays many times slower.
                                         "--verify-cpu-seconds", "120", "--verify-wall-seconds", "120"};
        for (auto& a : storeArgs()) args.push_back(a);
        // Extra arguments go last so that they override the defaults: a test passing "--verifiers
        // 1" relies on it winning over the 2 above, and one test asserts that exactly one child is
        // running.
        for (auto& a : extra) args.push_back(a);
        return server.start(args, port);
    }
    Json::Value list(int port) {
        HttpResult r = httpCall(port, "GET", LIST);
        EXPECT_EQ(r.status, 200) << r.body;
        return parse(r.body)["socreRank"];
    }

    static std::string* s_game;
    static std::string* s_long;
    int m_score = 0;
};

std::string* RankVerifyTest::s_game = nullptr;
std::string* RankVerifyTest::s_long = nullptr;

TEST_P(RankVerifyTest, ARecordedGameVerifiesRanksAndIsServedBack) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    HttpResult r = httpCall(port, "POST", UPLOAD, verifiedPost("ann", m_score, *s_game, KEY_A));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(parse(r.body)["rank"].asInt(), 1);
    // An unverified name beside it, under --accept-unverified in a second process on the store.
    ServerProcess lax;
    int laxPort;
    ASSERT_TRUE(startServer(lax, laxPort, {"--accept-unverified"})) << lax.log();
    ASSERT_EQ(httpCall(laxPort, "POST", UPLOAD, postBody("bob", 5)).status, 200);

    // The second row was written through another process, so this service is asked repeatedly
    // until its list shows it.
    ASSERT_TRUE(eventually([&] { return list(port).size() == 2u; }, 30, POLL));
    Json::Value rows = list(port);
    EXPECT_EQ(rows[0]["username"].asString(), "ann");
    EXPECT_TRUE(rows[0]["replay"].asBool());
    EXPECT_FALSE(rows[1].isMember("replay")) << rows[1];

    HttpResult back = httpCall(port, "GET", std::string(REPLAY) + "ann");
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.contentType, "application/octet-stream");
    // Compared inside EXPECT_TRUE so that a mismatch prints a size instead of the binary replay.
    EXPECT_TRUE(back.body == *s_game) << "served " << back.body.size() << " bytes";
    // A ranked player without a replay and an unknown player both answer 404, while a malformed
    // percent escape is a bad request, 400.
    EXPECT_EQ(httpCall(port, "GET", std::string(REPLAY) + "bob").status, 404);
    EXPECT_EQ(httpCall(port, "GET", std::string(REPLAY) + "nobody").status, 404);
    EXPECT_EQ(httpCall(port, "GET", std::string(REPLAY) + "%zz").status, 400);

    // The expected count is 1 although two scores are listed: the other was posted to the second
    // process, without a replay.
    std::string metrics = httpCall(port, "GET", "/metrics").body;
    EXPECT_NE(metrics.find("mossbell_rank_verifications_total{outcome=\"verified\"} 1"), std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("mossbell_rank_verification_seconds_count 1"), std::string::npos);
    // The key is never kept or told.
    EXPECT_EQ(server.log().find(KEY_A), std::string::npos);
    EXPECT_EQ(server.stop(SIGTERM), 0);
    EXPECT_EQ(lax.stop(SIGTERM), 0);
}

TEST_P(RankVerifyTest, EditedReplaysAreRefusedAndNotRanked) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port)) << server.log();
    CReplay game = decoded(*s_game);
    ASSERT_FALSE(game.inputs.empty());
    struct Case {
        const char* what;
        std::function<void(CReplay&)> edit;
        // Added to the score in the request only. With a raised claim it is also 100, so that
        // request and replay agree and only playing the game again can expose the difference; in
        // the last case the replay is untouched and the request alone is wrong.
        int postedScoreDelta;
    };
    const std::vector<Case> cases = {
        {"one input moved a cell over",
         [](CReplay& r) {
             // Moves the start and end of every touch, not just one. The shift is towards the
             // middle, so x = 400 becomes 300 and x = 200 becomes 300, and neither is pushed off a
             // side.
             for (auto& in : r.inputs)
                 if (in.kind == CReplay::TOUCH_BEGAN || in.kind == CReplay::TOUCH_ENDED) {
                     in.x = in.x > 360 ? in.x - 100 : in.x + 100;
                 }
         },
         0},
        {"one input dropped", [](CReplay& r) { r.inputs.erase(r.inputs.begin()); }, 0},
        {"one frame time longer", [](CReplay& r) { r.frameTimes[r.frameTimes.size() / 3] *= 8; }, 0},
        {"the claimed score raised", [](CReplay& r) { r.end.score += 100; }, 100},
        {"the posted score beside the replay's", [](CReplay&) {}, 100},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh copy, so changes do not add up. Encoding the result again keeps
        // the file well formed, which leaves the content as the reason for the refusal.
        CReplay edited = game;
        c.edit(edited);
        std::string bytes = edited.encode();
        ASSERT_FALSE(bytes.empty()) << c.what;
        HttpResult r =
            httpCall(port, "POST", UPLOAD, verifiedPost("eve", m_score + c.postedScoreDelta, bytes, KEY_A));
        EXPECT_EQ(r.status, 422) << c.what << ": " << r.body;
        EXPECT_FALSE(parse(r.body)["error"].asString().empty()) << c.what;
    }
    // Not a replay at all, and no replay.
    EXPECT_EQ(httpCall(port, "POST", UPLOAD, verifiedPost("eve", 5, "not a replay", KEY_A)).status, 422);
    EXPECT_EQ(httpCall(port, "POST", UPLOAD, postBody("eve", 5)).status, 422);
    EXPECT_TRUE(list(port).empty());
    EXPECT_EQ(httpCall(port, "GET", std::string(REPLAY) + "eve").status, 404);
    // Fields that are not what the game sends are 400.
    std::string body = verifiedPost("eve", m_score, *s_game, "ABC");
    EXPECT_EQ(httpCall(port, "POST", UPLOAD, body).status, 400);
    body = verifiedPost("eve", m_score, *s_game, KEY_A);
    // The offset 10 is the length of "replay":" with its quotes and colon, so the first character
    // of the encoded data is replaced by one outside the base64 alphabet.
    body.replace(body.find("\"replay\":\"") + 10, 1, "*");
    EXPECT_EQ(httpCall(port, "POST", UPLOAD, body).status, 400);
    EXPECT_TRUE(list(port).empty());
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST_P(RankVerifyTest, ANameBindsToItsFirstKeyAcrossTwoServices) {
    ServerProcess a, b;
    int portA, portB;
    ASSERT_TRUE(startServer(a, portA)) << a.log();
    ASSERT_TRUE(startServer(b, portB)) << b.log();
    // Both at once: exactly one key gets the name, and both services say which.
    auto first = std::async(std::launch::async, [&] {
        return httpCall(portA, "POST", UPLOAD, verifiedPost("cat", m_score, *s_game, KEY_A));
    });
    auto second = std::async(std::launch::async, [&] {
        return httpCall(portB, "POST", UPLOAD, verifiedPost("cat", m_score, *s_game, KEY_B));
    });
    HttpResult ra = first.get(), rb = second.get();
    // Two 200 answers would mean that both services found the name free before either had claimed
    // it, so looking up and claiming must act as one step in the shared store.
    ASSERT_TRUE((ra.status == 200 && rb.status == 403) || (ra.status == 403 && rb.status == 200))
        << ra.status << " " << ra.body << " / " << rb.status << " " << rb.body;
    const std::string& owner = ra.status == 200 ? KEY_A : KEY_B;
    const std::string& other = ra.status == 200 ? KEY_B : KEY_A;
    // The losing key must be refused by the service that did not handle the winning post too, and
    // the owner must be able to post the same score again through either one.
    for (int port : {portA, portB}) {
        EXPECT_EQ(httpCall(port, "POST", UPLOAD, verifiedPost("cat", m_score, *s_game, other)).status, 403);
        EXPECT_EQ(httpCall(port, "POST", UPLOAD, verifiedPost("cat", m_score, *s_game, owner)).status, 200);
    }
    // The other player still posts, under a name of their own.
    EXPECT_EQ(httpCall(portB, "POST", UPLOAD, verifiedPost("dog", m_score, *s_game, other)).status, 200);
    EXPECT_EQ(a.stop(SIGTERM), 0);
    EXPECT_EQ(b.stop(SIGTERM), 0);
}

TEST_P(RankVerifyTest, AVerifierKilledMidReplayAnswers503AndRanksNothing) {
    ASSERT_FALSE(s_long->empty());
    int longScore = decoded(*s_long).end.score;
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--verifiers", "1"})) << server.log();
    std::vector<int> workers = childrenOf(server.pid());
    ASSERT_FALSE(workers.empty());
    auto posted = std::async(std::launch::async, [&] {
        return httpCall(port, "POST", UPLOAD, verifiedPost("fox", longScore, *s_long, KEY_A));
    });
    // The worker forks a child for each replay: once it is there, the replay is under way.
    int worker = 0;
    // The process tree is service, worker, then one child per replay. A worker that has a child is
    // therefore the one to kill; killing it earlier would test an idle worker instead.
    ASSERT_TRUE(eventually(
        [&] {
            for (int w : childrenOf(server.pid()))
                if (!childrenOf(w).empty()) worker = w;
            return worker != 0;
        },
        30, POLL));
    ::kill(worker, SIGKILL);
    HttpResult r = posted.get();
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_TRUE(list(port).empty());
    // The pool starts a new worker, and the game's next try ranks.
    ASSERT_TRUE(eventually(
        [&] {
            // Tries made before the new worker is ready may fail, so the post is repeated until
            // one is accepted. The name still takes a single row.
            HttpResult again = httpCall(port, "POST", UPLOAD, verifiedPost("fox", longScore, *s_long, KEY_A));
            return again.status == 200;
        },
        30, POLL));
    EXPECT_EQ(list(port).size(), 1u);
    // One that dies while idle is replaced before a replay reaches it: the next post ranks.
    int idle = childrenOf(server.pid()).at(0);
    ::kill(idle, SIGKILL);
    // The mid-replay kill was the first restart and this is the second. Waiting for the counter
    // ensures that the single post below, which is not retried, does not arrive while the worker
    // is being replaced.
    ASSERT_TRUE(eventually(
        [&] {
            return httpCall(port, "GET", "/metrics").body.find("mossbell_rank_verifier_restarts_total 2") !=
                   std::string::npos;
        },
        30, POLL));
    HttpResult after = httpCall(port, "POST", UPLOAD, verifiedPost("fox", longScore, *s_long, KEY_A));
    EXPECT_EQ(after.status, 200) << after.body;
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

// A verifier inherits none of the service's sockets: not the listening one (which it would keep
// bound after a crash of the service), nor the clients' connections open when it started.
TEST_P(RankVerifyTest, VerifiersHoldNoneOfTheServicesSockets) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--verifiers", "1"})) << server.log();
    std::vector<int> first = childrenOf(server.pid());
    ASSERT_EQ(first.size(), 1u);
    // Every kind of socket counts, so a socketpair between service and worker would fail this as
    // well.
    EXPECT_EQ(socketsOf(first[0]), 0);
    RawConnection open(port);
    ASSERT_TRUE(open.connected());
    // A TCP connect can complete before the service accepts it; a later request being answered
    // shows that the service has been accepting since.
    ASSERT_EQ(httpCall(port, "GET", "/healthz").status, 200);
    // Its replacement starts while a client is connected.
    ::kill(first[0], SIGKILL);
    std::vector<int> now;
    // Right after the kill the list may still hold the old worker or be empty, so both the count
    // and a changed pid are required.
    ASSERT_TRUE(eventually(
        [&] {
            now = childrenOf(server.pid());
            return now.size() == 1u && now[0] != first[0];
        },
        30, POLL));
    EXPECT_EQ(socketsOf(now[0]), 0);
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

TEST_P(RankVerifyTest, ABusyPoolAnswers503WithRetryAfter) {
    ServerProcess server;
    int port;
    ASSERT_TRUE(startServer(server, port, {"--verifiers", "1"})) << server.log();
    int longScore = decoded(*s_long).end.score;
    auto held = std::async(std::launch::async, [&] {
        return httpCall(port, "POST", UPLOAD, verifiedPost("gnu", longScore, *s_long, KEY_A));
    });
    int worker = childrenOf(server.pid()).at(0);
    // Without this wait the second post could reach the only verifier first, and the long replay
    // would be the one turned away.
    ASSERT_TRUE(eventually([&] { return !childrenOf(worker).empty(); }, 30, POLL));
    RawConnection c(port);
    std::string body = verifiedPost("hen", m_score, *s_game, KEY_B);
    // "Connection: close" makes the service end the connection after answering, so readAll can
    // finish at the end of the answer.
    ASSERT_TRUE(c.send(std::string("POST ") + UPLOAD +
                       " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body));
    std::string answer = c.readAll(10);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos) << answer;
    // Turning the second post away must not disturb the replay already being verified.
    EXPECT_EQ(held.get().status, 200);
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

INSTANTIATE_FOR_EVERY_STORE(RankVerifyTest);

TEST(PostedReplay, Base64IsStrictAndKeysAreTheGamesForm) {
    using mossbell::server::decodeBase64;
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // An empty optional means refused, which differs from the empty string that "" correctly
    // decodes to. "TR==" is refused because R is 17, binary 010001, and its low four bits do not
    // fit into the single byte; Q, 010000, is the only spelling of "M". The length given for
    // "AP8=" keeps the leading zero byte from ending the string.
    const std::vector<Case> cases = {
        {"", std::string()},
        {"TQ==", std::string("M")},
        {"TWE=", std::string("Ma")},
        {"TWFu", std::string("Man")},
        {"AP8=", std::string("\x00\xff", 2)},
        {"TWF", std::nullopt},       // no padding
        {"TQ", std::nullopt},        // no padding
        {"T===", std::nullopt},      // too much padding
        {"TQ==TWFu", std::nullopt},  // data after padding
        {"TR==", std::nullopt},      // bits the padding drops are set
        {"TW-u", std::nullopt},      // the URL alphabet
        {"TW\nFu", std::nullopt},    // line breaks
    };
    for (const Case& c : cases) EXPECT_EQ(decodeBase64(c.text), c.bytes) << c.text;
    // In turn: far too short, uppercase, one character short and one too many.
    for (const std::string& key :
         {base64("x"), std::string(64, 'A'), std::string(63, 'a'), std::string(65, 'a')})
        EXPECT_FALSE(mossbell::server::isPlayerKey(key)) << key;
    EXPECT_TRUE(mossbell::server::isPlayerKey(KEY_A));
    // The hash is SHA-256 of the key's 32 bytes (the key of all zeros has this well-known one).
    EXPECT_EQ(mossbell::server::playerKeyHash(std::string(64, '0')),
              "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925");
    EXPECT_NE(mossbell::server::playerKeyHash(KEY_A), mossbell::server::playerKeyHash(KEY_B));
}

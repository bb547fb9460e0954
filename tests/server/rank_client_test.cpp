// The rank screen of the real game (headless, paced at wall-clock time) against the real
// mossbell-server over loopback, and against a bare responder for answers the service never
// gives (an HTML error page, an empty object, 250 entries).
#include <arpa/inet.h>
#include <json/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "ProcessRunner.h"
#include "Replay/CReplay.h"
#include "ServerProcess.h"
#include "StoreFixture.h"
#include "bamboo/backend/Letterbox.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/FileUtils.h"

namespace {

const char* const POST_FAIL = "Could not upload your score. Please try again later.";
const char* const NAME_TAKEN = "This name belongs to another player. Choose another name to post your score.";
const char* const LIST_FAIL = "Could not load the rankings. Please try again later.";
// The most frames one exchange with the service may take: seconds of wall-clock time at 60
// per second, past the client's own ten-second limit.
constexpr int ANSWER_FRAMES = 900;

// The screen's buttons, by name.
const char* const GLOBAL_TAB = "rank_global";
const char* const LOCAL_TAB = "rank_local";
const char* const TIPS_OK = "btn_ok";
const char* const SHOW_MORE = "btn_showmore";
const char* const RETURN = "coin_return";
// Where the show-more button stands, for taps once the list is whole and the button gone.
const char* const SHOW_MORE_SPOT = "301 330";
// The slider's thumb is dragged to a point of its track, so it stays a design point.
// The name entry's box, which a finger focuses before typing.
const char* const NAME_BOX = "295 658";
const char* const SLIDER_BOTTOM = "560 238";  // the thumb's lowest y, 150, plus the lift

Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errs;
    r->parse(text.data(), text.data() + text.size(), &v, &errs);
    return v;
}

// A script built line by line, frames counting up.
class Walk {
public:
    // A tap at a design point: down, and up two frames later.
    Walk& tap(const char* at, int wait = 10) {
        m_lines << m_frame << " down 0 " << at << "\n" << m_frame + 2 << " up 0 " << at << "\n";
        m_frame += 2 + wait;
        return *this;
    }
    // A tap on the named button (down, and up the frame after).
    Walk& press(const char* name, int wait = 10) {
        m_lines << m_frame << " tap " << name << "\n";
        m_frame += 2 + wait;
        return *this;
    }
    // The later lines wait until the summary's `key` holds `value`.
    Walk& until(const char* key, const char* value) {
        m_lines << m_frame << " until " << key << " " << value << " " << ANSWER_FRAMES << "\n";
        return *this;
    }
    // Until no request runs: every exchange the screen started has ended.
    Walk& answered() { return until("rank_waiting", "false"); }
    // A tab pressed, and its list's request answered.
    Walk& openTab(const char* tab) { return press(tab, 0).answered(); }
    Walk& wait(int frames) {
        m_frame += frames;
        return *this;
    }
    // Going to the background saves the player data, as on a phone; the run ends with the
    // frame after.
    std::string finish() {
        m_lines << m_frame << " background\n" << m_frame + 1 << " foreground\n";
        return m_lines.str();
    }

private:
    std::ostringstream m_lines;
    int m_frame = 20;  // the screen is up and takes touches by then
};

// Answers every request with one canned response and keeps the request bodies.
class CannedService {
public:
    CannedService(int status, std::string body) : m_status(status), m_body(std::move(body)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 16);
        m_thread = std::thread([this] { serve(); });
    }
    ~CannedService() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            std::string in;
            char buf[4096];
            // Headers, then as much body as Content-Length says.
            while (true) {
                auto end = in.find("\r\n\r\n");
                if (end != std::string::npos) {
                    size_t length = 0;
                    auto cl = in.find("Content-Length: ");
                    if (cl != std::string::npos && cl < end) length = std::stoul(in.substr(cl + 16));
                    if (in.size() >= end + 4 + length) break;
                }
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 10000) <= 0) break;
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                in.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(in);
            }
            std::string out = "HTTP/1.1 " + std::to_string(m_status) +
                              " Canned\r\nContent-Length: " + std::to_string(m_body.size()) +
                              "\r\nConnection: close\r\n\r\n" + m_body;
            ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int m_status;
    std::string m_body;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

// Takes connections (the kernel completes them on its backlog) and never answers a byte.
class SilentService {
public:
    SilentService() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 16);
    }
    ~SilentService() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class RankClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mossbell-rank-client-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }

    // Writes the player's save file: a name and one finished game's score.
    void savePlayer(const std::string& name, int best) {
        bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
        files->setWritablePath(m_dir + "/game/");
        CGameData::purgeSharedGameData();
        CGameData* data = CGameData::sharedGameData();
        data->setUserName(name.c_str());
        if (best > 0) data->setHighScore(best);
        data->endFirstPlay();  // no first-visit help over the menus
        data->save();
        CGameData::purgeSharedGameData();
        files->setWritablePath("");
    }
    // What the save file says about the post.
    std::pair<bool, int> postState() {
        bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
        files->setWritablePath(m_dir + "/game/");
        CGameData::purgeSharedGameData();
        CGameData* data = CGameData::sharedGameData();
        std::pair<bool, int> out{data->isPostScore(), data->getHighestPostScore()};
        CGameData::purgeSharedGameData();
        files->setWritablePath("");
        return out;
    }
    bool startService() {
        m_port = freeLoopbackPort();
        return m_server.start(
            {"--rank-port", std::to_string(m_port), "--versus-port", "0", "--bind", "127.0.0.1", "--threads",
             "2", "--post-rate", "0", "--data-dir", m_dir + "/service", "--accept-unverified"},
            m_port);
    }
    // A service that ranks only posts whose replay its verifier plays to the posted score.
    bool startVerifyingService() {
        m_port = freeLoopbackPort();
        return m_server.start(
            {"--rank-port", std::to_string(m_port), "--versus-port", "0", "--bind", "127.0.0.1", "--threads",
             "2", "--post-rate", "0", "--verifiers", "1", "--data-dir", m_dir + "/service"},
            m_port);
    }
    void seed(const std::string& name, int score) {
        ASSERT_EQ(httpCall(m_port, "POST", "/vardo/api/rank/uploadScore", postBody(name, score)).status, 200);
    }
    // Requests the service answered on one endpoint so far.
    int served(const char* endpoint) {
        std::string m = httpCall(m_port, "GET", "/metrics").body;
        std::string key = std::string("mossbell_rank_requests_total{endpoint=\"") + endpoint + "\"} ";
        auto at = m.find(key);
        return at == std::string::npos ? -1 : std::atoi(m.c_str() + at + key.size());
    }
    // Runs the rank screen (or `scene`) with `script` against the service on `port`; the summary.
    // With a window size ("WxH") it runs in a window of that size instead; its script then ends
    // with a summary and quits.
    Json::Value visit(const std::string& script, int port, const std::string& scene = "rank",
                      const std::string& lang = "en", const std::string& window = "") {
        const std::string path = m_dir + "/walk" + std::to_string(m_walks++) + ".txt";
        std::ofstream(path) << script;
        std::vector<std::string> args = {"--scene",    scene,           "--lang",   lang,
                                         "--data-dir", m_dir + "/game", "--script", path};
        if (window.empty())
            args.insert(args.begin(), {"--headless", "--realtime"});
        else
            args.insert(args.end(), {"--size", window});
        ProcessResult r = runProcess(
            MOSSBELL_EXE, args,
            {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy", "MOSSBELL_RANK_SERVICE_HOST=127.0.0.1",
             "MOSSBELL_RANK_SERVICE_PORT=" + std::to_string(port)});
        EXPECT_EQ(r.status, 0) << r.err;
        Json::Value v = parse(r.lastOutLine());
        EXPECT_TRUE(v.isObject()) << r.out << r.err;
        EXPECT_EQ(v["missing_frames"].asInt(), 0) << v;
        m_lastLog = r.err;
        m_lastOut = r.out;
        return v;
    }

    // Plays one classic game to its end on a resumed board with no three alike (over within
    // seconds), so that the player data hold its replay as the best; the replay's bytes.
    std::string playBestGame(const std::string& name, int startScore, const std::string& size = "640x1136") {
        bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
        files->setWritablePath(m_dir + "/game/");
        CGameData::purgeSharedGameData();
        CGameData* data = CGameData::sharedGameData();
        data->setUserName(name.c_str());
        data->endFirstPlay();
        data->clearCache();
        for (int row = 8; row >= 0; --row)
            for (int column = 0; column < 7; ++column) {
                CacheItem item(row, column, (row + column) % 4, CPanda::VARIANT_NONE);
                data->cacheItem(item);
            }
        data->cacheScore(startScore);
        data->save();
        CGameData::purgeSharedGameData();
        files->setWritablePath("");
        ProcessResult r = runProcess(MOSSBELL_EXE,
                                     {"--headless", "--scene", "game", "--mode", "classic", "--frames",
                                      "1200", "--size", size, "--data-dir", m_dir + "/game"},
                                     {"SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(parse(r.lastOutLine())["game_over"].asBool()) << r.out;
        return readAll(m_dir + "/game/replays/best.mbr");
    }
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The one post `service` was sent, as JSON.
    static Json::Value postOf(const std::string& request) {
        auto at = request.find("\r\n\r\n");
        return at == std::string::npos ? Json::Value() : parse(request.substr(at + 4));
    }

    std::string m_dir;
    int m_port = 0;
    int m_walks = 0;
    ServerProcess m_server;
    std::string m_lastLog;
    std::string m_lastOut;
};

TEST_F(RankClientTest, FirstVisitPostsSecondDoesNotAndABetterScorePostsAgain) {
    ASSERT_TRUE(startService()) << m_server.log();
    seed("ann", 9000);
    seed("bob", 6000);
    seed("cid", 1000);
    const std::string name = "q\"uo\\te";  // must still make a valid JSON body
    savePlayer(name, 5000);

    Json::Value v = visit(Walk().answered().finish(), m_port);
    EXPECT_EQ(v["rank_label"].asString(), "3") << v;
    EXPECT_FALSE(v["rank_waiting"].asBool());
    EXPECT_TRUE(v["rank_tips"].isNull()) << v;
    EXPECT_EQ(v["rank_local"][0], parse("[\"q\\\"uo\\\\te\",5000,1]")) << v;
    // One score made, one row: no rows stand in for scores not made.
    EXPECT_EQ(v["rank_local"].size(), 1u) << v;
    EXPECT_EQ(served("upload_score"), 4);
    EXPECT_EQ(postState(), std::make_pair(true, 5000));
    Json::Value list = parse(httpCall(m_port, "GET", "/vardo/api/rank/mossbell/200").body);
    EXPECT_EQ(list["socreRank"][2]["username"].asString(), name) << list;

    v = visit(Walk().answered().finish(), m_port);
    EXPECT_EQ(v["rank_label"].asString(), "*") << v;
    EXPECT_EQ(served("upload_score"), 4);

    savePlayer(name, 7000);
    v = visit(Walk().answered().finish(), m_port);
    EXPECT_EQ(v["rank_label"].asString(), "2") << v;
    EXPECT_EQ(served("upload_score"), 5);
    EXPECT_EQ(postState(), std::make_pair(true, 7000));
}

TEST_F(RankClientTest, AFailedPostShowsTheTipAndPostsAgainNextTime) {
    savePlayer("dee", 300);
    const int port = freeLoopbackPort();  // nothing listens there yet
    Json::Value v = visit(Walk().answered().finish(), port);
    EXPECT_EQ(v["rank_tips"].asString(), POST_FAIL) << v;
    EXPECT_EQ(v["rank_label"].asString(), "*");
    EXPECT_FALSE(v["rank_waiting"].asBool());
    EXPECT_FALSE(postState().first);

    // OK closes the tip and the screen works again.
    v = visit(Walk().answered().press(TIPS_OK).press(LOCAL_TAB).finish(), port);
    EXPECT_TRUE(v["rank_tips"].isNull()) << v;
    EXPECT_EQ(v["rank_tab"].asString(), "local");

    m_port = port;
    ASSERT_TRUE(
        m_server.start({"--rank-port", std::to_string(port), "--versus-port", "0", "--bind", "127.0.0.1",
                        "--threads", "2", "--data-dir", m_dir + "/service", "--accept-unverified"},
                       port))
        << m_server.log();
    v = visit(Walk().answered().finish(), port);
    EXPECT_EQ(v["rank_label"].asString(), "1") << v;
    EXPECT_TRUE(postState().first);
}

// A player who has not finished a game yet has no score to post: the screen posts nothing and
// shows no failure, until the first recorded game gives it one.
TEST_F(RankClientTest, APlayerWithNoScorePostsNothingUntilAFirstGame) {
    ASSERT_TRUE(startVerifyingService()) << m_server.log();
    savePlayer("new", 0);
    for (int visit_ = 0; visit_ < 2; ++visit_) {
        Json::Value v = visit(Walk().answered().finish(), m_port);
        EXPECT_TRUE(v["rank_tips"].isNull()) << v;
        EXPECT_EQ(v["rank_label"].asString(), "*") << v;
        EXPECT_FALSE(v["rank_waiting"].asBool());
    }
    EXPECT_EQ(served("upload_score"), 0);
    EXPECT_EQ(postState(), std::make_pair(false, 0));

    playBestGame("new", 0);
    Json::Value v = visit(Walk().answered().finish(), m_port);
    EXPECT_TRUE(v["rank_tips"].isNull()) << v << m_server.log();
    EXPECT_EQ(v["rank_label"].asString(), "1") << v;
    EXPECT_EQ(served("upload_score"), 1);
    EXPECT_TRUE(postState().first);
}

TEST_F(RankClientTest, AnswersThatAreNotTheServicesOwn) {
    savePlayer("eve", 1200);
    {
        // An error page from something in between: the post stays pending.
        CannedService page(502, "<html><body>Bad Gateway</body></html>");
        Json::Value v = visit(Walk().answered().finish(), page.port());
        EXPECT_EQ(v["rank_tips"].asString(), POST_FAIL) << v;
        EXPECT_FALSE(postState().first);
        ASSERT_EQ(page.requests().size(), 1u);
        const std::string req = page.requests()[0];
        EXPECT_EQ(req.rfind("POST /vardo/api/rank/uploadScore HTTP/1.1\r\n", 0), 0u) << req;
        // The request's own members; a high score from before games were recorded has no replay
        // to send, and no key to bind the name with.
        const Json::Value post = postOf(req);
        EXPECT_EQ(post["gameName"], "mossbell") << req;
        EXPECT_EQ(post["playerName"], "eve") << req;
        EXPECT_EQ(post["socre"], 1200) << req;
        EXPECT_FALSE(post.isMember("replay")) << req;
        EXPECT_FALSE(post.isMember("playerKey")) << req;
    }
    {
        // A JSON error answer is a failure too, or the refused score would never be posted.
        CannedService refused(429, "{\"error\":\"too many score posts\"}");
        Json::Value v = visit(Walk().answered().finish(), refused.port());
        EXPECT_EQ(v["rank_tips"].asString(), POST_FAIL) << v;
        EXPECT_FALSE(postState().first);
    }
    {
        // {} shows no rank but records the post; the next visit does not post.
        CannedService empty(200, "{}");
        Json::Value v = visit(Walk().answered().finish(), empty.port());
        EXPECT_EQ(v["rank_label"].asString(), "*") << v;
        EXPECT_TRUE(v["rank_tips"].isNull()) << v;
        EXPECT_EQ(postState(), std::make_pair(true, 1200));
        visit(Walk().answered().finish(), empty.port());
        EXPECT_EQ(empty.requests().size(), 1u);
    }
    {
        // A list that is not JSON: the tip, and the local list stays.
        CannedService page(200, "not json");
        Json::Value v = visit(Walk().answered().openTab(GLOBAL_TAB).finish(), page.port());
        EXPECT_EQ(v["rank_tips"].asString(), LIST_FAIL) << v;
        EXPECT_EQ(v["rank_tab"].asString(), "local");
        EXPECT_FALSE(v["rank_global_loaded"].asBool());
    }
    {
        // A list refused by its code switches to the global list with its rows untouched.
        CannedService refused(200,
                              "{\"responseCode\":\"01\",\"socreRank\":[{\"username\":\"x\",\"socre\":1}]}");
        Json::Value v = visit(Walk().answered().openTab(GLOBAL_TAB).finish(), refused.port());
        EXPECT_TRUE(v["rank_tips"].isNull()) << v;
        EXPECT_EQ(v["rank_tab"].asString(), "global");
        EXPECT_EQ(v["rank_global"].size(), 0u) << v;
    }
}

TEST_F(RankClientTest, AnswersOutsideTheirRangeAreFailures) {
    savePlayer("gil", 1500);
    {
        // No rank below 1: a failed post, shown as one, and posted again next time.
        CannedService negative(200, "{\"rank\":-7}");
        Json::Value v = visit(Walk().answered().finish(), negative.port());
        EXPECT_EQ(v["rank_label"].asString(), "*") << v;
        EXPECT_EQ(v["rank_tips"].asString(), POST_FAIL) << v;
        EXPECT_FALSE(postState().first);
    }
    {
        // An entry with a negative score is refused like one without a name: no row; the rest
        // show with their ranks.
        CannedService list(200,
                           "{\"responseCode\":\"00\",\"socreRank\":[{\"username\":\"neg\",\"socre\":-5},"
                           "{\"username\":\"pos\",\"socre\":3}]}");
        Json::Value v = visit(Walk().answered().openTab(GLOBAL_TAB).finish(), list.port());
        ASSERT_EQ(v["rank_global"].size(), 1u) << v;
        EXPECT_EQ(v["rank_global"][0], parse("[\"pos\",3,2]")) << v;
    }
}

TEST_F(RankClientTest, AServiceThatNeverAnswersFailsWithinTenSeconds) {
    savePlayer("hal", 800);
    SilentService silent;
    // The request gives up at ten seconds and the tip replaces the overlay.
    Json::Value v = visit(Walk().answered().finish(), silent.port());
    EXPECT_FALSE(v["rank_waiting"].asBool()) << v;
    EXPECT_EQ(v["rank_tips"].asString(), POST_FAIL) << v;
    EXPECT_FALSE(postState().first);
}

TEST_F(RankClientTest, GlobalTabFetchesOnceAndShowMorePagesThirtyFiveEntries) {
    ASSERT_TRUE(startService()) << m_server.log();
    // 34 here and the player's own post make 35.
    for (int i = 0; i < 34; ++i) seed("p" + std::to_string(i), 10000 - i);
    savePlayer("fay", 10);
    const int lists = served("rank_list");
    Walk walk;
    walk.answered().openTab(GLOBAL_TAB).press(LOCAL_TAB).press(GLOBAL_TAB, 30);
    Json::Value v = visit(walk.finish(), m_port);
    EXPECT_EQ(served("rank_list"), lists + 1);
    EXPECT_EQ(v["rank_tab"].asString(), "global") << v;
    EXPECT_TRUE(v["rank_global_loaded"].asBool());
    EXPECT_EQ(v["rank_label"].asString(), "35");
    ASSERT_EQ(v["rank_global"].size(), 10u) << v;
    EXPECT_EQ(v["rank_global"][0], parse("[\"p0\",10000,1]"));
    EXPECT_EQ(v["rank_global"][9], parse("[\"p9\",9991,10]"));

    // Each press needs the thumb at the bottom to bring the button into view.
    for (int presses = 1; presses <= 4; ++presses) {
        Walk more;
        more.answered().openTab(GLOBAL_TAB);
        // Three presses bring all 35; the fourth falls where the button was.
        for (int i = 0; i < presses; ++i) {
            more.tap(SLIDER_BOTTOM, 5);
            if (i < 3)
                more.press(SHOW_MORE, 5);
            else
                more.tap(SHOW_MORE_SPOT, 5);
        }
        v = visit(more.finish(), m_port);
        const unsigned want[] = {0, 20, 30, 35, 35};
        ASSERT_EQ(v["rank_global"].size(), want[presses]) << presses << v;
        EXPECT_EQ(v["rank_global"][19], parse("[\"p19\",9981,20]"));
        EXPECT_EQ(v["rank_global"][want[presses] - 1][2].asUInt(), want[presses]);
        if (want[presses] == 35) {
            EXPECT_EQ(v["rank_global"][34], parse("[\"fay\",10,35]"));
        }
    }
    // Switching tabs puts the thumb back at its top.
    v = visit(Walk().answered().openTab(GLOBAL_TAB).tap(SLIDER_BOTTOM).press(LOCAL_TAB).finish(), m_port);
    EXPECT_EQ(v["rank_slider_y"].asDouble(), 624) << v;
}

TEST_F(RankClientTest, TwoHundredAndFiftyEntriesStopAtTwoHundredRows) {
    savePlayer("gus", 0);
    std::string body = "{\"responseCode\":\"00\",\"socreRank\":[";
    for (int i = 0; i < 250; ++i)
        body += (i ? "," : "") + std::string("{\"username\":\"n") + std::to_string(i) +
                "\",\"socre\":" + std::to_string(1000 - i) + "}";
    body += "]}";
    CannedService big(200, body);
    Walk walk;
    walk.answered().openTab(GLOBAL_TAB);
    // Nineteen presses bring 200 rows and the button goes; two more taps fall where it was.
    for (int i = 0; i < 21; ++i) {
        walk.tap(SLIDER_BOTTOM, 3);
        if (i < 19)
            walk.press(SHOW_MORE, 3);
        else
            walk.tap(SHOW_MORE_SPOT, 3);
    }
    Json::Value v = visit(walk.finish(), big.port());
    ASSERT_EQ(v["rank_global"].size(), 200u) << v;
    EXPECT_EQ(v["rank_global"][199], parse("[\"n199\",801,200]"));
}

TEST_F(RankClientTest, TheSliderMovesOnlyWithinItsColumnAndTrack) {
    savePlayer("ivy", 0);
    CannedService done(200, "{\"rank\":1}");
    struct Case {
        const char* drag;  // touch down and up here (design points of the window)
        double thumb;      // where the thumb ends, in design units of the screen
    };
    const Case cases[] = {
        {"560 588", 500},  // in the column: the thumb follows, less the 88 of the lift
        {"560 800", 624},  // above the track: stays at the top
        {"560 200", 624},  // below it
        {"520 588", 624},  // x 520 and 590 are outside the column
        {"590 588", 624}, {"521 588", 500},
    };
    for (const Case& c : cases) {
        Json::Value v = visit(Walk().answered().tap(c.drag).finish(), done.port());
        EXPECT_DOUBLE_EQ(v["rank_slider_y"].asDouble(), c.thumb) << c.drag << v;
    }
    // A thumb moved off the top and then dragged past the track stays where it was.
    Json::Value v =
        visit(Walk().answered().tap("560 588").tap("560 900").tap("560 100").finish(), done.port());
    EXPECT_DOUBLE_EQ(v["rank_slider_y"].asDouble(), 500) << v;
    // A new player's list has no rows, and says so.
    EXPECT_EQ(v["rank_local"].size(), 0u) << v;
    bool said = false;
    for (const Json::Value& t : v["texts"]) said = said || t["text"].asString() == "No scores yet";
    EXPECT_TRUE(said) << v;
}

TEST_F(RankClientTest, MenusOpenTheRankScreenOnceThePlayerHasAName) {
    ASSERT_TRUE(startService()) << m_server.log();
    const char* const MENU_RANK = "mainmenu_rank";
    const char* const LOBBY_RANK = "btn_rank";
    struct Case {
        const char* scene;
        const char* button;
        int best;  // above the one before, so each player is first
    };
    for (const Case& c : {Case{"main_menu", MENU_RANK, 400}, Case{"classic_lobby", LOBBY_RANK, 500}}) {
        savePlayer("", 0);
        Json::Value v =
            visit(Walk().press(c.button, 0).until("overlays", "[\"dialog\"]").finish(), m_port, c.scene);
        EXPECT_EQ(v["scene"].asString(), c.scene) << v;
        EXPECT_EQ(v["overlays"], parse("[\"dialog\"]")) << c.scene << v;

        savePlayer(std::string("hal of ") + c.scene, c.best);
        v = visit(Walk().press(c.button, 0).until("scene", "rank").answered().finish(), m_port, c.scene);
        EXPECT_EQ(v["scene"].asString(), "rank") << c.scene << v;
        EXPECT_EQ(v["scene_depth"].asInt(), 2) << v;
        EXPECT_EQ(v["rank_label"].asString(), "1") << v;

        v = visit(Walk()
                      .press(c.button, 0)
                      .until("scene", "rank")
                      .answered()
                      .press(RETURN, 0)
                      .until("scene", c.scene)
                      .finish(),
                  m_port, c.scene);
        EXPECT_EQ(v["scene"].asString(), c.scene) << v;
        EXPECT_EQ(v["scene_depth"].asInt(), 1) << v;
    }
}

// The global list scrolls by dragging it as well as by the slider (the thumb follows), and a
// long name is cut with an ellipsis on screen while the row keeps the whole of it.
TEST_F(RankClientTest, TheListScrollsByDraggingAndLongNamesAreCut) {
    savePlayer("ivy", 50);
    std::string body = "{\"responseCode\":\"00\",\"socreRank\":[";
    const std::string longName = "Bartholomew Longfellow";
    for (int i = 0; i < 10; ++i)
        body += std::string(i ? "," : "") + "{\"username\":\"" +
                (i == 0 ? longName : "p" + std::to_string(i)) + "\",\"socre\":" + std::to_string(9000 - i) +
                "}";
    body += "],\"rank\":1}";
    CannedService list(200, body);
    // A finger drawn 120 units up the list lifts it, the thumb going down its track; drawn
    // outside the list (over the title, or on the tabs' side) it does not drag.
    auto dragged = [&](const std::vector<std::pair<const char*, const char*>>& drags) {
        std::ostringstream s;
        s << "20 until rank_waiting false " << ANSWER_FRAMES << "\n20 tap " << GLOBAL_TAB
          << "\n22 until rank_waiting false " << ANSWER_FRAMES << "\n";
        int at = 22;
        for (const auto& [from, to] : drags) {
            s << at << " down 0 " << from << "\n"
              << at + 10 << " move 0 " << to << "\n"
              << at + 12 << " up 0 " << to << "\n";
            at += 20;
        }
        s << at << " background\n" << at + 1 << " foreground\n";
        return visit(s.str(), list.port());
    };
    Json::Value v = dragged({{"300 900", "300 1020"}, {"30 400", "30 520"}});
    ASSERT_EQ(v["rank_global"].size(), 10u) << v;
    EXPECT_DOUBLE_EQ(v["rank_slider_y"].asDouble(), 624) << v;
    // The row keeps the whole name; the screen shows its head and an ellipsis.
    EXPECT_EQ(v["rank_global"][0][0].asString(), longName);
    bool cut = false;
    for (const Json::Value& t : v["texts"]) {
        const std::string text = t["text"].asString();
        EXPECT_NE(text, longName) << "shown whole";
        cut = cut || (text.rfind("Barth", 0) == 0 && text.size() > 3 &&
                      text.substr(text.size() - 3) == "\xE2\x80\xA6");
    }
    EXPECT_TRUE(cut) << v;

    v = dragged({{"300 400", "300 520"}});
    ASSERT_EQ(v["rank_global"].size(), 10u) << v;
    EXPECT_LT(v["rank_slider_y"].asDouble(), 620) << v;
}

}  // namespace

// Standard base64 with padding, as the post carries the replay.
std::string base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) return "<not base64>";
        bits = bits << 6 | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

TEST_F(RankClientTest, ThePostCarriesTheBestGamesReplayAndThePlayerKey) {
    const std::string replay = playBestGame("fay", 4000);
    ASSERT_FALSE(replay.empty());
    std::string key;
    {
        CannedService service(200, "{\"rank\":4}");
        Json::Value v = visit(Walk().answered().finish(), service.port());
        EXPECT_EQ(v["rank_label"].asString(), "4") << v;
        ASSERT_EQ(service.requests().size(), 1u);
        const Json::Value post = postOf(service.requests()[0]);
        EXPECT_EQ(post["gameName"].asString(), "mossbell") << post;
        EXPECT_EQ(post["playerName"].asString(), "fay");
        EXPECT_GE(post["socre"].asInt(), 4000);
        // The key the install drew for itself, as 64 hex digits.
        key = readAll(m_dir + "/game/pk");
        EXPECT_EQ(post["playerKey"].asString() + "\n", key);
        EXPECT_EQ(post["playerKey"].asString().size(), 64u);
        const std::string encoded = post["replay"].asString();
        EXPECT_EQ(encoded.size() % 4, 0u);
        EXPECT_EQ(base64Decode(encoded), replay);
        EXPECT_EQ(postState(), std::make_pair(true, post["socre"].asInt()));
    }
    // The key is never shown in the log.
    ASSERT_GE(key.size(), 64u);
    EXPECT_EQ(m_lastLog.find(key.substr(0, 16)), std::string::npos);

    // The real service plays the game again, ranks it and keeps its replay.
    const std::string better = playBestGame("fay", 6000);
    ASSERT_TRUE(startVerifyingService()) << m_server.log();
    Json::Value v = visit(Walk().answered().finish(), m_port);
    EXPECT_EQ(v["rank_label"].asString(), "1") << v << m_server.log();
    EXPECT_TRUE(postState().first);
    Json::Value list = parse(httpCall(m_port, "GET", "/vardo/api/rank/mossbell/200").body);
    EXPECT_EQ(list["socreRank"][0]["username"].asString(), "fay") << list;
    EXPECT_EQ(list["socreRank"][0]["replay"], true) << list;
    HttpResult kept = httpCall(m_port, "GET", "/vardo/api/rank/mossbell/replay/fay");
    EXPECT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body, better);
}

// A refused post, whatever the reason, keeps the score and goes up again on the next visit.
TEST_F(RankClientTest, ARefusedPostIsPostedAgainLater) {
    playBestGame("hal", 2000);
    const struct {
        int status;
        const char* body;
    } cases[] = {
        {422, "{\"error\":\"the replay does not reach the posted score\"}"},
        {503, "{\"error\":\"busy\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        CannedService refused(c.status, c.body);
        Json::Value v = visit(Walk().answered().finish(), refused.port());
        EXPECT_EQ(v["rank_tips"].asString(), POST_FAIL) << v;
        EXPECT_EQ(v["rank_label"].asString(), "*");
        EXPECT_FALSE(postState().first);
        EXPECT_EQ(refused.requests().size(), 1u);
    }
    CannedService done(200, "{\"rank\":1}");
    Json::Value v = visit(Walk().answered().finish(), done.port());
    EXPECT_EQ(v["rank_label"].asString(), "1") << v;
    EXPECT_TRUE(v["rank_tips"].isNull()) << v;
    ASSERT_EQ(done.requests().size(), 1u);
    EXPECT_FALSE(postOf(done.requests()[0])["replay"].asString().empty());
    EXPECT_TRUE(postState().first);
}

// A name bound to another player's key: the player is told so, picks another name on the spot
// and the score goes up under it.
TEST_F(RankClientTest, ANameOfAnotherPlayerIsToldAndAnotherNamePostsAgain) {
    playBestGame("ida", 2000);
    CannedService taken(403, "{\"error\":\"the name belongs to another player\"}");
    Json::Value v = visit(Walk().answered().finish(), taken.port());
    EXPECT_EQ(v["rank_tips"].asString(), NAME_TAKEN) << v;
    EXPECT_FALSE(postState().first);

    // OK opens the name entry; a new name stored there posts again at once.
    std::ostringstream script;
    script << "20 until rank_waiting false " << ANSWER_FRAMES << "\n"
           << "20 tap " << TIPS_OK << "\n"
           << "30 down 0 " << NAME_BOX << "\n"
           << "32 up 0 " << NAME_BOX << "\n"
           << "40 text ida2\n"
           << "42 key return\n"
           << "44 until rank_waiting false " << ANSWER_FRAMES << "\n"
           << "50 background\n"
           << "51 foreground\n";
    v = visit(script.str(), taken.port());
    ASSERT_EQ(taken.requests().size(), 3u) << v;
    EXPECT_EQ(postOf(taken.requests()[2])["playerName"].asString(), "ida2");
    EXPECT_EQ(v["rank_tips"].asString(), NAME_TAKEN) << v;
}

// What watching must leave alone: the player's coins, props, best scores, post and board.
std::string playerRecord(const std::string& dataDir) {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    files->setWritablePath(dataDir + "/");
    CGameData::purgeSharedGameData();
    CGameData* data = CGameData::sharedGameData();
    std::ostringstream out;
    out << "coins " << data->getCoin() << " props";
    for (int i = 0; i < 4; ++i) out << " " << data->getPropsNum(i);
    out << " top " << data->getTopHighScore() << " posted " << data->isPostScore() << " "
        << data->getHighestPostScore() << " board " << data->getCacheItemCount() << " score "
        << data->getCacheScore() << " name " << data->getUserName();
    CGameData::purgeSharedGameData();
    files->setWritablePath("");
    return out.str();
}

// The summaries a run printed, in order.
std::vector<Json::Value> summaries(const std::string& out) {
    std::vector<Json::Value> all;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') all.push_back(parse(line));
    return all;
}

// The design point at the middle of a text on show (texts are boxed in frame pixels from the
// top-left of the frame, 640 x 1136 unless said).
std::string pointOf(const Json::Value& summary, const std::string& text, int frameW = 640,
                    int frameH = 1136) {
    for (const Json::Value& t : summary["texts"])
        if (t["text"].asString() == text) {
            const Json::Value& b = t["box"];
            const double x = (b[0].asInt() + b[2].asInt()) / 2.0, y = (b[1].asInt() + b[3].asInt()) / 2.0;
            return std::to_string(std::lround(x * 640 / frameW)) + " " +
                   std::to_string(std::lround((frameH - y) * 1136 / frameH));
        }
    return "";
}

TEST_F(RankClientTest, WatchingATopReplayPlaysItToItsEndAndBackReturnsToTheList) {
    const std::string replay = playBestGame("joy", 3000);
    CReplay game;
    std::string error;
    ASSERT_TRUE(game.decode(replay, &error)) << error;
    const int frames = static_cast<int>(game.frameTimes.size());
    ASSERT_TRUE(startVerifyingService()) << m_server.log();
    Json::Value v = visit(Walk().answered().openTab(GLOBAL_TAB).finish(), m_port);
    ASSERT_EQ(v["rank_label"].asString(), "1") << v << m_server.log();
    EXPECT_EQ(v["rank_global_replays"], parse("[true]")) << v;
    const std::string watch = pointOf(v, "Watch");
    ASSERT_FALSE(watch.empty()) << v;
    const std::string before = playerRecord(m_dir + "/game");

    const std::string out = std::string(MOSSBELL_SCREENS_OUT_DIR) + "/rank_watch/";
    std::system(("mkdir -p " + out).c_str());
    for (const std::string lang : {"en", "zh"}) {
        SCOPED_TRACE(lang);
        // The list, the replay a second in, its end, then Back.
        std::ostringstream script;
        script << "20 tap " << GLOBAL_TAB << "\n"
               << "22 until rank_global_loaded true " << ANSWER_FRAMES << "\n"
               << "24 screenshot " << out << "list_" << lang << ".png\n"
               << "24 summary\n"
               << "26 down 0 " << watch << "\n"
               << "28 up 0 " << watch << "\n"
               << "30 until scene game " << ANSWER_FRAMES << "\n"
               << "90 screenshot " << out << "replay_" << lang << ".png\n"
               << "90 summary\n"
               // Every recorded frame, and a second for the verdict.
               << 30 + frames + 60 << " screenshot " << out << "ended_" << lang << ".png\n"
               << 30 + frames + 60 << " summary\n"
               << 30 + frames + 62 << " back\n"
               << 30 + frames + 64 << " until scene rank " << ANSWER_FRAMES << "\n"
               << 30 + frames + 70 << " background\n"
               << 30 + frames + 71 << " foreground\n";
        v = visit(script.str(), m_port, "rank", lang);
        const std::vector<Json::Value> s = summaries(m_lastOut);
        ASSERT_EQ(s.size(), 4u) << m_lastOut;
        EXPECT_EQ(s[0]["rank_global_replays"], parse("[true]")) << s[0];
        EXPECT_EQ(s[1]["scene"].asString(), "game") << s[1];
        EXPECT_TRUE(s[1]["replay"]["watching"].asBool()) << s[1];
        EXPECT_EQ(s[1]["replay"]["name"].asString(), "joy");
        EXPECT_FALSE(s[1]["replay"]["complete"].asBool()) << s[1];
        bool banner = false;
        for (const Json::Value& t : s[1]["texts"])
            banner = banner || t["text"].asString() == (lang == "en" ? "Replay  joy" : "\u56de\u653e  joy");
        EXPECT_TRUE(banner) << s[1]["texts"];
        EXPECT_TRUE(s[2]["replay"]["complete"].asBool()) << s[2]["replay"];
        EXPECT_TRUE(s[2]["replay"]["matches"].asBool()) << s[2]["replay"];
        EXPECT_EQ(s[2]["replay"]["score"], game.end.score);
        // Back returns to the list as it was.
        EXPECT_EQ(v["scene"].asString(), "rank") << v;
        EXPECT_EQ(v["rank_tab"].asString(), "global");
        EXPECT_TRUE(v["replay"].isNull()) << v["replay"];
        EXPECT_EQ(v["rank_global"][0][0].asString(), "joy") << v;
        EXPECT_EQ(playerRecord(m_dir + "/game"), before);
        EXPECT_FALSE(std::ifstream(m_dir + "/game/watching/gd").good())
            << "the watched game's data stay behind";
    }
    // Watching posts nothing.
    EXPECT_EQ(served("upload_score"), 1);
}

// The share of pixels (of two screenshots of one size) that differ by more than a rounding;
// 1 when they cannot be compared.
double pixelsApart(const std::string& a, const std::string& b) {
    bamboo::HeadlessBackend codec(1, 1, false);
    bamboo::Image x, y;
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    if (!codec.decodeImage(bytes(a), x) || !codec.decodeImage(bytes(b), y) || x.width != y.width ||
        x.height != y.height || x.empty())
        return 1;
    size_t apart = 0;
    for (size_t i = 0; i + 3 < x.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(x.rgba[i + c]) - int(y.rgba[i + c])) > 8) {
                ++apart;
                break;
            }
    return double(apart) / (double(x.width) * x.height);
}

// A game recorded on a screen of another size plays in its own frame, shown scaled into the
// window, to its recorded end; Back brings the list back as it was, in the window's own frame.
TEST_F(RankClientTest, AReplayFromAnotherScreenSizeIsWatchedInItsOwnFrame) {
    ASSERT_TRUE(startVerifyingService()) << m_server.log();
    struct Case {
        const char* recorded;
        int windowW, windowH;
        const char* name;
        int start;  // above the case before, so that its row is the first
    };
    const std::string out = std::string(MOSSBELL_SCREENS_OUT_DIR) + "/rank_watch/";
    std::system(("mkdir -p " + out).c_str());
    for (const Case& c :
         {Case{"450x800", 1280, 720, "kit", 3000}, Case{"1080x1920", 450, 800, "lee", 6000}}) {
        const std::string window = std::to_string(c.windowW) + "x" + std::to_string(c.windowH);
        SCOPED_TRACE(std::string(c.recorded) + " in " + window);
        const std::string replay = playBestGame(c.name, c.start, c.recorded);
        CReplay game;
        std::string error;
        ASSERT_TRUE(game.decode(replay, &error)) << error;
        const int frames = static_cast<int>(game.frameTimes.size());
        Json::Value v = visit(Walk().answered().finish(), m_port);
        ASSERT_EQ(v["rank_label"].asString(), "1") << v << m_server.log();
        const std::string before = playerRecord(m_dir + "/game");

        // The window's frame: where the list's texts are boxed.
        const bamboo::PixelRect frame = bamboo::letterbox(c.windowW, c.windowH, 640, 1136);
        std::ostringstream look;
        look << "20 tap " << GLOBAL_TAB << "\n"
             << "22 until rank_global_loaded true " << ANSWER_FRAMES << "\n"
             << "24 summary\n25 quit\n";
        v = visit(look.str(), m_port, "rank", "en", window);
        const std::string watch = pointOf(v, "Watch", frame.w, frame.h);
        ASSERT_FALSE(watch.empty()) << v;

        const std::string shot = out + c.recorded + "_in_" + window + "_";
        std::ostringstream script;
        script << "20 tap " << GLOBAL_TAB << "\n"
               << "22 until rank_global_loaded true " << ANSWER_FRAMES << "\n"
               << "24 screenshot " << shot << "list.png\n"
               << "24 summary\n"
               << "26 down 0 " << watch << "\n"
               << "28 up 0 " << watch << "\n"
               << "30 until scene game " << ANSWER_FRAMES << "\n"
               << "90 screenshot " << shot << "replay.png\n"
               << "90 summary\n"
               << 30 + frames + 60 << " summary\n"
               << 30 + frames + 62 << " back\n"
               << 30 + frames + 64 << " until scene rank " << ANSWER_FRAMES << "\n"
               << 30 + frames + 70 << " screenshot " << shot << "back.png\n"
               << 30 + frames + 70 << " summary\n"
               << 30 + frames + 72 << " quit\n";
        visit(script.str(), m_port, "rank", "en", window);
        const std::vector<Json::Value> s = summaries(m_lastOut);
        ASSERT_GE(s.size(), 4u) << m_lastOut;
        EXPECT_EQ(s[1]["scene"].asString(), "game") << s[1];
        EXPECT_TRUE(s[1]["replay"]["watching"].asBool()) << s[1];
        EXPECT_EQ(s[1]["replay"]["name"].asString(), c.name);
        EXPECT_TRUE(s[2]["replay"]["complete"].asBool()) << s[2]["replay"];
        EXPECT_TRUE(s[2]["replay"]["matches"].asBool()) << s[2]["replay"];
        EXPECT_EQ(s[2]["replay"]["score"], game.end.score);
        EXPECT_EQ(s[2]["replay"]["board_hash"], s[2]["replay"]["recorded_board_hash"]);
        // Back: the list in the window's frame, every text where it stood before.
        EXPECT_EQ(s[3]["scene"].asString(), "rank") << s[3];
        EXPECT_EQ(s[3]["rank_tab"].asString(), "global");
        EXPECT_TRUE(s[3]["replay"].isNull()) << s[3]["replay"];
        EXPECT_EQ(s[3]["texts"], s[0]["texts"]);
        EXPECT_LT(pixelsApart(shot + "list.png", shot + "back.png"), 0.02)
            << "the list looks otherwise after";
        EXPECT_EQ(playerRecord(m_dir + "/game"), before);

        // The window closed in the middle of a watch: the game ends as it always does, and the
        // player's record is untouched.
        std::ostringstream closing;
        closing << "20 tap " << GLOBAL_TAB << "\n"
                << "22 until rank_global_loaded true " << ANSWER_FRAMES << "\n"
                << "26 down 0 " << watch << "\n"
                << "28 up 0 " << watch << "\n"
                << "30 until scene game " << ANSWER_FRAMES << "\n"
                << "60 summary\n61 quit\n";
        v = visit(closing.str(), m_port, "rank", "en", window);
        EXPECT_EQ(v["scene"].asString(), "game") << v;
        EXPECT_EQ(playerRecord(m_dir + "/game"), before);
        EXPECT_FALSE(std::ifstream(m_dir + "/game/watching/gd").good());
    }
}

// The app going to the background while a replay is watched holds the playback where it is; the
// watched game never hears of it (it takes only what was recorded) and carries on when the app
// comes back, unless the viewer had paused it, and still ends as recorded.
TEST_F(RankClientTest, TheBackgroundHoldsAWatchedReplayWhichCarriesOnAfter) {
    const std::string replay = playBestGame("max", 3000);
    CReplay game;
    std::string error;
    ASSERT_TRUE(game.decode(replay, &error)) << error;
    const int frames = static_cast<int>(game.frameTimes.size());
    ASSERT_GT(frames, 120);
    ASSERT_TRUE(startVerifyingService()) << m_server.log();
    Json::Value v = visit(Walk().answered().openTab(GLOBAL_TAB).finish(), m_port);
    ASSERT_EQ(v["rank_label"].asString(), "1") << v << m_server.log();
    const std::string watch = pointOf(v, "Watch");
    ASSERT_FALSE(watch.empty()) << v;
    auto opening = [&] {
        std::ostringstream s;
        s << "20 tap " << GLOBAL_TAB << "\n"
          << "22 until rank_global_loaded true " << ANSWER_FRAMES << "\n"
          << "26 down 0 " << watch << "\n"
          << "28 up 0 " << watch << "\n"
          << "30 until scene game " << ANSWER_FRAMES << "\n";
        return s.str();
    };
    // Where the replay's pause button is.
    visit(opening() + "32 summary\n34 back\n36 until scene rank " + std::to_string(ANSWER_FRAMES) + "\n",
          m_port);
    const std::string pause = pointOf(summaries(m_lastOut).at(0), "Pause");
    ASSERT_FALSE(pause.empty()) << m_lastOut;

    std::ostringstream script;
    script << opening() << "40 summary\n"     // 0: playing
           << "41 background\n"               //
           << "50 summary\n80 summary\n"      // 1, 2: held
           << "81 foreground\n100 summary\n"  // 3: playing again
           << "102 down 0 " << pause << "\n"  // the viewer pauses
           << "104 up 0 " << pause << "\n"    //
           << "110 background\n120 foreground\n"
           << "130 summary\n150 summary\n"       // 4, 5: still paused
           << "152 down 0 " << pause << "\n"     // and plays on
           << "154 up 0 " << pause << "\n"       //
           << 160 + frames + 60 << " summary\n"  // 6: the end
           << 160 + frames + 62 << " back\n"
           << 160 + frames + 64 << " until scene rank " << ANSWER_FRAMES << "\n";
    v = visit(script.str() + std::to_string(160 + frames + 70) + " background\n" +
                  std::to_string(160 + frames + 71) + " foreground\n",
              m_port);
    const std::vector<Json::Value> s = summaries(m_lastOut);
    ASSERT_EQ(s.size(), 8u) << m_lastOut;
    auto played = [&](int i) { return s[i]["replay"]["frames"].asInt(); };
    EXPECT_EQ(played(1), played(2)) << "played on in the background";
    EXPECT_GT(played(3), played(2)) << "did not carry on in the foreground";
    EXPECT_FALSE(s[3]["replay"]["paused"].asBool()) << s[3]["replay"];
    // The watched game took no pause of its own.
    EXPECT_EQ(s[3]["overlays"], parse("[]")) << s[3];
    EXPECT_TRUE(s[4]["replay"]["paused"].asBool()) << s[4]["replay"];
    EXPECT_EQ(played(4), played(5)) << "a viewer's pause let go by the foreground";
    EXPECT_TRUE(s[6]["replay"]["complete"].asBool()) << s[6]["replay"];
    EXPECT_TRUE(s[6]["replay"]["matches"].asBool()) << s[6]["replay"];
    EXPECT_EQ(s[6]["replay"]["score"], game.end.score);
    EXPECT_EQ(v["scene"].asString(), "rank") << v;
}

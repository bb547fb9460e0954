// Versus matches end to end: real `mossbell` processes, headless at wall-clock pace, driven
// through the main menu and the versus lobby by scripts while the built-in player makes the
// moves, against a real mossbell-server on free loopback ports. Two players meet and must agree
// on the result; a third plays the practice rival alone. The scripts wait on what the summary
// says (a rival seated, the game up, the result) and press the buttons by name, so each run
// ends with its result. The pictures stay in the screens' output directory.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Data/CGameData.h"
#include "GameScreenTest.h"
#include "ProcessRunner.h"
#include "SavedPlayer.h"
#include "ScriptSteps.h"
#include "ServerProcess.h"
#include "bamboo/core/FileUtils.h"

namespace {

// Where the game-over overlay's Retry stands (a design point of the lifted screen, 88 up, at
// 640 x 1136), for a press there before the overlay is up.
const char* const RETRY_SPOT = "180 148";
// The most frames a wait for the server may take: long past a match's clock and its result.
constexpr int SERVER_FRAMES = 2400;

// From the main menu into the versus lobby.
ScriptSteps& toLobby(ScriptSteps& s) {
    return s.until("scene", "main_menu").tap("mainmenu_fight").until("scene", "versus_lobby");
}
// Ready once a rival is seated and the waiting overlay gone, then on to the match's board.
ScriptSteps& ready(ScriptSteps& s) {
    return s.until("versus.state", "1", SERVER_FRAMES)
        .until("overlays", "[]")
        .tap("challenge_startfight")
        .until("scene", "game", SERVER_FRAMES);
}
// Until the game is over with the server's result (its overlay comes in the same frame).
ScriptSteps& result(ScriptSteps& s) {
    return s.until("game_over", "true", SERVER_FRAMES).until("versus.state", "5");
}

struct Player {
    std::string name, lang, dir;
    std::string script;
    // The versus clock, when shorter than the match's 120 s.
    std::string matchSeconds;
    Json::Value summary;
    // Every summary line, the script's mid-run ones first.
    std::vector<Json::Value> summaries;
    int status = -1;
    std::string err;
};

class VersusMatch : public GameScreenTest {
protected:
    VersusMatch() : GameScreenTest("versus_") {}

    // A player with a name and 100 coins, past the first start, in its own folder.
    Player player(const std::string& name, const std::string& lang) {
        Player p;
        p.name = name;
        p.lang = lang;
        p.dir = m_dir + "/" + name;
        ::mkdir(p.dir.c_str(), 0755);
        std::system(("rm -rf '" + p.dir + "' && mkdir -p '" + p.dir + "/data'").c_str());
        saveNamedPlayer(p.dir + "/data", name, 100);
        return p;
    }
    // "F tap X Y" becomes a touch down and up two frames apart ("F tap NAME" stays the
    // harness's); screenshots land in the player's folder.
    static std::string expand(const Player& p, const std::string& script) {
        std::ostringstream out;
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            long long frame;
            std::string verb, a, b;
            if (!(words >> frame >> verb)) continue;
            if (verb == "tap" && words >> a >> b)
                out << frame << " down 0 " << a << " " << b << "\n"
                    << frame + 2 << " up 0 " << a << " " << b << "\n";
            else if (verb == "screenshot" && words >> a)
                out << frame << " screenshot " << p.dir << "/" << a << "\n";
            else
                out << line << "\n";
        }
        return out.str();
    }
    // The run ends with its script.
    static void play(Player* p, uint16_t port) {
        const std::string path = p->dir + "/script.txt";
        std::ofstream(path) << expand(*p, p->script);
        const std::vector<std::string> args = {
            "--headless",     "--realtime", "--autoplay", "--scene",  "main_menu", "--data-dir",
            p->dir + "/data", "--lang",     p->lang,      "--script", path};
        std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "MOSSBELL_VERSUS_SERVER_IP=127.0.0.1",
                                        "MOSSBELL_VERSUS_SERVER_PORT=" + std::to_string(port),
                                        "MOSSBELL_AUTOPLAY_INTERVAL=0.3"};
        if (!p->matchSeconds.empty()) env.push_back("MOSSBELL_VERSUS_MATCH_SECONDS=" + p->matchSeconds);
        ProcessResult r = runProcess(MOSSBELL_EXE, args, env);
        p->status = r.status;
        p->err = r.err;
        std::ofstream(p->dir + "/log.txt") << r.err;
        Json::CharReaderBuilder builder;
        std::string errs;
        std::istringstream last(r.lastOutLine());
        Json::parseFromStream(builder, last, &p->summary, &errs);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] != '{') continue;
            Json::Value v;
            std::istringstream one(line);
            if (Json::parseFromStream(builder, one, &v, &errs)) p->summaries.push_back(v);
        }
    }
    static void playTogether(std::vector<Player*> players, uint16_t port) {
        std::vector<std::thread> threads;
        for (Player* p : players) threads.emplace_back(play, p, port);
        for (std::thread& t : threads) t.join();
    }
    static bool overGame(const Json::Value& s) {
        for (const Json::Value& o : s["overlays"])
            if (o.asString() == "game_over") return true;
        return false;
    }
};

// Into the lobby, a refused prop, the lock bought, ready; the match and, for the one who
// holds it, the lock sent while the other takes pictures of it arriving.
std::string lobbyScript(bool sendsLock) {
    ScriptSteps s;
    toLobby(s).wait(20).line("screenshot lobby_waiting.png");
    // The props once the rival is seated; the refusal's blink is red 0.3 s after it.
    s.until("versus.state", "1", SERVER_FRAMES)
        .tap("props_bantouch")
        .wait(23)
        .line("screenshot lobby_refused.png");
    s.tap("props_lock").wait(20).line("screenshot lobby_matched.png");
    ready(s);
    // Well into the match.
    s.wait(180);
    if (sendsLock) s.tap("item_lock");
    for (int f = 0; f < 5; ++f) s.wait(28).line("screenshot match_" + std::to_string(620 + 30 * f) + ".png");
    result(s).line("screenshot result.png");
    return s.str();
}

TEST_F(VersusMatch, TwoPlayersMeetPlayAndAgreeOnTheResult) {
    versus::ServerProcess server({"--match-seconds", "12", "--practice-after", "0"});
    ASSERT_TRUE(server.started()) << server.log();
    Player ann = player("Ann", "en"), bo = player("Bo", "zh");
    ann.script = lobbyScript(true);
    bo.script = lobbyScript(false);
    playTogether({&ann, &bo}, server.versusPort());
    for (Player* p : {&ann, &bo}) {
        ASSERT_EQ(p->status, 0) << p->name << "\n" << p->err;
        const Json::Value& s = p->summary;
        ASSERT_TRUE(s.isMember("versus")) << p->name << " " << s;
        EXPECT_EQ(s["scene"].asString(), "game") << p->name;
        EXPECT_TRUE(overGame(s)) << p->name << " " << s;
        EXPECT_EQ(s["versus"]["state"].asInt(), 5) << p->name;
    }
    const Json::Value &a = ann.summary["versus"], &b = bo.summary["versus"];
    // Whoever's run ends first leaves the table, so the other may see nobody by then.
    EXPECT_TRUE(a["rival"].asString() == "Bo" || a["rival"].isNull()) << a;
    EXPECT_TRUE(b["rival"].asString() == "Ann" || b["rival"].isNull()) << b;
    EXPECT_FALSE(a["rival"].isNull() && b["rival"].isNull());
    EXPECT_EQ(a["self_points"], b["rival_points"]);
    EXPECT_EQ(a["rival_points"], b["self_points"]);
    EXPECT_GT(a["self_points"].asInt() + b["self_points"].asInt(), 0) << "nobody scored";
    // The lock was paid for at the start and sent; the refused ban-touch cost nothing.
    EXPECT_EQ(a["props"][1].asInt(), 0);
    const int annWon = a["self_points"].asInt() > a["rival_points"].asInt() ? 10 : 0;
    const int boWon = b["self_points"].asInt() > b["rival_points"].asInt() ? 10 : 0;
    EXPECT_EQ(ann.summary["coins"].asInt(), 100 - 60 - 60 + 60 + annWon);
    EXPECT_EQ(bo.summary["coins"].asInt(), 100 - 60 + boWon);
    EXPECT_LE(annWon + boWon, 10);
}

TEST_F(VersusMatch, APlayerAloneGetsThePracticeRival) {
    versus::ServerProcess server({"--match-seconds", "10", "--practice-after", "1"});
    ASSERT_TRUE(server.started()) << server.log();
    Player cy = player("Cy", "en");
    ScriptSteps s;
    // The practice rival comes a second after the table is found: the overlay is up first.
    toLobby(s).until("overlays", R"(["waiting_rival"])").line("screenshot lobby_waiting.png");
    result(ready(s)).line("screenshot result.png");
    cy.script = s.str();
    play(&cy, server.versusPort());
    ASSERT_EQ(cy.status, 0) << cy.err;
    const Json::Value& v = cy.summary["versus"];
    ASSERT_TRUE(v.isObject()) << cy.summary;
    EXPECT_FALSE(v["rival"].isNull());
    EXPECT_EQ(v["state"].asInt(), 5);
    EXPECT_TRUE(overGame(cy.summary)) << cy.summary;
    const int won = v["self_points"].asInt() > v["rival_points"].asInt() ? 10 : 0;
    EXPECT_EQ(cy.summary["coins"].asInt(), 100 + won);
}

// Ann's game ends long before the server's match (a board that filled, here a short clock),
// and she presses where Retry is at once, then again once the result is up; Bo plays on and
// scores after her end. The result waits for the server's final scores, so there is one
// winner; Retry opens no game of its own, Bo sees Ann's real score, and one reward is paid.
TEST_F(VersusMatch, AGameThatEndsFirstWaitsForTheServerAndRetryOpensNoGameOfItsOwn) {
    versus::ServerProcess server({"--match-seconds", "12", "--practice-after", "0"});
    ASSERT_TRUE(server.started()) << server.log();
    Player ann = player("Ann", "en"), bo = player("Bo", "zh");
    ann.matchSeconds = "8";
    auto script = [](bool endsFirst) {
        ScriptSteps s;
        ready(toLobby(s));
        if (endsFirst) {
            // Her clock out, a press where Retry will be, and a look a moment later; then the
            // result, Retry, and four seconds in the lobby, where no match may start.
            s.until("versus.time_left", "0", SERVER_FRAMES).line("screenshot waiting_result.png");
            s.line("tap " + std::string(RETRY_SPOT), 50).line("summary");
            result(s).line("summary").line("screenshot result.png");
            s.wait(ScriptSteps::SLIDE_FRAMES)
                .tap("gameover_retry")
                .until("scene", "versus_lobby")
                .wait(240)
                .line("screenshot lobby_after_retry.png");
        } else {
            // Seated at the result while Ann's Retry is looked at.
            result(s).line("screenshot result.png").wait(360);
        }
        return s.str();
    };
    ann.script = script(true);
    bo.script = script(false);
    playTogether({&ann, &bo}, server.versusPort());
    ASSERT_EQ(ann.status, 0) << ann.err;
    ASSERT_EQ(bo.status, 0) << bo.err;
    ASSERT_EQ(ann.summaries.size(), 3u) << ann.err;

    // Ann's clock is out, the server's match still runs: no result yet, and the tap did nothing.
    const Json::Value& waiting = ann.summaries[0];
    EXPECT_EQ(waiting["scene"].asString(), "game") << waiting;
    EXPECT_FALSE(overGame(waiting)) << waiting;
    EXPECT_EQ(waiting["versus"]["state"].asInt(), 3) << waiting;
    EXPECT_EQ(waiting["versus"]["time_left"].asDouble(), 0) << waiting;
    // The server's result, shown and paid once.
    const Json::Value& over = ann.summaries[1];
    ASSERT_TRUE(overGame(over)) << over;
    EXPECT_EQ(over["versus"]["state"].asInt(), 5) << over;
    const Json::Value& a = over["versus"];
    const Json::Value& b = bo.summary["versus"];
    ASSERT_TRUE(overGame(bo.summary)) << bo.summary;
    // Bo scored after Ann's end, and Ann's result counts it.
    const size_t done = ann.err.find("waiting for the result");
    ASSERT_NE(done, std::string::npos) << ann.err;
    EXPECT_NE(ann.err.find("rival score: " + a["rival_points"].asString(), done), std::string::npos)
        << ann.err;
    EXPECT_EQ(b["rival_points"], a["self_points"]) << "Bo saw another score than Ann's";
    EXPECT_EQ(a["rival_points"], b["self_points"]);
    const int annWon = a["self_points"].asInt() > a["rival_points"].asInt() ? 10 : 0;
    const int boWon = b["self_points"].asInt() > b["rival_points"].asInt() ? 10 : 0;
    EXPECT_LE(annWon + boWon, 10);
    EXPECT_EQ(over["coins"].asInt(), 100 + annWon);
    EXPECT_EQ(bo.summary["coins"].asInt(), 100 + boWon);
    // Retry leads to the lobby and stays there: the server started no match.
    const Json::Value& after = ann.summary;
    EXPECT_EQ(after["scene"].asString(), "versus_lobby") << after;
    EXPECT_NE(after["versus"]["state"].asInt(), 3) << after;
    EXPECT_EQ(after["coins"].asInt(), 100 + annWon);
}

}  // namespace

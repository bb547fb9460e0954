// The Back key (Esc) through every screen and overlay with the real executable: it closes the
// topmost overlay, resumes from the pause overlay, pauses a running classic game, leaves a
// screen, and only on the bare main menu ends the game. After each step the run waits until the
// summary tells the screen and the overlays expected (a step whose screen never comes fails the
// run), then checks them once more a moment later, so that a screen that only passes by is
// caught. Also: losing focus in a game shows the pause overlay in place.
#include <gtest/gtest.h>

#include <sstream>

#include "ChildProcess.h"
#include "Data/CGameData.h"
#include "ScreenWalk.h"
#include "ScriptSteps.h"

namespace {

// One step of a walk: what the player does ("back", "tap NAME" for a named button,
// "background", "foreground", nothing), then the screen and the overlays the summary must show
// once things have settled.
struct Step {
    std::string act;
    const char* scene;
    std::vector<std::string> overlays;
};

struct BackWalk {
    const char* name;
    const char* start;
    std::vector<Step> steps;
    bool ends = false;  // the last step ends the game
    bool named = true;  // the player has a name
    // Versus: the server's port refuses connections, and the run keeps wall-clock time so the
    // refusal arrives within the lobby's first looks at the connection.
    bool refused = false;
};

std::string list(const std::vector<std::string>& v) {
    std::string s = "[";
    for (const std::string& x : v) s += (s.size() > 1 ? "," : "") + x;
    return s + "]";
}

// The overlays as the summary writes them, for an until.
std::string json(const std::vector<std::string>& v) {
    std::string s = "[";
    for (const std::string& x : v) s += (s.size() > 1 ? ",\"" : "\"") + x + "\"";
    return s + "]";
}

void PrintTo(const BackWalk& w, std::ostream* os) { *os << w.name; }

class BackKey : public ScreenWalk, public ::testing::WithParamInterface<BackWalk> {};

// Once a step's screen is up, it is summarised again this many frames later: past the
// overlays' slides (30 frames), where a screen that does not stay would show.
constexpr int SETTLE_FRAMES = 36;

TEST_P(BackKey, DoesOneThingEverywhere) {
    const BackWalk& w = GetParam();
    const bool named = w.named;
    prepare([named](CGameData* d) {
        d->endFirstPlay();
        if (named) d->setUserName("Fern");
        d->setIsPostScore(true);
    });
    ScriptSteps script;
    script.until("scene", w.start);
    for (size_t i = 0; i < w.steps.size(); ++i) {
        const std::string& act = w.steps[i].act;
        if (act.rfind("tap ", 0) == 0)
            script.tap(act.substr(4));
        else if (!act.empty())
            script.line(act);
        if (w.ends && i + 1 == w.steps.size()) {
            // Had Back not ended the game, this would print one summary more.
            script.wait(SETTLE_FRAMES).line("summary");
            break;
        }
        script.on(w.steps[i].scene, json(w.steps[i].overlays)).wait(SETTLE_FRAMES).line("summary");
    }
    std::vector<std::string> extra;
    if (w.refused) {
        const uint16_t port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        m_env = {"MOSSBELL_VERSUS_SERVER_IP=127.0.0.1",
                 "MOSSBELL_VERSUS_SERVER_PORT=" + std::to_string(port)};
        extra.push_back("--realtime");
    }
    walk(w.start, script.str(), extra);
    std::vector<Json::Value> summaries;
    std::istringstream lines(m_out);
    for (std::string line; std::getline(lines, line);) {
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errs;
        std::istringstream in(line);
        if (!line.empty() && line[0] == '{' && Json::parseFromStream(b, in, &v, &errs))
            summaries.push_back(v);
    }
    const size_t checked = w.ends ? w.steps.size() - 1 : w.steps.size();
    // Every mid-run summary, then the one at the end.
    ASSERT_EQ(summaries.size(), checked + 1)
        << (w.ends ? "Back on the bare main menu did not end the game\n" : "") << m_out;
    for (size_t i = 0; i < checked; ++i) {
        std::vector<std::string> overlays;
        for (const Json::Value& o : summaries[i]["overlays"]) overlays.push_back(o.asString());
        EXPECT_EQ(summaries[i]["scene"].asString(), w.steps[i].scene)
            << "after step " << i << ": " << w.steps[i].act;
        EXPECT_EQ(list(overlays), list(w.steps[i].overlays)) << "after step " << i << ": " << w.steps[i].act;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walks, BackKey,
    ::testing::Values(
        BackWalk{
            "main_menu",
            "main_menu",
            {{"tap mainmenu_option", "main_menu", {"settings"}}, {"back", "main_menu", {}}, {"back", "", {}}},
            true},
        BackWalk{"lobby_and_shop",
                 "main_menu",
                 {{"tap mainmenu_classic", "classic_lobby", {}},
                  {"tap coin_getcoin", "classic_lobby", {"shop"}},
                  {"back", "classic_lobby", {}},
                  {"back", "main_menu", {}}}},
        BackWalk{"name_prompt_and_input",
                 "classic_lobby",
                 {{"tap btn_rank", "classic_lobby", {"dialog"}},
                  {"back", "classic_lobby", {}},
                  {"tap btn_rank", "classic_lobby", {"dialog"}},
                  {"tap btn_ok", "classic_lobby", {"name_input"}},
                  {"back", "classic_lobby", {}},
                  {"back", "main_menu", {}}},
                 false,
                 false},
        BackWalk{"game_pause",
                 "game",
                 {{"back", "game", {"pause"}},
                  {"back", "game", {}},
                  {"back", "game", {"pause"}},
                  {"tap pause_quit", "main_menu", {}}}},
        BackWalk{"help_and_about",
                 "main_menu",
                 {{"tap mainmenu_option", "main_menu", {"settings"}},
                  {"tap help", "help", {}},
                  {"back", "main_menu", {"settings"}},
                  {"tap about", "about", {}},
                  {"back", "main_menu", {"settings"}},
                  {"back", "main_menu", {}}}},
        BackWalk{"rank",
                 "main_menu",
                 {{"tap mainmenu_classic", "classic_lobby", {}},
                  {"tap btn_rank", "rank", {}},
                  {"back", "classic_lobby", {}},
                  {"back", "main_menu", {}}}},
        // The refused connection asks whether to try again; Back is its cancel, which leaves.
        BackWalk{"versus_lobby",
                 "versus_lobby",
                 {{"", "versus_lobby", {"dialog"}}, {"back", "main_menu", {}}},
                 false,
                 true,
                 true},
        BackWalk{
            "focus_loss",
            "game",
            {{"background", "game", {"pause"}}, {"foreground", "game", {"pause"}}, {"back", "game", {}}}}),
    [](const ::testing::TestParamInfo<BackWalk>& i) { return std::string(i.param.name); });

}  // namespace

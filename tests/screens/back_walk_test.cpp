// The Back key (Esc) through every screen and overlay with the real executable: it closes the
// topmost overlay, resumes from the pause overlay, pauses a running classic game, leaves a
// screen, and only on the bare main menu ends the game. After each step the summary tells the
// screen and the overlays on it. Also: losing focus in a game shows the pause overlay in place.
#include <gtest/gtest.h>

#include <sstream>

#include "ChildProcess.h"
#include "Data/CGameData.h"
#include "ScreenWalk.h"

namespace {

// One step of a walk: what the player does ("back", "tap X Y", "background", "foreground"),
// then the screen and the overlays the summary must show once things have settled.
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
    // refusal arrives within the first frames.
    bool refused = false;
};

std::string list(const std::vector<std::string>& v) {
    std::string s = "[";
    for (const std::string& x : v) s += (s.size() > 1 ? "," : "") + x;
    return s + "]";
}

void PrintTo(const BackWalk& w, std::ostream* os) { *os << w.name; }

class BackKey : public ScreenWalk, public ::testing::WithParamInterface<BackWalk> {};

// Steps 40 frames apart, each summarised 36 frames after it (the overlays' slides take 30).
constexpr int STEP_FRAMES = 40, SETTLE_FRAMES = 36;

TEST_P(BackKey, DoesOneThingEverywhere) {
    const BackWalk& w = GetParam();
    const bool named = w.named;
    prepare([named](CGameData* d) {
        d->endFirstPlay();
        if (named) d->setUserName("Fern");
        d->setIsPostScore(true);
    });
    // The lobby looks at the connection every 0.5 s before it asks about the refusal.
    const int lead = w.refused ? 60 : 10;
    std::ostringstream script;
    for (size_t i = 0; i < w.steps.size(); ++i) {
        const int frame = lead + static_cast<int>(i) * STEP_FRAMES;
        script << frame << " " << w.steps[i].act << "\n";
        if (!(w.ends && i + 1 == w.steps.size())) script << frame + SETTLE_FRAMES << " summary\n";
    }
    const int frames = lead + static_cast<int>(w.steps.size()) * STEP_FRAMES + 20;
    std::vector<std::string> extra = {"--frames", std::to_string(frames)};
    if (w.refused) {
        const uint16_t port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        m_env = {"MOSSBELL_VERSUS_SERVER_IP=127.0.0.1",
                 "MOSSBELL_VERSUS_SERVER_PORT=" + std::to_string(port)};
        extra.push_back("--realtime");
    }
    Json::Value last = walk(w.start, script.str(), extra);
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
    ASSERT_EQ(summaries.size(), checked + 1) << m_out;
    for (size_t i = 0; i < checked; ++i) {
        std::vector<std::string> overlays;
        for (const Json::Value& o : summaries[i]["overlays"]) overlays.push_back(o.asString());
        EXPECT_EQ(summaries[i]["scene"].asString(), w.steps[i].scene)
            << "after step " << i << ": " << w.steps[i].act;
        EXPECT_EQ(list(overlays), list(w.steps[i].overlays)) << "after step " << i << ": " << w.steps[i].act;
    }
    if (w.ends)
        EXPECT_LT(last["frames"].asInt(), frames) << "Back on the bare main menu did not end the game";
    else
        EXPECT_EQ(last["frames"].asInt(), frames);
}

const Taps kTaps;
// The OK of the name prompt (the dialog at design (80, 400), its button 148 units in).
const std::string kPromptOk = "300 520";
// The lobby's rank button, and the settings overlay's help and about buttons.
const std::string kRank = "440 140", kSettingsHelp = "150 225", kSettingsAbout = "150 150";

INSTANTIATE_TEST_SUITE_P(
    Walks, BackKey,
    ::testing::Values(
        BackWalk{
            "main_menu",
            "main_menu",
            {{"tap " + kTaps.option, "main_menu", {"settings"}}, {"back", "main_menu", {}}, {"back", "", {}}},
            true},
        BackWalk{"lobby_and_shop",
                 "main_menu",
                 {{"tap " + kTaps.classic, "classic_lobby", {}},
                  {"tap " + kTaps.getCoin, "classic_lobby", {"shop"}},
                  {"back", "classic_lobby", {}},
                  {"back", "main_menu", {}}}},
        BackWalk{"name_prompt_and_input",
                 "classic_lobby",
                 {{"tap " + kRank, "classic_lobby", {"dialog"}},
                  {"back", "classic_lobby", {}},
                  {"tap " + kRank, "classic_lobby", {"dialog"}},
                  {"tap " + kPromptOk, "classic_lobby", {"name_input"}},
                  {"back", "classic_lobby", {}},
                  {"back", "main_menu", {}}},
                 false,
                 false},
        BackWalk{"game_pause",
                 "game",
                 {{"back", "game", {"pause"}},
                  {"back", "game", {}},
                  {"back", "game", {"pause"}},
                  {"tap " + kTaps.quit, "main_menu", {}}}},
        BackWalk{"help_and_about",
                 "main_menu",
                 {{"tap " + kTaps.option, "main_menu", {"settings"}},
                  {"tap " + kSettingsHelp, "help", {}},
                  {"back", "main_menu", {"settings"}},
                  {"tap " + kSettingsAbout, "about", {}},
                  {"back", "main_menu", {"settings"}},
                  {"back", "main_menu", {}}}},
        BackWalk{"rank",
                 "main_menu",
                 {{"tap " + kTaps.classic, "classic_lobby", {}},
                  {"tap " + kRank, "rank", {}},
                  {"back", "classic_lobby", {}},
                  {"back", "main_menu", {}}}},
        // The refused connection asks whether to try again; Back is its cancel, which leaves.
        BackWalk{"versus_lobby",
                 "versus_lobby",
                 {{"tap 0 0", "versus_lobby", {"dialog"}}, {"back", "main_menu", {}}},
                 false,
                 true,
                 true},
        BackWalk{
            "focus_loss",
            "game",
            {{"background", "game", {"pause"}}, {"foreground", "game", {"pause"}}, {"back", "game", {}}}}),
    [](const ::testing::TestParamInfo<BackWalk>& i) { return std::string(i.param.name); });

}  // namespace

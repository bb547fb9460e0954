// Every screen and game overlay of the menus at the two phone sizes in both languages, kept as
// PNGs under the screens' output folder: the main menu, the classic lobby after a pick and
// during a refusal, the pause overlay and the game-over overlay. The walks wait on the summary
// and press buttons by name; each picture is then checked at the point where the layout puts
// its main button at that size.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Data/CGameData.h"
#include "ScreenWalk.h"
#include "ScriptSteps.h"

namespace {

struct Shot {
    int w, h;
    const char* lang;
};

struct Rgb {
    int r, g, b;
};

class Gallery : public ScreenWalk, public ::testing::WithParamInterface<Shot> {
protected:
    void SetUp() override {
        ScreenWalk::SetUp();
        m_taps = Taps(GetParam().w, GetParam().h);
    }
    std::vector<std::string> args() const {
        return {"--size", std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h), "--lang",
                GetParam().lang};
    }
    std::string name(const std::string& screen) const {
        return screen + "_" + GetParam().lang + "_" + std::to_string(GetParam().w) + "x" +
               std::to_string(GetParam().h) + ".png";
    }
    // The pixel under script point "x y".
    Rgb at(const bamboo::Image& img, const std::string& point) const {
        std::istringstream in(point);
        float x, y;
        in >> x >> y;
        const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
        const float view = std::max(w / 640, h / 1136);
        const uint8_t* p = img.pixel(static_cast<int>((w - 640 * view) / 2 + x * view),
                                     static_cast<int>(h - ((h - 1136 * view) / 2 + y * view)));
        return {p[0], p[1], p[2]};
    }
    // The one name of a list of one, else "".
    static std::string only(const Json::Value& list) { return list.size() == 1 ? list[0].asString() : ""; }
    static bool orange(const Rgb& c) { return c.r > 200 && c.g > 90 && c.g < 200 && c.b < 110; }
    static bool green(const Rgb& c) { return c.g > 140 && c.r < 170 && c.b < 140; }
    static std::string str(const Rgb& c) {
        return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
    }
    void returning(int coins) {
        prepare([coins](CGameData* d) {
            d->endFirstPlay();
            d->subCoin(d->getCoin());
            d->addCoin(coins);
        });
    }

    Taps m_taps;
};

TEST_P(Gallery, MainMenuAndLobby) {
    returning(100);
    Json::Value menu = walk(
        "main_menu", ScriptSteps().on("main_menu").line("screenshot " + name("main_menu")).str(), args());
    EXPECT_EQ(menu["scene"].asString(), "main_menu");
    EXPECT_EQ(menu["missing_frames"].asInt(), 0);
    bamboo::Image img;
    ASSERT_TRUE(loadPng(name("main_menu"), &img));
    // The classic button's left half (its right half carries the word).
    std::istringstream classic(m_taps.classic);
    float cx, cy;
    classic >> cx >> cy;
    const Rgb c = at(img, std::to_string(cx - 100) + " " + std::to_string(cy - 25));
    EXPECT_TRUE(orange(c)) << str(c);

    // The refusal's blink is red 0.3 s after it.
    ScriptSteps s;
    s.on("classic_lobby").tap("props_rocket").line("screenshot " + name("lobby"));
    s.tap("props_strom").wait(18).line("screenshot " + name("lobby_refused"));
    Json::Value lobby = walk("classic_lobby", s.str(), args());
    EXPECT_EQ(lobby["scene"].asString(), "classic_lobby");
    EXPECT_EQ(lobby["missing_frames"].asInt(), 0);
    ASSERT_TRUE(loadPng(name("lobby"), &img));
    std::istringstream start(m_taps.start);
    start >> cx >> cy;
    // 14 design units inside the button's left end, left of its arrow.
    const Rgb st = at(img, std::to_string(cx - 150 + 14) + " " + std::to_string(cy));
    EXPECT_TRUE(orange(st)) << str(st);
    ASSERT_TRUE(loadPng(name("lobby_refused"), &img));
    // The storm's price blinks red over its slot.
    EXPECT_GT(redPixels(img, 75, 740, 155, 770), 20);
}

TEST_P(Gallery, PauseAndGameOver) {
    returning(0);
    ScriptSteps s;
    s.on("game").tap("classic_pause").settled("game", R"(["pause"])").line("screenshot " + name("pause"));
    Json::Value paused = walk("game", s.str(), args());
    EXPECT_EQ(only(paused["overlays"]), "pause");
    EXPECT_EQ(paused["missing_frames"].asInt(), 0);
    bamboo::Image img;
    ASSERT_TRUE(loadPng(name("pause"), &img));
    // The continue button's left end, green under the dimming.
    std::istringstream resume(m_taps.resume);
    float x, y;
    resume >> x >> y;
    const Rgb c = at(img, std::to_string(x - 120 + 14) + " " + std::to_string(y));
    EXPECT_TRUE(green(c)) << str(c);

    saveGame(quietBoard(9));
    prepare([](CGameData* d) { d->cacheScore(204500); });
    // The full board ends the game after two checks 2 s apart, stepped a tenth of a second at a
    // time: only the overlay at rest is looked at.
    std::vector<std::string> tenths = args();
    tenths.insert(tenths.end(), {"--dt", "0.1"});
    const std::string overScript = ScriptSteps()
                                       .until("game_over", "true")
                                       .settled("game", R"(["game_over"])")
                                       .line("screenshot " + name("game_over"))
                                       .str();
    Json::Value over = walk("game", overScript, tenths);
    EXPECT_EQ(only(over["overlays"]), "game_over");
    EXPECT_EQ(over["missing_frames"].asInt(), 0);
    ASSERT_TRUE(loadPng(name("game_over"), &img));
    std::istringstream retry(m_taps.retry);
    retry >> x >> y;
    const Rgb r = at(img, std::to_string(x - 100 + 14) + " " + std::to_string(y));
    EXPECT_TRUE(orange(r)) << str(r);
}

INSTANTIATE_TEST_SUITE_P(Phones, Gallery,
                         ::testing::Values(Shot{640, 1136, "en"}, Shot{640, 1136, "zh"},
                                           Shot{720, 1280, "en"}, Shot{720, 1280, "zh"}),
                         [](const ::testing::TestParamInfo<Shot>& i) {
                             return std::string(i.param.lang) + "_" + std::to_string(i.param.w) + "x" +
                                    std::to_string(i.param.h);
                         });

}  // namespace

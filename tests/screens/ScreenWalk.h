#pragma once
// Shared set-up for the walks through the menus and overlays: the player data prepared through
// the game's own save file, headless runs from any screen with a script of taps, the save file
// read back afterwards, and the design-point taps of the screens' buttons at a frame size.
#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "GameScreenTest.h"
#include "bamboo/base/DeviceData.h"

class CGameData;

// Where the buttons are, in script coordinates: the screens' design points plus the 88-unit lift,
// at the middle of each button's image.
struct Taps {
    // At a w x h frame, whose scale statics move the pause overlay's stacked buttons.
    Taps(int w = 640, int h = 1136);
    std::string classic, option;                     // main menu
    std::string prop[4], start, back, getCoin;       // classic lobby, props by index
    std::string pause;                               // game HUD
    std::string resume, restart, quit, sound, help;  // pause overlay ("resume" is continue)
    std::string retry, home, share;                  // game-over overlay
};

class ScreenWalk : public GameScreenTest {
protected:
    ScreenWalk() : GameScreenTest("walk_") {}
    // Also makes the folders of parameterised tests ("Name/param").
    void SetUp() override;

    // Changes the saved player data through CGameData and saves it.
    void prepare(const std::function<void(CGameData*)>& change);
    // Reads the saved player data back and hands them to `look`.
    void inspect(const std::function<void(CGameData*)>& look);
    // A run (headless unless m_windowed) starting on `scene` (empty: the first screen)
    // playing `script` (a tap at a point at frame F is "F tap X Y", expanded to down and up two
    // frames apart, "F tap NAME" presses a named button; a screenshot's name is a file in this
    // test's folder); `extra` arguments.
    Json::Value walk(const std::string& scene, const std::string& script,
                     const std::vector<std::string>& extra = {});
    // A saved board with no group of three (full when `rows` is 9), the prop counts untouched.
    static std::vector<std::string> quietBoard(int rows);
    // The PNG at `path` (relative to this test's folder), or false.
    bool loadPng(const std::string& path, bamboo::Image* image) const;
    // Pixels in the design-point box [x0, x1] x [y0, y1] (script coordinates) that are mostly red.
    static int redPixels(const bamboo::Image& img, float x0, float y0, float x1, float y1);
    // The absolute path of `name` inside this test's folder.
    std::string file(const std::string& name) const { return m_dir + "/" + name; }

    // Walks run headless unless m_windowed; m_env changes their environment ("NAME=value" sets,
    // a bare "NAME" removes).
    bool m_windowed = false;
    std::vector<std::string> m_env;
    int m_status = 0;
    std::string m_err;
    // The last run's standard output (its summary lines).
    std::string m_out;
};

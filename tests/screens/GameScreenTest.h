#pragma once
// Shared set-up for the tests that play a saved board through the real executable: a data
// directory of its own per test, the interrupted game written through the player data as the
// game writes it, headless runs of the game screen, and the board of their summaries.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

// A cell of a saved board that holds a special piece (CPanda's variant number).
struct SavedSpecial {
    int row, column, variant;
};

class GameScreenTest : public ::testing::Test {
protected:
    // `prefix` starts the name of each test's folder under the screens' output directory.
    explicit GameScreenTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    // An empty data directory: m_dir + "/data".
    void SetUp() override;

    // Saves `rows` (row 0 first; '.' empty, p m c b r e g an animal, upper case locked) as the
    // interrupted game the next start restores, with special variants on the named cells and
    // the prop counts storm, rocket, key, wand (those given).
    void saveGame(const std::vector<std::string>& rows, const std::vector<SavedSpecial>& specials = {},
                  const std::vector<int>& props = {});
    // The middle of a cell at 640 x 1136 in script coordinates.
    static std::string at(int row, int column);
    // Runs the game screen headless for `frames` on this test's data, playing `script` (none
    // when empty) with `extra` arguments; the summary, or null when there is none.
    Json::Value run(int frames, const std::string& script, const std::vector<std::string>& extra = {});
    // The summary's board rows, row 0 first.
    static std::vector<std::string> rows(const Json::Value& summary);

    std::string m_dir;

private:
    std::string m_prefix;
};

#pragma once
// Shared set-up for walks through the overlays and screens with the real executable: a data directory
// of its own per test, scripts built from taps and drags in design points, and what the runs
// left behind (the summary, the saved coins, the stored settings).
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

class OverlayWalk : public ::testing::Test {
protected:
    explicit OverlayWalk(std::string prefix) : m_prefix(std::move(prefix)) {}
    // An empty data directory: m_dir + "/data".
    void SetUp() override;
    // Empties the data directory again, as on a new device.
    void clearData();
    // A JSON array of the names, to compare with the summary's "overlays".
    static Json::Value names(const std::vector<std::string>& list);
    // Whether the summary's "texts" show `text` (a TTF label on screen).
    static bool shows(const Json::Value& summary, const std::string& text);

    // A finger down at `frame` and up a frame later at the same design point.
    static std::string tap(int frame, float x, float y);
    // A finger that goes down at (x, y0), moves to (x, y0 + dy) or (x0 + dx, y) in `steps` frames,
    // rests there for `hold` frames and lifts.
    static std::string drag(int frame, float x0, float y0, float dx, float dy, int steps, int hold = 0);
    // Runs the game headless on this test's data with `args`, playing `script` (none when empty);
    // `frames` < 0 ends after the script. The summary, or null when there is none.
    Json::Value run(const std::vector<std::string>& args, const std::string& script, int frames = -1);
    // Every summary line the last run printed, the script's mid-run ones first.
    std::vector<Json::Value> summaries() const;
    // The coins in the save file, as the next start reads them.
    int savedCoins();
    // The stored settings file as JSON (null when there is none).
    Json::Value storedSettings();
    // Where this test keeps its files (screenshots included).
    std::string file(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;

private:
    std::string m_prefix;
    std::string m_out;  // the last run's standard output
    int m_runs = 0;
};

#pragma once
// One versus_game_client (the game's own fight client, no screens) in a process of its own:
// the fight client is one per process, as on a phone. Commands go to its standard input;
// its event lines are read back with a timeout.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace versus {

class GameClientProcess {
public:
    GameClientProcess(const std::string& id, uint16_t port, const std::string& name = "");
    ~GameClientProcess();

    void command(const std::string& line);
    // The next event line starting with `prefix` (earlier lines are kept in history()).
    std::optional<std::string> await(const std::string& prefix,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
    const std::vector<std::string>& history() const { return m_history; }
    // Every line so far, for failure messages.
    std::string transcript() const;
    // Kills the process at once (a phone that loses power).
    void kill();

    std::string id;

private:
    std::optional<std::string> nextLine(std::chrono::steady_clock::time_point deadline);

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
    std::vector<std::string> m_history;
};

}  // namespace versus

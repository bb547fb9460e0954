#pragma once
// One practice rival: a player the server seats beside a lone human. It speaks to the lobby
// through a local session like any client, plays each match on a real board (the
// mossbell-practice-board worker) and reports that board's points, with an occasional attack.
#include <memory>
#include <random>
#include <string>

#include <boost/asio.hpp>

#include "LobbyOutput.h"
#include "fight.pb.h"

namespace versus {

class VersusServer;

struct PracticeRivalSettings {
    std::string boardProgram;  // path of mossbell-practice-board
    double pace = 1.0;         // the built-in player's seconds between moves: its strength
    // Seconds between two attacks, drawn evenly from this range.
    double attackMin = 15, attackMax = 30;
};

class PracticeRival : public std::enable_shared_from_this<PracticeRival> {
public:
    static constexpr const char* NAME = "Practice rival";

    PracticeRival(boost::asio::io_context& io, VersusServer& server, PracticeRivalSettings settings,
                  int number);
    ~PracticeRival();

    // Joins the table; `onDone` runs once the rival has left for good.
    void start(int roomId, int tableId, std::function<void()> onDone);
    // Leaves now (shutdown).
    void stop();

private:
    void received(const SM_MESSAGE& message);
    void request(OpCode op, int value = 0);
    void startBoard();
    void stopBoard();
    void readBoard();
    void scheduleAttack();
    void finish();

    boost::asio::io_context& m_io;
    VersusServer& m_server;
    PracticeRivalSettings m_settings;
    boost::asio::strand<boost::asio::io_context::executor_type> m_strand;
    std::string m_id;
    SessionId m_session = 0;
    int m_room = 0, m_table = 0;
    bool m_bPlaying = false;
    bool m_bDone = false;
    std::function<void()> m_onDone;

    pid_t m_boardPid = -1;
    int m_boardInput = -1;   // closing it ends the board
    std::string m_boardDir;  // its save file's directory, removed once it has ended
    std::unique_ptr<boost::asio::posix::stream_descriptor> m_boardOutput;
    // Its lines are a few bytes; one that runs on without an end stops the board.
    static constexpr size_t MAX_LINE = 4096;
    boost::asio::streambuf m_lines{MAX_LINE};
    unsigned m_boardGeneration = 0;  // a read from an earlier match's board is ignored
    boost::asio::steady_timer m_attackTimer;
    std::mt19937 m_rng;
};

}  // namespace versus

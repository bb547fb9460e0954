#pragma once
// Sees a practice board's process out without blocking the io thread: it has had its input
// closed and ends by itself (cleaning up after itself); one still running after the grace is
// killed. Either way it is reaped and whatever it left in its data directory goes.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace versus {

class BoardReaper : public std::enable_shared_from_this<BoardReaper> {
public:
    static constexpr std::chrono::milliseconds GRACE{1000};

    // Starts looking after `pid`; the reaper keeps itself alive until the process is gone.
    static void reap(boost::asio::io_context& io, pid_t pid, std::string dataDir);

    BoardReaper(boost::asio::io_context& io, pid_t pid, std::string dataDir);
    // A process not yet reaped (the io_context went first) is killed and reaped here.
    ~BoardReaper();

private:
    void look();
    // True once the process has been reaped.
    bool reaped();
    void removeDir();

    boost::asio::steady_timer m_timer;
    pid_t m_pid;
    std::string m_dir;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_bKilled = false;
};

}  // namespace versus

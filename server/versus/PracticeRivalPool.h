#pragma once
// The server's practice rivals: makes one for each table that asks, keeps it until it leaves.
#include <map>
#include <memory>
#include <mutex>

#include <boost/asio/io_context.hpp>

#include "PracticeRival.h"
#include "PracticeRivals.h"

namespace versus {

class PracticeRivalPool : public PracticeRivals {
public:
    // At most `limit` rivals play at once; beyond them a lone player waits for a person.
    PracticeRivalPool(boost::asio::io_context& io, VersusServer& server, PracticeRivalSettings settings,
                      size_t limit);
    ~PracticeRivalPool() override;

    void seatAt(int roomId, int tableId) override;
    // Every rival leaves (shutdown).
    void stopAll();
    size_t count();

    // How many rivals this machine's memory allows: one per 256 MiB.
    static size_t defaultLimit();
    // mossbell-practice-board beside the running executable; empty when it is not there.
    static std::string findBoardProgram();

private:
    boost::asio::io_context& m_io;
    VersusServer& m_server;
    PracticeRivalSettings m_settings;
    size_t m_limit;
    std::mutex m_mutex;
    std::map<int, std::shared_ptr<PracticeRival>> m_rivals;
    int m_next = 1;
};

}  // namespace versus

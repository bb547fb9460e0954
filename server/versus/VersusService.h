#pragma once
// The versus server as one service of mossbell-server: the TCP sessions and lobby, its figures
// on the shared /metrics registry, and the practice rivals.
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/common/IoPool.h"
#include "server/common/Metrics.h"
#include "server/common/Options.h"
#include "server/common/Service.h"

namespace versus {
class VersusServer;
class PracticeRivalPool;
class RedisLink;
}  // namespace versus

namespace mossbell::server {

class VersusService : public Service {
public:
    VersusService(boost::asio::io_context& io, const Options& options, MetricsRegistry& metrics);
    ~VersusService() override;

    const char* name() const override { return "versus"; }
    bool start() override;
    void drain(std::function<void()> done) override;

private:
    void publish();
    void schedulePublish();

    boost::asio::io_context& m_io;
    const Options& m_options;
    // The connections' own threads; declared before the server, so destroyed after it.
    std::unique_ptr<IoPool> m_sessionPool;
    std::unique_ptr<versus::RedisLink> m_link;
    std::unique_ptr<versus::VersusServer> m_server;
    std::unique_ptr<versus::PracticeRivalPool> m_rivals;
    boost::asio::steady_timer m_publishTimer;
    bool m_bDraining = false;

    Gauge& m_connections;
    Gauge& m_players;
    Gauge& m_matchesRunning;
    Counter& m_accepted;
    Counter& m_framesIn;
    Counter& m_framesOut;
    Counter& m_malformed;
    Counter& m_kicks;
    Counter& m_matchesFinished;
    Gauge& m_practiceRivals;
    Counter& m_resumes;
    Gauge& m_playersAway;
    uint64_t m_lastResumes = 0;
    // What the counters above were last advanced to.
    uint64_t m_lastAccepted = 0, m_lastFramesIn = 0, m_lastFramesOut = 0, m_lastKicks = 0, m_lastFinished = 0,
             m_lastMalformed = 0;
};

}  // namespace mossbell::server

/*
 * Runs the versus server inside the host process and copies its figures into the shared metrics
 * registry. The constructor wires the parts together: the session thread pool, the server that
 * takes its contexts, and, where the options ask for them, a Redis link and a pool of practice
 * rivals, both handed to the server as raw pointers. start() launches the session threads, opens
 * the listener and sets off a timer that republishes the figures until drain() ends it. Teardown
 * order matters, because these parts refer to one another.
 */
#include "VersusService.h"

#include <sys/resource.h>

#include <thread>

#include "PracticeRivalPool.h"
#include "RedisLink.h"
#include "VersusServer.h"
#include "server/common/Log.h"

namespace mossbell::server {

namespace {

// Turns a running total into an increment for a counter that can only be added to. With *last at
// 10, a total of 14 adds 4. A total of 3 adds nothing but becomes the new base, so a following 5
// adds 2; the guard also keeps the unsigned subtraction from wrapping.
void advance(Counter& counter, uint64_t now, uint64_t* last) {
    if (now > *last) counter.inc(now - *last);
    *last = now;
}

}  // namespace

VersusService::VersusService(boost::asio::io_context& io, const Options& options, MetricsRegistry& metrics)
    : m_io(io),
      m_options(options),
      m_publishTimer(io),
      m_connections(metrics.gauge("mossbell_versus_connections", "Open connections to the versus server.")),
      m_players(metrics.gauge("mossbell_versus_players",
                              "Players known to the versus lobby, practice rivals included.")),
      m_matchesRunning(metrics.gauge("mossbell_versus_matches_running", "Versus matches being played.")),
      m_accepted(metrics.counter("mossbell_versus_connections_total", "Versus connections accepted.")),
      m_framesIn(metrics.counter("mossbell_versus_frames_in_total", "Requests read from versus clients.")),
      m_framesOut(metrics.counter("mossbell_versus_frames_out_total", "Messages written to versus clients.")),
      m_malformed(metrics.counter("mossbell_versus_malformed_total",
                                  "Connections closed for a stream that is not the versus protocol.")),
      m_kicks(metrics.counter("mossbell_versus_kicks_total", "Clients removed: duplicate logins, silence.")),
      m_matchesFinished(metrics.counter("mossbell_versus_matches_finished_total", "Versus matches ended.")),
      m_practiceRivals(metrics.gauge("mossbell_versus_practice_rivals",
                                     "Practice rivals playing, one board process each.")),
      m_resumes(metrics.counter("mossbell_versus_resumes_total",
                                "Players back in a held seat on a new connection.")),
      m_playersAway(metrics.gauge("mossbell_versus_players_away",
                                  "Seats held for a player whose connection is lost.")) {
    // The server copies no live settings from here on its own: what it needs must be put into
    // these options before it is built.
    versus::VersusServerOptions o;
    o.bindAddress = options.bindAddress;
    o.port = options.versusPort;
    o.lobby.matchLength = std::chrono::seconds(options.matchSeconds);
    o.lobby.practiceAfter = std::chrono::seconds(options.practiceAfter);
    o.maxPerAddress = options.versusMaxPerAddress;
    m_server = std::make_unique<versus::VersusServer>(io, o);
    // Zero or a negative setting means one thread per hardware thread reported.
    int threads =
        options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    m_sessionPool = std::make_unique<IoPool>(threads);
    m_server->setSessionContexts(m_sessionPool->contexts());
    if (!options.redisUrl.empty()) {
        m_link = std::make_unique<versus::RedisLink>(options.redisUrl);
        m_link->setLog([](const std::string& line) { logf("versus: %s", line.c_str()); });
        m_server->setLink(m_link.get());
    }
    versus::PracticeRivalSettings rival;
    rival.boardProgram = versus::PracticeRivalPool::findBoardProgram();
    rival.pace = options.practicePace;
    // A few attacks a match, as a person plays their props.
    rival.attackMin = options.matchSeconds / 8.0;
    rival.attackMax = options.matchSeconds / 4.0;
    if (options.practiceAfter > 0 && rival.boardProgram.empty()) {
        logf("versus: mossbell-practice-board not found beside the server; lone players wait for a person");
    } else if (options.practiceAfter > 0) {
        // Only a negative setting selects the default limit; zero is passed on as a limit of zero.
        size_t limit = options.practiceMax >= 0 ? static_cast<size_t>(options.practiceMax)
                                                : versus::PracticeRivalPool::defaultLimit();
        m_rivals = std::make_unique<versus::PracticeRivalPool>(io, *m_server, rival, limit);
        m_server->setPracticeRivals(m_rivals.get());
    }
}

VersusService::~VersusService() {
    // Its receiver hands messages to the server: it stops first.
    if (m_link) m_link->stop();
    // No connection's handler may run while the server goes; the sessions the contexts still
    // hold go with them, after the server.
    m_sessionPool->stop();
    // The pool was built with a reference to the server, so it goes first. The link, declared
    // before the server, is destroyed after it, which keeps the server's raw pointer to it valid.
    m_rivals.reset();
    m_server.reset();
}

bool VersusService::start() {
    // Every player holds a connection; the default soft limit of 1024 descriptors is far too few.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privilege. Failure is ignored and the
    // server starts with the limit it has.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    m_sessionPool->start();
    std::string error;
    // On failure the session threads are already running; the destructor stops them.
    if (!m_server->start(&error)) {
        logf("versus: %s", error.c_str());
        return false;
    }
    logf("versus: listening on %s:%u%s", m_options.bindAddress.c_str(), m_server->port(),
         m_link ? (", matchmaking shared through Redis as node " + m_link->node()).c_str() : "");
    schedulePublish();
    return true;
}

// Publishing ends here, so the metrics keep their last values while the server drains. Rivals are
// told to stop before the server is. The callback uses this object, which must therefore outlive
// the drain.
void VersusService::drain(std::function<void()> done) {
    m_bDraining = true;
    m_publishTimer.cancel();
    if (m_rivals) m_rivals->stopAll();
    m_server->drain([this, done = std::move(done)] {
        logf("versus: drained");
        done();
    });
}

void VersusService::schedulePublish() {
    publish();
    m_publishTimer.expires_after(std::chrono::milliseconds(500));
    // Cancelling cannot recall a handler already queued with success, so the draining flag is
    // checked as well as the error code.
    m_publishTimer.async_wait([this](boost::system::error_code ec) {
        if (!ec && !m_bDraining) schedulePublish();
    });
}

void VersusService::publish() {
    const versus::VersusCounters& c = m_server->counters();
    versus::LobbyFigures f = m_server->lobbyFigures();
    m_connections.set(c.connections.load());
    m_players.set(static_cast<int64_t>(f.players));
    m_matchesRunning.set(static_cast<int64_t>(f.matchesRunning));
    m_practiceRivals.set(m_rivals ? static_cast<int64_t>(m_rivals->count()) : 0);
    advance(m_accepted, c.accepted.load(), &m_lastAccepted);
    advance(m_framesIn, c.framesIn.load(), &m_lastFramesIn);
    advance(m_framesOut, c.framesOut.load(), &m_lastFramesOut);
    advance(m_kicks, f.kicks, &m_lastKicks);
    // Loaded once so that the logged difference and the counter agree. The log line must come
    // before advance(), which overwrites the previous total.
    const uint64_t malformed = c.malformed.load();
    if (malformed > m_lastMalformed)
        logf("versus: closed %llu connection(s) for streams that are not the protocol (the last, %s)",
             static_cast<unsigned long long>(malformed - m_lastMalformed), m_server->lastMalformed().c_str());
    advance(m_malformed, malformed, &m_lastMalformed);
    advance(m_matchesFinished, f.matchesFinished, &m_lastFinished);
    m_playersAway.set(static_cast<int64_t>(f.playersAway));
    advance(m_resumes, f.resumes, &m_lastResumes);
}

}  // namespace mossbell::server

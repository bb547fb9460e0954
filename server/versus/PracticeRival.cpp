/*
 * Plays one side of a versus match: it opens a local session on the server, enters a table, and
 * then acts on the messages the lobby sends back. A match start spawns a board process whose
 * output lines become SEND_POINT requests, while a timer sends props; the match's end stops both
 * and asks for a rematch. The handlers run on one strand, so they share the members without a
 * lock. The ways out meet in finish(), which does its work once.
 */
#include "PracticeRival.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <istream>

#include "BoardReaper.h"
#include "VersusServer.h"

extern char** environ;

namespace versus {

namespace asio = boost::asio;

// The number names the rival and seeds its generator, so number 1 gets the id practice_1 and the
// same sequence of draws each time; the unsigned product wraps for larger numbers.
PracticeRival::PracticeRival(asio::io_context& io, VersusServer& server, PracticeRivalSettings settings,
                             int number)
    : m_io(io),
      m_server(server),
      m_settings(std::move(settings)),
      m_strand(asio::make_strand(io)),
      m_id("practice_" + std::to_string(number)),
      m_attackTimer(io),
      m_rng(static_cast<uint32_t>(number) * 2654435761u + 17) {}

PracticeRival::~PracticeRival() { stopBoard(); }

// A shared_ptr must already own the rival, since this calls shared_from_this(). The session's
// callback holds a weak pointer, so it does not keep a departed rival alive, and it copies the
// message because the posted handler may run after the delivering call has returned.
void PracticeRival::start(int roomId, int tableId, std::function<void()> onDone) {
    m_room = roomId;
    m_table = tableId;
    m_onDone = std::move(onDone);
    std::weak_ptr<PracticeRival> weak = shared_from_this();
    // The lobby calls this with its lock held: only queue the message here.
    m_session = m_server.openLocalSession([weak, strand = m_strand](const SM_MESSAGE& message) {
        asio::post(strand, [weak, message] {
            if (auto self = weak.lock()) self->received(message);
        });
    });
    asio::post(m_strand, [self = shared_from_this()] {
        self->request(ENTER_ROOM);
        self->request(ENTER_TABLE);
    });
}

void PracticeRival::stop() {
    asio::post(m_strand, [self = shared_from_this()] { self->finish(); });
}

// Fills in the player and room, then the field the op needs; `value` is read only for SEND_POINT
// and USE_PROP. It needs m_session, so the first requests are posted after openLocalSession() has
// returned.
void PracticeRival::request(OpCode op, int value) {
    CM_MESSAGE m;
    m.set_apiverison("0.1.0");
    m.set_opcode(op);
    Client* client = m.mutable_client();
    client->set_id(m_id);
    client->set_name(NAME);
    client->set_winrate(0);
    client->set_level(1);
    m.mutable_room()->set_id(m_room);
    if (op == ENTER_TABLE) m.mutable_table()->set_id(m_table);
    if (op == CHANGE_STATE) m.set_playstate(READY);
    if (op == SEND_POINT) m.set_point(value);
    if (op == USE_PROP) m.set_data(value);
    m_server.localRequest(m_session, m);
}

void PracticeRival::received(const SM_MESSAGE& message) {
    if (m_bDone) return;
    // An empty message: the lobby has closed this session (its player has gone).
    if (!message.has_opcode()) {
        finish();
        return;
    }
    const bool aboutSelf = message.has_client() && message.client().id() == m_id;
    switch (message.opcode()) {
        case ENTER_TABLE:
            if (!aboutSelf) break;
            if (message.opresult() != SUCCESS) {
                // Someone took the seat first.
                finish();
                return;
            }
            request(CHANGE_STATE);
            break;
        case GAME_START:
            m_bPlaying = true;
            startBoard();
            scheduleAttack();
            break;
        case GAME_FINISH:
            m_bPlaying = false;
            stopBoard();
            m_attackTimer.cancel();
            // Ready for the rematch at once; the match starts when the player is ready too.
            request(CHANGE_STATE);
            break;
        case KICK_CLIENT:
            if (aboutSelf) finish();
            break;
        default: break;
    }
}

// Runs the board with its stdin and stdout on two pipes. When a pipe, the directory or the spawn
// fails, it releases what it had made and returns, and the match goes on without points from this
// rival.
void PracticeRival::startBoard() {
    stopBoard();
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipes are close-on-exec but the dup2 copies are not, so of these pipes the board keeps
    // just its own ends. If it also held the write end of its input, closing m_boardInput would
    // not give it end of file.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string pace = std::to_string(m_settings.pace);
    std::string seed = std::to_string(m_rng() % 1000000);
    // Made here, so that what a board killed before its clean-up leaves is known and removed.
    std::error_code noTemp;
    std::string pattern =
        (std::filesystem::temp_directory_path(noTemp) / "mossbell-practice-XXXXXX").string();
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (noTemp || !::mkdtemp(dir.data())) {
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        posix_spawn_file_actions_destroy(&actions);
        return;
    }
    std::vector<std::string> args = {
        m_settings.boardProgram, "--pace", pace, "--seed", seed, "--data-dir", dir.data()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::rmdir(dir.data());
        return;
    }
    m_boardPid = pid;
    m_boardDir = dir.data();
    m_boardInput = in[1];
    m_boardOutput = std::make_unique<asio::posix::stream_descriptor>(m_strand, out[0]);
    m_lines.consume(m_lines.size());
    ++m_boardGeneration;
    readBoard();
}

// Reads one line, then calls itself again, so one read is pending at a time. A line such as
// "points 120" becomes SEND_POINT 120; other text and negative numbers are skipped. Bytes read
// past the newline stay in m_lines for the next call.
void PracticeRival::readBoard() {
    unsigned generation = m_boardGeneration;
    asio::async_read_until(
        *m_boardOutput, m_lines, '\n',
        [self = shared_from_this(), generation](boost::system::error_code ec, size_t) {
            if (generation != self->m_boardGeneration || self->m_bDone) return;
            if (ec == asio::error::not_found) {
                // A line longer than any the board writes: it is broken, and stopped.
                self->stopBoard();
                return;
            }
            if (ec) return;  // the board ended; the match runs on with its last points
            std::istream in(&self->m_lines);
            std::string line;
            std::getline(in, line);
            int points = 0;
            if (self->m_bPlaying && std::sscanf(line.c_str(), "points %d", &points) == 1 && points >= 0) {
                self->request(SEND_POINT, points);
            }
            self->readBoard();
        });
}

void PracticeRival::scheduleAttack() {
    std::uniform_real_distribution<double> wait(m_settings.attackMin, m_settings.attackMax);
    m_attackTimer.expires_after(
        std::chrono::duration_cast<asio::steady_timer::duration>(std::chrono::duration<double>(wait(m_rng))));
    m_attackTimer.async_wait(
        asio::bind_executor(m_strand, [self = shared_from_this()](boost::system::error_code ec) {
            // cancel() cannot recall a wait that has already expired and been queued, so the flags
            // are checked here too.
            if (ec || !self->m_bPlaying || self->m_bDone) return;
            // Lock, ban-touch or up-row, as a player's prop buttons send them.
            self->request(USE_PROP, std::uniform_int_distribution<int>(4, 6)(self->m_rng));
            self->scheduleAttack();
        }));
}

// May be called with no board running: each resource is reset once released, so a second call
// skips it. The generation still goes up, which turns away read handlers already queued.
void PracticeRival::stopBoard() {
    if (m_boardOutput) {
        boost::system::error_code ignored;
        m_boardOutput->close(ignored);
        m_boardOutput.reset();
    }
    ++m_boardGeneration;
    if (m_boardInput >= 0) {
        ::close(m_boardInput);
        m_boardInput = -1;
    }
    if (m_boardPid > 0) {
        // Its input closed, it ends and cleans up by itself; the reaper waits for that, never
        // this thread, and kills it when it does not.
        BoardReaper::reap(m_io, m_boardPid, m_boardDir);
        m_boardPid = -1;
        m_boardDir.clear();
    }
}

void PracticeRival::finish() {
    if (m_bDone) return;
    m_bDone = true;
    m_bPlaying = false;
    m_attackTimer.cancel();
    stopBoard();
    m_server.closeLocalSession(m_session);
    // Posted, not called, so the owner's callback runs outside this function and may drop its
    // reference to the rival.
    if (m_onDone) asio::post(m_io, std::move(m_onDone));
}

}  // namespace versus

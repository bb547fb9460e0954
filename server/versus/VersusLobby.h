#pragma once
// The versus match logic: players, rooms, tables of two, ready states, the match clock, relayed
// points and attacks, kicks. Plain code: no sockets, no threads, and time only from the `now` it
// is given. The caller serialises calls, except that relayInMatch() and answerPing() may run on
// several threads at once as long as nothing else runs meanwhile (a shared lock for them, an
// exclusive one for the rest).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "LobbyOutput.h"
#include "ResumeTokens.h"
#include "fight.pb.h"

namespace versus {

using Clock = std::chrono::steady_clock;

struct LobbySettings {
    std::chrono::milliseconds matchLength{120000};
    // Points sent in the match's last moments are still counted.
    std::chrono::milliseconds finishGrace{2000};
    // A lone player gets a practice rival after this long; zero or less: never.
    std::chrono::milliseconds practiceAfter{8000};
    // A client that sends nothing (its heartbeat is 5 s) for this long is dropped.
    std::chrono::milliseconds silenceLimit{15000};
    std::vector<std::string> roomNames{"Meadow"};
    // The online and table lists are answered from a snapshot at most this old ...
    std::chrono::milliseconds listsEvery{250};
    // ... and one connection may ask for them this often (a burst of `listBurst`); beyond
    // that it is read no further until its next one is due.
    std::chrono::milliseconds listInterval{250};
    int listBurst = 10;
    // A player who took a resume token keeps their seat this long after their connection is
    // lost (or closed for silence), counted from when they were last heard from ...
    std::chrono::milliseconds resumeHold{20000};
    // ... and, once it was given up, may still come back this long to hear how it ended.
    std::chrono::milliseconds resumeTold{60000};
};

// Counters for /metrics; monotonic except where noted.
struct LobbyFigures {
    uint64_t players = 0;         // sessions known now
    uint64_t matchesRunning = 0;  // now
    uint64_t matchesFinished = 0;
    uint64_t kicks = 0;
    uint64_t refusals = 0;
    uint64_t resumes = 0;      // players back in their seat
    uint64_t playersAway = 0;  // now: seats held for a lost connection
};

class VersusLobby {
public:
    static constexpr const char* API_VERSION = "0.1.0";
    static constexpr size_t MAX_ID = 64;
    static constexpr size_t MAX_NAME = 20;
    static constexpr size_t MAX_ONLINE_LIST = 1000;

    VersusLobby(LobbySettings settings, LobbyOutput& output);

    // A transport session opened; practice rivals say so, they are never matched with a stranger.
    void connected(SessionId session, Clock::time_point now, bool practiceRival = false);
    // One well-formed request; the version text is checked here (a wrong one closes the session).
    void received(SessionId session, const CM_MESSAGE& request, Clock::time_point now);
    // The common case of a running match, a score or an attack passed to the rival, without
    // changing anything but the sender's last score and when it was heard from. False, having
    // done nothing, for anything else: that goes to received(). Callable concurrently with itself
    // (each session's requests still in order); the output's send() must be too.
    bool relayInMatch(SessionId session, const CM_MESSAGE& request, Clock::time_point now);
    // A heartbeat from a player already logged in under the same record: answered, and the
    // player marked as heard from, touching nothing else. False, having done nothing, for
    // anything else. Callable beside relayInMatch() and itself, as relayInMatch() is.
    bool answerPing(SessionId session, const CM_MESSAGE& request, Clock::time_point now);
    // The same for the list requests (GET_ONLINE_COUNT, GET_TABLELIST): answered from the
    // shared snapshot of the lists; a connection that asks too often is held back.
    bool answerList(SessionId session, const CM_MESSAGE& request, Clock::time_point now);
    // The transport is gone: the player leaves, losing a running match.
    void disconnected(SessionId session, Clock::time_point now);
    // Runs the clocks: match ends, silence, practice rivals. Call often (a few times a second).
    void tick(Clock::time_point now);
    // Shutting down: running matches end now, every client is told and closed.
    void shutdown(Clock::time_point now);

    LobbyFigures figures() const;
    // Whether the session's player sits at a table.
    bool seated(SessionId session) const;
    // Sessions that arrive from another server: never handed on again.
    void markRemote(SessionId session);
    // The players here for the shared online list: at most `limit` records, and how many;
    // `reserve` bytes of a frame are kept for fields the caller adds.
    void online(size_t limit, SM_MESSAGE* out, size_t reserve = 0) const;
    // The player of `session` logged in again on another server: kicked, as a second login here
    // would be. False when that session no longer speaks for `id`.
    bool kickLoggedElsewhere(SessionId session, const std::string& id, Clock::time_point now);
    // The one player waiting alone at a table (not a practice rival), or 0.
    SessionId loneAt(int table) const;
    // The tables last told to the output as having one person waiting alone, as (room, table).
    std::vector<std::pair<int, int>> advertisedTables() const;
    // A player whose seat the output was asking another server for (seatElsewhere() said
    // ASKING): seated here after all, answered as their ENTER_TABLE would have been. False when
    // they wait for no such answer any more (gone, or left the room).
    bool seatHere(SessionId session, Clock::time_point now);
    // ... or another server seats them: forgotten without a word. False as for seatHere().
    bool handedOn(SessionId session);
    // The server that seated this session's player (in `room`, beside `rival` when there was
    // one, in a running match when `running`, with `points` so far) is gone: the player goes on
    // here, at a table of their own, and hears of it as of a rival who left (a running match is
    // theirs by forfeit). `phantom` is an unused session id that stands for the rival meanwhile.
    void adoptOrphan(SessionId session, const Client& player, int room, const Client* rival, bool running,
                     int points, SessionId phantom, Clock::time_point now);
    // Lets that player go without a word, to be seated by another server: their record and room.
    bool release(SessionId session, Client* record, int* room);
    const LobbySettings& settings() const { return m_settings; }

private:
    struct Player {
        SessionId session = 0;
        std::string id;  // empty until the first request names the player
        std::string name;
        float winrate = 0;
        int level = 1;
        PlayState state = NOT_READY;
        int room = 0;  // 0: in no room
        int table = 0;
        // Written by relayInMatch() beside other readers, hence atomic.
        std::atomic<int> points{0};
        std::atomic<Clock::rep> heardAt{0};  // when last heard from, as clock ticks
        std::string lastRival;
        bool practice = false;
        bool remote = false;
        bool seeking = false;  // waiting for the output's answer about a seat elsewhere
        // When its next list request is due, as clock ticks; only that session's own requests
        // touch it, on whichever path.
        std::atomic<Clock::rep> listsDueAt{0};
        // Took a resume token: a lost connection holds the seat instead of giving it up.
        bool resumable = false;
        bool away = false;  // the connection is gone and the seat held until awayUntil
        Clock::time_point awayUntil;
        // What came for the player while away, to be sent on return (bounded).
        std::vector<SM_MESSAGE> missed;
    };
    // The list answers' bodies, serialised without the fields every answer has of its own.
    struct Lists {
        Clock::time_point builtAt;
        std::string online;               // clients and peopleCount
        std::vector<std::string> tables;  // per room, first room first: room and tables
    };
    struct MatchTable {
        int id = 0;
        int room = 0;
        std::string name;
        std::vector<SessionId> seats;
        bool running = false;
        Clock::time_point startedAt;
        Clock::time_point aloneSince;
        bool practiceAsked = false;
        bool advertised = false;  // last told to the output as waiting alone
    };
    // When a running match is due to end; stale once its table has finished or restarted.
    struct MatchEnd {
        Clock::time_point at;
        int table;
        Clock::time_point startedAt;
        bool operator>(const MatchEnd& other) const { return at > other.at; }
    };

    void handle(Player& player, const CM_MESSAGE& request, Clock::time_point now);
    // A new connection presents a resume token: back into the held seat, told the ending of a
    // seat given up, or refused as a bad login is.
    void resume(Player& player, const CM_MESSAGE& request, Clock::time_point now);
    // Moves the held player `old` onto the new connection `fresh` and tells both sides.
    void reseat(Player& old, Player& fresh, Clock::time_point now);
    void offerToken(Player& player);
    // The connection of a resumable player is lost: the seat is held until `until`.
    void goAway(Player& player, Clock::time_point until);
    void expireAway(Clock::time_point now);
    // Sends, or keeps for a player who is away.
    void deliver(Player& player, const SM_MESSAGE& message);
    void tellAway(Player& player, bool away);
    bool login(Player& player, const Client& client);
    // Whether a request's player record would change nothing that login() keeps.
    bool sameLogin(const Player& player, const Client& client) const;
    static void heard(Player& player, Clock::time_point now);
    static Clock::time_point lastHeard(const Player& player);
    void kickSilent(Clock::time_point now);
    void refuse(Player& player, OpCode op, OpResult result);
    // Answers a list request from the snapshot, holding back a connection beyond its rate.
    void answerFromLists(Player& player, OpCode op, int room, Clock::time_point now);
    // The snapshot, built again when older than settings().listsEvery; callable beside
    // relayInMatch(), as it reads only.
    std::shared_ptr<const Lists> lists(Clock::time_point now) const;
    std::shared_ptr<const Lists> buildLists(Clock::time_point now) const;

    void enterRoom(Player& player, const CM_MESSAGE& request);
    void enterTable(Player& player, const CM_MESSAGE& request, Clock::time_point now);
    void changeState(Player& player, const CM_MESSAGE& request, Clock::time_point now);
    void relay(Player& player, const CM_MESSAGE& request);
    void changeTable(Player& player, Clock::time_point now);
    void leaveRoom(Player& player, Clock::time_point now);
    void sync(Player& player);

    // Seats the player, answers with `op` and tells whoever already sits there.
    void seat(Player& player, MatchTable& table, OpCode op, Clock::time_point now);
    // The waiting table a player should join, avoiding `avoid` while anyone else waits; null if none.
    MatchTable* chooseTable(const Player& player, const std::string& avoid);
    MatchTable& openTable(int room);
    // Takes the player off their table; a running match is lost. `notice` is what the one left
    // behind hears about it (LEAVE_TABLE, or KICK_CLIENT for a kicked player).
    void unseat(Player& player, OpCode notice, Clock::time_point now);
    void startMatch(MatchTable& table, Clock::time_point now);
    // Ends a match: FIGHT_COMPLETE about each player and GAME_FINISH to everyone seated.
    // A forfeiting player's score counts as 0.
    void finishMatch(MatchTable& table, SessionId forfeit, OpResult reason);
    // Drops a player with a KICK_CLIENT to them and closes the session.
    void kick(Player& player, OpResult reason, Clock::time_point now);
    void remove(SessionId session, Clock::time_point now);
    // Drops a player without a word: another server speaks for them from now on.
    void forget(Player& player);
    // Keeps the set of tables with one seat taken, and tells the output when a table starts or
    // stops having one person waiting alone.
    void updateWaiting(MatchTable& table);

    void fillClient(const Player& player, Client* client) const;
    void fillRoom(int room, Room* out) const;
    void fillTable(const MatchTable& table, ::Table* out) const;
    SM_MESSAGE reply(OpCode op, OpResult result, const Player& about) const;
    void sendToTable(const MatchTable& table, const SM_MESSAGE& message, SessionId except = 0);
    Player* rivalOf(const Player& player);
    Player* find(SessionId session);

    LobbySettings m_settings;
    LobbyOutput& m_output;
    std::unordered_map<SessionId, Player> m_players;
    // The players the online list shows (named, not practice rivals), in order of arrival: the
    // list takes its first thousand without sorting everyone.
    std::map<SessionId, const Player*> m_listed;
    std::unordered_map<std::string, SessionId> m_byId;
    std::map<int, MatchTable> m_tables;
    // The clocks look only at what may be due: tables with one seat taken (by id, so the oldest
    // is matched first), running matches by end, and nobody for silence until the earliest last
    // word heard (a bound: nobody was heard from longer ago) is old enough.
    std::set<int> m_loneTables;
    std::priority_queue<MatchEnd, std::vector<MatchEnd>, std::greater<MatchEnd>> m_matchEnds;
    Clock::time_point m_earliestHeard{};
    int m_nextTable = 1;
    uint64_t m_matchesFinished = 0;
    uint64_t m_kicks = 0;
    std::atomic<uint64_t> m_refusals{0};
    uint64_t m_resumes = 0;
    ResumeTokens m_tokens;
    std::set<SessionId> m_away;
    mutable std::mutex m_listsMutex;  // the pointer below
    mutable std::shared_ptr<const Lists> m_lists;
    mutable bool m_bBuildingLists = false;  // under m_listsMutex
};

}  // namespace versus

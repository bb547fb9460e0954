/*
 * Runs the rooms, tables and two-player matches of the versus game, turning sessions' requests
 * into answers and notices sent through LobbyOutput. A session has to be announced with connected
 * before its requests count; received then checks the protocol version, logs the player in and
 * passes the request to handle. relayInMatch, answerPing and answerList settle frequent plain
 * cases alone and return false for whatever needs that full path. Players and tables refer to each
 * other by number, and several indexes repeat parts of that state, so a seat or index entry must
 * go before the record it points to. tick drives what depends on time: silence, held seats, match
 * ends and practice rivals.
 */
#include "VersusLobby.h"

#include <algorithm>

#include "FrameCodec.h"

namespace versus {

namespace {

std::string clip(const std::string& text, size_t limit) {
    return text.size() <= limit ? text : text.substr(0, limit);
}

// Shared by relayInMatch and relay, so both paths accept the same codes: what the first declines
// for its code, the second refuses with PARAMETER_LACK.
bool validProp(int code) { return code >= 4 && code <= 6; }

// Whether `kept` is what clip(`given`, limit) would keep.
bool clippedEquals(const std::string& given, const std::string& kept, size_t limit) {
    if (given.size() <= limit) return given == kept;
    // With limit 4, a given "abcdef" matches a kept "abcd": the kept text fills the limit and
    // equals the first four bytes. A kept "abc" does not match, since clip would have kept four.
    // The comparison makes no copy of the text.
    return kept.size() == limit && given.compare(0, limit, kept) == 0;
}

}  // namespace

// Parses the bytes back into a message for send; bytes that do not parse are dropped silently.
// answerFromLists joins two serialized parts into one payload, and parsing merges them into a
// single message.
void LobbyOutput::sendSerialized(SessionId session, const std::string& payload) {
    SM_MESSAGE message;
    if (message.ParseFromString(payload)) send(session, message);
}

VersusLobby::VersusLobby(LobbySettings settings, LobbyOutput& output)
    : m_settings(std::move(settings)), m_output(output) {
    // Room 1 must exist: enterRoom takes it when the request names no room, and adoptOrphan falls
    // back to it when the room it is given is out of range.
    if (m_settings.roomNames.empty()) m_settings.roomNames.push_back("Meadow");
}

// The player has no id yet and so counts as not logged in; the first request with a valid id sets
// it. Until then the session is in m_players but in neither m_byId nor m_listed.
void VersusLobby::connected(SessionId session, Clock::time_point now, bool practiceRival) {
    Player& player = m_players[session];
    player.session = session;
    heard(player, now);
    player.practice = practiceRival;
    // m_earliestHeard must not be later than the last sign of life of a player whose silence
    // counts, because tick skips the search for silent players on its word. It may be too early,
    // which costs a needless walk at worst.
    m_earliestHeard = std::min(m_earliestHeard, now);
}

// The time is stored as a bare tick count because it has to fit an atomic, which lets the fast
// paths note it while others read it. Relaxed order is enough, as no other data is published
// through it.
void VersusLobby::heard(Player& player, Clock::time_point now) {
    player.heardAt.store(now.time_since_epoch().count(), std::memory_order_relaxed);
}

Clock::time_point VersusLobby::lastHeard(const Player& player) {
    return Clock::time_point(Clock::duration(player.heardAt.load(std::memory_order_relaxed)));
}

void VersusLobby::received(SessionId session, const CM_MESSAGE& request, Clock::time_point now) {
    Player* player = find(session);
    // A session already removed, or never announced, gets no answer at all.
    if (!player) return;
    if (request.apiverison() != API_VERSION) {
        // Another protocol version would read our answers wrongly; it gets nothing more.
        remove(session, now);
        m_output.close(session);
        return;
    }
    heard(*player, now);
    // Taken before login, which fills in the id and would make this false for the very request
    // that logs the player in.
    const bool first = player->id.empty();
    if (first && request.has_resumetoken() && !request.resumetoken().empty() && !player->practice) {
        resume(*player, request, now);
        return;
    }
    // A failed login leaves the connection open, so the client may try again with a proper record.
    if (!login(*player, request.client())) {
        refuse(*player, request.opcode(), NOT_LOGIN);
        return;
    }
    // A token field that reaches this line on a first request is an empty one, since a filled one
    // went to resume above. Its mere presence is what gets the player a token; a client that
    // leaves the field out is not offered one.
    if (first && request.has_resumetoken() && !player->practice && !player->remote) offerToken(*player);
    handle(*player, request, now);
}

// Passes a score or prop to the rival without the full path. True means the request is finished;
// false means nothing was changed or sent, so received can still handle it from the start. For
// that reason all the checks come before heard and the first store.
bool VersusLobby::relayInMatch(SessionId session, const CM_MESSAGE& request, Clock::time_point now) {
    OpCode op = request.opcode();
    if (op != SEND_POINT && op != USE_PROP) return false;
    auto self = m_players.find(session);
    if (self == m_players.end()) return false;
    Player& player = self->second;
    // Practice rivals and players of other servers take the full path, as does anything that
    // would be refused or would change the player's record.
    if (player.practice || player.remote || !player.table || request.apiverison() != API_VERSION ||
        !sameLogin(player, request.client()))
        return false;
    auto table = m_tables.find(player.table);
    if (table == m_tables.end() || !table->second.running || table->second.seats.size() != 2) return false;
    const std::vector<SessionId>& seats = table->second.seats;
    // The seat count was just checked to be exactly two, so whichever seat is not the sender's is
    // the rival's.
    SessionId rivalSession = seats[0] == session ? seats[1] : seats[0];
    auto rival = m_players.find(rivalSession);
    if (rival == m_players.end() || rival->second.practice || rival->second.remote || rival->second.away)
        return false;
    // The condition reads as two cases: a score is turned down when missing or negative, a prop
    // when missing or outside the valid codes. A score of -1 thus returns false here and is
    // refused by relay, which also counts the refusal.
    if (op == SEND_POINT ? !request.has_point() || request.point() < 0
                         : !request.has_data() || !validProp(request.data()))
        return false;
    heard(player, now);
    SM_MESSAGE notice = reply(op, SUCCESS, player);
    if (op == SEND_POINT) {
        // finishMatch reports the last value stored here as the player's score, unless a
        // FIGHT_COMPLETE request or the full path has replaced it since.
        player.points.store(request.point(), std::memory_order_relaxed);
        notice.set_point(request.point());
    } else {
        notice.set_data(request.data());
    }
    m_output.send(rivalSession, notice);
    return true;
}

// Follows the same contract as relayInMatch: false leaves everything untouched for the full path.
// A ping that carries a changed name, win rate or level also goes there, because the record then
// has to be updated.
bool VersusLobby::answerPing(SessionId session, const CM_MESSAGE& request, Clock::time_point now) {
    if (request.opcode() != PING) return false;
    auto self = m_players.find(session);
    if (self == m_players.end()) return false;
    Player& player = self->second;
    if (player.practice || player.remote || request.apiverison() != API_VERSION ||
        !sameLogin(player, request.client()))
        return false;
    heard(player, now);
    m_output.send(session, reply(PING, SUCCESS, player));
    return true;
}

bool VersusLobby::answerList(SessionId session, const CM_MESSAGE& request, Clock::time_point now) {
    OpCode op = request.opcode();
    if (op != GET_ONLINE_COUNT && op != GET_TABLELIST) return false;
    auto self = m_players.find(session);
    if (self == m_players.end()) return false;
    Player& player = self->second;
    if (player.practice || player.remote || request.apiverison() != API_VERSION ||
        !sameLogin(player, request.client()))
        return false;
    int room = 0;
    if (op == GET_TABLELIST) {
        room = request.has_room() ? request.room().id() : player.room;
        // A bad room number is left to handle, which answers it with ROOM_NOTEXIST; this path
        // sends no refusals.
        if (room < 1 || room > static_cast<int>(m_settings.roomNames.size())) return false;
    }
    heard(player, now);
    answerFromLists(player, op, room, now);
    return true;
}

// Suppose listInterval is 1 s and listBurst 3, so the window is 3 s. Three requests at second 10
// move the due time to 11, 12 and 13, none more than 3 s ahead. A fourth moves it to 14, 4 s
// ahead, so reading is held until 14 - 3 = 11. All four are answered at once.
void VersusLobby::answerFromLists(Player& player, OpCode op, int room, Clock::time_point now) {
    // A generic cell rate: a burst of listBurst, then one per listInterval. Beyond it the answer
    // still comes, but the connection is read no further until its next one is due.
    Clock::rep t = now.time_since_epoch().count();
    Clock::rep interval = std::chrono::duration_cast<Clock::duration>(m_settings.listInterval).count();
    // A burst below one is taken as one. With a window of zero even a first request after a long
    // pause would hold the connection.
    Clock::rep window = interval * std::max(1, m_settings.listBurst);
    // Starting from the later of the old due time and now means that idle time earns no credit
    // beyond the burst.
    Clock::rep due = std::max(player.listsDueAt.load(std::memory_order_relaxed), t) + interval;
    player.listsDueAt.store(due, std::memory_order_relaxed);
    if (due - t > window)
        m_output.holdReads(player.session, Clock::time_point(Clock::duration(due - window)));
    std::shared_ptr<const Lists> snapshot = lists(now);
    std::string payload;
    // Serialized protobuf messages can be joined end to end and read as one. The head holds what
    // differs for each asker, opcode, result and record, while the long list behind it is the same
    // bytes for everybody.
    reply(op, SUCCESS, player).SerializeToString(&payload);
    // The room is used for table lists alone; handle passes 0 for the online count, where
    // subtracting one would give no valid index.
    payload += op == GET_ONLINE_COUNT ? snapshot->online : snapshot->tables.at(room - 1);
    m_output.sendSerialized(player.session, payload);
}

// Hands out a shared snapshot, rebuilt when it is older than listsEvery. While one caller builds,
// others get the previous snapshot, however old. Before the first one exists there is nothing to
// fall back on, so callers arriving then each build their own.
std::shared_ptr<const VersusLobby::Lists> VersusLobby::lists(Clock::time_point now) const {
    {
        std::lock_guard<std::mutex> lock(m_listsMutex);
        if (m_lists && (now - m_lists->builtAt < m_settings.listsEvery || m_bBuildingLists)) return m_lists;
        m_bBuildingLists = true;
    }
    // Built outside the mutex: the others meanwhile answer from the one before.
    std::shared_ptr<const Lists> fresh = buildLists(now);
    std::lock_guard<std::mutex> lock(m_listsMutex);
    m_bBuildingLists = false;
    // Replacing the pointer does not disturb callers still reading the old snapshot; their
    // shared_ptr keeps it alive until they are done.
    m_lists = fresh;
    return fresh;
}

std::shared_ptr<const VersusLobby::Lists> VersusLobby::buildLists(Clock::time_point now) const {
    auto built = std::make_shared<Lists>();
    built->builtAt = now;
    // Room for the fields each answer adds of its own: the result and the asker's record.
    constexpr size_t OWN_FIELDS = 64 + MAX_ID + MAX_NAME;
    SM_MESSAGE online;
    // The local message hides the method of the same name, hence this->. Local players go in
    // first, so those from other servers get whatever places and bytes are left.
    this->online(MAX_ONLINE_LIST, &online, OWN_FIELDS);
    std::vector<Client> others;
    uint64_t people = static_cast<uint64_t>(online.peoplecount()), elsewhere = 0;
    m_output.onlineElsewhere(MAX_ONLINE_LIST - online.clients_size(), &others, &elsewhere);
    size_t bytes = online.ByteSizeLong() + OWN_FIELDS;
    for (Client& entry : others) {
        // Someone just logged in here whose old login elsewhere is not yet gone.
        if (m_byId.count(entry.id()) || online.clients_size() >= static_cast<int>(MAX_ONLINE_LIST)) continue;
        // The 4 extra bytes allow for the tag and length that precede each entry in the encoding,
        // which ByteSizeLong of the entry alone leaves out.
        bytes += entry.ByteSizeLong() + 4;
        if (bytes > FrameCodec::MAX_FRAME) break;
        *online.add_clients() = std::move(entry);
    }
    // The count covers people the list had no place for, so it can be larger than the number of
    // entries sent.
    people += elsewhere;
    online.set_peoplecount(static_cast<int32_t>(std::min<uint64_t>(people, INT32_MAX)));
    // The list has no opcode or result of its own; these come from the head that answerFromLists
    // puts in front. The partial form is what allows serializing without them.
    online.SerializePartialToString(&built->online);

    for (size_t i = 0; i < m_settings.roomNames.size(); ++i) {
        int room = static_cast<int>(i + 1);
        SM_MESSAGE answer;
        fillRoom(room, answer.mutable_room());
        size_t size = answer.ByteSizeLong() + OWN_FIELDS;
        for (const auto& [id, table] : m_tables) {
            if (table.room != room) continue;
            ::Table entry;
            fillTable(table, &entry);
            size += entry.ByteSizeLong() + 4;
            if (size > FrameCodec::MAX_FRAME) break;
            *answer.add_tables() = std::move(entry);
        }
        // One string is added for each room, even a room without tables, which is why room number
        // minus one is a valid index into tables.
        built->tables.emplace_back();
        answer.SerializePartialToString(&built->tables.back());
    }
    return built;
}

// Tells whether login would leave the record as it is. Fields the client left out count as
// unchanged, just as login ignores them, and the name is compared in its clipped form, or a player
// with an overlong name would take the full path every time.
bool VersusLobby::sameLogin(const Player& player, const Client& client) const {
    return !player.id.empty() && client.id() == player.id &&
           (!client.has_name() || clippedEquals(client.name(), player.name, MAX_NAME)) &&
           (!client.has_winrate() || client.winrate() == player.winrate) &&
           (!client.has_level() || client.level() == player.level);
}

void VersusLobby::disconnected(SessionId session, Clock::time_point now) {
    Player* player = find(session);
    // Held already (closed for silence): the close that follows changes nothing.
    if (player && player->away) return;
    // A player who holds a resume token keeps the record and the seat for resumeHold. Others,
    // including practice rivals and players seated for another server, are removed at once, which
    // forfeits a running match.
    if (player && player->resumable && !player->remote && !player->practice) {
        goAway(*player, now + m_settings.resumeHold);
        return;
    }
    remove(session, now);
}

// Binds the connection to an id on its first request, and on later ones merely checks that the id
// is the same. Name, win rate and level are updated whenever the client sends them. On false the
// player's record is unchanged.
bool VersusLobby::login(Player& player, const Client& client) {
    const std::string& id = client.id();
    // An overlong id is refused and not clipped like a name: ids are keys in m_byId, and two long
    // ones could become equal when cut.
    if (id.empty() || id.size() > MAX_ID) return false;
    if (player.id.empty()) {
        auto other = m_byId.find(id);
        if (other != m_byId.end() && other->second != player.session) {
            // The same player logging in again (another device, or a reconnect before the
            // old connection timed out): the newest connection wins.
            Player* old = find(other->second);
            // The time given is when the old connection was last heard, and unseat stores it as
            // the start of the rival's wait. A rival left behind therefore gets a practice rival
            // sooner than if the wait began now.
            if (old) kick(*old, KICK_LOGIN_OTHERPALCE, lastHeard(*old));
        }
        player.id = id;
        m_byId[id] = player.session;
        // m_listed points straight at the record in m_players, so the entry must be erased before
        // the record, as remove and forget do. Practice rivals are left out and so do not show up
        // among the people online.
        if (!player.practice) m_listed.emplace(player.session, &player);
        if (!player.practice) m_output.loggedIn(player.session, id);
    } else if (player.id != id) {
        // A connection speaks for one player only.
        return false;
    }
    if (client.has_name()) player.name = clip(client.name(), MAX_NAME);
    if (client.has_winrate()) player.winrate = client.winrate();
    if (client.has_level()) player.level = client.level();
    return true;
}

void VersusLobby::handle(Player& player, const CM_MESSAGE& request, Clock::time_point now) {
    switch (request.opcode()) {
        case PING: m_output.send(player.session, reply(PING, SUCCESS, player)); break;
        case GET_ONLINE_COUNT: answerFromLists(player, GET_ONLINE_COUNT, 0, now); break;
        case GET_ROOMLIST: {
            SM_MESSAGE answer = reply(GET_ROOMLIST, SUCCESS, player);
            for (size_t i = 0; i < m_settings.roomNames.size(); ++i)
                fillRoom(static_cast<int>(i + 1), answer.add_rooms());
            m_output.send(player.session, answer);
            break;
        }
        case ENTER_ROOM: enterRoom(player, request); break;
        case GET_TABLELIST: {
            // Someone who is in no room and names none ends up with 0 here, which the range check
            // refuses.
            int room = request.has_room() ? request.room().id() : player.room;
            if (room < 1 || room > static_cast<int>(m_settings.roomNames.size())) {
                refuse(player, GET_TABLELIST, ROOM_NOTEXIST);
                break;
            }
            answerFromLists(player, GET_TABLELIST, room, now);
            break;
        }
        case ENTER_TABLE: enterTable(player, request, now); break;
        case CHANGE_STATE: changeState(player, request, now); break;
        case SEND_POINT:
        case USE_PROP: relay(player, request); break;
        case FIGHT_COMPLETE: {
            // The final score of a running match, as the player counts it; the answer comes
            // with everyone's at the match's end.
            auto table = m_tables.find(player.table);
            if (table == m_tables.end() || !table->second.running) {
                refuse(player, FIGHT_COMPLETE, GAME_NOSTART);
            } else if (request.has_point() && request.point() >= 0) {
                player.points = request.point();
            }
            break;
        }
        case LEAVE_TABLE: {
            if (!player.table) {
                refuse(player, LEAVE_TABLE, CLIENT_NOTINTABLE);
                break;
            }
            // The answer is filled before unseat, because that call erases the table when it
            // becomes empty. It therefore still shows the leaver seated, and the play state has to
            // be put right by hand afterwards.
            SM_MESSAGE answer = reply(LEAVE_TABLE, SUCCESS, player);
            fillTable(m_tables.at(player.table), answer.mutable_table());
            unseat(player, LEAVE_TABLE, now);
            answer.mutable_client()->set_playstate(NOT_READY);
            m_output.send(player.session, answer);
            break;
        }
        case CHANGE_TABLE: changeTable(player, now); break;
        case LEAVE_ROOM: leaveRoom(player, now); break;
        case SYNC_DATA: sync(player); break;
        default: refuse(player, request.opcode(), NOT_SUPPORT); break;
    }
}

void VersusLobby::refuse(Player& player, OpCode op, OpResult result) {
    ++m_refusals;
    m_output.send(player.session, reply(op, result, player));
}

void VersusLobby::enterRoom(Player& player, const CM_MESSAGE& request) {
    if (player.room) {
        refuse(player, ENTER_ROOM, ALREADY_IN_ROOM);
        return;
    }
    int room = 1;
    if (request.has_room()) {
        room = request.room().id();
        if (room < 1 || room > static_cast<int>(m_settings.roomNames.size())) {
            refuse(player, ENTER_ROOM, ROOM_NOTEXIST);
            return;
        }
    }
    player.room = room;
    SM_MESSAGE answer = reply(ENTER_ROOM, SUCCESS, player);
    fillRoom(room, answer.mutable_room());
    m_output.send(player.session, answer);
}

// Seats the player at the table named in the request or, without one, finds a seat: first with
// someone waiting here, then on another server, and last at a new table. The requests that fail a
// check are refused before anything has changed.
void VersusLobby::enterTable(Player& player, const CM_MESSAGE& request, Clock::time_point now) {
    if (!player.room || (request.has_room() && request.room().id() != player.room)) {
        refuse(player, ENTER_TABLE, CLIENT_NOTINROOM);
        return;
    }
    if (player.table || player.seeking) {
        refuse(player, ENTER_TABLE, ALREADY_IN_TABLE);
        return;
    }
    if (request.has_table()) {
        auto found = m_tables.find(request.table().id());
        if (found == m_tables.end() || found->second.room != player.room) {
            refuse(player, ENTER_TABLE, TABLE_NOTEXIST);
            return;
        }
        MatchTable& table = found->second;
        if (table.seats.size() >= 2) {
            refuse(player, ENTER_TABLE, TABLE_FULL);
            return;
        }
        if (table.running) {
            refuse(player, ENTER_TABLE, GAME_ALREADY_START);
            return;
        }
        seat(player, table, ENTER_TABLE, now);
        return;
    }
    if (player.practice) {
        // A practice rival goes only where it was asked for.
        refuse(player, ENTER_TABLE, PARAMETER_LACK);
        return;
    }
    MatchTable* table = chooseTable(player, std::string());
    if (!table && !player.remote) {
        Client record;
        fillClient(player, &record);
        // TAKEN erases the player's record, so the reference must not be used after forget. ASKING
        // sends nothing yet: the player stays marked as seeking until seatHere or handedOn settles
        // it. NO falls through to a seat here. Remote players skip this step, so a player already
        // carried over from another server is not passed on again.
        switch (m_output.seatElsewhere(player.session, player.room, record)) {
            case LobbyOutput::Elsewhere::TAKEN:
                // Another server seats them; from now on it answers this player.
                forget(player);
                return;
            case LobbyOutput::Elsewhere::ASKING: player.seeking = true; return;
            case LobbyOutput::Elsewhere::NO: break;
        }
    }
    seat(player, table ? *table : openTable(player.room), ENTER_TABLE, now);
}

// False means there is nothing left to seat: the player has gone, or has left the room while
// waiting, which clears the mark. Otherwise the player gets the ENTER_TABLE answer that was put
// off.
bool VersusLobby::seatHere(SessionId session, Clock::time_point now) {
    Player* player = find(session);
    if (!player || !player->seeking) return false;
    player->seeking = false;
    // Someone may have sat down here meanwhile.
    MatchTable* table = chooseTable(*player, std::string());
    seat(*player, table ? *table : openTable(player->room), ENTER_TABLE, now);
    return true;
}

// The counterpart of seatHere for a seat found elsewhere. The record is dropped without a message,
// and false tells the caller that the player no longer waits for that seat.
bool VersusLobby::handedOn(SessionId session) {
    Player* player = find(session);
    if (!player || !player->seeking) return false;
    forget(*player);
    return true;
}

// Drops a player from the indexes without telling anyone and without touching tables. The caller
// must see to it that no seat still names the session: seeking players have none, and release
// empties the table first.
void VersusLobby::forget(Player& player) {
    if (player.resumable) m_tokens.forget(player.id, player.session);
    auto byId = m_byId.find(player.id);
    if (byId != m_byId.end() && byId->second == player.session) m_byId.erase(byId);
    m_listed.erase(player.session);
    // Comes last because player refers to this very record and the lines above read its id and
    // session.
    m_players.erase(player.session);
}

void VersusLobby::changeState(Player& player, const CM_MESSAGE& request, Clock::time_point now) {
    auto found = m_tables.find(player.table);
    if (found == m_tables.end() || (request.has_table() && request.table().id() != player.table)) {
        refuse(player, CHANGE_STATE, CLIENT_NOTINTABLE);
        return;
    }
    MatchTable& table = found->second;
    if (table.running) {
        refuse(player, CHANGE_STATE, GAME_ALREADY_START);
        return;
    }
    PlayState state = request.playstate();
    // Players only say whether they are ready; PLAY is the server's to give.
    if (state != NOT_READY && state != READY) {
        refuse(player, CHANGE_STATE, STATE_ERRO);
        return;
    }
    player.state = state;
    SM_MESSAGE notice = reply(CHANGE_STATE, SUCCESS, player);
    notice.set_playstate(state);
    // Both players get this notice, the sender included, and it goes out before a possible
    // startMatch, so the change to READY arrives ahead of GAME_START.
    sendToTable(table, notice);
    if (table.seats.size() == 2 && std::all_of(table.seats.begin(), table.seats.end(), [&](SessionId s) {
            const Player& p = m_players.at(s);
            return p.state == READY && !p.away;
        }))
        startMatch(table, now);
}

// The sender hears something only on refusal; a valid score or prop goes to the rival without an
// answer back. Unlike relayInMatch, this path also serves practice rivals, players from other
// servers and rivals who are away.
void VersusLobby::relay(Player& player, const CM_MESSAGE& request) {
    OpCode op = request.opcode();
    auto found = m_tables.find(player.table);
    if (found == m_tables.end()) {
        refuse(player, op, CLIENT_NOTINTABLE);
        return;
    }
    // Outside a match a relayed score would start the rival's game (any SEND_POINT does).
    if (!found->second.running) {
        refuse(player, op, GAME_NOSTART);
        return;
    }
    SM_MESSAGE notice = reply(op, SUCCESS, player);
    if (op == SEND_POINT) {
        if (!request.has_point() || request.point() < 0) {
            refuse(player, op, PARAMETER_LACK);
            return;
        }
        player.points = request.point();
        notice.set_point(request.point());
    } else {
        if (!request.has_data() || !validProp(request.data())) {
            refuse(player, op, PARAMETER_LACK);
            return;
        }
        notice.set_data(request.data());
    }
    sendToTable(found->second, notice, player.session);
}

void VersusLobby::changeTable(Player& player, Clock::time_point now) {
    if (!player.table) {
        refuse(player, CHANGE_TABLE, CLIENT_NOTINTABLE);
        return;
    }
    // The rival has to be noted before unseat clears the table number that rivalOf looks up. A
    // player who sits alone keeps the name of an earlier rival.
    if (Player* rival = rivalOf(player)) player.lastRival = rival->id;
    int room = player.room;
    unseat(player, LEAVE_TABLE, now);
    // After unseat the old rival is alone and their table would be the obvious match. Passing
    // their id makes chooseTable prefer anyone else, and return to them only if nobody else waits.
    // Other servers are not asked here.
    MatchTable* table = chooseTable(player, player.lastRival);
    seat(player, table ? *table : openTable(room), CHANGE_TABLE, now);
}

void VersusLobby::leaveRoom(Player& player, Clock::time_point now) {
    if (!player.room) {
        refuse(player, LEAVE_ROOM, CLIENT_NOTINROOM);
        return;
    }
    if (player.table) unseat(player, LEAVE_TABLE, now);
    // A seat still being asked for elsewhere is not wanted any more.
    player.seeking = false;
    // Filled while the room number is still set, so the answer names the room being left.
    SM_MESSAGE answer = reply(LEAVE_ROOM, SUCCESS, player);
    fillRoom(player.room, answer.mutable_room());
    player.room = 0;
    m_output.send(player.session, answer);
}

void VersusLobby::sync(Player& player) {
    SM_MESSAGE answer = reply(SYNC_DATA, SUCCESS, player);
    if (player.room) fillRoom(player.room, answer.mutable_room());
    auto table = m_tables.find(player.table);
    if (table != m_tables.end()) fillTable(table->second, answer.mutable_table());
    m_output.send(player.session, answer);
}

// The caller must have made sure that a place is free. Sitting down clears state and points from
// earlier play and restarts the wait for a practice rival. The newcomer gets the same ENTER_TABLE
// notice as the player already there, which serves as the answer to the request.
void VersusLobby::seat(Player& player, MatchTable& table, OpCode op, Clock::time_point now) {
    table.seats.push_back(player.session);
    player.table = table.id;
    player.state = NOT_READY;
    player.points = 0;
    table.aloneSince = now;
    table.practiceAsked = false;
    SM_MESSAGE notice = reply(ENTER_TABLE, SUCCESS, player);
    fillTable(table, notice.mutable_table());
    if (op == CHANGE_TABLE) {
        // The game keeps its old table on CHANGE_TABLE and takes the new one from ENTER_TABLE.
        SM_MESSAGE changed = notice;
        changed.set_opcode(CHANGE_TABLE);
        m_output.send(player.session, changed);
    }
    sendToTable(table, notice);
    updateWaiting(table);
}

// Returns null when nobody suitable waits in the player's room. Say B waits at table 3, C at table
// 7, and B is to be avoided: table 7 is returned, and table 3 only if 7 does not qualify. An empty
// avoid rules nobody out.
VersusLobby::MatchTable* VersusLobby::chooseTable(const Player& player, const std::string& avoid) {
    MatchTable* fallback = nullptr;
    for (int id : m_loneTables) {
        MatchTable& table = m_tables.at(id);
        if (table.room != player.room || table.running || table.seats.size() != 1) continue;
        const Player& waiting = m_players.at(table.seats.front());
        // Nobody sits down with a player whose connection is away.
        if (waiting.practice || waiting.away || waiting.session == player.session) continue;
        if (!avoid.empty() && waiting.id == avoid) {
            fallback = &table;
            continue;
        }
        return &table;
    }
    return fallback;
}

// The table is returned empty, and the caller must seat someone at once: tables are erased when
// their last player leaves, so one that was never used would stay.
VersusLobby::MatchTable& VersusLobby::openTable(int room) {
    int id = m_nextTable++;
    // Numbers start again at 1 and skip 0, because a player's table number of 0 means having no
    // seat.
    if (m_nextTable == INT32_MAX) m_nextTable = 1;
    MatchTable& table = m_tables[id];
    table.id = id;
    table.room = room;
    table.name = "Table " + std::to_string(id);
    return table;
}

void VersusLobby::unseat(Player& player, OpCode notice, Clock::time_point now) {
    auto found = m_tables.find(player.table);
    player.table = 0;
    player.state = NOT_READY;
    if (found == m_tables.end()) return;
    MatchTable& table = found->second;
    // The match has to end while the leaver is still in the seat list, so that their score,
    // counted as 0, is part of what the rival receives.
    if (table.running) finishMatch(table, player.session, GAME_FINISH_FORCEQUITE);
    table.seats.erase(std::remove(table.seats.begin(), table.seats.end(), player.session), table.seats.end());
    table.aloneSince = now;
    table.practiceAsked = false;
    // Sent after the seat is gone, so it reaches those who stay and shows the table without the
    // leaver. The leaver's own answer is up to the caller.
    SM_MESSAGE told = reply(notice, notice == KICK_CLIENT ? FAIL : SUCCESS, player);
    fillTable(table, told.mutable_table());
    sendToTable(table, told);
    // A practice rival has nobody to play with once its player has gone.
    std::vector<SessionId> practice;
    for (SessionId s : table.seats)
        if (m_players.at(s).practice) practice.push_back(s);
    // The practice rivals were collected first because this loop changes the seat list. Their
    // table number is cleared before remove, which would otherwise call unseat again for the table
    // being worked on.
    for (SessionId s : practice) {
        m_players.at(s).table = 0;
        table.seats.erase(std::remove(table.seats.begin(), table.seats.end(), s), table.seats.end());
        remove(s, now);
        m_output.close(s);
    }
    // Must run before the table is erased: it takes the number out of m_loneTables, whose readers
    // look tables up with at and would throw on a missing one, and it withdraws the table from the
    // output's waiting list.
    updateWaiting(table);
    if (table.seats.empty()) m_tables.erase(found);
}

// Needs to be called after a change of seats. Two things are tracked: m_loneTables holds tables
// with a single player of whatever kind, while the output hears just of those where a real player
// waits. A practice rival alone is thus lone but not advertised.
void VersusLobby::updateWaiting(MatchTable& table) {
    if (table.seats.size() == 1 && !table.running)
        m_loneTables.insert(table.id);
    else
        m_loneTables.erase(table.id);
    bool alone = table.seats.size() == 1 && !table.running && !m_players.at(table.seats.front()).practice;
    // The output is told of changes only, so calling this twice in a row sends one notice.
    if (alone == table.advertised) return;
    table.advertised = alone;
    m_output.tableWaiting(table.room, table.id, alone);
}

// Goes by the same flag that updateWaiting sets, so the list agrees with what tableWaiting has
// announced so far.
std::vector<std::pair<int, int>> VersusLobby::advertisedTables() const {
    std::vector<std::pair<int, int>> tables;
    for (int id : m_loneTables) {
        const MatchTable& table = m_tables.at(id);
        if (table.advertised) tables.emplace_back(table.room, table.id);
    }
    return tables;
}

bool VersusLobby::seated(SessionId session) const {
    auto it = m_players.find(session);
    return it != m_players.end() && it->second.table != 0;
}

// From here on the player skips the fast paths, gets no resume token, is removed at once when the
// connection closes, and is not offered to another server.
void VersusLobby::markRemote(SessionId session) {
    auto it = m_players.find(session);
    if (it != m_players.end()) it->second.remote = true;
}

void VersusLobby::online(size_t limit, SM_MESSAGE* out, size_t reserve) const {
    // Listed in the order they came, the longest here first.
    uint64_t people = m_listed.size();
    // Besides the caller's reserve, 16 bytes are set aside for the people count, which is written
    // last.
    size_t bytes = out->ByteSizeLong() + 16 + reserve;
    for (const auto& [session, other] : m_listed) {
        if (out->clients_size() >= static_cast<int>(limit)) break;
        Client entry;
        fillClient(*other, &entry);
        // Long ids and names could push a thousand entries past what a frame may hold.
        bytes += entry.ByteSizeLong() + 4;
        if (bytes > FrameCodec::MAX_FRAME) break;
        *out->add_clients() = std::move(entry);
    }
    out->set_peoplecount(static_cast<int32_t>(std::min<uint64_t>(people, INT32_MAX)));
}

// The id must match as well as the session, so that a late notice does not kick a player it was
// not about.
bool VersusLobby::kickLoggedElsewhere(SessionId session, const std::string& id, Clock::time_point now) {
    Player* player = find(session);
    if (!player || player->id != id) return false;
    kick(*player, KICK_LOGIN_OTHERPALCE, now);
    return true;
}

// Returns 0 when there is no such table or no single real player waiting at it. The size is tested
// before front is called, because that needs at least one seat.
SessionId VersusLobby::loneAt(int tableId) const {
    auto found = m_tables.find(tableId);
    if (found == m_tables.end()) return 0;
    const MatchTable& table = found->second;
    if (table.running || table.seats.size() != 1 || m_players.at(table.seats.front()).practice) return 0;
    return table.seats.front();
}

// Rebuilds a player from the record given and seats them at a new table without an ENTER_TABLE
// notice. With a rival given, the end of the old pairing is played out too: if a match was running
// and the player had 1200 points, they are told 1200 for themselves and 0 for the rival, then the
// finish, then that the rival left.
void VersusLobby::adoptOrphan(SessionId session, const Client& record, int room, const Client* rival,
                              bool running, int points, SessionId phantom, Clock::time_point now) {
    connected(session, now);
    Player& player = m_players.at(session);
    // Done before a table is opened, so a refused record leaves no empty table behind. As in any
    // login, an older connection here with the same id is kicked.
    if (!login(player, record)) {
        remove(session, now);
        m_output.close(session);
        return;
    }
    if (room < 1 || room > static_cast<int>(m_settings.roomNames.size())) room = 1;
    player.room = room;
    MatchTable& table = openTable(room);
    table.seats.push_back(session);
    player.table = table.id;
    player.points = points;
    if (rival) {
        // The rival sits down again for a moment, without a word, and leaves the usual way.
        connected(phantom, now);
        Player& gone = m_players.at(phantom);
        gone.remote = true;
        // The fields are set directly and not through login, which would enter the phantom in
        // m_byId and m_listed, report it as logged in and kick a real connection of the same
        // rival.
        gone.id = clip(rival->id(), MAX_ID);
        gone.name = clip(rival->name(), MAX_NAME);
        gone.winrate = rival->winrate();
        gone.level = rival->level();
        gone.room = room;
        gone.table = table.id;
        table.seats.push_back(phantom);
        if (running) {
            table.running = true;
            table.startedAt = now;
            player.state = gone.state = PLAY;
            m_matchEnds.push({now + m_settings.matchLength + m_settings.finishGrace, table.id, now});
        }
        // This one call does the rest: unseat ends the match as the phantom's forfeit, sends the
        // notices and marks the table as waiting. The entry just put in m_matchEnds is dropped by
        // tick later, as that match no longer runs.
        remove(phantom, now);
        return;
    }
    table.aloneSince = now;
    updateWaiting(table);
}

// Takes a lone waiting player out of the lobby without a word and hands back the record and room.
// On false nothing has changed: the player is gone, has no seat, has company or is a practice
// rival.
bool VersusLobby::release(SessionId session, Client* record, int* room) {
    Player* player = find(session);
    if (!player || !player->table || !loneAt(player->table)) return false;
    MatchTable& table = m_tables.at(player->table);
    fillClient(*player, record);
    *room = player->room;
    // Emptying the seats first makes updateWaiting withdraw the table from both waiting lists
    // before it is erased.
    table.seats.clear();
    updateWaiting(table);
    m_tables.erase(table.id);
    forget(*player);
    return true;
}

void VersusLobby::startMatch(MatchTable& table, Clock::time_point now) {
    table.running = true;
    table.startedAt = now;
    // The start time is stored with the deadline to tell this match from a later one at the same
    // table, since entries are not removed when a match ends early.
    m_matchEnds.push({now + m_settings.matchLength + m_settings.finishGrace, table.id, now});
    for (SessionId s : table.seats) {
        Player& p = m_players.at(s);
        p.state = PLAY;
        p.points = 0;
    }
    // A second loop, so that both players are already in PLAY with zero points when the first
    // GAME_START is filled in; each message shows the whole table.
    for (SessionId s : table.seats) {
        SM_MESSAGE start = reply(GAME_START, SUCCESS, m_players.at(s));
        fillTable(table, start.mutable_table());
        m_output.send(s, start);
    }
}

// Ends the match but leaves the players seated, so they can get ready for another. forfeit is the
// session that gave up and scores 0; tick and shutdown pass 0, which matches no player, so both
// scores count.
void VersusLobby::finishMatch(MatchTable& table, SessionId forfeit, OpResult reason) {
    // Running and the play states are reset before any message is built, so the records sent show
    // a waiting table with nobody in play.
    table.running = false;
    ++m_matchesFinished;
    for (SessionId s : table.seats) m_players.at(s).state = NOT_READY;
    std::vector<SM_MESSAGE> scores;
    for (SessionId s : table.seats) {
        const Player& p = m_players.at(s);
        SM_MESSAGE score = reply(FIGHT_COMPLETE, SUCCESS, p);
        score.set_point(s == forfeit ? 0 : p.points.load());
        scores.push_back(score);
    }
    SM_MESSAGE finish;
    finish.set_opcode(GAME_FINISH);
    finish.set_opresult(FAIL);  // what the game reads as the end of the match
    finish.set_data(reason);
    fillTable(table, finish.mutable_table());
    for (SessionId s : table.seats) {
        Player& p = m_players.at(s);
        // A player away hears of it on return, even of their own forfeit.
        if (s == forfeit && !p.away) continue;
        for (const SM_MESSAGE& score : scores) deliver(p, score);
        deliver(p, finish);
    }
}

void VersusLobby::kick(Player& player, OpResult reason, Clock::time_point now) {
    ++m_kicks;
    SM_MESSAGE notice = reply(KICK_CLIENT, FAIL, player);
    notice.set_data(reason);
    m_output.send(player.session, notice);
    // Copied because remove destroys the record that player refers to, and close still needs the
    // number.
    SessionId session = player.session;
    // Unseating here makes the others at the table see KICK_CLIENT; left to remove, they would see
    // an ordinary LEAVE_TABLE.
    if (player.table) unseat(player, KICK_CLIENT, now);
    remove(session, now);
    m_output.close(session);
}

void VersusLobby::remove(SessionId session, Clock::time_point now) {
    Player* player = find(session);
    if (!player) return;
    // Comes before the record is erased, because the notices to the table look seated players up
    // in m_players.
    if (player->table) unseat(*player, LEAVE_TABLE, now);
    auto byId = m_byId.find(player->id);
    // A newer connection may own the id by now, and its entry must stay.
    if (byId != m_byId.end() && byId->second == session) m_byId.erase(byId);
    if (player->resumable) m_tokens.forget(player->id, session);
    m_away.erase(session);
    m_listed.erase(session);
    m_players.erase(session);
}

void VersusLobby::tick(Clock::time_point now) {
    // The clock runs several times a second beside thousands of matches: it looks only at what
    // may be due, never at every player or table.
    if (now - m_earliestHeard > m_settings.silenceLimit) kickSilent(now);
    if (!m_away.empty()) expireAway(now);
    m_tokens.sweep(now);

    std::vector<int> ending;
    while (!m_matchEnds.empty() && m_matchEnds.top().at <= now) {
        MatchEnd end = m_matchEnds.top();
        m_matchEnds.pop();
        auto table = m_tables.find(end.table);
        // With 100 s from start to deadline, a match begun at 0 and forfeited at 20 leaves its
        // entry behind. If the table starts another at 30, the old entry comes up at 100, finds
        // start time 30 instead of 0 and is dropped; the new match ends at 130.
        if (table != m_tables.end() && table->second.running && table->second.startedAt == end.startedAt)
            ending.push_back(end.table);
    }
    for (int id : ending) {
        auto table = m_tables.find(id);
        if (table != m_tables.end() && table->second.running)
            finishMatch(table->second, 0, GAME_FINISH_NORMAL);
    }

    // Zero or less turns practice rivals off. This returns from tick, so work unrelated to them
    // belongs above it.
    if (m_settings.practiceAfter.count() <= 0) return;
    std::vector<MatchTable*> waited;
    for (int id : m_loneTables) {
        MatchTable& table = m_tables.at(id);
        if (!table.running && table.seats.size() == 1 && !table.practiceAsked &&
            now - table.aloneSince >= m_settings.practiceAfter &&
            !m_players.at(table.seats.front()).practice && !m_players.at(table.seats.front()).away)
            waited.push_back(&table);
    }
    // Asked after the walk: the output may seat a rival at once, which changes the lone tables.
    for (MatchTable* table : waited) {
        // Set before asking, so that a reset by seat, should the rival sit down during the call,
        // is not overwritten. It also keeps later ticks from asking again until the seats change.
        table->practiceAsked = true;
        m_output.wantPracticeRival(table->room, table->id);
    }
}

// Walks all players and finds the oldest sign of life among those not yet silent, which becomes
// the new m_earliestHeard and decides when the next walk is due. Kicking erases players, so the
// silent ones are gathered first and dealt with afterwards.
void VersusLobby::kickSilent(Clock::time_point now) {
    std::vector<SessionId> silent;
    Clock::time_point earliest = now;
    for (const auto& [session, player] : m_players) {
        if (player.practice || player.away) continue;
        Clock::time_point heardAt = lastHeard(player);
        if (now - heardAt > m_settings.silenceLimit)
            silent.push_back(session);
        else
            earliest = std::min(earliest, heardAt);
    }
    m_earliestHeard = earliest;
    for (SessionId s : silent) {
        Player* p = find(s);
        if (!p) continue;
        if (p->resumable && !p->remote) {
            // Its connection is as good as lost: closed, and the seat held as for any loss.
            m_output.close(s);
            // The hold counts from the last sign of life, not from now. With a limit of 30 s and a
            // hold of 60 s, a player last heard at 100 is noticed just after 130 and held until
            // 160.
            goAway(*p, lastHeard(*p) + m_settings.resumeHold);
        } else {
            kick(*p, KICK_NET_DISCONNECT, now);
        }
    }
}

void VersusLobby::shutdown(Clock::time_point now) {
    // Running matches end first, with both scores kept. Otherwise the first player kicked from
    // each table would be treated as having forfeited.
    for (auto& [id, table] : m_tables)
        if (table.running) finishMatch(table, 0, GAME_FINISH_KICKED);
    std::vector<SessionId> everyone;
    for (const auto& [session, player] : m_players) everyone.push_back(session);
    for (SessionId s : everyone) {
        Player* p = find(s);
        // Kicking a player also removes the practice rival at the same table, so a session from
        // the list may be gone when its turn comes.
        if (!p) continue;
        if (p->practice) {
            remove(s, now);
            m_output.close(s);
        } else {
            kick(*p, SYSTEM_ERRO, now);
        }
    }
}

LobbyFigures VersusLobby::figures() const {
    LobbyFigures f;
    // Counts practice rivals and players who are away too, so it can exceed the people count sent
    // to clients.
    f.players = m_players.size();
    for (const auto& [id, table] : m_tables)
        if (table.running) ++f.matchesRunning;
    f.matchesFinished = m_matchesFinished;
    f.kicks = m_kicks;
    f.refusals = m_refusals;
    f.resumes = m_resumes;
    f.playersAway = m_away.size();
    return f;
}

void VersusLobby::fillClient(const Player& player, Client* client) const {
    client->set_id(player.id);
    client->set_name(player.name.empty() ? std::string("Guest") : player.name);
    client->set_winrate(player.winrate);
    client->set_level(player.level);
    client->set_playstate(player.state);
}

void VersusLobby::fillRoom(int room, Room* out) const {
    out->set_id(room);
    if (room >= 1 && room <= static_cast<int>(m_settings.roomNames.size()))
        out->set_name(m_settings.roomNames[room - 1]);
}

void VersusLobby::fillTable(const MatchTable& table, ::Table* out) const {
    out->set_id(table.id);
    out->set_name(table.name);
    // Throws if a seat names a session without a record, hence the rule that a player gives up the
    // seat before being erased.
    for (SessionId s : table.seats) fillClient(m_players.at(s), out->add_clients());
    out->set_tablestate(table.running ? GAMEING : WAITING);
    fillRoom(table.room, out->mutable_room());
    out->set_priority(0);
}

// The record attached is that of the player the message is about, who is often not the one
// receiving it: a rival's score arrives with the rival's record.
SM_MESSAGE VersusLobby::reply(OpCode op, OpResult result, const Player& about) const {
    SM_MESSAGE message;
    message.set_opcode(op);
    message.set_opresult(result);
    // A player who never named themselves has no record to send (its id is required).
    if (!about.id.empty()) fillClient(about, message.mutable_client());
    return message;
}

void VersusLobby::sendToTable(const MatchTable& table, const SM_MESSAGE& message, SessionId except) {
    for (SessionId s : table.seats)
        if (s != except) deliver(m_players.at(s), message);
}

// Null when the player has no table or sits alone. The pointer leads into m_players and must not
// be kept once that rival is removed.
VersusLobby::Player* VersusLobby::rivalOf(const Player& player) {
    auto table = m_tables.find(player.table);
    if (table == m_tables.end()) return nullptr;
    for (SessionId s : table->second.seats)
        if (s != player.session) return &m_players.at(s);
    return nullptr;
}

VersusLobby::Player* VersusLobby::find(SessionId session) {
    auto it = m_players.find(session);
    return it == m_players.end() ? nullptr : &it->second;
}

}  // namespace versus

// The lobby's side of resuming: seats held for players whose connection was lost, and the
// return of such a player on a new connection.
#include <algorithm>

#include "VersusLobby.h"

namespace versus {

namespace {
// More than a held seat ever gathers (a match's ending is three messages); past it the oldest go.
constexpr size_t MAX_MISSED = 64;
}  // namespace

void VersusLobby::offerToken(Player& player) {
    std::string token = m_tokens.issue(player.id, player.session);
    if (token.empty()) return;
    player.resumable = true;
    SM_MESSAGE answer = reply(PING, SUCCESS, player);
    answer.set_resumetoken(token);
    m_output.send(player.session, answer);
}

void VersusLobby::deliver(Player& player, const SM_MESSAGE& message) {
    if (!player.away) {
        m_output.send(player.session, message);
        return;
    }
    // Only what matters on return: how the match went and the rival's attacks.
    OpCode op = message.opcode();
    if (op != FIGHT_COMPLETE && op != GAME_FINISH && op != USE_PROP && op != LEAVE_TABLE && op != KICK_CLIENT)
        return;
    if (player.missed.size() >= MAX_MISSED) player.missed.erase(player.missed.begin());
    player.missed.push_back(message);
}

void VersusLobby::tellAway(Player& player, bool away) {
    Player* rival = rivalOf(player);
    // Older clients never asked for tokens and would not know the notice.
    if (!rival || rival->away || !rival->resumable) return;
    SM_MESSAGE notice = reply(CLIENT_OFFLINE, SUCCESS, player);
    notice.set_data(away ? 1 : 0);
    m_output.send(rival->session, notice);
}

void VersusLobby::goAway(Player& player, Clock::time_point until) {
    player.away = true;
    player.awayUntil = until;
    m_away.insert(player.session);
    m_tokens.dropped(player.id, player.session, until);
    // Seen by others as waiting, not as on the list of who is here to play.
    m_listed.erase(player.session);
    tellAway(player, true);
}

void VersusLobby::expireAway(Clock::time_point now) {
    std::vector<SessionId> due;
    for (SessionId s : m_away) {
        const Player* p = find(s);
        if (!p || p->awayUntil <= now) due.push_back(s);
    }
    for (SessionId s : due) {
        Player* p = find(s);
        if (!p) {
            m_away.erase(s);
            continue;
        }
        // Given up as a leaving player's seat is: a running match is the rival's by forfeit.
        if (p->table) unseat(*p, LEAVE_TABLE, now);
        std::vector<SM_MESSAGE> told = std::move(p->missed);
        m_tokens.ended(p->id, s, std::move(told), now + m_settings.resumeTold);
        remove(s, now);
    }
}

void VersusLobby::resume(Player& player, const CM_MESSAGE& request, Clock::time_point now) {
    const Client& client = request.client();
    const std::string& id = client.id();
    ResumeTokens::Taken taken;
    if (!id.empty() && id.size() <= MAX_ID) taken = m_tokens.take(id, request.resumetoken(), now);
    if (taken.kind == ResumeTokens::Kind::HELD) {
        Player* old = find(taken.session);
        if (old && old->id == id && old->session != player.session) {
            reseat(*old, player, now);
            return;
        }
        taken.kind = ResumeTokens::Kind::REFUSED;
    }
    if (taken.kind == ResumeTokens::Kind::REFUSED) {
        // As a login that names nobody: this connection speaks for no one yet.
        refuse(player, request.opcode(), NOT_LOGIN);
        return;
    }
    // The held seat was given up: the player hears how the match ended, then goes on as
    // after a new login.
    for (const SM_MESSAGE& message : taken.told) m_output.send(player.session, message);
    if (!login(player, client)) {
        refuse(player, request.opcode(), NOT_LOGIN);
        return;
    }
    offerToken(player);
    handle(player, request, now);
}

void VersusLobby::reseat(Player& old, Player& fresh, Clock::time_point now) {
    const SessionId was = old.session, is = fresh.session;
    fresh.id = old.id;
    fresh.name = old.name;
    fresh.winrate = old.winrate;
    fresh.level = old.level;
    fresh.state = old.state;
    fresh.room = old.room;
    fresh.table = old.table;
    fresh.points.store(old.points.load());
    fresh.lastRival = old.lastRival;
    fresh.resumable = true;
    std::vector<SM_MESSAGE> missed = std::move(old.missed);
    const bool wasAway = old.away;

    auto table = m_tables.find(fresh.table);
    if (table != m_tables.end())
        std::replace(table->second.seats.begin(), table->second.seats.end(), was, is);
    m_byId[fresh.id] = is;
    m_listed.erase(was);
    m_listed.emplace(is, &fresh);
    m_away.erase(was);
    m_players.erase(was);
    // The old connection may still be open, if silent: it speaks for nobody now.
    if (!wasAway) m_output.close(was);
    ++m_resumes;
    m_output.loggedIn(is, fresh.id);

    SM_MESSAGE answer = reply(SYNC_DATA, SUCCESS, fresh);
    answer.set_resumed(true);
    answer.set_point(fresh.points.load());
    if (fresh.room) fillRoom(fresh.room, answer.mutable_room());
    if (table != m_tables.end()) {
        const MatchTable& t = table->second;
        fillTable(t, answer.mutable_table());
        if (t.running) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.startedAt +
                                                                              m_settings.matchLength - now);
            answer.set_timeleft(static_cast<int32_t>(std::max<int64_t>(0, left.count())));
        }
    }
    m_output.send(is, answer);
    if (Player* rival = rivalOf(fresh); rival && table != m_tables.end() && table->second.running) {
        // The rival's latest score, as a relayed one.
        SM_MESSAGE points = reply(SEND_POINT, SUCCESS, *rival);
        points.set_point(rival->points.load());
        m_output.send(is, points);
    }
    for (const SM_MESSAGE& message : missed) m_output.send(is, message);
    offerToken(fresh);
    tellAway(fresh, false);
    // Both were ready when the connection went: the match the rival waits for begins.
    if (table != m_tables.end()) {
        MatchTable& t = table->second;
        if (!t.running && t.seats.size() == 2 &&
            std::all_of(t.seats.begin(), t.seats.end(), [&](SessionId s) {
                const Player& p = m_players.at(s);
                return p.state == READY && !p.away;
            }))
            startMatch(t, now);
    }
}

}  // namespace versus

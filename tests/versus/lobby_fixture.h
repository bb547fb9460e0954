#pragma once
// Drives the match logic directly: requests in, the messages it queued out, time by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VersusLobby.h"

namespace versus {

class RecordingOutput : public LobbyOutput {
public:
    void send(SessionId session, const SM_MESSAGE& message) override { inbox[session].push_back(message); }
    void close(SessionId session) override { closed.insert(session); }
    void holdReads(SessionId session, Clock::time_point until) override { heldUntil[session] = until; }
    void wantPracticeRival(int roomId, int tableId) override { practiceAsked.push_back({roomId, tableId}); }
    void tableWaiting(int roomId, int tableId, bool alone) override { waiting[tableId] = alone; }
    Elsewhere seatElsewhere(SessionId session, int roomId, const Client& player) override {
        if (asking) {
            asked.push_back(session);
            return Elsewhere::ASKING;
        }
        if (!elsewhere) return Elsewhere::NO;
        handedOn.push_back(player.id());
        return Elsewhere::TAKEN;
    }

    void loggedIn(SessionId session, const std::string& id) override { logins.push_back(id); }
    void onlineElsewhere(size_t limit, std::vector<Client>* clients, uint64_t* people) override {
        clients->assign(othersOnline.begin(), othersOnline.begin() + std::min(limit, othersOnline.size()));
        *people = peopleElsewhere;
    }
    std::map<SessionId, std::deque<SM_MESSAGE>> inbox;
    std::set<SessionId> closed;
    std::map<SessionId, Clock::time_point> heldUntil;
    std::vector<std::pair<int, int>> practiceAsked;
    std::map<int, bool> waiting;  // by table: someone waits there alone
    bool elsewhere = false;       // another server has someone waiting
    bool asking = false;          // the answer about another server comes later
    std::vector<SessionId> asked;
    std::vector<std::string> handedOn;
    std::vector<std::string> logins;   // ids as each connection first named its player
    std::vector<Client> othersOnline;  // what other servers list as online
    uint64_t peopleElsewhere = 0;
};

class LobbyTest : public ::testing::Test {
protected:
    LobbyTest() : lobby(freshLists(), output) {}
    // The time here stands still unless a test moves it: lists as they are at each request.
    static LobbySettings freshLists() {
        LobbySettings settings;
        settings.listsEvery = std::chrono::milliseconds(0);
        return settings;
    }

    // Measured from start, not from now, so at(10) followed by at(15.5) is a step of 5.5 seconds.
    Clock::time_point at(double seconds) const {
        return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    static std::string idOf(SessionId s) { return "mossbell_" + std::to_string(s); }

    // The player id follows from the session number: session 7 speaks as mossbell_7. Sending
    // request(1, ...) through session 3 is how a test imitates a second login.
    CM_MESSAGE request(SessionId s, OpCode op) const {
        CM_MESSAGE m;
        m.set_apiverison("0.1.0");
        m.set_opcode(op);
        m.mutable_client()->set_id(idOf(s));
        m.mutable_client()->set_name("Player " + std::to_string(s));
        m.mutable_client()->set_winrate(0);
        m.mutable_client()->set_level(1);
        return m;
    }
    void send(SessionId s, const CM_MESSAGE& m) { lobby.received(s, m, now); }
    void send(SessionId s, OpCode op) { send(s, request(s, op)); }
    void sendState(SessionId s, PlayState state) {
        CM_MESSAGE m = request(s, CHANGE_STATE);
        m.set_playstate(state);
        send(s, m);
    }
    void sendPoint(SessionId s, int point) {
        CM_MESSAGE m = request(s, SEND_POINT);
        m.set_point(point);
        send(s, m);
    }
    void sendProp(SessionId s, int prop) {
        CM_MESSAGE m = request(s, USE_PROP);
        m.set_data(prop);
        send(s, m);
    }

    // Connects a player and runs the game's own chain up to being seated.
    void join(SessionId s) {
        lobby.connected(s, now);
        send(s, GET_ONLINE_COUNT);
        send(s, ENTER_ROOM);
        send(s, ENTER_TABLE);
    }
    // Both inboxes are emptied, so a test's first drain holds only what happened after the start.
    void startMatch(SessionId a, SessionId b) {
        join(a);
        join(b);
        sendState(a, READY);
        sendState(b, READY);
        drain(a);
        drain(b);
    }

    std::vector<SM_MESSAGE> drain(SessionId s) {
        // Copied before the clear; a session without messages simply gives an empty vector.
        std::vector<SM_MESSAGE> out(output.inbox[s].begin(), output.inbox[s].end());
        output.inbox[s].clear();
        return out;
    }
    static std::vector<OpCode> ops(const std::vector<SM_MESSAGE>& messages) {
        std::vector<OpCode> out;
        for (const auto& m : messages) out.push_back(m.opcode());
        return out;
    }
    // The last message queued for s with this op code; fails the test when there is none.
    SM_MESSAGE last(SessionId s, OpCode op) {
        // Searches from the newest message and leaves the inbox as it is, so older messages stay
        // for a later drain.
        for (auto it = output.inbox[s].rbegin(); it != output.inbox[s].rend(); ++it)
            if (it->opcode() == op) return *it;
        ADD_FAILURE() << "no message " << OpCode_Name(op) << " for session " << s;
        return SM_MESSAGE();
    }

    // Members are built in the order of declaration: output must come before lobby, which is
    // constructed with it, and start before now.
    RecordingOutput output;
    VersusLobby lobby;
    Clock::time_point start = Clock::time_point() + std::chrono::hours(1);
    Clock::time_point now = start;
};

}  // namespace versus

// Seats held for a lost connection and the player's return on a new one, with the match logic
// driven directly and time moved by hand.
#include "lobby_fixture.h"

namespace versus {
namespace {

class ResumeTest : public LobbyTest {
protected:
    // A player of a newer game: every request says it takes resume tokens.
    void joinResumable(SessionId s) {
        lobby.connected(s, now);
        for (OpCode op : {GET_ONLINE_COUNT, ENTER_ROOM, ENTER_TABLE}) send(s, asking(s, op));
    }
    CM_MESSAGE asking(SessionId s, OpCode op) const {
        CM_MESSAGE m = request(s, op);
        m.set_resumetoken("");
        return m;
    }
    void startResumable(SessionId a, SessionId b) {
        joinResumable(a);
        joinResumable(b);
        sendState(a, READY);
        sendState(b, READY);
    }
    // The newest token given to session s.
    std::string tokenOf(SessionId s) {
        return tokenIn(std::vector<SM_MESSAGE>(output.inbox[s].begin(), output.inbox[s].end()));
    }
    // A later token replaces an earlier one. With no token among the messages the result is an
    // empty string, which the tests check with empty().
    static std::string tokenIn(const std::vector<SM_MESSAGE>& messages) {
        std::string token;
        for (const SM_MESSAGE& m : messages)
            if (m.opcode() == PING && m.has_resumetoken()) token = m.resumetoken();
        return token;
    }
    // A new connection `fresh` presents `token` for the player of session `of`.
    void comeBack(SessionId fresh, SessionId of, const std::string& token) {
        lobby.connected(fresh, now);
        // The request is built for session `of` but received on `fresh`: the message names the
        // returning player while the connection carrying it is new to the lobby.
        CM_MESSAGE ping = request(of, PING);
        ping.set_resumetoken(token);
        lobby.received(fresh, ping, now);
    }
    // Time moves to `seconds` in steps, the sessions in `talking` sending their heartbeat.
    void passTime(double seconds, std::initializer_list<SessionId> talking) {
        // `seconds` is a point on the test's clock counted from `start`, not a length of time.
        // From 5 to 24.9 the steps land on 9, 13, 17, 21 and 24.9. Four seconds between heartbeats
        // keeps the talking sessions inside the silence limit, which a session has exceeded after
        // 15.5 s without a word.
        double t = std::chrono::duration<double>(now - start).count();
        while (t < seconds) {
            t = std::min(seconds, t + 4);
            now = at(t);
            for (SessionId s : talking) lobby.received(s, request(s, PING), now);
            lobby.tick(now);
        }
        // Plain heartbeat answers are removed so that a later drain shows what the match itself
        // sent. A PING that carries a token stays, because tokenOf and tokenIn look for it.
        for (SessionId s : talking)
            output.inbox[s].erase(std::remove_if(output.inbox[s].begin(), output.inbox[s].end(),
                                                 [](const SM_MESSAGE& m) {
                                                     return m.opcode() == PING && !m.has_resumetoken();
                                                 }),
                                  output.inbox[s].end());
    }
    static bool has(const std::vector<SM_MESSAGE>& messages, OpCode op) {
        return find(messages, op) != nullptr;
    }
    // Returns the first match as a pointer into the caller's vector, so the drained messages need
    // a named variable that outlives it. Only `has`, which keeps no pointer, can take the result
    // of drain directly.
    static const SM_MESSAGE* find(const std::vector<SM_MESSAGE>& messages, OpCode op) {
        for (const SM_MESSAGE& m : messages)
            if (m.opcode() == op) return &m;
        return nullptr;
    }
};

TEST_F(ResumeTest, ADroppedPlayerComesBackToTheSeatWithPointsAndWhatTheyMissed) {
    startResumable(1, 2);
    const std::string token = tokenOf(1);
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(token, tokenOf(2));
    sendPoint(1, 40);
    drain(1);
    drain(2);

    now = at(10);
    // From here the seat is held: the rival gets CLIENT_OFFLINE with data 1 now and with data 0 on
    // the return, and no GAME_FINISH in between.
    lobby.disconnected(1, now);
    auto toRival = drain(2);
    const SM_MESSAGE* away = find(toRival, CLIENT_OFFLINE);
    ASSERT_NE(away, nullptr) << "the rival was not told";
    EXPECT_EQ(away->opresult(), SUCCESS);
    EXPECT_EQ(away->data(), 1);
    EXPECT_EQ(find(toRival, GAME_FINISH), nullptr) << "a drop forfeited at once";

    // The rival plays on meanwhile: a score and an attack.
    now = at(12);
    sendPoint(2, 30);
    sendProp(2, 5);
    lobby.tick(now);

    now = at(14);
    comeBack(10, 1, token);
    auto back = drain(10);
    const SM_MESSAGE* sync = find(back, SYNC_DATA);
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->resumed());
    EXPECT_EQ(sync->point(), 40) << "the player's own points were not kept";
    EXPECT_EQ(sync->table().tablestate(), GAMEING);
    // The match clock runs on during the absence: 14 s after the start, 106000 of the 120000 ms
    // are left.
    EXPECT_EQ(sync->timeleft(), 120000 - 14000);
    const SM_MESSAGE* rivalPoints = find(back, SEND_POINT);
    ASSERT_NE(rivalPoints, nullptr);
    EXPECT_EQ(rivalPoints->client().id(), idOf(2));
    EXPECT_EQ(rivalPoints->point(), 30);
    const SM_MESSAGE* attack = find(back, USE_PROP);
    ASSERT_NE(attack, nullptr) << "the attack sent meanwhile was lost";
    EXPECT_EQ(attack->data(), 5);
    EXPECT_FALSE(tokenIn(back).empty());
    EXPECT_NE(tokenIn(back), token) << "a used token was given again";
    const auto toRivalBack = drain(2);
    const SM_MESSAGE* returned = find(toRivalBack, CLIENT_OFFLINE);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->data(), 0);

    // The match goes on with the new connection, the in-match relay included.
    CM_MESSAGE score = request(1, SEND_POINT);
    score.set_point(55);
    // The message still names player 1 but comes in on session 10, so this passes only if the seat
    // is now tied to the new connection.
    EXPECT_TRUE(lobby.relayInMatch(10, score, now));
    EXPECT_EQ(last(2, SEND_POINT).point(), 55);
    // Goes past the end of the match at 120 s, with both players talking so that neither is closed
    // for silence first.
    passTime(125, {10, 2});
    std::map<std::string, int> finals;
    for (const SM_MESSAGE& m : drain(2))
        if (m.opcode() == FIGHT_COMPLETE) finals[m.client().id()] = m.point();
    EXPECT_EQ(finals[idOf(1)], 55);
    EXPECT_EQ(finals[idOf(2)], 30);
    EXPECT_TRUE(has(drain(10), GAME_FINISH));
}

TEST_F(ResumeTest, ASeatIsHeldTwentySecondsThenForfeitedAndTheReturningPlayerHearsHowItEnded) {
    startResumable(1, 2);
    const std::string token = tokenOf(1);
    sendPoint(2, 25);
    drain(2);
    now = at(5);
    lobby.disconnected(1, now);
    // The drop came at 5 s and the hold lasts 20 s, so it runs out at 25 s. The two checks stand
    // 0.1 s to either side of that.
    passTime(24.9, {2});
    EXPECT_FALSE(has(drain(2), GAME_FINISH)) << "forfeited before the hold was over";
    passTime(25.1, {2});
    auto toRival = drain(2);
    ASSERT_NE(find(toRival, GAME_FINISH), nullptr) << "the rival never got the forfeit";
    EXPECT_EQ(lobby.figures().playersAway, 0u);

    now = at(40);
    // The token outlives the seat: 15 s after the forfeit it still identifies the player, who gets
    // the final scores and the finish instead of SYNC_DATA.
    comeBack(10, 1, token);
    auto told = drain(10);
    std::map<std::string, int> finals;
    for (const SM_MESSAGE& m : told)
        if (m.opcode() == FIGHT_COMPLETE) finals[m.client().id()] = m.point();
    EXPECT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[idOf(1)], 0) << "a forfeit scores 0";
    EXPECT_EQ(finals[idOf(2)], 25);
    const SM_MESSAGE* finish = find(told, GAME_FINISH);
    ASSERT_NE(finish, nullptr) << "the returning player was not told the match is over";
    EXPECT_EQ(finish->data(), GAME_FINISH_FORCEQUITE);
    EXPECT_EQ(find(told, SYNC_DATA), nullptr) << "resumed into a seat that was given up";
    // ... and is logged in afresh, free to play again.
    EXPECT_FALSE(tokenIn(told).empty());
    send(10, asking(1, ENTER_ROOM));
    EXPECT_EQ(last(10, ENTER_ROOM).opresult(), SUCCESS);
}

TEST_F(ResumeTest, BadTokensAreRefusedAndLeaveTheHeldSeatAlone) {
    startResumable(1, 2);
    const std::string token = tokenOf(1);
    std::string wrong = token;
    // Changes one character to a different one and keeps the length, so the refusal can't come
    // from a length check.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    // `now` stands still through the whole test, so the hold cannot run out while the bad tokens
    // are tried.
    lobby.disconnected(1, now);
    drain(2);
    struct Case {
        const char* what;
        SessionId claims;  // whose id the connection names
        std::string token;
    } cases[] = {
        {"a wrong token", 1, wrong},
        {"the token under another id", 2, token},
        {"a shortened token", 1, token.substr(0, 31)},
        {"an overlong id", 0, token},
    };
    SessionId next = 20;
    for (const Case& c : cases) {
        SessionId s = next++;
        lobby.connected(s, now);
        CM_MESSAGE ping = request(c.claims, PING);
        // Session 0 in the table means no player: the id is replaced by one of 100 characters.
        if (!c.claims) ping.mutable_client()->set_id(std::string(100, 'x'));
        ping.set_resumetoken(c.token);
        lobby.received(s, ping, now);
        auto answer = drain(s);
        ASSERT_EQ(answer.size(), 1u) << c.what;
        EXPECT_EQ(answer[0].opcode(), PING) << c.what;
        EXPECT_EQ(answer[0].opresult(), NOT_LOGIN) << c.what;
        auto toRival = drain(2);
        // The message text is evaluated only when the check fails, and then toRival has a first
        // element to print.
        EXPECT_TRUE(toRival.empty()) << c.what << " disturbed the match: " << toRival[0].DebugString();
    }
    // The right token still works once, and only once.
    comeBack(30, 1, token);
    EXPECT_TRUE(has(drain(30), SYNC_DATA));
    drain(2);
    // Session 30 has used the token up. The replay must get a lone NOT_LOGIN and leave session 30
    // connected.
    comeBack(31, 1, token);
    auto replay = drain(31);
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_EQ(replay[0].opresult(), NOT_LOGIN);
    EXPECT_EQ(output.closed.count(30), 0u) << "the replay cost the real player the connection";
    EXPECT_TRUE(drain(2).empty());
}

TEST_F(ResumeTest, ASilentResumablePlayerIsClosedAtTheLimitAndHeldFromTheLastWordHeard) {
    startResumable(1, 2);
    drain(2);
    // Only the rival keeps talking.
    for (int t = 5; t <= 15; t += 5) {
        // Player 1 was last heard at 0 s. The rival speaks at 5, 10 and 15 s and stays connected.
        now = at(t);
        send(2, PING);
        lobby.tick(now);
    }
    now = at(15.5);
    lobby.tick(now);
    EXPECT_EQ(output.closed.count(1), 1u) << "the silence limit stays";
    // ... and the transport then reports the close, which must not end the hold.
    lobby.disconnected(1, now);
    EXPECT_TRUE(has(drain(2), CLIENT_OFFLINE));
    // The hold counts from the last word at 0 s, not from the close at 15.5 s, so it ends at 20 s.
    // A reported drop, as in the test with the drop at 5 s, counts from the drop instead.
    now = at(19.9);
    send(2, PING);
    lobby.tick(now);
    EXPECT_FALSE(has(drain(2), GAME_FINISH));
    now = at(20.1);
    lobby.tick(now);
    EXPECT_TRUE(has(drain(2), GAME_FINISH)) << "not forfeited 20 s after the last word";
}

TEST_F(ResumeTest, NobodyIsSeatedWithAPlayerWhoseConnectionIsAway) {
    joinResumable(1);
    // Player 1 was waiting alone at a table, the very seat a newcomer would otherwise be given.
    lobby.disconnected(1, now);
    joinResumable(2);
    const SM_MESSAGE seated = last(2, ENTER_TABLE);
    EXPECT_EQ(seated.table().clients_size(), 1) << "seated beside a player who is not there";
    now = at(10);
    send(2, PING);
    lobby.tick(now);
    EXPECT_TRUE(output.practiceAsked.size() <= 1u);
    // One request is allowed, for player 2's own table; the table of the absent player must not be
    // in the list.
    for (const auto& [room, table] : output.practiceAsked)
        EXPECT_EQ(table, seated.table().id()) << "a practice rival for a player who is away";
}

TEST_F(ResumeTest, PlayersWhoNeverAskForATokenLoseTheMatchOnADropAsBefore) {
    startMatch(1, 2);
    for (SessionId s : {1, 2})
        for (const SM_MESSAGE& m : output.inbox[s]) EXPECT_FALSE(m.has_resumetoken());
    // With no token given out there is nothing to come back with, so the seat is not held and the
    // forfeit follows in the same call.
    lobby.disconnected(1, now);
    auto toRival = drain(2);
    EXPECT_NE(find(toRival, GAME_FINISH), nullptr);
    EXPECT_EQ(find(toRival, CLIENT_OFFLINE), nullptr) << "an older client got a notice it does not know";
}

}  // namespace
}  // namespace versus

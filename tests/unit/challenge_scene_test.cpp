// The versus lobby in process, against a scripted server: the rival-waiting overlay, the props
// with their refusal, paying only when the server starts the match, the online count, the
// toasts of a lost connection, and a lobby opened again after a match.
#include <string>

#include "App/CJSONParser.h"
#include "App/CUITextureFactory.h"
#include "Fight/CChallengeScene.h"
#include "Fight/CWaitingRivalLayer.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "Screens/COverlays.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "versus_fixture.h"

using namespace versus_test;

namespace {

// Plays both ends of the versus lobby: the test acts as the player through the lobby's callbacks
// and as the server through `server`. A message sent by the server first changes `model` on the
// receive thread, and the lobby then picks the change up in a poll run by stepped frames. So the
// tests wait for the model first, step some frames (often 0.6 s, enough for a poll) and only then
// look at labels, pictures and scenes. `open()` has to come before anything that uses `lobby`.
class ChallengeScene : public game_test::GameTest, public VersusState {
protected:
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before going on. The port has to be set before `open()`, because the lobby connects as soon
    // as it runs.
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        CGameScene::loadResourcesForDirectStart();
        setUpVersus();
        CConstants::SERVER_PORT = server.port();
        data()->endFirstPlay();
    }
    // Undoes SetUp in reverse order. `server` is a member, so it outlives this call and is
    // destroyed with the fixture object.
    void TearDown() override {
        tearDownVersus();
        GameTest::TearDown();
    }
    CGameData* data() const { return CGameData::sharedGameData(); }
    // Opens the lobby as the main menu does; the server takes the connection.
    CChallengeScene* open(bool expectConnection = true) {
        // EXPECT is used throughout because gtest's ASSERT macros need a function returning void,
        // and this one returns the lobby.
        lobby = CChallengeScene::create();
        EXPECT_NE(lobby, nullptr);
        bamboo::Director::getInstance()->runWithScene(lobby);
        step();
        // Reading the online count request here keeps it out of the way, so the next
        // `nextRequest()` in a test sees what the test itself caused. Tests without a fresh
        // connection pass false.
        if (expectConnection) {
            EXPECT_TRUE(server.accept());
            CM_MESSAGE request;
            EXPECT_TRUE(server.nextRequest(&request));
            EXPECT_EQ(request.opcode(), GET_ONLINE_COUNT);
        }
        return lobby;
    }
    bool shown(const char* overlay) const {
        for (const std::string& n : COverlays::shownOn(bamboo::Director::getInstance()->getRunningScene()))
            if (n == overlay) return true;
        return false;
    }
    // Activating flips the toggle and runs its handler, which may flip it back. The tests rely on
    // these prices: prop 3 costs 30, prop 4 costs 60, prop 5 costs 160 and prop 6 costs 20.
    void pick(int prop) {
        bamboo::MenuItemToggle* t = lobby->getToggle(prop);
        t->activate();
    }
    // Feeds a message and waits for its effect through the receive thread.
    void sendAndWait(const SM_MESSAGE& m, const std::function<bool()>& done) {
        server.send(m);
        // `done` should be false before the message goes out; otherwise the wait proves nothing
        // about the message.
        ASSERT_TRUE(waitUntil(done));
    }
    std::string sceneName() const {
        return bamboo::Director::getInstance()->getRunningScene()->getSceneName();
    }
    static bool showing(bamboo::Sprite* sprite, const char* frame) {
        return sprite->isFrameDisplayed(bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame));
    }
    // Checks the whole state that belongs to a lost server: the dialog with its text, the poll
    // stopped and the menu off. The first check is an ASSERT because the next one reads through
    // the pointer.
    void expectUnreachable() {
        ASSERT_NE(lobby->getUnreachableDialog(), nullptr);
        EXPECT_EQ(lobby->getUnreachableDialog()->getTextLabel()->getString(),
                  CJSONParser::sharedJSONParser()->getStrRes("serverunreachable"));
        EXPECT_FALSE(lobby->isPolling());
        EXPECT_FALSE(lobby->getMenu()->isEnabled());
    }

    // Built with the fixture object, so its port is already known when SetUp runs.
    FakeServer server;
    // The lobby opened last; a test that replaces the scene must store the new lobby here before
    // using it.
    CChallengeScene* lobby = nullptr;
};

TEST_F(ChallengeScene, TheOverlayWaitsWhileNobodySitsThereAndGoesWhenARivalComes) {
    open();
    stepFor(3.0f);
    EXPECT_TRUE(shown("waiting_rival"));
    EXPECT_FALSE(lobby->getMenu()->isEnabled());
    SM_MESSAGE rival = about(ENTER_TABLE, "rv");
    rival.mutable_client()->set_name("Bo");
    sendAndWait(rival, [&] { return model->hasRival(); });
    // The overlay goes within 0.2 s of the rival's arrival, while the name is given another 0.5 s
    // because it is filled in by the poll.
    stepFor(0.2f);
    EXPECT_FALSE(shown("waiting_rival"));
    EXPECT_TRUE(lobby->getMenu()->isEnabled());
    stepFor(0.5f);
    EXPECT_EQ(lobby->getRivalName()->getString(), "Bo");
}

TEST_F(ChallengeScene, ALongRivalNameIsDrawnSmallerToKeepToItsPlate) {
    // Text sizes as a window measures them, without drawing the glyphs.
    m_backend->setFontRasterizer(bamboo::createSdlFontRasterizer(false));
    open();
    stepFor(0.5f);
    SM_MESSAGE rival = about(ENTER_TABLE, "rv");
    rival.mutable_client()->set_name("Bartholomew Quill");
    sendAndWait(rival, [&] { return model->hasRival(); });
    stepFor(0.5f);
    bamboo::LabelTTF* label = lobby->getRivalName();
    ASSERT_EQ(label->getString(), "Bartholomew Quill");
    // The label's content size ignores its scale, so the text must be wider than the plate and the
    // scale must make up the difference. With a room of 130 and a text 200 wide, the scale would
    // have to be 0.65.
    const float room = CLayout::point(130, 0).x;
    ASSERT_GT(label->getContentSize().width, room);
    EXPECT_NEAR(label->getContentSize().width * label->getScaleX(), room, 0.01f);
}

// Only the practice rival's name is translated; any other name, the empty one included, comes back
// unchanged.
TEST_F(ChallengeScene, ThePracticeRivalIsNamedInThePlayersLanguage) {
    const int saved = CConstants::CUR_LANG;
    for (int lang : {0, 1}) {
        CConstants::CUR_LANG = lang;
        // The parser is a shared object holding the strings, so it is dropped after each language
        // change to make it load again.
        CJSONParser::purgeSharedJSONParser();
        EXPECT_EQ(CChallengeScene::shownRivalName("Practice rival"),
                  lang == 0 ? "练习对手" : "Practice rival");
        EXPECT_EQ(CChallengeScene::shownRivalName("Bo"), "Bo");
        EXPECT_EQ(CChallengeScene::shownRivalName(""), "");
    }
    // The loop uses only EXPECT, so this restore is reached even when a check fails, and later
    // tests get their language back.
    CConstants::CUR_LANG = saved;
    CJSONParser::purgeSharedJSONParser();
}

TEST_F(ChallengeScene, TheOverlayGivesUpAfterFortySeconds) {
    open();
    // The two looks at 39.5 s and 40.5 s bracket the limit. The menu comes back although no rival
    // ever arrived.
    stepFor(39.5f);
    EXPECT_TRUE(shown("waiting_rival"));
    stepFor(1.0f);
    EXPECT_FALSE(shown("waiting_rival"));
    EXPECT_TRUE(lobby->getMenu()->isEnabled());
}

TEST_F(ChallengeScene, ALostConnectionEndsTheWaitAndOffersToTryAgain) {
    open();
    // Only the client's connection is closed; the server goes on listening, which is what lets the
    // retry below succeed.
    server.closeClient();
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_DISCONNECTED; }));
    stepFor(0.6f);
    EXPECT_FALSE(shown("waiting_rival"));
    expectUnreachable();
    // It stays until answered.
    stepFor(3.0f);
    EXPECT_NE(lobby->getUnreachableDialog(), nullptr);
    // Try again: the poll runs again and the game connects anew.
    lobby->tryAgainCallback(nullptr);
    stepFor(0.3f);
    EXPECT_EQ(lobby->getUnreachableDialog(), nullptr);
    EXPECT_TRUE(lobby->isPolling());
    EXPECT_TRUE(shown("waiting_rival"));
    // The first connection is gone, so an accept here can only be the new one.
    ASSERT_TRUE(server.accept());
}

// With nothing listening, Fight must not leave the player at "Ready!" with nothing behind it.
TEST_F(ChallengeScene, WithTheServerDownItSaysSoAndReadyDoesNotPretend) {
    CConstants::SERVER_PORT = server.port();
    // The lobby still aims at this port but nobody answers there, so `open(false)` must not wait
    // for a connection.
    server.stopListening();
    open(false);
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_DISCONNECTED; }));
    stepFor(0.6f);
    expectUnreachable();
    // With no connection, pressing Fight must leave the player's own picture at waiting.
    lobby->startFightCallback(nullptr);
    EXPECT_TRUE(showing(lobby->getMyState(), "challenge_waiting.png"));
    // Trying again while it is still down comes back to the same offer.
    lobby->tryAgainCallback(nullptr);
    // The dialog is put up by the lobby during a frame, so the condition steps frames itself while
    // it waits for the connection to fail again.
    ASSERT_TRUE(waitUntil([&] {
        step();
        return lobby->getUnreachableDialog() != nullptr;
    }));
    expectUnreachable();
    lobby->returnCallback(nullptr);
    step(2);
    EXPECT_EQ(sceneName(), "main_menu");
}

TEST_F(ChallengeScene, ARivalWhoLeftLeavesNeitherHeadNorName) {
    open();
    SM_MESSAGE rival = about(ENTER_TABLE, "rv");
    rival.mutable_client()->set_name("Bo");
    sendAndWait(rival, [&] { return model->hasRival(); });
    stepFor(0.6f);
    ASSERT_EQ(lobby->getRivalName()->getString(), "Bo");
    ASSERT_TRUE(showing(lobby->getRivalHead(), "vs_rivalhead_medium.png"));
    // Leaving has to undo all that the arrival showed. The name becomes a single space, not an
    // empty string, and the head and state go back to their waiting pictures.
    sendAndWait(about(LEAVE_TABLE, "rv"), [&] { return !model->hasRival(); });
    stepFor(0.6f);
    EXPECT_EQ(lobby->getRivalName()->getString(), " ");
    EXPECT_TRUE(showing(lobby->getRivalHead(), "challenge_head_medium.png"));
    EXPECT_TRUE(showing(lobby->getRivalState(), "challenge_waiting.png"));
}

TEST_F(ChallengeScene, TheOnlineLabelShowsTheServersCountPlusEightHundredOdd) {
    open();
    SM_MESSAGE count = reply(GET_ONLINE_COUNT);
    // With 37 clients in the reply and 800 to 900 added, the number shown must lie between 837 and
    // 937.
    for (int i = 0; i < 37; ++i) setClient(count.add_clients(), ("p" + std::to_string(i)).c_str());
    sendAndWait(count, [&] { return model->getOnlineCount() > 0; });
    stepFor(0.2f);
    const std::string label = lobby->getOnlineLabel()->getString();
    const std::string prefix = CJSONParser::sharedJSONParser()->getStrRes("online");
    // Fatal, because the number is cut out right behind this prefix and would not parse if the
    // label began differently.
    ASSERT_EQ(label.compare(0, prefix.size(), prefix), 0) << label;
    const int n = std::stoi(label.substr(prefix.size()));
    EXPECT_GE(n, 837);
    EXPECT_LE(n, 937);
}

TEST_F(ChallengeScene, APropThePlayerCannotAffordIsRefusedAndBlinks) {
    // Adding the difference, which may be negative, leaves exactly 100 coins whatever the player
    // held before.
    data()->addCoin(100 - data()->getCoin());
    open();
    pick(5);  // ban-touch, 160
    EXPECT_EQ(lobby->getToggle(5)->getSelectedIndex(), 0u);
    EXPECT_EQ(lobby->getCost(), 0);
    EXPECT_EQ(effectCount("bird5.mp3"), 1);
    // The blink changes colour every 0.3 s, so 0.35 s lands in its first red phase; 3 s later it
    // is over.
    stepFor(0.35f);
    EXPECT_EQ(lobby->getPriceLabel(5)->getColor(), bamboo::Color3B(255, 0, 0));
    stepFor(3.0f);
    EXPECT_EQ(lobby->getPriceLabel(5)->getColor(), lobby->getNormalColour());
    // 20 + 60 = 80 fits into 100 coins. The wand's 30 would make 110, so it is refused and the two
    // earlier picks stay.
    for (int prop : {6, 4}) pick(prop);
    EXPECT_EQ(lobby->getCost(), 80);
    pick(3);  // the wand would make 110
    EXPECT_EQ(lobby->getToggle(3)->getSelectedIndex(), 0u);
    EXPECT_EQ(lobby->getCost(), 80);
    EXPECT_EQ(lobby->getCostLabel()->getString(), "80");
    // Unpicking the last picked prop resets the cost and the description.
    pick(6);
    pick(4);
    EXPECT_EQ(lobby->getCost(), 0);
    EXPECT_EQ(lobby->getDescription()->getString(), CJSONParser::sharedJSONParser()->getStrRes("propsdescr"));
}

TEST_F(ChallengeScene, PropsArePaidOnlyWhenTheServerStartsTheMatchAndAddOneToTheStock) {
    data()->addCoin(500 - data()->getCoin());
    data()->setPropsNum(3, 3);
    data()->setPropsNum(6, 2);
    open();
    pick(3);
    pick(4);
    // Time alone must not charge anything: picking only adds to the cost shown.
    stepFor(2.0f);
    EXPECT_EQ(data()->getCoin(), 500);
    // Ready or not, a start from the server opens the game at the next poll.
    sendAndWait(reply(GAME_START), [&] { return model->getState() == CFightModel::FIGHT_PLAYING; });
    stepFor(0.6f);
    EXPECT_EQ(sceneName(), "game");
    EXPECT_EQ(CConstants::MODE, 1);
    // The start takes 30 for prop 3 and 60 for prop 4, leaving 410. Each of the two gains one in
    // stock, while prop 6 was not picked and keeps its 2.
    EXPECT_EQ(data()->getCoin(), 500 - 30 - 60);
    EXPECT_EQ(data()->getPropsNum(3), 4);
    EXPECT_EQ(data()->getPropsNum(4), 1);
    EXPECT_EQ(data()->getPropsNum(6), 2);
}

TEST_F(ChallengeScene, LeavingBeforeTheMatchCostsNothingAndClosesTheConnection) {
    data()->addCoin(500 - data()->getCoin());
    open();
    pick(4);
    lobby->returnCallback(nullptr);
    step(2);
    EXPECT_EQ(sceneName(), "main_menu");
    EXPECT_EQ(data()->getCoin(), 500);
    // The server notices the close in its own time, so this waits for it rather than looking once.
    EXPECT_TRUE(server.waitForClose());
}

TEST_F(ChallengeScene, StartMakesThePlayerReadyAndBothReadyShowsIt) {
    open();
    seat();
    SM_MESSAGE rival = about(ENTER_TABLE, "rv");
    sendAndWait(rival, [&] { return model->hasRival(); });
    lobby->startFightCallback(nullptr);
    CM_MESSAGE request;
    ASSERT_TRUE(server.nextRequest(&request));
    EXPECT_EQ(request.opcode(), CHANGE_STATE);
    EXPECT_EQ(request.playstate(), READY);
    // No reply was sent in between: the player's own state changes at once, without waiting for
    // the server.
    EXPECT_EQ(model->getState(CFightModel::PLAYER_SELF), READY);
    SM_MESSAGE ready = about(CHANGE_STATE, "rv");
    ready.set_playstate(READY);
    sendAndWait(ready, [&] { return model->getState(CFightModel::PLAYER_RIVAL) == READY; });
    stepFor(0.6f);
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_BOTH_READY);
}

TEST_F(ChallengeScene, BackFromAMatchTheRivalIsStillThereAndNotReady) {
    {
        // The receive thread shares the model, so the leftovers of a finished match are put in
        // under its lock.
        std::lock_guard<std::recursive_mutex> lock(fc->getLock());
        CClient* rival = new CClient("rv", "Bo", 0, 1);
        rival->playState = READY;
        model->setRival(rival);
        model->m_iState = CFightModel::FIGHT_FINISHED;
        model->m_iRivalPoint = 900;
    }
    open(false);
    EXPECT_FALSE(shown("waiting_rival"));
    // Opening the lobby clears the rival's readiness and points but keeps the rival, so there is
    // nobody to wait for and no overlay.
    EXPECT_EQ(model->getState(CFightModel::PLAYER_RIVAL), NOT_READY);
    EXPECT_EQ(model->getRivalPoint(), 0);
    stepFor(0.6f);
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_RIVAL_IN);
    EXPECT_EQ(lobby->getRivalName()->getString(), "Bo");
}

}  // namespace

namespace {

// Retry while the server's match still runs (the board filled first): no game opens until the
// server starts the next match, whatever scores of the old one still arrive.
TEST_F(ChallengeScene, BackWhileTheOldMatchStillRunsNoGameOpensUntilTheServerStartsOne) {
    open();
    seat();
    SM_MESSAGE rival = about(ENTER_TABLE, "rv");
    sendAndWait(rival, [&] { return model->hasRival(); });
    sendAndWait(reply(GAME_START), [&] { return model->isMatchRunning(); });
    // The game that took this start is over on this phone; the server's match runs on.
    ASSERT_TRUE(model->takeMatchStart());
    lobby = CChallengeScene::create();
    ASSERT_NE(lobby, nullptr);
    bamboo::Director::getInstance()->replaceScene(lobby);
    // 1.2 s is twice what the other tests allow for a poll, so the new lobby has had its chance to
    // open a game wrongly.
    stepFor(1.2f);
    EXPECT_EQ(sceneName(), "versus_lobby");
    SM_MESSAGE point = about(SEND_POINT, "rv");
    point.set_point(800);
    // The late score still reaches the model, but a score is not a start.
    sendAndWait(point, [&] { return model->getRivalPoint() == 800; });
    stepFor(1.2f);
    EXPECT_EQ(sceneName(), "versus_lobby");
    sendAndWait(reply(GAME_FINISH, FAIL), [&] { return !model->isMatchRunning(); });
    stepFor(0.6f);
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_RIVAL_IN);
    EXPECT_EQ(sceneName(), "versus_lobby");
    // A fresh start after the finish is what opens the game, which shows the lobby was not simply
    // stuck.
    sendAndWait(reply(GAME_START), [&] { return model->isMatchRunning(); });
    stepFor(0.6f);
    EXPECT_EQ(sceneName(), "game");
}

TEST_F(ChallengeScene, OpenedAgainWhileStillConnectedItLooksForAnotherTable) {
    open();
    seat();
    // Back through the main menu after a match: the connection stayed up.
    model->reset();
    lobby = CChallengeScene::create();
    ASSERT_NE(lobby, nullptr);
    bamboo::Director::getInstance()->replaceScene(lobby);
    step(2);
    CM_MESSAGE request;
    ASSERT_TRUE(server.nextRequest(&request));
    // The lobby reuses the open connection, so no second accept is needed, and the request still
    // names table 3 after the model's reset.
    EXPECT_EQ(request.opcode(), CHANGE_TABLE);
    EXPECT_EQ(request.table().id(), 3);
    EXPECT_TRUE(shown("waiting_rival"));
}

}  // namespace

// The versus screens a player meets at the end of a match and in the lobby afterwards, drawn at
// both phone sizes in both languages and kept with the screen tests' pictures: both results,
// the wait for the server's result, the notices of a lost connection, the lobby once the
// rival has left, and the lobby that cannot reach the server.
#include <vector>

#include "Board/CGameScene.h"
#include "Fight/CChallengeScene.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CGameOverLayer.h"
#include "Screens/CLayout.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Sprite.h"
#include "phone_pictures_fixture.h"
#include "versus_fixture.h"

using namespace versus_test;

namespace {

class VersusPictures : public screen_test::PhonePictures, public VersusState {
protected:
    void SetUp() override {
        PhonePictures::SetUp();
        if (HasFatalFailure()) return;
        setUpVersus();
    }
    void TearDown() override {
        tearDownVersus();
        PhonePictures::TearDown();
    }
    // The bytes of a box of the frame, in design points (origin bottom-left).
    static std::vector<uint8_t> box(const bamboo::Image& img, float x0, float y0, float x1, float y1) {
        const float s = CConstants::POSITION_SCALE;
        std::vector<uint8_t> out;
        for (int y = static_cast<int>(img.height - y1 * s); y < static_cast<int>(img.height - y0 * s); ++y)
            for (int x = static_cast<int>(x0 * s); x < static_cast<int>(x1 * s); ++x) {
                const uint8_t* p = img.pixel(x, y);
                out.insert(out.end(), p, p + 3);
            }
        return out;
    }
    CGameLayer* versusGame() {
        CConstants::MODE = 1;
        CGameScene* scene = CGameScene::create();
        EXPECT_NE(scene, nullptr);
        show(scene);
        return CGameLayer::currentGameLayer();
    }
    CChallengeScene* lobby(FakeServer& server) {
        CConstants::SERVER_PORT = server.port();
        CChallengeScene* l = CChallengeScene::create();
        EXPECT_NE(l, nullptr);
        CLayout::lift(l);
        show(l);
        return l;
    }
};

TEST_P(VersusPictures, BothResults) {
    CGameLayer* game = versusGame();
    ASSERT_NE(game, nullptr);
    step(2);
    game->pauseGame();
    std::vector<std::vector<uint8_t>> titles;
    for (bool won : {true, false}) {
        // The figures of the match on the board's display too.
        model->setSelfPoint(won ? 900 : 400);
        model->setRivalPoint(600);
        game->fightProc(0);
        CGameOverLayer* over = CGameOverLayer::create(bamboo::Color4B(0, 0, 0, 128), won ? 900 : 400, 600);
        ASSERT_NE(over, nullptr);
        stepFor(0.7f);
        EXPECT_EQ(over->isWon(), won);
        const bamboo::Image img = picture(won ? "versus_won" : "versus_lost");
        // The title and the panda tell the two apart (the overlay rests 88 up).
        titles.push_back(box(img, 160, 588, 480, 660));
        over->removeFromParent();
        step();
    }
    EXPECT_NE(titles[0], titles[1]);
}

TEST_P(VersusPictures, WaitingForTheServersResult) {
    CGameLayer* game = versusGame();
    ASSERT_NE(game, nullptr);
    model->startMatch();
    model->takeMatchStart();
    game->m_fTimeLeft = 1.01f;
    stepFor(0.5f);
    ASSERT_TRUE(game->m_bAwaitingResult);
    ASSERT_NE(game->m_pResultNotice, nullptr);
    picture("versus_waiting_result");
    EXPECT_EQ(game->m_pResultNotice->getTextLabel()->getString(),
              CJSONParser::sharedJSONParser()->getStrRes("waitresult"));
}

TEST_P(VersusPictures, TheNoticesOfALostConnectionOverTheBoard) {
    CGameLayer* game = versusGame();
    ASSERT_NE(game, nullptr);
    model->startMatch();
    model->takeMatchStart();
    struct Case {
        const char* picture;
        bool self, rival;
        const char* key;  // null: no notice
    } cases[] = {
        {"versus_reconnecting", true, false, "reconnecting"},
        {"versus_rival_reconnecting", false, true, "rivalreconnecting"},
        // Our own loss is the one to tell when both are away.
        {nullptr, true, true, "reconnecting"},
        {nullptr, false, false, nullptr},
    };
    for (const Case& c : cases) {
        model->setReconnecting(c.self);
        model->setRivalAway(c.rival);
        const float before = game->m_fTimeLeft;
        stepFor(0.5f);
        EXPECT_LT(game->m_fTimeLeft, before) << "the clock stopped under the notice";
        EXPECT_FALSE(game->m_bAwaitingResult);
        if (!c.key) {
            EXPECT_EQ(game->m_pLinkNotice, nullptr);
            continue;
        }
        ASSERT_NE(game->m_pLinkNotice, nullptr) << c.key;
        EXPECT_EQ(game->m_pLinkNotice->getTextLabel()->getString(),
                  CJSONParser::sharedJSONParser()->getStrRes(c.key));
        if (c.picture) picture(c.picture);
    }
}

TEST_P(VersusPictures, TheLobbyOnceTheRivalHasLeft) {
    FakeServer server;
    CChallengeScene* l = lobby(server);
    ASSERT_TRUE(server.accept());
    SM_MESSAGE rival = about(ENTER_TABLE, "rv");
    rival.mutable_client()->set_name("Bo");
    feed(rival);
    stepFor(0.7f);
    ASSERT_EQ(l->getRivalName()->getString(), "Bo");
    const bamboo::Image with = picture("versus_lobby_rival");
    feed(about(LEAVE_TABLE, "rv"));
    stepFor(0.7f);
    const bamboo::Image without = picture("versus_lobby_rival_left");
    EXPECT_EQ(l->getRivalName()->getString(), " ");
    // The rival's head and name are gone from the picture, the own ones stay.
    EXPECT_NE(box(with, 452, 176, 600, 300), box(without, 452, 176, 600, 300));
    EXPECT_EQ(box(with, 48, 176, 200, 300), box(without, 48, 176, 200, 300));
}

TEST_P(VersusPictures, TheLobbyThatCannotReachTheServer) {
    FakeServer server;
    server.stopListening();
    CChallengeScene* l = lobby(server);
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_DISCONNECTED; }));
    stepFor(0.7f);
    ASSERT_NE(l->getUnreachableDialog(), nullptr);
    picture("versus_unreachable");
}

INSTANTIATE_TEST_SUITE_P(Phones, VersusPictures, screen_test::phoneShots(), screen_test::phoneShotName);

}  // namespace

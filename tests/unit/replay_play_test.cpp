// Recorded classic games played again on a fresh director end exactly where they ended: a
// fresh game, a resumed one, one that uses every prop and one paused and sent to the
// background on the way; a replay edited by one input, one frame time or its claimed score
// does not. Also what the player data keep: the best game, the last five, the player key.
#include <sys/stat.h>

#include <functional>

#include "App/AppDelegate.h"
#include "Board/CAutoPlayer.h"
#include "Replay/CPlayerKey.h"
#include "Replay/CReplayControls.h"
#include "Replay/CReplayPlayer.h"
#include "Replay/CReplayRecorder.h"
#include "Replay/CReplayStore.h"
#include "bamboo/core/Node.h"
#include "game_fixture.h"

namespace {

class ReplayPlay : public game_test::GameBoardTest {
protected:
    void SetUp() override {
        setUpGame();
        if (HasFatalFailure()) return;
        CGameScene::loadResourcesForDirectStart();
    }

    // Plays a classic game with the built-in player for `frames` frames, calling `during` before
    // each, then leaves it; returns its replay as the store kept it.
    CReplay record(int frames, const std::function<void(int, CGameLayer*)>& during = nullptr) {
        createGameScene();
        CAutoPlayer player(0.5f);
        player.attach();
        for (int f = 0; f < frames; ++f) {
            if (during) during(f, CGameLayer::currentGameLayer());
            step();
        }
        player.detach();
        return leaveAndRead();
    }
    // Leaves the running game for an empty scene and reads the newest replay kept.
    CReplay leaveAndRead() {
        bamboo::Director::getInstance()->replaceScene(bamboo::Scene::create());
        step();
        return newest();
    }
    CReplay newest() {
        CReplay r;
        const std::vector<std::string> last = CReplayStore::lastReplays();
        EXPECT_FALSE(last.empty());
        if (last.empty()) return r;
        std::string bytes, error;
        EXPECT_TRUE(CReplayStore::readFile(last.front(), &bytes, &error)) << error;
        EXPECT_TRUE(r.decode(bytes, &error)) << error;
        return r;
    }

    // Plays `replay` on a new director with empty player data, as `mossbell --replay` does.
    Json::Value play(const CReplay& replay) {
        stopDirector();
        closeDataDir();
        resetGameState();
        openDataDir();
        startDirector();
        CGameScene::loadResourcesForDirectStart();
        CReplayPlayer player(replay);
        std::string error;
        EXPECT_TRUE(player.prepare(&error)) << error;
        createGameScene();
        float dt = 0;
        int steps = 0;
        while (player.beforeStep(&dt) && steps++ < 2000000) bamboo::Director::getInstance()->step(dt);
        EXPECT_TRUE(player.isDone());
        return player.summary();
    }

    static void tapProp(CGameLayer* layer, int index) {
        bamboo::Node* button = bamboo::Node::create();
        button->setTag(index);
        layer->usePropsCallback(button);
    }

    static int count(const CReplay& r, CReplay::InputKind kind) {
        int n = 0;
        for (const CReplay::Input& in : r.inputs) n += in.kind == kind;
        return n;
    }
};

TEST_F(ReplayPlay, AFreshGameEndsAsRecorded) {
    const CReplay r = record(1800);
    ASSERT_EQ(r.frameTimes.size(), 1800u);
    EXPECT_GT(count(r, CReplay::TOUCH_BEGAN), 5);
    EXPECT_GT(r.end.score, 0);
    EXPECT_EQ(r.end.kind, CReplay::END_LEFT);
    const Json::Value s = play(r);
    EXPECT_TRUE(s["matches"].asBool()) << s.toStyledString();
    EXPECT_EQ(s["score"].asInt(), r.end.score);
}

TEST_F(ReplayPlay, AResumedGameStartsFromItsResumedState) {
    createGameScene();
    CAutoPlayer player(0.5f);
    player.attach();
    step(1500);
    player.detach();
    // Left as the pause overlay's quit leaves it: the board kept for the next game.
    CGameLayer::currentGameLayer()->cache();
    const int scoreAtLeaving = CGameData::sharedGameData()->getCacheScore();
    leaveAndRead();

    const CReplay r = record(1200);
    EXPECT_EQ(r.start.score, scoreAtLeaving);
    int pieces = 0;
    for (const CReplay::Cell& c : r.start.cells) pieces += c.type >= 0;
    EXPECT_GT(pieces, 0);
    const Json::Value s = play(r);
    EXPECT_TRUE(s["matches"].asBool()) << s.toStyledString();
}

TEST_F(ReplayPlay, AGameWithEveryPropEndsAsRecorded) {
    CGameData* data = CGameData::sharedGameData();
    for (int i = 0; i < 4; ++i) data->setPropsNum(i, 1);
    const CReplay r = record(2400, [](int f, CGameLayer* layer) {
        // Storm, rocket, key and wand, each while the board has pieces on it.
        if (f > 0 && f % 500 == 0 && f / 500 <= 4) tapProp(layer, f / 500 - 1);
    });
    EXPECT_EQ(count(r, CReplay::PROP), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.start.props[i], 1);
        EXPECT_EQ(data->getPropsNum(i), 0) << "prop " << i << " was not used";
    }
    const Json::Value s = play(r);
    EXPECT_TRUE(s["matches"].asBool()) << s.toStyledString();
}

TEST_F(ReplayPlay, PausesAndTheBackgroundAreReplayedWhereTheyHappened) {
    // The app hears of the background as on a phone.
    AppDelegate app;
    bamboo::Director::getInstance()->setApplication(&app);
    const CReplay r = record(1500, [this](int f, CGameLayer* layer) {
        if (f == 400) layer->pauseGame();
        // Paused frames are not the game's: nothing of the board moves in them.
        if (f == 460) layer->resumeGame();
        if (f == 800) {
            bamboo::InputEvent e;
            e.type = bamboo::InputEvent::EnterBackground;
            bamboo::Director::getInstance()->queueEvent(e);
        }
        if (f == 830) {
            bamboo::InputEvent e;
            e.type = bamboo::InputEvent::EnterForeground;
            bamboo::Director::getInstance()->queueEvent(e);
        }
    });
    // The background pauses a running game too (under its pause overlay), and the game stays
    // paused after the app comes back.
    EXPECT_EQ(count(r, CReplay::PAUSE), 2);
    EXPECT_EQ(count(r, CReplay::RESUME), 1);
    EXPECT_EQ(count(r, CReplay::BACKGROUND), 1);
    EXPECT_EQ(count(r, CReplay::FOREGROUND), 1);
    bamboo::Director::getInstance()->setApplication(nullptr);
    EXPECT_LT(r.frameTimes.size(), 1500u - 60u);
    const Json::Value s = play(r);
    EXPECT_TRUE(s["matches"].asBool()) << s.toStyledString();
}

TEST_F(ReplayPlay, AnEditedReplayDoesNotEndAsItClaims) {
    const CReplay r = record(1800);
    size_t firstTouch = 0;
    while (firstTouch < r.inputs.size() && r.inputs[firstTouch].kind != CReplay::TOUCH_BEGAN) ++firstTouch;
    ASSERT_LT(firstTouch, r.inputs.size());
    struct Edit {
        const char* name;
        std::function<void(CReplay*)> apply;
    };
    const Edit edits[] = {
        {"one input", [firstTouch](CReplay* e) { e->inputs[firstTouch].x = -200; }},
        {"one frame time", [](CReplay* e) { e->frameTimes[100] *= 2; }},
        {"the claimed score", [](CReplay* e) { e->end.score += 200; }},
    };
    for (const Edit& edit : edits) {
        CReplay edited = r;
        edit.apply(&edited);
        const Json::Value s = play(edited);
        EXPECT_FALSE(s["matches"].asBool()) << edit.name;
        EXPECT_FALSE(s["reason"].isNull()) << edit.name;
    }
}

TEST_F(ReplayPlay, AGameOverIsKeptAsTheBestAndReplaysToItsEnd) {
    // A resumed full board with no three alike anywhere: the game is over within seconds.
    CGameData* data = CGameData::sharedGameData();
    data->clearCache();
    for (int row = CGameLayer::ROWS - 1; row >= 0; --row)
        for (int column = 0; column < CGameLayer::COLUMNS; ++column) {
            CacheItem item(row, column, (row + column) % 4, CPanda::VARIANT_NONE);
            data->cacheItem(item);
        }
    data->cacheScore(3000);
    createGameScene();
    CGameLayer* layer = CGameLayer::currentGameLayer();
    for (int f = 0; f < 60 * 600 && !layer->m_bGameOver; ++f) step();
    ASSERT_TRUE(layer->m_bGameOver);
    CReplay best;
    std::string error;
    ASSERT_TRUE(best.decode(CReplayStore::bestReplay(), &error)) << error;
    EXPECT_EQ(best.end.kind, CReplay::END_GAME_OVER);
    EXPECT_EQ(CReplayStore::bestScore(), best.end.score);
    EXPECT_EQ(best.end.score, CGameData::sharedGameData()->getTopHighScore());
    const Json::Value s = play(best);
    EXPECT_TRUE(s["matches"].asBool()) << s.toStyledString();
    EXPECT_EQ(s["end"].asString(), "game_over");
}

TEST_F(ReplayPlay, TheWindowsControlsPauseSpeedUpQuitAndKeepTheViewerOffTheBoard) {
    const CReplay r = record(900);
    stopDirector();
    closeDataDir();
    resetGameState();
    openDataDir();
    startDirector();
    CGameScene::loadResourcesForDirectStart();
    CReplayPlayer player(r);
    std::string error;
    ASSERT_TRUE(player.prepare(&error)) << error;
    CGameLayer* layer = createGameScene();
    CReplayControls* controls = CReplayControls::create(&player);
    ASSERT_NE(controls, nullptr);
    layer->getParent()->addChild(controls, CReplayControls::Z_CONTROLS);
    bamboo::Director* d = bamboo::Director::getInstance();
    auto playFrames = [&](int n) {
        float dt = 0;
        for (int i = 0; i < n && player.beforeStep(&dt); ++i) d->step(dt);
    };
    auto touch = [d](bamboo::InputEvent::Type type, const bamboo::Vec2& at) {
        bamboo::InputEvent e;
        e.type = type;
        e.id = 5;
        const bamboo::Vec2 pixel = d->convertToUI(at);
        e.x = pixel.x;
        e.y = pixel.y;
        d->queueEvent(e);
    };
    playFrames(300);
    // A viewer's click on the board reaches only the controls, never the game.
    const bamboo::Vec2 cell = layer->cellCenter(8, 3) + bamboo::Vec2(0, 88);
    touch(bamboo::InputEvent::TouchBegan, cell);
    touch(bamboo::InputEvent::TouchMoved, cell + bamboo::Vec2(-140, 0));
    playFrames(1);
    EXPECT_EQ(layer->m_pDragPanda, nullptr);
    touch(bamboo::InputEvent::TouchEnded, cell + bamboo::Vec2(-140, 0));

    const uint32_t at = CReplayRecorder::sharedRecorder()->playbackFrames();
    controls->press(CReplayControls::BUTTON_PAUSE);
    EXPECT_TRUE(player.isViewerPaused());
    playFrames(30);
    EXPECT_EQ(CReplayRecorder::sharedRecorder()->playbackFrames(), at) << "a paused replay went on";
    controls->press(CReplayControls::BUTTON_PAUSE);
    controls->press(CReplayControls::BUTTON_4X);
    EXPECT_EQ(player.speed(), 4);
    playFrames(2000);
    EXPECT_TRUE(player.isDone());
    EXPECT_TRUE(player.matches()) << player.summary().toStyledString();

    bamboo::InputEvent back;
    back.type = bamboo::InputEvent::KeyBack;
    d->queueEvent(back);
    d->step(game_test::DT);
    EXPECT_TRUE(d->hasEnded()) << "Back does not leave the replay";
}

TEST_F(ReplayPlay, KeepsTheBestAndTheLastFive) {
    auto game = [](CReplay::EndKind kind, int score) {
        CReplay r;
        r.start.frameWidth = 640;
        r.start.frameHeight = 1136;
        r.frameTimes.assign(10, 1 / 60.f);
        r.end.kind = kind;
        r.end.score = score;
        r.end.frames = 10;
        return r;
    };
    ASSERT_TRUE(CReplayStore::keep(game(CReplay::END_GAME_OVER, 5000)));
    ASSERT_TRUE(CReplayStore::keep(game(CReplay::END_LEFT, 90000)));  // unfinished: never the best
    ASSERT_TRUE(CReplayStore::keep(game(CReplay::END_GAME_OVER, 3000)));
    EXPECT_EQ(CReplayStore::bestScore(), 5000);
    ASSERT_TRUE(CReplayStore::keep(game(CReplay::END_GAME_OVER, 5000)));
    ASSERT_TRUE(CReplayStore::keep(game(CReplay::END_GAME_OVER, 7000)));
    EXPECT_EQ(CReplayStore::bestScore(), 7000);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(CReplayStore::keep(game(CReplay::END_LEFT, i)));
    const std::vector<std::string> last = CReplayStore::lastReplays();
    ASSERT_EQ(last.size(), static_cast<size_t>(CReplayStore::LAST_KEPT));
    CReplay newestKept;
    std::string bytes, error;
    ASSERT_TRUE(CReplayStore::readFile(last.front(), &bytes, &error));
    ASSERT_TRUE(newestKept.decode(bytes, &error)) << error;
    EXPECT_EQ(newestKept.end.score, 3);
    // A best replay of other rules makes way for the next game over, whatever its score.
    std::string old = CReplayStore::bestReplay();
    old[6] = static_cast<char>(CReplay::RULES_VERSION + 1);
    ASSERT_TRUE(
        bamboo::FileUtils::getInstance()->writeFileAtomically(CReplayStore::directory() + "best.mbr", old));
    ASSERT_TRUE(CReplayStore::keep(game(CReplay::END_GAME_OVER, 10)));
    EXPECT_EQ(CReplayStore::bestScore(), 10);
}

TEST_F(ReplayPlay, ThePlayerKeyIsDrawnOnceAndKeptForThePlayerAlone) {
    const std::string key = CPlayerKey::hexKey();
    ASSERT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    CPlayerKey::purge();
    EXPECT_EQ(CPlayerKey::hexKey(), key) << "the key changed between runs";
    struct stat st;
    ASSERT_EQ(::stat((m_dir + CPlayerKey::FILE_NAME).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another install draws another key.
    CPlayerKey::purge();
    closeDataDir();
    openDataDir();
    EXPECT_NE(CPlayerKey::hexKey(), key);
    CPlayerKey::purge();
}

}  // namespace

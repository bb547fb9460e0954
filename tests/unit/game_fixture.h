#pragma once
// Shared set-up for the tests that run the game: a fresh director on a headless backend with
// recorded audio, the generated resources as the only search path, an empty data directory, and
// the game's shared state dropped before and after; plus stepping and, for the board tests, a
// game layer whose pieces a test places itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "Board/CGameLayer.h"
#include "Board/CGameScene.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/services/AudioEngine.h"
#include "bamboo/services/UserDefault.h"

namespace game_test {

constexpr float DT = 1 / 60.f;

// The generated resources' directory, with its trailing slash.
inline std::string resources() { return std::string(MOSSBELL_RESOURCES_DIR) + "/"; }

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { setUpGame(); }
    // Undoes whichever of the set-up steps ran.
    void TearDown() override {
        stopDirector();
        resetGameState();
        restoreSearchPaths();
        closeDataDir();
    }

    // The whole set-up: a data directory, the resources, no shared state, and a new director
    // on a w x h frame (see startDirector).
    void setUpGame(int w = 640, int h = 1136, bool design = true) {
        openDataDir();
        if (HasFatalFailure()) return;
        useSearchPaths({resources()});
        resetGameState();
        startDirector(w, h, false, design);
    }
    // A new empty directory (m_dir, with a trailing slash) as the writable path.
    void openDataDir() {
        char tmpl[] = "/tmp/mossbell-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
    }
    void closeDataDir() {
        if (m_dir.empty()) return;
        bamboo::FileUtils::getInstance()->setWritablePath("");
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        m_dir.clear();
    }
    // Replaces the search paths for this test; the old ones come back at teardown.
    void useSearchPaths(const std::vector<std::string>& paths) {
        auto* files = bamboo::FileUtils::getInstance();
        if (!m_pathsSaved) m_savedPaths = files->getSearchPaths();
        m_pathsSaved = true;
        files->setSearchPaths(paths);
    }
    void restoreSearchPaths() {
        if (m_pathsSaved) bamboo::FileUtils::getInstance()->setSearchPaths(m_savedPaths);
        m_pathsSaved = false;
    }
    // Drops every shared object the game keeps between screens, so no test sees another's.
    static void resetGameState() {
        bamboo::AudioEngine::destroyInstance();
        CGameData::purgeSharedGameData();
        CSetting::purgeSharedSetting();
        bamboo::UserDefault::destroyInstance();
        CJSONParser::purgeSharedJSONParser();
        CConstants::MODE = 0;
    }
    // A new director on a headless w x h frame (drawing off-screen with `draw`) whose audio is
    // recorded in m_rec; with `design`, the game's 640 x 1136 design resolution.
    void startDirector(int w = 640, int h = 1136, bool draw = false, bool design = true) {
        stopDirector();
        m_backend = std::make_unique<bamboo::HeadlessBackend>(w, h, draw);
        m_backend->setAudioDevice(bamboo::createRecordingAudioDevice());
        m_rec = bamboo::RecordingAudioDevice::from(m_backend.get());
        ASSERT_NE(m_rec, nullptr);
        bamboo::Director* d = bamboo::Director::getInstance();
        d->setBackend(m_backend.get());
        if (design) d->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
    }
    // The director goes, and with it the audio engine bound to its backend.
    void stopDirector() {
        bamboo::Director::destroyInstance();
        bamboo::AudioEngine::destroyInstance();
        m_rec = nullptr;
        m_backend.reset();
    }
    // An empty scene running on the director after its first frame.
    bamboo::Scene* runEmptyScene() {
        bamboo::Scene* scene = bamboo::Scene::create();
        bamboo::Director::getInstance()->runWithScene(scene);
        step();
        return scene;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) bamboo::Director::getInstance()->step(DT);
    }
    // As many frames as make `seconds`, to the nearest frame.
    void stepFor(float seconds) { step(static_cast<int>(std::lround(seconds * 60))); }

    // The files of the recorded calls of one kind, in order, as full paths.
    std::vector<std::string> played(bamboo::RecordingAudioDevice::Op op) const {
        std::vector<std::string> out;
        for (const auto& c : m_rec->calls(op)) out.push_back(c.path);
        return out;
    }
    // How often the effect `file` (a resource name) was played.
    int effectCount(const std::string& file) const {
        int n = 0;
        for (const std::string& p : played(bamboo::RecordingAudioDevice::Op::PlayEffect))
            if (p == resources() + file) ++n;
        return n;
    }

    std::unique_ptr<bamboo::HeadlessBackend> m_backend;
    bamboo::RecordingAudioDevice* m_rec = nullptr;
    std::string m_dir;

private:
    std::vector<std::string> m_savedPaths;
    bool m_pathsSaved = false;
};

// A game layer (m_layer) whose board the test lays out itself.
class GameBoardTest : public GameTest {
protected:
    // A new game scene as the lobby starts one; the scene starts in the first step() after.
    CGameLayer* createGameScene() {
        CGameScene* scene = CGameScene::create();
        EXPECT_NE(scene, nullptr);
        m_layer = CGameLayer::currentGameLayer();
        EXPECT_NE(m_layer, nullptr);
        if (scene) bamboo::Director::getInstance()->runWithScene(scene);
        return m_layer;
    }
    // The whole set-up, then the common sheets and a bare game layer (see runBareGameLayer).
    void setUpBareGameLayer() {
        setUpGame();
        if (HasFatalFailure()) return;
        loadCommonSheets();
        if (HasFatalFailure()) return;
        runBareGameLayer();
    }
    // The three common sheets every piece draws from.
    void loadCommonSheets() {
        auto* frames = bamboo::SpriteFrameCache::getInstance();
        for (const char* sheet : {"common.plist", "common2.plist", "common3.plist"})
            ASSERT_TRUE(frames->addSpriteFramesWithFile(sheet)) << sheet;
    }
    // A bare game layer in a plain scene, its first frame run with the frame step held (it stays
    // held) and the board then emptied.
    void runBareGameLayer() {
        m_scene = bamboo::Scene::create();
        m_layer = CGameLayer::getNewGameLayer();
        ASSERT_NE(m_layer, nullptr);
        m_scene->addChild(m_layer);
        bamboo::Director::getInstance()->runWithScene(m_scene);
        m_layer->m_iSuspend = 1;
        step();
        clearBoard();
    }

    // A resting piece in a cell, on the board node, built as the board builds them.
    CPanda* place(int row, int column, int type = CPanda::TYPE_PANDA, int variant = CPanda::VARIANT_NONE) {
        CPanda* p = m_layer->newPanda(type, variant);
        m_layer->setPanda(row, column, p);
        p->setPosition(m_layer->cellCenter(row, column));
        m_layer->m_pBoardNode->addChild(p, 100);
        return p;
    }
    // Fills rows [fromRow, 8] entirely, types cycling so no two neighbours are equal.
    void fillFrom(int fromRow) {
        for (int row = fromRow; row < CGameLayer::ROWS; ++row)
            for (int column = 0; column < CGameLayer::COLUMNS; ++column)
                place(row, column, (row + column) % 4);
    }
    // Every piece off the board and out of the next row.
    void clearBoard() {
        for (int r = 0; r < CGameLayer::ROWS; ++r)
            for (int c = 0; c < CGameLayer::COLUMNS; ++c)
                if (CPanda* p = m_layer->getPanda(r, c)) {
                    m_layer->setPanda(r, c, nullptr);
                    p->removeFromParent();
                }
        for (int c = 0; c < CGameLayer::COLUMNS; ++c)
            if (CPanda* p = m_layer->m_ppNextRow[c]) {
                m_layer->m_ppNextRow[c] = nullptr;
                p->removeFromParent();
            }
        m_layer->m_iBlockCount = 0;
    }
    // No row rises or drops in for the length of any test.
    void holdGenerators() {
        m_layer->m_iGenPhase = 0;
        m_layer->m_fRiseTimer = -1e9f;
        m_layer->m_fDropTimer = -1e9f;
    }

    bamboo::Scene* m_scene = nullptr;
    CGameLayer* m_layer = nullptr;
};

}  // namespace game_test

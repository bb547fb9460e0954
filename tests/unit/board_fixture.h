#pragma once
// Shared set-up for the game-layer tests: a fresh director on a headless backend, the game's
// sheets, an empty save directory, and a classic game scene with helpers to lay out a board.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "App/CConstants.h"
#include "App/CUITextureFactory.h"
#include "Board/CGameLayer.h"
#include "Board/CGameScene.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"

namespace board_test {

constexpr float DT = 1 / 60.f;

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/board_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
        bamboo::FileUtils::getInstance()->addSearchPath(MOSSBELL_RESOURCES_DIR);
        CGameData::purgeSharedGameData();
        CConstants::MODE = 0;
        bamboo::Director::destroyInstance();
        m_backend = std::make_unique<bamboo::HeadlessBackend>(640, 1136, false);
        bamboo::Director* d = bamboo::Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
        CUITextureFactory::load();
    }

    void TearDown() override {
        bamboo::Director::destroyInstance();
        m_backend.reset();
        CGameData::purgeSharedGameData();
        CConstants::MODE = 0;
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // Starts a game scene and runs its first frame step; with `quiet` the frame step is held
    // (m_iSuspend) so a test can drive the board operations itself, and the new-board rise is
    // called off.
    CGameLayer* startGame(bool quiet) {
        CGameScene* scene = CGameScene::create();
        EXPECT_NE(scene, nullptr);
        m_layer = CGameLayer::currentGameLayer();
        if (quiet) {
            m_layer->m_bNewBoard = false;
            m_layer->m_iSuspend = 1;
        }
        bamboo::Director::getInstance()->runWithScene(scene);
        step();  // the scene starts at the end of this frame
        if (!quiet) step();  // the game's first frame step
        return m_layer;
    }

    // A running game whose board is laid out by the test: the random first rows are swept
    // away (they could hold groups that clear and score), leaving 21 pieces without a group,
    // which level 1 does not feed.
    CGameLayer* startStillGame() {
        startGame(false);
        m_layer->reset();
        CGameData::sharedGameData()->cacheScore(0);
        m_layer->m_bLevelShown = true;
        fillFrom(6);
        step();
        return m_layer;
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) bamboo::Director::getInstance()->step(DT);
    }
    void stepSeconds(float seconds) { step(static_cast<int>(seconds * 60 + 0.5f)); }

    // A resting piece placed in a cell, on the board node.
    CPanda* put(int row, int column, int type = 0, int variant = 0) {
        CPanda* p = m_layer->newPanda(type, variant);
        m_layer->setPanda(row, column, p);
        p->setPosition(m_layer->cellCenter(row, column));
        m_layer->m_pBoardNode->addChild(p, 100);
        return p;
    }
    // Fills rows [fromRow, 8] entirely, types cycling so no three in a row match.
    void fillFrom(int fromRow) {
        for (int row = fromRow; row < CGameLayer::ROWS; ++row)
            for (int column = 0; column < CGameLayer::COLUMNS; ++column) put(row, column, (row + column) % 4);
    }

    std::string m_dir;
    std::unique_ptr<bamboo::HeadlessBackend> m_backend;
    CGameLayer* m_layer = nullptr;
};

}  // namespace board_test

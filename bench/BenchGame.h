#pragma once
// The benchmarks' headless game: a stage to run scenes on, and a classic game running on one.
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "App/CConstants.h"
#include "App/CUITextureFactory.h"
#include "Board/CGameLayer.h"
#include "Board/CGameScene.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"

// A headless director that does not draw, over a fresh data directory with the log off and
// the game's textures loaded; no scene runs yet. `name` names the data directory.
class BenchStage {
public:
    static constexpr float DT = 1 / 60.f;

    explicit BenchStage(const std::string& name) {
        std::string tmpl = "/tmp/" + name + "_XXXXXX";
        m_dir = mkdtemp(&tmpl[0]) ? tmpl + "/" : std::string("/tmp/");
        bamboo::setLogEnabled(false);
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
        bamboo::FileUtils::getInstance()->setSearchPaths({MOSSBELL_RESOURCES_DIR});
        CConstants::MODE = 0;
        CGameData::purgeSharedGameData();
        m_backend = std::make_unique<bamboo::HeadlessBackend>(640, 1136, false);
        bamboo::Director* d = bamboo::Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
        d->setDrawingEnabled(false);
        CUITextureFactory::load();
    }
    ~BenchStage() {
        bamboo::Director::destroyInstance();
        m_backend.reset();
        CGameData::purgeSharedGameData();
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", m_dir.c_str());
    }
    BenchStage(const BenchStage&) = delete;
    BenchStage& operator=(const BenchStage&) = delete;

private:
    std::string m_dir;
    std::unique_ptr<bamboo::HeadlessBackend> m_backend;
};

// A running classic game scene on that stage, its first frame run; the benchmark lays out the
// board.
class BenchGame : public BenchStage {
public:
    explicit BenchGame(const std::string& name) : BenchStage(name) {
        bamboo::Director* d = bamboo::Director::getInstance();
        d->runWithScene(CGameScene::create());
        d->step(DT);
        layer = CGameLayer::currentGameLayer();
    }

    // A new full board without a group (no frame run yet), with a black hole on
    // (holeRow, holeColumn) when that is a cell; returns the hole, or null.
    CPanda* fill(int holeRow = -1, int holeColumn = -1) {
        layer->reset();
        layer->m_bLevelShown = true;
        CPanda* hole = nullptr;
        for (int row = 0; row < CGameLayer::ROWS; ++row) {
            for (int column = 0; column < CGameLayer::COLUMNS; ++column) {
                const bool isHole = row == holeRow && column == holeColumn;
                CPanda* p = layer->newPanda((row + column) % 4, isHole ? CPanda::VARIANT_BLACKHOLE : 0);
                layer->setPanda(row, column, p);
                p->setPosition(layer->cellCenter(row, column));
                layer->m_pBoardNode->addChild(p, 100);
                if (isHole) hole = p;
            }
        }
        return hole;
    }
    // A full board ends the game after two checks; the benchmark keeps it going.
    void holdEnd() {
        layer->m_fGameOverTimer = 0;
        layer->m_bLastFull = false;
    }
    void step() { bamboo::Director::getInstance()->step(DT); }

    CGameLayer* layer = nullptr;
};

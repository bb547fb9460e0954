#pragma once
// A real game layer in a running scene for the dragging, clearing and built-in player tests:
// the board starts empty, the generators are held back unless a test lets them run, and
// touches go the player's way (queued on the director in frame pixels).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App/CConstants.h"
#include "Board/CBoardSummary.h"
#include "Board/CGameLayer.h"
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

class BoardPlayTest : public ::testing::Test {
protected:
    static std::string resources() { return std::string(MOSSBELL_RESOURCES_DIR) + "/"; }

    void SetUp() override {
        char tmpl[] = "/tmp/mossbell-play-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        auto* files = bamboo::FileUtils::getInstance();
        m_savedPaths = files->getSearchPaths();
        files->setSearchPaths({resources()});
        files->setWritablePath(m_dir);
        bamboo::UserDefault::destroyInstance();
        CSetting::purgeSharedSetting();
        CGameData::purgeSharedGameData();
        bamboo::AudioEngine::destroyInstance();
        bamboo::Director::destroyInstance();
        CConstants::MODE = 0;

        m_backend = std::make_unique<bamboo::HeadlessBackend>(640, 1136, false);
        m_backend->setAudioDevice(bamboo::createRecordingAudioDevice());
        m_rec = bamboo::RecordingAudioDevice::from(m_backend.get());
        auto* d = bamboo::Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
        auto* frames = bamboo::SpriteFrameCache::getInstance();
        for (const char* sheet : {"common.plist", "common2.plist", "common3.plist"})
            ASSERT_TRUE(frames->addSpriteFramesWithFile(sheet)) << sheet;

        m_scene = bamboo::Scene::create();
        m_layer = CGameLayer::getNewGameLayer();
        ASSERT_NE(m_layer, nullptr);
        m_scene->addChild(m_layer);
        d->runWithScene(m_scene);
        // One held frame lets the scene start; then the board is emptied and the game runs.
        m_layer->m_iSuspend = 1;
        step(1);
        clearBoard();
        m_layer->m_bNewBoard = false;
        holdGenerators();
        m_layer->m_iSuspend = 0;
        m_rec->clear();
    }
    void TearDown() override {
        bamboo::Director::destroyInstance();
        bamboo::AudioEngine::destroyInstance();
        m_backend.reset();
        CGameData::purgeSharedGameData();
        CSetting::purgeSharedSetting();
        bamboo::UserDefault::destroyInstance();
        bamboo::FileUtils::getInstance()->setWritablePath("");
        bamboo::FileUtils::getInstance()->setSearchPaths(m_savedPaths);
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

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
    // Builds the board from text, row 0 first: '.' empty, p m c b r e g an animal, upper case
    // locked.
    void setBoard(const std::vector<std::string>& rows) {
        for (int r = 0; r < CGameLayer::ROWS; ++r)
            for (int c = 0; c < CGameLayer::COLUMNS; ++c) {
                const char ch = rows[r][c];
                if (ch == '.') continue;
                const std::string initials = "pmcbreg";
                const auto type = static_cast<CPanda::Type>(initials.find(static_cast<char>(std::tolower(ch))));
                place(r, c, type, std::isupper(static_cast<unsigned char>(ch)) ? CPanda::VARIANT_LOCK : CPanda::VARIANT_NONE);
            }
    }
    CPanda* place(int row, int column, CPanda::Type type = CPanda::TYPE_PANDA,
                  CPanda::Variant variant = CPanda::VARIANT_NONE) {
        CPanda* p = m_layer->newPanda(type, variant);
        p->setPosition(m_layer->cellCenter(row, column));
        m_layer->m_pBoardNode->addChild(p, 100);
        m_layer->setPanda(row, column, p);
        return p;
    }
    std::vector<std::string> board() const { return CBoardSummary::boardRows(m_layer); }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) bamboo::Director::getInstance()->step(1 / 60.f);
    }
    void stepFor(float seconds) { step(static_cast<int>(std::lround(seconds * 60))); }

    // A touch as the platform delivers it, at a point of the game layer.
    void touch(bamboo::InputEvent::Type type, const bamboo::Vec2& layerPoint, int id = 0) {
        auto* d = bamboo::Director::getInstance();
        bamboo::Vec2 scene = layerPoint;
        scene.y += 88 * CConstants::SCALE_Y / CConstants::POSITION_SCALE;
        const bamboo::Vec2 pixel = d->convertToUI(scene);
        bamboo::InputEvent e;
        e.type = type;
        e.id = id;
        e.x = pixel.x;
        e.y = pixel.y;
        d->queueEvent(e);
    }
    void touchCell(bamboo::InputEvent::Type type, int row, int column, int id = 0) {
        touch(type, m_layer->cellCenter(row, column), id);
    }
    // Down on a cell, one frame; each further cell one frame; up; then `settle` frames.
    void drag(const std::vector<std::pair<int, int>>& cells, int settle = 30) {
        touchCell(bamboo::InputEvent::TouchBegan, cells.front().first, cells.front().second);
        step(1);
        for (size_t i = 1; i < cells.size(); ++i) {
            touchCell(bamboo::InputEvent::TouchMoved, cells[i].first, cells[i].second);
            step(1);
        }
        touchCell(bamboo::InputEvent::TouchEnded, cells.back().first, cells.back().second);
        step(1 + settle);
    }
    int effectCount(const std::string& file) const {
        int n = 0;
        for (const auto& c : m_rec->calls(bamboo::RecordingAudioDevice::Op::PlayEffect))
            if (c.path == resources() + file) ++n;
        return n;
    }

    std::unique_ptr<bamboo::HeadlessBackend> m_backend;
    bamboo::RecordingAudioDevice* m_rec = nullptr;
    bamboo::Scene* m_scene = nullptr;
    CGameLayer* m_layer = nullptr;
    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

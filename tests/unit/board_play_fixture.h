#pragma once
// A real game layer in a running scene for the dragging, clearing and built-in player tests:
// the board starts empty, the generators are held back unless a test lets them run, and
// touches go the player's way (queued on the director in frame pixels).
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "Board/CBoardSummary.h"
#include "game_fixture.h"

class BoardPlayTest : public game_test::GameBoardTest {
protected:
    void SetUp() override {
        // One held frame lets the scene start; then the board is emptied and the game runs.
        setUpBareGameLayer();
        if (HasFatalFailure()) return;
        m_layer->m_bNewBoard = false;
        holdGenerators();
        m_layer->m_iSuspend = 0;
        m_rec->clear();
    }

    // Builds the board from text, row 0 first: '.' empty, p m c b r e g an animal, upper case
    // locked.
    void setBoard(const std::vector<std::string>& rows) {
        for (int r = 0; r < CGameLayer::ROWS; ++r)
            for (int c = 0; c < CGameLayer::COLUMNS; ++c) {
                const char ch = rows[r][c];
                if (ch == '.') continue;
                const std::string initials = "pmcbreg";
                const auto type =
                    static_cast<CPanda::Type>(initials.find(static_cast<char>(std::tolower(ch))));
                place(r, c, type,
                      std::isupper(static_cast<unsigned char>(ch)) ? CPanda::VARIANT_LOCK
                                                                   : CPanda::VARIANT_NONE);
            }
    }
    std::vector<std::string> board() const { return CBoardSummary::boardRows(m_layer); }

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
};

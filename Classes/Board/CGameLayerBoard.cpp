// The board model: cells and geometry, piece generation, and the rise and drop generators.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "App/CConstants.h"
#include "Board/BoardRandom.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "bamboo/base/Log.h"

using board_random::rnd;

namespace {
// Boards this empty always accept new pieces, whatever the level's pace says.
constexpr int NEARLY_EMPTY = 14;
}  // namespace

int CGameLayer::rowOf(float y) const { return 8 - static_cast<int>((y - m_fOriginY) / m_fCellH); }

int CGameLayer::columnOf(float x) const { return static_cast<int>((x - m_fOriginX) / m_fCellW); }

// Inverse of rowOf and columnOf: row 8, column 0 lies half a cell right of and above the origin.
bamboo::Vec2 CGameLayer::cellCenter(int row, int column) const {
    return bamboo::Vec2(m_fOriginX + (column + 0.5f) * m_fCellW, m_fOriginY + (8 - row + 0.5f) * m_fCellH);
}

CPanda* CGameLayer::getPanda(int row, int column) const {
    // A place off the grid reads as nullptr, just like an empty cell, so a caller that must tell
    // them apart checks the range itself.
    if (!m_ppBoard || row < 0 || row >= ROWS || column < 0 || column >= COLUMNS) return nullptr;
    return m_ppBoard[row * COLUMNS + column];
}

// Changes the slot alone: the piece is not moved on screen, and a slot it held before keeps its
// pointer until the caller clears it.
void CGameLayer::setPanda(int row, int column, CPanda* panda) {
    if (!m_ppBoard || row < 0 || row >= ROWS || column < 0 || column >= COLUMNS) return;
    m_ppBoard[row * COLUMNS + column] = panda;
}

CPanda* CGameLayer::getPandaViaPos(float x, float y) const { return getPanda(rowOf(y), columnOf(x)); }

// The cell comes from the piece's position on screen, not from the slot that holds it.
bool CGameLayer::checkNeedFall(CPanda* panda) const {
    if (!panda || panda == m_pDragPanda) return false;
    int row = rowOf(panda->getPositionY());
    int column = columnOf(panda->getPositionX());
    // Off the grid (the waiting row, a piece rising from below) nothing can fall.
    if (row < 0 || row >= ROWS - 1 || column < 0 || column >= COLUMNS) return false;
    return getPanda(row + 1, column) == nullptr;
}

// Claims the cell below before the piece has moved, so the slot runs one row ahead of the position
// and other pieces see that cell as taken.
bool CGameLayer::checkNeedFallAndDown(CPanda* panda) {
    if (!checkNeedFall(panda)) return false;
    int row = rowOf(panda->getPositionY());
    int column = columnOf(panda->getPositionX());
    // The cell the piece appears in may already belong to another piece, which must keep it.
    if (getPanda(row, column) == panda) setPanda(row, column, nullptr);
    setPanda(row + 1, column, panda);
    return true;
}

// Empties the slot but leaves the piece a child of the board node. It fails when the slot at the
// piece's position holds something else, as when a falling piece's slot is already one row further
// down.
bool CGameLayer::erasePanda(CPanda* panda) {
    if (!panda) return false;
    float x = panda->getPositionX(), y = panda->getPositionY();
    int row = rowOf(y), column = columnOf(x);
    if (row < 0 || row >= ROWS || column < 0 || column >= COLUMNS) {
        BBLOG("erasePanda fail  beginPosX=%f, beginPosY=%f, x=%f, y=%f", m_fOriginX, m_fOriginY, x, y);
        return false;
    }
    if (getPanda(row, column) != panda) {
        BBLOG("erasePanda fail");
        return false;
    }
    setPanda(row, column, nullptr);
    return true;
}

// The slot and the drag pointer are cleared before removeChild, which may drop the last reference
// to the piece. If the slot cannot be emptied, nothing else changes.
bool CGameLayer::removePanda(CPanda* panda) {
    if (!erasePanda(panda)) return false;
    if (m_pDragPanda == panda) m_pDragPanda = nullptr;
    if (m_pBoardNode) m_pBoardNode->removeChild(panda, true);
    // The cleared count belongs to the classic game (a kept one among them).
    if (CConstants::MODE == 0) CGameData::sharedGameData()->addErasePandaNum();
    return true;
}

// Looks at the board's slots, not at the waiting row. A dragged piece counts as busy, and an empty
// board is idle.
bool CGameLayer::checkItemsStatus() {
    m_bAllIdle = true;
    for (int i = 0; i < CELLS && m_bAllIdle; ++i)
        if (m_ppBoard[i] && m_ppBoard[i]->getStatus() != CPanda::STATUS_NORMAL) m_bAllIdle = false;
    return m_bAllIdle;
}

// A counter rather than a flag, so overlapping blocks each need their own removeBlockFlag before
// falling, rising and dropping go on.
void CGameLayer::addBlockFlag() { ++m_iBlockCount; }

void CGameLayer::removeBlockFlag() {
    if (m_iBlockCount > 0) --m_iBlockCount;
}

void CGameLayer::fall() {
    if (m_iBlockCount > 0) return;
    // Lower rows first, so a gap closes from the bottom up within one frame.
    for (int row = ROWS - 2; row >= 0; --row) {
        for (int column = 0; column < COLUMNS; ++column) {
            CPanda* p = getPanda(row, column);
            if (p && (p->getStatus() == CPanda::STATUS_NORMAL || p->getStatus() == CPanda::STATUS_NEEDFALL))
                p->fall();
        }
    }
}

int CGameLayer::countPandas() const {
    int n = 0;
    for (int i = 0; i < CELLS; ++i)
        if (m_ppBoard[i]) ++n;
    return n;
}

// False means this phase brings no pieces: risePandas and dropPandas then report themselves done
// and stepFrame turns to the other one. At level 3 with 150 points since the last row, 20 pieces
// give false and 14 give true.
bool CGameLayer::checkGen() const {
    if (CConstants::MODE == 1) return true;
    bool nearlyEmpty = countPandas() <= NEARLY_EMPTY;
    // The first levels feed a full-ish board only after enough points were scored.
    if (m_iLevel <= 4 && m_iScoreSinceRow <= 299 && !m_bNewBoard) return nearlyEmpty;
    // Phase 0 is the rise. Levels 5 and 6 get one only on a nearly empty board, while their drops
    // are not held back.
    if (m_iGenPhase == 0) return (m_iLevel == 5 || m_iLevel == 6) ? nearlyEmpty : true;
    return m_iLevel > 0 ? true : nearlyEmpty;
}

// Either pointer may be null. The variant is written only when a lock is drawn, so the caller must
// set a default first.
void CGameLayer::genInfoOfPanda(int* type, int* variant) const {
    const bool versus = CConstants::MODE == 1;
    if (type) {
        int kinds = 7;
        if (!versus) kinds = m_iLevel <= 5 ? 4 : m_iLevel <= 12 ? 5 : m_iLevel <= 19 ? 6 : 7;
        *type = static_cast<int>(rnd() * 10) % kinds;
    }
    if (variant) {
        double lockChance = 0;
        if (versus || m_iLevel >= 13)
            lockChance = 0.2;
        else if (m_iLevel >= 8)
            lockChance = 0.1;
        if (lockChance > 0 && rnd() < lockChance) *variant = CPanda::VARIANT_LOCK;
    }
}

// The piece comes back without a parent, slot or position; the caller supplies all three.
CPanda* CGameLayer::newPanda(int type, int variant) const {
    CPanda* p = CPanda::create();
    if (!p) return nullptr;
    p->setType(static_cast<CPanda::Type>(type));
    p->setVariant(static_cast<CPanda::Variant>(variant));
    p->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    return p;
}

void CGameLayer::updateGenInteval() {
    struct Pace {
        int upToLevel;
        float rise, drop;
    };
    // The first entry whose upToLevel reaches the level wins, so the entries must stay in
    // ascending order. Level 7 passes 0 and 5 and takes the entry for 9: rise 3.0, drop 6.5.
    static const Pace kPaces[] = {{0, 2.0f, 8.0f},  {5, 2.0f, 7.0f},  {9, 3.0f, 6.5f},
                                  {13, 4.0f, 6.0f}, {17, 3.0f, 5.5f}, {21, 2.5f, 5.0f}};
    if (CConstants::MODE == 1) {
        m_fRiseInterval = m_fDropInterval = 3.0f;
        return;
    }
    // These values hold for levels above the table's last entry.
    m_fRiseInterval = 2.0f;
    m_fDropInterval = 4.5f;
    for (const Pace& p : kPaces) {
        if (m_iLevel <= p.upToLevel) {
            m_fRiseInterval = p.rise;
            m_fDropInterval = p.drop;
            return;
        }
    }
}

// True ends the rise phase, whether rows came or were skipped; false makes stepFrame try again
// next frame. The timer runs on while the rise is blocked, so an overdue rise starts as soon as
// the board is at rest.
bool CGameLayer::risePandas(float dt) {
    m_fRiseTimer += dt;
    if (!checkGen()) return true;
    if (m_bMatchPending || m_iBlockCount > 0 || m_pDragPanda || m_bClearing ||
        (m_pClearGroups && !m_pClearGroups->empty()) || m_fRiseTimer < m_fRiseInterval || !checkItemsStatus())
        return false;

    int rows[COLUMNS] = {0};
    bool any = false;
    for (int column = 0; column < COLUMNS; ++column) {
        if (getPanda(0, column)) continue;  // full to the top: no rise, no new pieces
        // An empty column keeps ROWS here and so takes the full rise.
        int top = ROWS;
        for (int row = 0; row < ROWS; ++row) {
            if (getPanda(row, column)) {
                top = row;
                break;
            }
        }
        // The free cells above the highest piece limit the rise: with that piece in row 2 and
        // three rows due, the column rises by two and nothing is pushed out.
        int j = std::min(top, m_iRiseRows);
        // Going from the top down reads each source slot before it is overwritten. With j = 2,
        // slot 0 takes slot 2 and so on, until slot 6 takes slot 8.
        for (int k = 0; k <= ROWS - 1 - j; ++k) {
            CPanda* p = getPanda(k + j, column);
            setPanda(k, column, p);
            if (p) p->rise(j);
        }
        // Without this the lowest slots would still point to pieces that have moved up, leaving a
        // piece in two slots.
        for (int k = ROWS - j; k < ROWS; ++k) setPanda(k, column, nullptr);
        rows[column] = j;
        any = true;
    }
    if (!any) return false;

    for (int column = 0; column < COLUMNS; ++column) {
        int j = rows[column];
        for (int k = 0; k < j; ++k) {
            if (getPanda(ROWS - 1, column)) continue;
            int type = 0, variant = CPanda::VARIANT_NONE;
            genInfoOfPanda(&type, &variant);
            CPanda* p = newPanda(type, variant);
            if (!p) continue;
            setPanda(ROWS - j + k, column, p);
            // New pieces queue below the board in slot order. With j = 3, slots 6, 7 and 8 start
            // 0.5, 1.5 and 2.5 cells under the origin, each three cells below its own slot's
            // centre.
            p->setPosition(m_fOriginX + (column + 0.5f) * m_fCellW, m_fOriginY - (k + 0.5f) * m_fCellH);
            m_pBoardNode->addChild(p, 100);
            p->rise(j);
        }
    }
    m_fRiseTimer = 0;
    // Large clears and some special pieces raise this for one rise; afterwards it is back to a
    // single row.
    m_iRiseRows = 1;
    m_iScoreSinceRow = 0;
    return true;
}

void CGameLayer::genDropPandas() {
    for (int column = 0; column < COLUMNS; ++column) {
        // A piece that found its column full last time is still waiting here and keeps its place.
        if (m_ppNextRow[column]) continue;
        int type = 0, variant = CPanda::VARIANT_NONE;
        genInfoOfPanda(&type, &variant);
        CPanda* p = newPanda(type, variant);
        if (!p) continue;
        p->setPosition(m_fOriginX + (column + 0.5f) * m_fCellW, 0.5f * m_fCellH + m_winSize.height);
        m_pBoardNode->addChild(p, 100);
        m_ppNextRow[column] = p;
        p->drop();
    }
}

// Returns as risePandas does: true hands the turn to the rise. The row is shown early in the
// interval, shakes near its end, and enters once the time is up and the board is idle.
bool CGameLayer::dropPandas(float dt) {
    m_fDropTimer += dt;
    if (m_pDragPanda) return false;
    if (!checkGen()) return true;
    if (m_bMatchPending || m_iBlockCount > 0 || m_bClearing || (m_pClearGroups && !m_pClearGroups->empty()))
        return false;

    if (m_fDropTimer < m_fDropInterval) {
        if (!m_bNextRowShown) {
            m_bNextRowShown = true;
            genDropPandas();
        }
        // With an interval of 8 seconds the shake starts at 5.6. Column 0 speaks for the row: once
        // it has the shaking status, the pieces are not told again each frame.
        if (m_fDropTimer >= 0.7f * m_fDropInterval && m_ppNextRow[0] &&
            m_ppNextRow[0]->getStatus() != CPanda::STATUS_ENTERSHAKE) {
            for (int column = 0; column < COLUMNS; ++column)
                if (m_ppNextRow[column]) m_ppNextRow[column]->enterShake();
        }
        return false;
    }
    if (!m_bNextRowShown) {
        // Time ran out before the row was ever shown: show it for the remaining half.
        m_fDropTimer = 0.5f * m_fDropInterval;
        return false;
    }
    // The timer is left as it is, so the row enters on the first frame the board is idle.
    if (!checkItemsStatus()) return false;

    bool entered = false;
    const float restY = 0.5f * m_fCellH + m_winSize.height - m_fDropDistance;
    for (int column = 0; column < COLUMNS; ++column) {
        CPanda* p = m_ppNextRow[column];
        if (!p) continue;
        p->setPosition(m_fOriginX + (column + 0.5f) * m_fCellW, restY);
        if (getPanda(0, column)) {
            p->endEnterShake();  // waits, at rest, for the next drop phase
            continue;
        }
        // The top slot is taken at once, while the piece is still above the grid.
        setPanda(0, column, p);
        p->enter();
        m_ppNextRow[column] = nullptr;
        entered = true;
    }
    // With each waiting column blocked, the timer and the shown flag stay, so entry is tried again
    // next frame.
    if (!entered) return false;
    m_bNextRowShown = false;
    m_fDropTimer = 0;
    m_iScoreSinceRow = 0;
    return true;
}

// Returns the first disagreement found, or an empty string when there is none.
std::string CGameLayer::boardFault() const {
    if (!m_ppBoard) return std::string();
    for (int i = 0; i < CELLS; ++i) {
        const CPanda* p = m_ppBoard[i];
        if (!p) continue;
        const int row = i / COLUMNS, column = i % COLUMNS;
        const std::string slot =
            "the piece in row " + std::to_string(row) + ", column " + std::to_string(column);
        if (p->getParent() != m_pBoardNode) return slot + " is not on the board";
        // Later slots are enough, since earlier ones were already compared with this one.
        for (int j = i + 1; j < CELLS; ++j)
            if (m_ppBoard[j] == p) return slot + " is in slot " + std::to_string(j) + " too";
        // A piece on its way (falling, rising, cleared) is between cells by design.
        int r = -1, c = -1;
        if (p != m_pDragPanda && p->getStatus() == CPanda::STATUS_NORMAL &&
            p->getNumberOfRunningActions() == 0 && (!cellOfPanda(p, &r, &c) || r != row || c != column))
            return slot + " stands in row " + std::to_string(r) + ", column " + std::to_string(c);
    }
    // A dragged piece keeps a slot throughout the drag; dragPanda and adjustPos move it along.
    if (m_pDragPanda && std::find(m_ppBoard, m_ppBoard + CELLS, m_pDragPanda) == m_ppBoard + CELLS)
        return "the dragged piece is in no slot";
    return std::string();
}

// Runs after each frame step in update; builds with NDEBUG skip the scan.
void CGameLayer::checkBoard() const {
#ifndef NDEBUG
    const std::string fault = boardFault();
    // Printed before the assert, whose fixed text cannot name the piece.
    if (!fault.empty()) std::fprintf(stderr, "board fault: %s\n", fault.c_str());
    assert(fault.empty() && "the board's slots and pieces disagree");
#endif
}

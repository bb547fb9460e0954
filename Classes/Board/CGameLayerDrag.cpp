// Dragging: the touch handlers record one event per frame; the frame step carries it out.
#include <algorithm>

#include "App/CConstants.h"
#include "Board/CDragLift.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Replay/CReplayRecorder.h"
#include "bamboo/core/Touch.h"

namespace {
enum TouchEvent { TOUCH_NONE = -1, TOUCH_BEGAN = 0, TOUCH_MOVED = 1, TOUCH_ENDED = 2 };

// The layer sits 88 design units above the scene's bottom; touches arrive in scene points.
// The board takes them on an eighth-of-a-point grid, far finer than a finger, which keeps a
// recorded game's touches small.
bamboo::Vec2 toLayer(const bamboo::Touch* touch) {
    bamboo::Vec2 p = CReplay::snapTouch(touch->getLocation());
    p.y -= 88 * CConstants::SCALE_Y / CConstants::POSITION_SCALE;
    return p;
}

int sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

bool CGameLayer::onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) {
    CReplayRecorder::TouchScope recorded(this, CReplay::TOUCH_BEGAN, touch->getID(), touch->getLocation());
    if (m_iTouchID != -1 && m_iTouchID != touch->getID()) return false;
    if (m_iTouchEvent == TOUCH_ENDED && m_pDragPanda) {
        // The last lift has not reached a frame step yet. Carry it out now: the new touch
        // would otherwise forget the piece while it is still held, and a held piece stops
        // every rise for the rest of the game. While paused the frame step does it on resume.
        if (m_iSuspend != 0) return false;
        endDragPanda();
        m_iTouchEvent = TOUCH_NONE;
    }
    m_pDragPanda = nullptr;
    if (m_bBanTouch || m_bAwaitingResult || m_iSuspend != 0) return false;
    bamboo::Vec2 p = toLayer(touch);
    if (m_bClearing && p.x >= m_fOriginX && p.x < m_fRightX && p.y >= m_fOriginY && p.y < m_fTopY &&
        isInClearGroups(getPandaViaPos(p.x, p.y)))
        return false;
    m_iTouchEvent = TOUCH_BEGAN;
    m_iTouchID = touch->getID();
    m_dragPos = p;
    return true;
}

void CGameLayer::onTouchMoved(bamboo::Touch* touch, bamboo::Event* event) {
    CReplayRecorder::TouchScope recorded(this, CReplay::TOUCH_MOVED, touch->getID(), touch->getLocation());
    if (m_iTouchID != -1 && m_iTouchID != touch->getID()) return;
    if (m_iSuspend != 0 || m_bBanTouch) return;
    if (!m_pDragPanda) {
        // Sliding onto a piece picks it up, as a fresh touch would.
        onTouchBegan(touch, event);
        return;
    }
    m_iTouchEvent = TOUCH_MOVED;
    m_touchPos = toLayer(touch);
}

void CGameLayer::onTouchEnded(bamboo::Touch* touch, bamboo::Event* event) {
    CReplayRecorder::TouchScope recorded(this, CReplay::TOUCH_ENDED, touch->getID(), touch->getLocation());
    if (m_iTouchID != -1 && m_iTouchID != touch->getID()) return;
    m_iTouchID = -1;
    m_iTouchEvent = TOUCH_ENDED;
}

void CGameLayer::onTouchCancelled(bamboo::Touch* touch, bamboo::Event* event) {
    CReplayRecorder::TouchScope recorded(this, CReplay::TOUCH_CANCELLED, touch->getID(),
                                         touch->getLocation());
    onTouchEnded(touch, event);
}

void CGameLayer::beganDragPanda() {
    const float x = m_dragPos.x, y = m_dragPos.y;
    if (x < m_fOriginX || x >= m_fRightX || y < m_fOriginY || y >= m_fTopY) return;
    const int row = std::clamp(rowOf(y), 0, ROWS - 1);
    const int column = std::clamp(columnOf(x), 0, COLUMNS - 1);
    CPanda* p = getPanda(row, column);
    if (!p) return;
    // Every touched animal answers, even one that is locked or moving and cannot be taken.
    p->onTouch();
    if (p->getVariant() == CPanda::VARIANT_LOCK || !checkCanDrag(row, column)) return;
    m_pDragPanda = p;
    p->setStatus(CPanda::STATUS_DRAG);
    CDragLift::lift(this, p);
}

bool CGameLayer::checkCanDrag(int row, int column) const {
    const CPanda* p = getPanda(row, column);
    if (!p || p->getStatus() != CPanda::STATUS_NORMAL) return false;
    if (m_pClearGroups && isInClearGroups(p)) return false;
    if (row == 0 || !getPanda(row - 1, column)) return true;
    // Covered from above: it can still slide out sideways.
    const bool leftFree = column > 0 && !getPanda(row, column - 1);
    const bool rightFree = column < COLUMNS - 1 && !getPanda(row, column + 1);
    return leftFree || rightFree;
}

void CGameLayer::dragPanda() {
    if (!m_pDragPanda) return;
    const bamboo::Vec2 at = m_pDragPanda->getPosition();
    const int fromRow = std::clamp(rowOf(at.y), 0, ROWS - 1);
    const int fromCol = std::clamp(columnOf(at.x), 0, COLUMNS - 1);

    float x = m_dragPos.x, y = m_dragPos.y;
    int column, row;
    if (x > m_fOriginX && x < m_fRightX) {
        column = columnOf(x);
    } else if (x <= m_fOriginX) {
        column = 0;
        x = m_fOriginX + 0.5f * m_fCellW;
    } else {
        column = COLUMNS - 1;
        x = m_fOriginX + 6.5f * m_fCellW;
    }
    if (y > m_fOriginY && y < m_fTopY) {
        row = std::clamp(rowOf(y), 0, ROWS - 1);
    } else if (y <= m_fOriginY) {
        row = ROWS - 1;
        y = m_fOriginY + 0.5f * m_fCellH;
    } else {
        row = 0;
        y = m_fOriginY + 8.5f * m_fCellH;
    }
    column = std::clamp(column, 0, COLUMNS - 1);

    CPanda* target = getPanda(row, column);
    if (target && target != m_pDragPanda) {
        adjustPos(fromRow, fromCol, row, column);
        return;
    }
    // The piece follows the finger freely inside empty cells, off-centre too.
    m_pDragPanda->setPosition(x, y);
    if (row != fromRow || column != fromCol) {
        if (getPanda(fromRow, fromCol) == m_pDragPanda) setPanda(fromRow, fromCol, nullptr);
        setPanda(row, column, m_pDragPanda);
    }
}

void CGameLayer::adjustPos(int fromRow, int fromCol, int toRow, int toCol) {
    if (!m_pDragPanda) return;
    if (toRow == fromRow && toCol == fromCol) {
        endDrag();
        return;
    }
    // Straight moves left and down keep the piece where it is; everything else walks back
    // from the finger toward the piece and takes the first free cell.
    if ((toRow == fromRow && toCol < fromCol) || (toCol == fromCol && toRow > fromRow)) return;
    const int dr = sign(fromRow - toRow), dc = sign(fromCol - toCol);
    int row = toRow, column = toCol;
    while (row != fromRow || column != fromCol) {
        if (!getPanda(row, column)) {
            if (getPanda(fromRow, fromCol) == m_pDragPanda) setPanda(fromRow, fromCol, nullptr);
            setPanda(row, column, m_pDragPanda);
            m_pDragPanda->setPosition(cellCenter(row, column));
            return;
        }
        if (row != fromRow) row += dr;
        if (column != fromCol) column += dc;
    }
}

void CGameLayer::endDrag() {
    if (!m_pDragPanda) return;
    const bamboo::Vec2 at = m_pDragPanda->getPosition();
    m_pDragPanda->setPosition(
        cellCenter(std::clamp(rowOf(at.y), 0, ROWS - 1), std::clamp(columnOf(at.x), 0, COLUMNS - 1)));
}

void CGameLayer::endDragPanda() {
    if (m_iSuspend != 0 || !m_pDragPanda) return;
    CPanda* p = m_pDragPanda;
    const bamboo::Vec2 at = p->getPosition();
    const int row = rowOf(at.y), column = columnOf(at.x);
    const bool inGrid = row >= 0 && row < ROWS && column >= 0 && column < COLUMNS;
    if (inGrid) p->setPosition(cellCenter(row, column));
    p->setStatus(CPanda::STATUS_NORMAL);
    m_pDragPanda = nullptr;
    if (inGrid && getPanda(row, column) == p && checkNeedFall(p)) p->fall();
}

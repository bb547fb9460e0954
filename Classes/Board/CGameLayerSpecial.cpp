// The blasts of the special pieces: the light's ring of eight, the fire's burst at the bottom of
// its column, the lightning's row and column, and the black hole's pull. The pieces' own parts
// (exploding, burning, being struck or pulled) live in CPanda; chains arise because a hit special
// piece goes off in turn.
#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "App/SoundEffects.h"
#include "Board/BoardRandom.h"
#include "Board/CGameLayer.h"
#include "Board/CLightning.h"
#include "Board/CPanda.h"
#include "bamboo/base/Log.h"

using board_random::rnd;

namespace {
// Points a piece destroyed by a blast is worth.
constexpr int BLAST_SCORE = 200;
// Bolts are drawn over the board and under the HUD.
constexpr int Z_LIGHTNING = 99;
// Share of the pieces a black hole leaves where they are.
constexpr double BLACKHOLE_SPARE = 0.1;
}  // namespace

bool CGameLayer::cellOfPanda(const CPanda* panda, int* row, int* col) const {
    if (!panda || m_fCellW <= 0 || m_fCellH <= 0) return false;
    const float x = panda->getPositionX(), y = panda->getPositionY();
    // Points left of or below the board truncate into column 0 / row 8, as everywhere else.
    const int r = rowOf(y), c = columnOf(x);
    if (r < 0 || r >= ROWS || c < 0 || c >= COLUMNS) return false;
    *row = r;
    *col = c;
    return true;
}

bool CGameLayer::isBlastImmune(const CPanda* panda) {
    if (!panda) return true;
    switch (panda->getStatus()) {
        // Part of a pending clear, or on the move.
        case CPanda::STATUS_MATCHED:
        case CPanda::STATUS_CLEARING:
        case CPanda::STATUS_FALL:
        case CPanda::STATUS_NEEDFALL:
        case CPanda::STATUS_RISE:
        case CPanda::STATUS_ENTER:
        // Going off right now (its removal follows) or an active hole: a second hit would
        // score it twice or run its blast again.
        case CPanda::STATUS_EXPLODE:
        case CPanda::STATUS_BLACKHOLE: return true;
        default: return false;
    }
}

void CGameLayer::hitPanda(CPanda* panda) {
    if (!panda) return;
    if (panda == m_pDragPanda) m_pDragPanda = nullptr;
    panda->m_iScore = BLAST_SCORE;
}

void CGameLayer::doExplode4(CPanda* panda) {
    if (!panda || isBlastImmune(panda)) return;
    hitPanda(panda);
    panda->explode();
}

void CGameLayer::doByVariantExplode4(CPanda* panda) {
    int r, c;
    if (!cellOfPanda(panda, &r, &c)) return;
    static const int kRing[8][2] = {{0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}};
    // Each cell is read again after the hit before it: a chained blast may already have
    // emptied it.
    for (const auto& d : kRing) doExplode4(getPanda(r + d[0], c + d[1]));
}

void CGameLayer::doByVariantExplode5(CPanda* panda) {
    int r, c;
    if (!cellOfPanda(panda, &r, &c)) return;
    CMusicManage::playSoundEffect(SOUND_BOMB);
    // The column below the start burnt on the way down; the burst takes the sides and the
    // diagonals above.
    static const int kBurst[4][2] = {{0, -1}, {0, 1}, {-1, -1}, {-1, 1}};
    for (const auto& d : kBurst) {
        CPanda* p = getPanda(r + d[0], c + d[1]);
        if (!p || isBlastImmune(p)) continue;
        hitPanda(p);
        p->burn();
    }
}

void CGameLayer::doByVariantExplode6(CPanda* panda) {
    int r, c;
    if (!cellOfPanda(panda, &r, &c)) return;
    CMusicManage::playSoundEffect(SOUND_LIGHTNING_BOMB);
    const float sx = CConstants::SCALE_X, sy = CConstants::SCALE_Y;
    if (CLightning* across = CLightning::create(CLightning::DIR_HORIZONTAL)) {
        across->m_iRow = r;
        across->setScale(sx, sy);
        across->doAction();
        across->setPosition(getContentSize().width / 2, m_fOriginY + (8 - r + 0.5f) * m_fCellH);
        addChild(across, Z_LIGHTNING);
    } else {
        doExplode6(r, 0, 0);  // no art: the row is struck all the same
    }
    if (CLightning* down = CLightning::create(CLightning::DIR_VERTICAL)) {
        down->m_iCol = c;
        down->setScale(sx, sy);
        down->doAction();
        down->setPosition(m_fOriginX + (c + 0.5f) * m_fCellW, m_fOriginY + 4.5f * m_fCellH);
        addChild(down, Z_LIGHTNING);
    } else {
        doExplode6(0, c, 1);
    }
}

void CGameLayer::doExplode6(int row, int col, int dir) {
    if (dir == 0) {
        if (row < 0 || row >= ROWS) return;
        for (int c = 0; c < COLUMNS; ++c) {
            CPanda* p = getPanda(row, c);
            if (!p || isBlastImmune(p)) continue;
            hitPanda(p);
            p->lightningStrike();
        }
    } else if (dir == 1) {
        if (col < 0 || col >= COLUMNS) return;
        for (int r = 0; r < ROWS; ++r) {
            CPanda* p = getPanda(r, col);
            if (!p || isBlastImmune(p)) continue;
            hitPanda(p);
            p->lightningStrike();
        }
    } else {
        BBLOG("doExplode6: no direction %d", dir);
    }
}

void CGameLayer::doByVariantExplode7(CPanda* panda) {
    int r, c;
    if (!cellOfPanda(panda, &r, &c)) return;
    CMusicManage::playSoundEffect(SOUND_STROM);
    if (CPanda* held = m_pDragPanda) {
        // The finger loses its piece; should the hole spare it, it sits in its cell at rest
        // again instead of staying held by nobody (a held piece keeps the board from rising).
        m_pDragPanda = nullptr;
        int hr, hc;
        if (held->getStatus() == CPanda::STATUS_DRAG && cellOfPanda(held, &hr, &hc) &&
            getPanda(hr, hc) == held) {
            held->setPosition(cellCenter(hr, hc));
            held->setStatus(CPanda::STATUS_NORMAL);
        }
    }
    const float x = panda->getPositionX(), y = panda->getPositionY();
    for (int i = 0; i < CELLS; ++i) {
        CPanda* p = m_ppBoard[i];
        if (!p || p == panda || isBlastImmune(p)) continue;
        if (rnd() < BLACKHOLE_SPARE) continue;
        p->m_iScore = BLAST_SCORE;
        p->addScore();
        p->enterBlackhole(x, y);
    }
}

// Match search, the shared clear countdown's two steps, and the points of a clear.
#include <algorithm>
#include <cstdlib>

#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "App/SoundEffects.h"
#include "Board/BoardRandom.h"
#include "Board/CAnimalCombo.h"
#include "Board/CFindUpThreeItems.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"

using board_random::rnd;

namespace {
constexpr int Z_COMBO = 303;

CPanda::Variant specialVariant(int n) {
    if (n >= 7) return CPanda::VARIANT_BLACKHOLE;
    if (n == 6) return CPanda::VARIANT_LIGHTNING;
    if (n == 5) return CPanda::VARIANT_FIRE;
    return CPanda::VARIANT_LIGHT;
}

// The member that stays as the special piece of a group of four or more, or -1. Members that
// left the group since it was fixed (started falling, caught fire) cannot be chosen: the group
// would otherwise lose its special piece and all of its points.
int chooseSpecial(const CPandaGroup& group, double r) {
    const int n = static_cast<int>(group.size());
    auto eligible = [&](int k) { return group[k].m_pPanda->getStatus() == CPanda::STATUS_MATCHED; };
    for (int k = 0; k < n; ++k)
        if (group[k].m_pPanda->getVariant() == CPanda::VARIANT_LOCK && eligible(k)) return k;
    int k = std::min(static_cast<int>(r * n), n - 1);
    if (group[k].m_pPanda->getVariant() == CPanda::VARIANT_NONE && eligible(k)) return k;
    for (k = 0; k < n; ++k)
        if (group[k].m_pPanda->getVariant() == CPanda::VARIANT_NONE && eligible(k)) return k;
    return -1;
}

bool hasLockedMatched(const CPandaGroup& group) {
    for (const CPandaMarked& m : group)
        if (m.m_pPanda->getVariant() == CPanda::VARIANT_LOCK &&
            m.m_pPanda->getStatus() == CPanda::STATUS_MATCHED)
            return true;
    return false;
}
}  // namespace

void CGameLayer::clearPandas(float dt) {
    if (m_bClearing || m_pDragPanda || !m_pFinder) return;
    m_fClearTimer += dt;
    if (m_fClearTimer < m_fClearInterval) return;
    m_bMatchPending = false;
    m_fClearTimer = 0;
    CPandaGroups* groups = m_pFinder->getResult();
    stopStrayShakes();
    if (groups->empty()) return;
    m_bMatchPending = true;
    for (CPandaGroup* group : *groups) {
        for (CPandaMarked& m : *group) {
            if (m.m_pPanda->getStatus() != CPanda::STATUS_MATCHED) continue;
            m.m_pPanda->explodeShake();
            m.m_pPanda->setStatus(CPanda::STATUS_CLEARING);
        }
        const int n = static_cast<int>(group->size());
        if (n >= 4) {
            CPanda* first = group->front().m_pPanda;
            showCombo(first->getPositionX(), first->getPositionY() + first->getContentSize().height, n);
        }
    }
}

void CGameLayer::stopStrayShakes() {
    // A waiting group that lost members (burnt, pulled away) falls back to rest; its pieces
    // stop shaking and sit in their cells again.
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            CPanda* p = getPanda(row, column);
            if (!p || p->getStatus() != CPanda::STATUS_NORMAL ||
                !p->getActionByTag(CPanda::TAG_EXPLODE_SHAKE))
                continue;
            p->endExplodeShake();
            p->setPosition(cellCenter(row, column));
        }
    }
}

void CGameLayer::cfClearPandas() {
    m_bClearing = true;
    // A fresh search also takes in pieces that joined a group while it shook.
    m_pClearGroups = m_pFinder ? m_pFinder->getResult() : nullptr;
    if (!m_pClearGroups) return;
    stopStrayShakes();
    for (CPandaGroup* group : *m_pClearGroups) {
        const size_t n = group->size();
        CMusicManage::playSoundEffect(n == 3   ? SOUND_THREE_MERGE
                                      : n <= 5 ? SOUND_FOUR_MERGE
                                               : SOUND_SIX_MERGE);
        for (CPandaMarked& m : *group)
            if (m.m_pPanda->getStatus() == CPanda::STATUS_MATCHED) m.m_pPanda->explodeShake();
    }
}

void CGameLayer::cfClearPandas2() {
    if (!m_pClearGroups) {
        m_bClearing = false;
        return;
    }
    // The groups are copied and every member kept alive: an exploding special piece may remove
    // other members of this or a later group before their turn comes.
    std::vector<CPandaGroup> groups;
    for (CPandaGroup* group : *m_pClearGroups) groups.push_back(*group);
    for (const CPandaGroup& group : groups)
        for (const CPandaMarked& m : group) m.m_pPanda->retain();

    int total = 0;
    for (const CPandaGroup& group : groups) {
        const int n = static_cast<int>(group.size());
        total += n;
        int special = -1;
        if (n >= 4) {
            // The random draw is made only when no locked member takes the place.
            special = hasLockedMatched(group) ? chooseSpecial(group, 0) : chooseSpecial(group, rnd());
        }
        int* points = getScoreRule(n, special);
        for (int k = 0; k < n; ++k) {
            CPanda* p = group[k].m_pPanda;
            p->endExplodeShake();
            if (p->getStatus() != CPanda::STATUS_MATCHED) continue;
            // The shake leaves the piece a little off its cell; what stays on the board sits straight.
            p->setPosition(cellCenter(group[k].m_iRow, group[k].m_iColumn));
            if (k == special) {
                if (p->getVariant() == CPanda::VARIANT_LOCK)
                    p->lockBreak();
                else
                    p->setStatus(CPanda::STATUS_NORMAL);
                p->setVariant(specialVariant(n));
                p->setScore(points[special]);
                p->addScore();
            } else {
                if (p->getVariant() == CPanda::VARIANT_LIGHTNING) m_iRiseRows = std::max(m_iRiseRows, 2);
                if (p->getVariant() == CPanda::VARIANT_BLACKHOLE) m_iRiseRows = 3;
                p->setScore(points[k]);
                p->explode();
            }
        }
        delete[] points;
    }
    for (const CPandaGroup& group : groups)
        for (const CPandaMarked& m : group) m.m_pPanda->release();

    if (total >= 15)
        m_iRiseRows = std::max(m_iRiseRows, 3);
    else if (total >= 9)
        m_iRiseRows = std::max(m_iRiseRows, 2);
    m_bClearing = false;
    m_pClearGroups = nullptr;
}

int* CGameLayer::getScoreRule(int n, int special) {
    if (n < 1) return new int[1]();
    int* points = new int[n]();
    if (n == 3) {
        std::fill(points, points + n, 200);
        return points;
    }
    if (n < 4 || special < 0 || special >= n) return points;
    points[special] = n == 4 ? 600 : n == 5 ? 800 : n == 6 ? 1200 : 2000;
    return points;
}

bool CGameLayer::isInClearGroups(const CPanda* panda) const {
    if (!panda || !m_pClearGroups) return false;
    for (const CPandaGroup* group : *m_pClearGroups)
        for (const CPandaMarked& m : *group)
            if (m.m_pPanda == panda) return true;
    return false;
}

void CGameLayer::showCombo(float x, float y, int n) {
    CAnimalCombo* badge = CAnimalCombo::create(n);
    if (!badge) return;
    badge->setAnchorPoint(bamboo::Vec2(0, 0));
    badge->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    badge->setPosition(x, y);
    addChild(badge, Z_COMBO);
}

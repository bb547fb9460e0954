#include "Board/CFindUpThreeItems.h"

#include <cstdlib>

#include "Board/BoardRandom.h"
#include "Board/CPanda.h"

using board_random::rnd;

namespace {

int cellsWithBorder(int rows, int columns) {
    return rows > 0 && columns > 0 ? (rows + 2) * (columns + 2) : 0;
}
}  // namespace

CFindUpThreeItems::CFindUpThreeItems(CPanda** const& board, int rows, int columns, int minimum)
    : m_ppBoard(board),
      m_iRows(rows > 0 ? rows : 0),
      m_iColumns(columns > 0 ? columns : 0),
      m_iMinimum(minimum),
      m_types(cellsWithBorder(rows, columns), -1),
      m_open(m_types.size(), 0),
      m_waiting(static_cast<size_t>(m_iRows * m_iColumns), 0) {}

CFindUpThreeItems::~CFindUpThreeItems() { release(); }

void CFindUpThreeItems::release() {
    for (CPandaGroup* group : m_result) delete group;
    m_result.clear();
}

void CFindUpThreeItems::markMatched(CPandaGroup& group) {
    CPanda::ShakeDir dir = rnd() >= 0.5 ? CPanda::SHAKE_RIGHT : CPanda::SHAKE_LEFT;
    for (CPandaMarked& m : group) {
        m.m_pPanda->setStatus(CPanda::STATUS_MATCHED);
        m.m_pPanda->setShakeDir(dir);
    }
}

CPandaGroups* CFindUpThreeItems::getResult() {
    release();
    if (m_iMinimum <= 1 || !m_ppBoard) return &m_result;
    for (int row = 0; row < m_iRows; ++row) {
        for (int column = 0; column < m_iColumns; ++column) {
            const int i = row * m_iColumns + column, pi = padded(row, column);
            const CPanda* p = m_ppBoard[i];
            const int status = p ? static_cast<int>(p->getStatus()) : -1;
            // Every other status (moving, held, exploding...) keeps the piece out of the search.
            m_open[pi] = status == CPanda::STATUS_NORMAL || status == CPanda::STATUS_CLEARING;
            m_waiting[i] = status == CPanda::STATUS_CLEARING;
            m_types[pi] = p ? static_cast<int>(p->getType()) : -1;
        }
    }
    CPandaGroup current;
    // Bottom row first, left to right: groups come out in the order the scan meets them.
    for (int row = m_iRows - 1; row >= 0; --row) {
        for (int column = 0; column < m_iColumns; ++column) {
            if (!m_open[padded(row, column)]) continue;
            find(row, column, current);
            if (static_cast<int>(current.size()) >= m_iMinimum) {
                markMatched(current);
                m_result.push_back(new CPandaGroup(std::move(current)));
            } else {
                // Too small: back to rest, waiting pieces too (their group lost members). The
                // fill took in every piece connected to them, so no later fill could reach them.
                for (CPandaMarked& m : current)
                    if (m_waiting[m.m_iRow * m_iColumns + m.m_iColumn])
                        m.m_pPanda->setStatus(CPanda::STATUS_NORMAL);
            }
            current.clear();
        }
    }
    return &m_result;
}

void CFindUpThreeItems::find(int row, int column, CPandaGroup& group) {
    fill(row, column, m_types[padded(row, column)], group);
}

void CFindUpThreeItems::fill(int row, int column, int type, CPandaGroup& group) {
    const int pi = padded(row, column);
    group.emplace_back(m_ppBoard[row * m_iColumns + column], row, column);
    m_open[pi] = 0;
    // Each piece that takes the group to three or more draws a shake direction. Members are
    // invisible to the fill whether searched or matched, and the complete group is marked with
    // a fresh draw, so only the draw is made here: the board's sequence stays the same.
    if (static_cast<int>(group.size()) >= m_iMinimum) rnd();

    const int width = m_iColumns + 2;
    // Right, up, left, down; the border is never open.
    if (m_open[pi + 1] && m_types[pi + 1] == type) fill(row, column + 1, type, group);
    if (m_open[pi - width] && m_types[pi - width] == type) fill(row - 1, column, type, group);
    if (m_open[pi - 1] && m_types[pi - 1] == type) fill(row, column - 1, type, group);
    if (m_open[pi + width] && m_types[pi + width] == type) fill(row + 1, column, type, group);
}

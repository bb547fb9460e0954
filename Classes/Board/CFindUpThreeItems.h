#pragma once
// Finds every group of `minimum` or more equal pieces that touch edge to edge (not diagonally),
// of any shape. Members are marked STATUS_MATCHED and share one shake direction. Only resting
// (NORMAL) and already waiting (CLEARING) pieces take part; moving or dragged pieces are unseen.
#include <vector>

#include "Board/CGameLayer.h"
#include "Board/CPandaMarked.h"

class CFindUpThreeItems {
public:
    // Searches the given cell array (rows * columns, row 0 at the top); the pointer is copied,
    // the array is not, so it must outlive the finder.
    CFindUpThreeItems(CPanda** const& board, int rows, int columns, int minimum);
    virtual ~CFindUpThreeItems();

    // Runs a new search. The result (never null, possibly empty) and its groups stay valid until
    // the next getResult() or the finder's destruction; callers only borrow it.
    CPandaGroups* getResult();
    // Frees the groups of the previous search and empties the result.
    void release();

    CFindUpThreeItems(const CFindUpThreeItems&) = delete;
    CFindUpThreeItems& operator=(const CFindUpThreeItems&) = delete;

protected:
    // One step of the flood fill: adds the piece at (row, column) to `group` and visits its
    // neighbours right, up, left, down.
    void find(int row, int column, CPandaGroup& group);
    // The fill itself, on the bordered copy of the board, for pieces of `type`.
    void fill(int row, int column, int type, CPandaGroup& group);
    // Marks every member matched with one freshly drawn shake direction.
    void markMatched(CPandaGroup& group);
    // Index of a cell in the bordered copy (one empty cell all around the board).
    int padded(int row, int column) const { return (row + 1) * (m_iColumns + 2) + column + 1; }

    CPanda** m_ppBoard;
    int m_iRows;
    int m_iColumns;
    int m_iMinimum;
    CPandaGroups m_result;
    // The cells read once per search, with a border so that neighbours need no bounds checks:
    // the type, and whether the fill may still take the piece in (at rest or waiting, and not
    // yet in a group). The search runs on these and writes only its outcome to the pieces.
    std::vector<int> m_types;
    std::vector<char> m_open;
    // Which pieces were waiting in a group when the search began (by board cell).
    std::vector<char> m_waiting;
};

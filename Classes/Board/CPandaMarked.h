#pragma once
// One piece found by the match search, with the cell it was found in.
class CPanda;

class CPandaMarked {
public:
    CPandaMarked(CPanda* panda, int row, int column) : m_pPanda(panda), m_iRow(row), m_iColumn(column) {}

    CPanda* m_pPanda;  // borrowed: the board's scene graph owns the piece
    int m_iRow;
    int m_iColumn;
};

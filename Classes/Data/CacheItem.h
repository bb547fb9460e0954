#pragma once
// One occupied cell of the saved board of an interrupted classic game.

class CacheItem {
public:
    // A cell with all four values 0 (top-left panda, plain).
    CacheItem();
    CacheItem(int row, int column, int type, int variant);

    // True when the cell lies on the 9 x 7 board and type and variant are known values;
    // a saved board is only restored from cells that pass.
    bool isValid() const;

    bool operator==(const CacheItem& o) const;
    bool operator!=(const CacheItem& o) const { return !(*this == o); }

    static const int BOARD_ROWS;
    static const int BOARD_COLUMNS;

    int row;      // 0 (top) to 8
    int column;   // 0 to 6
    int type;     // a CPandaTypes::Type
    int variant;  // a CPandaTypes::Variant
};

/*
 * Holds one board cell as four plain integers and tests whether they may be put back on a board.
 */
#include "Data/CacheItem.h"

#include "Board/CPandaTypes.h"

const int CacheItem::BOARD_ROWS = 9;
const int CacheItem::BOARD_COLUMNS = 7;

CacheItem::CacheItem() : row(0), column(0), type(0), variant(0) {}

CacheItem::CacheItem(int r, int c, int t, int v) : row(r), column(c), type(t), variant(v) {}

bool CacheItem::isValid() const {
    // Rows 0 to 8 pass and row 9 fails. Types and variants are tested as ranges, so an enumerator
    // added beyond either end needs its bound moved.
    return row >= 0 && row < BOARD_ROWS && column >= 0 && column < BOARD_COLUMNS &&
           type >= CPandaTypes::TYPE_PANDA && type <= CPandaTypes::TYPE_PIG &&
           variant >= CPandaTypes::VARIANT_NONE && variant <= CPandaTypes::VARIANT_BLACKHOLE;
}

bool CacheItem::operator==(const CacheItem& o) const {
    return row == o.row && column == o.column && type == o.type && variant == o.variant;
}

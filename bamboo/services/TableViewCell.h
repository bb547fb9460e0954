#pragma once
// One row of a TableView. The table sets its index and position; the data source fills it.
#include <climits>

#include "bamboo/core/Node.h"

namespace bamboo {

class TableViewCell : public Node {
public:
    static constexpr unsigned INVALID_INDEX = UINT_MAX;
    static TableViewCell* create();
    // The row shown, or INVALID_INDEX while the cell waits for reuse.
    unsigned getIdx() const { return m_idx; }
    void setIdx(unsigned idx) { m_idx = idx; }
    // Forgets the row (the table calls it when the cell scrolls out).
    virtual void reset() { m_idx = INVALID_INDEX; }

protected:
    TableViewCell() = default;
    unsigned m_idx = INVALID_INDEX;
};

}  // namespace bamboo

#pragma once
// A vertical list of rows over a ScrollView. Only the rows that can be seen exist as nodes:
// rows scrolling out are kept for reuse (dequeueCell) and rows scrolling in are asked of the
// data source. A tap on a row (a touch that did not drag) is reported to the delegate.
#include <map>
#include <vector>

#include "bamboo/services/ScrollView.h"
#include "bamboo/services/TableViewCell.h"

namespace bamboo {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // The size of every row, unless tableCellSizeForIndex says otherwise.
    virtual Size cellSizeForTable(TableView* table) { return Size(); }
    virtual Size tableCellSizeForIndex(TableView* table, unsigned idx) { return cellSizeForTable(table); }
    // The row's cell: a reused one from table->dequeueCell() or a new one. Null skips the row.
    virtual TableViewCell* tableCellAtIndex(TableView* table, unsigned idx) = 0;
    virtual unsigned numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // A row was tapped.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
};

enum class TableViewVerticalFillOrder {
    TOP_DOWN,   // row 0 at the top
    BOTTOM_UP,  // row 0 at the bottom
};

class TableView : public ScrollView {
public:
    // Neither the data source nor the delegate is retained. Call reloadData() to fill it.
    static TableView* create(TableViewDataSource* dataSource, const Size& viewSize);
    bool initWithViewSize(const Size& viewSize);
    ~TableView() override;

    void setDataSource(TableViewDataSource* ds) { m_dataSource = ds; }
    TableViewDataSource* getDataSource() const { return m_dataSource; }
    // Also receives the scroll notifications.
    void setDelegate(TableViewDelegate* d);
    TableViewDelegate* getDelegate() const { return m_tableDelegate; }
    // Takes effect at the next reloadData().
    void setVerticalFillOrder(TableViewVerticalFillOrder order) { m_fillOrder = order; }
    TableViewVerticalFillOrder getVerticalFillOrder() const { return m_fillOrder; }

    // Asks the data source for everything again. The scroll position, counted from row 0's
    // end, is kept as far as the new length allows; the first load starts at row 0.
    void reloadData();
    // A cell kept from a row that scrolled out, or null. The caller owns it like a new cell.
    TableViewCell* dequeueCell();
    // The cell showing row idx, or null when that row is not on screen.
    TableViewCell* cellAtIndex(unsigned idx) const;
    unsigned numberOfCells() const {
        return static_cast<unsigned>(m_rowStarts.empty() ? 0 : m_rowStarts.size() - 1);
    }
    // The row under a point in container coordinates, or TableViewCell::INVALID_INDEX.
    unsigned indexAtContainerPoint(const Vec2& p) const;
    // Row idx's rectangle in container coordinates.
    Rect rectForIndex(unsigned idx) const;

protected:
    TableView() = default;
    void onScroll() override;
    void onTap(const Vec2& world) override;
    // Creates the rows that came into view and parks the ones that left.
    void updateVisibleCells();
    void parkCell(TableViewCell* cell);

    TableViewDataSource* m_dataSource = nullptr;
    TableViewDelegate* m_tableDelegate = nullptr;
    TableViewVerticalFillOrder m_fillOrder = TableViewVerticalFillOrder::TOP_DOWN;
    std::vector<float> m_rowStarts;  // distance of each row's start from row 0's end; one extra at the end
    std::vector<float> m_rowWidths;
    std::map<unsigned, TableViewCell*> m_used;  // on screen, children of the container
    std::vector<TableViewCell*> m_freed;        // retained, waiting for reuse
    bool m_loaded = false;
    bool m_updating = false;
};

}  // namespace bamboo

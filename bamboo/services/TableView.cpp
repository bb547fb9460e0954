/*
 * Turns a data source's rows into nodes, but only those that overlap the view's window.
 * reloadData() asks for the row count and sizes and sums the heights into m_rowStarts, which the
 * lookups between rows and positions rely on. Offset changes arrive through onScroll() at
 * updateVisibleCells(), which parks the cells that left the window and asks for the rows that
 * entered. m_updating keeps that step from running inside itself or halfway through a reload.
 */
#include "bamboo/services/TableView.h"

#include <algorithm>

#include "bamboo/base/Log.h"

namespace bamboo {

namespace {
// More rows than this is a broken data source, not a list.
constexpr unsigned kMaxRows = 1000000;
}  // namespace

TableView* TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
    auto* t = new TableView();
    if (t->initWithViewSize(viewSize)) {
        t->setDataSource(dataSource);
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

bool TableView::initWithViewSize(const Size& viewSize) {
    if (!ScrollView::initWithViewSize(viewSize, nullptr)) return false;
    setDirection(ScrollViewDirection::VERTICAL);
    m_shortContentAtTop = true;
    return true;
}

TableView::~TableView() {
    // Cells on screen are the container's children; only parked ones carry a reference held by the
    // table.
    for (TableViewCell* c : m_freed) c->release();
}

void TableView::setDelegate(TableViewDelegate* d) {
    m_tableDelegate = d;
    ScrollView::setDelegate(d);
}

// The extra last entry makes idx + 1 valid for the final row too. Heights 10, 20 and 30 give
// starts 0, 10, 30, 60, so row 1 sits at y = 60 - 30 = 30 top-down, or at y = 10 bottom-up.
Rect TableView::rectForIndex(unsigned idx) const {
    if (idx >= numberOfCells()) return Rect();
    float total = m_rowStarts.back();
    float h = m_rowStarts[idx + 1] - m_rowStarts[idx];
    float y =
        m_fillOrder == TableViewVerticalFillOrder::TOP_DOWN ? total - m_rowStarts[idx + 1] : m_rowStarts[idx];
    return Rect(0, y, m_rowWidths[idx], h);
}

unsigned TableView::indexAtContainerPoint(const Vec2& p) const {
    unsigned n = numberOfCells();
    if (n == 0) return TableViewCell::INVALID_INDEX;
    float total = m_rowStarts.back();
    float d = m_fillOrder == TableViewVerticalFillOrder::TOP_DOWN ? total - p.y : p.y;
    if (d < 0 || d > total) return TableViewCell::INVALID_INDEX;
    // Finds the first start beyond d, which belongs to the following row. With starts 0, 10, 30,
    // 60, d = 15 stops at entry 2 and gives row 1; d = 60 runs off the end and gives 3, which the
    // min below turns into row 2.
    auto it = std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), d);
    unsigned idx = static_cast<unsigned>(it - m_rowStarts.begin()) - 1;
    return std::min(idx, n - 1);
}

TableViewCell* TableView::cellAtIndex(unsigned idx) const {
    auto it = m_used.find(idx);
    return it == m_used.end() ? nullptr : it->second;
}

TableViewCell* TableView::dequeueCell() {
    if (m_freed.empty()) return nullptr;
    TableViewCell* c = m_freed.back();
    m_freed.pop_back();
    // Our reference goes to the pool, so the caller holds it exactly like a new cell.
    c->autorelease();
    return c;
}

void TableView::parkCell(TableViewCell* cell) {
    // Retained first, because leaving the container may drop the last other reference. Callers
    // clear the m_used entry themselves, as they are iterating over it.
    cell->retain();
    m_freed.push_back(cell);
    m_container->removeChild(cell, true);
    cell->reset();
}

void TableView::reloadData() {
    bool topDown = m_fillOrder == TableViewVerticalFillOrder::TOP_DOWN;
    float scrolled = 0;
    if (m_loaded)
        scrolled = topDown ? getContentOffset().y - minContainerOffset().y
                           : maxContainerOffset().y - getContentOffset().y;

    // Holds back updateVisibleCells() while the row tables are half built, since
    // setContainerSize() below re-clamps the offset and may report a scroll.
    m_updating = true;
    for (auto& [idx, cell] : m_used) parkCell(cell);
    m_used.clear();

    unsigned n = m_dataSource ? m_dataSource->numberOfCellsInTableView(this) : 0;
    if (n > kMaxRows) {
        BBLOG("TableView: %u rows asked for; showing the first %u", n, kMaxRows);
        n = kMaxRows;
    }
    m_rowStarts.assign(1, 0.0f);
    m_rowWidths.clear();
    float width = m_viewSize.width;
    for (unsigned i = 0; i < n; ++i) {
        Size s = m_dataSource->tableCellSizeForIndex(this, i);
        float h = s.height > 0 ? s.height : 0;  // also catches NaN
        m_rowStarts.push_back(m_rowStarts.back() + h);
        m_rowWidths.push_back(s.width > 0 ? s.width : 0);
        width = std::max(width, m_rowWidths.back());
    }
    m_shortContentAtTop = topDown;
    setContainerSize(Size(width, m_rowStarts.back()));
    scrolled = std::max(0.0f, scrolled);
    Vec2 offset = getContentOffset();
    offset.y = topDown ? minContainerOffset().y + scrolled : maxContainerOffset().y - scrolled;
    m_container->setPosition(clampOffset(offset));
    m_loaded = true;
    m_updating = false;
    updateVisibleCells();
    ScrollView::onScroll();
}

void TableView::onScroll() {
    if (!m_updating) updateVisibleCells();
    ScrollView::onScroll();
}

void TableView::updateVisibleCells() {
    if (m_updating) return;
    m_updating = true;
    unsigned n = numberOfCells();
    float total = n ? m_rowStarts.back() : 0;
    float y0 = -getContentOffset().y, y1 = y0 + m_viewSize.height;
    bool topDown = m_fillOrder == TableViewVerticalFillOrder::TOP_DOWN;
    // The window as distances from row 0's end.
    float d0 = topDown ? total - y1 : y0, d1 = topDown ? total - y0 : y1;
    unsigned first = n, last = n;  // [first, last)
    if (n) {
        // Starting at the second entry compares row ends, so a row that only touches the window's
        // edge stays out. Three rows of 100 in a 100-high view at offset -200, top-down, give d0 =
        // 0 and d1 = 100, hence first = 0 and last = 1.
        auto it = std::upper_bound(m_rowStarts.begin() + 1, m_rowStarts.end(), d0);
        first = static_cast<unsigned>(it - (m_rowStarts.begin() + 1));
        last = first;
        while (last < n && m_rowStarts[last] < d1) ++last;
    }

    // Parking comes before filling so that dequeueCell() can offer these cells to the rows
    // entering in the same pass.
    for (auto it = m_used.begin(); it != m_used.end();) {
        if (it->first < first || it->first >= last) {
            parkCell(it->second);
            it = m_used.erase(it);
        } else {
            ++it;
        }
    }
    for (unsigned i = first; i < last && m_dataSource; ++i) {
        if (m_used.count(i)) continue;
        TableViewCell* cell = m_dataSource->tableCellAtIndex(this, i);
        // A row left empty is not entered in m_used, so the next update asks for it again.
        if (!cell) {
            logOnce("tableview-null-cell",
                    "TableView: the data source gave no cell for row %u; row left empty", i);
            continue;
        }
        if (cell->getParent()) {
            logOnce("tableview-busy-cell", "TableView: the cell for row %u is already in use; row left empty",
                    i);
            continue;
        }
        Rect r = rectForIndex(i);
        cell->setIdx(i);
        cell->setAnchorPoint(Vec2(0, 0));
        cell->setPosition(r.origin);
        m_container->addChild(cell);
        m_used[i] = cell;
    }
    m_updating = false;
}

void TableView::onTap(const Vec2& world) {
    if (!m_tableDelegate || !isWorldPointVisible(world)) return;
    // A point outside the rows yields INVALID_INDEX, which matches no entry in m_used, so nothing
    // is reported.
    TableViewCell* cell = cellAtIndex(indexAtContainerPoint(m_container->convertToNodeSpace(world)));
    if (cell) m_tableDelegate->tableCellTouched(this, cell);
}

}  // namespace bamboo

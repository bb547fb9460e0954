/*
 * Creates cells as autoreleased nodes; one whose init() fails is deleted, giving null.
 */
#include "bamboo/services/TableViewCell.h"

namespace bamboo {

TableViewCell* TableViewCell::create() {
    auto* c = new TableViewCell();
    if (c->init()) {
        c->autorelease();
        return c;
    }
    delete c;
    return nullptr;
}

}  // namespace bamboo

#pragma once
// A switch of several menu items of which one shows at a time. A press first moves to the next
// item (wrapping round) and then runs the toggle's callback, which reads the new index.
#include <vector>

#include "bamboo/core/MenuItem.h"

namespace bamboo {

class MenuItemToggle : public MenuItem {
public:
    // Items after the first are optional; the list of the variadic form ends with null.
    static MenuItemToggle* createWithTarget(Ref* target, SEL_MenuHandler selector, MenuItem* item, ...);
    static MenuItemToggle* create(Ref* target, SEL_MenuHandler selector, const std::vector<MenuItem*>& items);
    static MenuItemToggle* create(const Callback& callback, const std::vector<MenuItem*>& items);
    ~MenuItemToggle() override;
    bool initWithItems(const std::vector<MenuItem*>& items);

    // Appends a state; null is ignored.
    void addSubItem(MenuItem* item);
    const std::vector<MenuItem*>& getSubItems() const { return m_subItems; }
    // Shows item `index`; an index out of range is logged and ignored.
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return m_selectedIndex; }
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    // Applies to every state, so the look stays right after the index changes.
    void setEnabled(bool enabled) override;

protected:
    MenuItemToggle() = default;
    std::vector<MenuItem*> m_subItems;  // retained
    unsigned m_selectedIndex = 0;
    MenuItem* m_shown = nullptr;
};

}  // namespace bamboo

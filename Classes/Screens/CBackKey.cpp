/*
 * Activates a menu item from code, but only when it is enabled and running and no node from it
 * upwards is hidden or a disabled menu.
 */
#include "Screens/CBackKey.h"

#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItem.h"

bool CBackKey::press(bamboo::MenuItem* item) {
    if (!item || !item->isEnabled() || !item->isRunning()) return false;
    for (const bamboo::Node* n = item; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (const auto* menu = dynamic_cast<const bamboo::Menu*>(n); menu && !menu->isEnabled()) return false;
    }
    item->activate();
    return true;
}

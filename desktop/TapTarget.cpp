/*
 * Resolves a node name to a point to press. find gathers the nodes of that name under root with
 * collect, then tries them from last to first and returns the centre of the first one that refusal
 * has no objection to. If they are all refused, the reason given is that of the last node
 * collected.
 */
#include "TapTarget.h"

#include <vector>

#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItem.h"
#include "bamboo/core/Node.h"

namespace {
// Puts a parent before its children and keeps siblings in getChildren order; find's backward walk
// relies on this to meet later nodes first.
void collect(const bamboo::Node* node, const std::string& name, std::vector<const bamboo::Node*>* out) {
    if (node->getName() == name) out->push_back(node);
    for (const bamboo::Node* child : node->getChildren()) collect(child, name, out);
}

// Empty when a finger could press `node` at `centre`; else the reason it could not.
std::string refusal(const bamboo::Node* node, const bamboo::Vec2& centre) {
    for (const bamboo::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return n == node ? "is hidden" : "is inside a hidden node";
    if (const auto* item = dynamic_cast<const bamboo::MenuItem*>(node)) {
        // Only the direct parent is tried, so an item inside some other kind of node counts as
        // having no menu.
        const auto* menu = dynamic_cast<const bamboo::Menu*>(item->getParent());
        if (!item->isEnabled()) return "is a disabled button";
        if (!menu || !menu->isEnabled() || !menu->isTouchEnabled())
            return "is a button whose menu takes no touches";
    } else {
        bool touchable = false;
        // Starts at the node itself, so a touch-enabled layer can be its own target.
        for (const bamboo::Node* n = node; n && !touchable; n = n->getParent()) {
            const auto* layer = dynamic_cast<const bamboo::Layer*>(n);
            touchable = layer && layer->isTouchEnabled();
        }
        if (!touchable) return "takes no touches";
    }
    // Every clipping ancestor must show the centre, as an inner one may show what an outer one
    // hides.
    for (const bamboo::Node* n = node->getParent(); n; n = n->getParent()) {
        const auto* clipper = dynamic_cast<const bamboo::TouchClipper*>(n);
        if (clipper && !clipper->isWorldPointVisible(centre)) return "has its centre scrolled out of sight";
    }
    return std::string();
}
}  // namespace

bool tap_target::find(const bamboo::Node* root, const std::string& name, bamboo::Vec2* at, std::string* why) {
    std::vector<const bamboo::Node*> named;
    if (root) collect(root, name, &named);
    if (named.empty()) {
        *why = "no node named '" + name + "' on screen";
        return false;
    }
    std::string firstRefusal;
    for (auto it = named.rbegin(); it != named.rend(); ++it) {
        const bamboo::Size size = (*it)->getContentSize();
        const bamboo::Vec2 centre = (*it)->convertToWorldSpace(bamboo::Vec2(size.width / 2, size.height / 2));
        std::string no = refusal(*it, centre);
        if (no.empty()) {
            *at = centre;
            return true;
        }
        if (firstRefusal.empty()) firstRefusal = std::move(no);
    }
    *why = "the node named '" + name + "' " + firstRefusal;
    return false;
}

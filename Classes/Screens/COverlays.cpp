/*
 * A depth-first walk casts each visible node to IOverlay and collects the names of those that
 * match; a null or hidden root gives an empty list.
 */
#include "Screens/COverlays.h"

#include "Screens/IOverlay.h"
#include "bamboo/core/Node.h"

namespace {
void collect(const bamboo::Node* node, std::vector<std::string>* out) {
    if (!node || !node->isVisible()) return;
    if (const IOverlay* overlay = dynamic_cast<const IOverlay*>(node)) out->push_back(overlay->overlayName());
    // The children come sorted the way they are drawn.
    for (const bamboo::Node* child : node->getChildren()) collect(child, out);
}
}  // namespace

std::vector<std::string> COverlays::shownOn(const bamboo::Node* root) {
    std::vector<std::string> out;
    collect(root, &out);
    return out;
}

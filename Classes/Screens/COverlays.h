#pragma once
// Finds the overlays (IOverlay nodes) shown under a node, for the harness summary and tests.
#include <string>
#include <vector>

namespace bamboo {
class Node;
}

class COverlays {
public:
    // Names of the visible overlays under `root`, in the order they are drawn (a parent before
    // its children, children by z-order, then by insertion). A hidden node hides its subtree.
    static std::vector<std::string> shownOn(const bamboo::Node* root);

    COverlays() = delete;
};

/*
 * Lists the texts a player could read by walking the node tree the way drawing does. Each visit
 * works out the node's world transform, opacity and colour from its parent's, records the node if
 * it is a label that shows, then goes down to the children. The clip rectangles of the enclosing
 * scroll views travel along as a stack, which each level must leave as it found it.
 */
#include "Screens/CTextSummary.h"

#include <algorithm>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Node.h"
#include "bamboo/services/ScrollView.h"

namespace {

// What stays the same for the whole walk; both pointers are borrowed from addMembers().
struct Walk {
    bamboo::Director* director;
    Json::Value* texts;
};

// Frame pixels of a world rectangle, top-left origin.
Json::Value pixelBox(const bamboo::Director* director, const bamboo::Rect& world) {
    // World y grows upwards and frame y downwards, so the top-left corner takes the largest world
    // y.
    const bamboo::Vec2 a = director->convertToUI(bamboo::Vec2(world.getMinX(), world.getMaxY()));
    const bamboo::Vec2 b = director->convertToUI(bamboo::Vec2(world.getMaxX(), world.getMinY()));
    Json::Value box(Json::arrayValue);
    // Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -10.5 gives -11. The
    // cast alone would cut towards zero.
    for (float v : {a.x, a.y, b.x, b.y}) box.append(static_cast<int>(v + (v < 0 ? -0.5f : 0.5f)));
    return box;
}

// Shrinks `r` to its overlap with `clip`. Rectangles that merely touch count as apart, and `r` is
// then left unchanged.
bool cut(bamboo::Rect& r, const bamboo::Rect& clip) {
    const float x0 = std::max(r.getMinX(), clip.getMinX()), x1 = std::min(r.getMaxX(), clip.getMaxX());
    const float y0 = std::max(r.getMinY(), clip.getMinY()), y1 = std::min(r.getMaxY(), clip.getMaxY());
    if (x1 <= x0 || y1 <= y0) return false;
    r = bamboo::Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// Follows Node::visit: the same order, opacity and colour cascades, and scroll-view clips.
void visit(const Walk& w, bamboo::Node* node, const bamboo::AffineTransform& parent, uint8_t parentOpacity,
           const bamboo::Color3B& parentColor, std::vector<bamboo::Rect>& clips) {
    if (!node->isVisible()) return;
    const bamboo::AffineTransform world = node->getNodeToParentTransform().concat(parent);
    // Opacities multiply as fractions of 255, rounded down: 128 under a parent of 128 gives 16384
    // / 255 = 64.
    const uint8_t opacity = static_cast<uint8_t>(node->getOpacity() * parentOpacity / 255);
    const bamboo::Color3B& own = node->getColor();
    const bamboo::Color3B color(static_cast<uint8_t>(own.r * parentColor.r / 255),
                                static_cast<uint8_t>(own.g * parentColor.g / 255),
                                static_cast<uint8_t>(own.b * parentColor.b / 255));

    auto* label = dynamic_cast<bamboo::LabelTTF*>(node);
    if (label && !label->getString().empty() && opacity > 0) {
        const bamboo::Size size = label->getContentSize();
        bamboo::Rect r = world.applyRect(bamboo::Rect(0, 0, size.width, size.height));
        const bamboo::Rect whole = r;
        // The top clip is enough, because each view was already cut to the one around it when it
        // was pushed.
        if (clips.empty() || cut(r, clips.back())) {
            Json::Value entry(Json::objectValue);
            entry["text"] = label->getString();
            entry["box"] = pixelBox(w.director, r);
            Json::Value rgb(Json::arrayValue);
            for (int c : {color.r, color.g, color.b}) rgb.append(c);
            entry["color"] = rgb;
            entry["clipped"] = !(r == whole);
            w.texts->append(entry);
        }
    }

    auto* scroll = dynamic_cast<bamboo::ScrollView*>(node);
    const bool clipping = scroll && scroll->isClippingToBounds();
    if (clipping) {
        bamboo::Rect view =
            world.applyRect(bamboo::Rect(0, 0, scroll->getViewSize().width, scroll->getViewSize().height));
        // A view wholly outside the outer clip hides its children too. Returning before the push
        // leaves nothing to pop.
        if (!clips.empty() && !cut(view, clips.back())) return;
        clips.push_back(view);
    }
    std::vector<bamboo::Node*> children = node->getChildren();
    // Sorts a copy, leaving the node's own list alone. The stable sort keeps siblings of equal z
    // in their existing order.
    std::stable_sort(children.begin(), children.end(), [](const bamboo::Node* a, const bamboo::Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    });
    // Without cascading, the children start again from full opacity and white, whatever the
    // ancestors have.
    const uint8_t childOpacity = node->isCascadeOpacityEnabled() ? opacity : 255;
    const bamboo::Color3B childColor = node->isCascadeColorEnabled() ? color : bamboo::Color3B::white();
    for (bamboo::Node* child : children) visit(w, child, world, childOpacity, childColor, clips);
    if (clipping) clips.pop_back();
}

}  // namespace

void CTextSummary::addMembers(bamboo::Node* root, Json::Value& summary) {
    Json::Value texts(Json::arrayValue);
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    if (root && director) {
        std::vector<bamboo::Rect> clips;
        visit(Walk{director, &texts}, root, bamboo::AffineTransform::identity(), 255,
              bamboo::Color3B::white(), clips);
    }
    summary["texts"] = texts;
}

#pragma once
// The placing rules every screen follows: design points scaled by SCALE_X / SCALE_Y over
// POSITION_SCALE, sprites sized to their design slot, buttons from a normal frame and its "_s"
// pressed twin, and the 88-unit lift of a full screen's layer.
#include <string>

#include "bamboo/base/Color.h"
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {
class Layer;
class MenuItemImage;
class MenuItemToggle;
class Node;
class Renderer;
class Scene;
class Sprite;
}  // namespace bamboo

class CLayout {
public:
    // Design units a full screen's layer is lifted by, so its background at y -88 still
    // reaches the window's bottom edge.
    static constexpr float LIFT = 88;
    // How much every overlay darkens what lies under it, and that colour.
    static constexpr uint8_t DIM_ALPHA = 128;
    static bamboo::Color4B dimColour() { return bamboo::Color4B(0, 0, 0, DIM_ALPHA); }
    // Darkens the whole window evenly (whatever the caller's place or lift) by `colour`, its
    // alpha scaled by `opacity`.
    static void dimWindow(bamboo::Renderer& renderer, const bamboo::Color4B& colour, uint8_t opacity = 255);

    // The position of design point (x, y).
    static bamboo::Vec2 point(float x, float y);
    // A design length along y.
    static float lengthY(float y);
    // Half the window width, in the parent's coordinates.
    static float halfWidth();
    // Places `node` lifted by LIFT design units, as every full screen's layer sits.
    static void lift(bamboo::Node* node);

    // A sprite of `frame`, anchored at `anchor`, at design point (x, y), scaled to its slot.
    static bamboo::Sprite* sprite(const std::string& frame, const bamboo::Vec2& anchor, float x, float y);
    // The same at a position already in the parent's coordinates (a window-relative x).
    static bamboo::Sprite* spriteAt(const std::string& frame, const bamboo::Vec2& anchor,
                                    const bamboo::Vec2& pos);
    // A button of `normal` and its pressed image `selected`, anchored and placed like sprite(),
    // named after `normal` (buttonName) for scripts and tests to press.
    static bamboo::MenuItemImage* button(const std::string& normal, const std::string& selected,
                                         bamboo::Ref* target, bamboo::SEL_MenuHandler selector,
                                         const bamboo::Vec2& anchor, float x, float y);

    // A button's node name: its image's frame name without ".png" ("rank_global.png" gives
    // "rank_global").
    static std::string buttonName(const std::string& normal);

    // sprite() added to `parent` at `z`. Never null: a missing frame gives an empty sprite
    // (and counts as a miss).
    static bamboo::Sprite* addSprite(bamboo::Node* parent, const std::string& frame,
                                     const bamboo::Vec2& anchor, float x, float y, int z);
    // A new scene named `name` holding `layer` lifted by LIFT; null when either is null.
    static bamboo::Scene* liftedScene(const std::string& name, bamboo::Layer* layer);

    CLayout() = delete;
};

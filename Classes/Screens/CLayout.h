#pragma once
// Placing the screens' pieces in design points: every position goes through the scale
// statics, every image is scaled to its design slot, and every full screen is a scene whose
// layer sits lifted by 88 design units.
#include <string>

#include "bamboo/core/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {
class Layer;
class MenuItemImage;
class Node;
class Scene;
class Sprite;
}  // namespace bamboo

class CLayout {
public:
    // The lift of every full screen's layer, in design units.
    static constexpr float LAYER_LIFT = 88;

    // Design x and y in points, and a design point.
    static float x(float designX);
    static float y(float designY);
    static bamboo::Vec2 point(float designX, float designY);

    // A sprite of a sheet frame scaled by (SCALE_X, SCALE_Y), anchored and placed at a design
    // point, added to `parent` at `z`. Never null: a missing frame gives an empty sprite (and
    // counts as a miss).
    static bamboo::Sprite* addSprite(bamboo::Node* parent, const std::string& frame,
                                     const bamboo::Vec2& anchor, float designX, float designY, int z);
    // A button of two sheet frames scaled by (SCALE_X, SCALE_Y), anchored and placed at a design
    // point; not yet in a menu.
    static bamboo::MenuItemImage* button(const std::string& normal, const std::string& pressed,
                                         bamboo::Ref* target, bamboo::SEL_MenuHandler selector,
                                         const bamboo::Vec2& anchor, float designX, float designY);
    // A new scene named `name` holding `layer` lifted by LAYER_LIFT; null when either is null.
    static bamboo::Scene* liftedScene(const std::string& name, bamboo::Layer* layer);

    CLayout() = delete;
};

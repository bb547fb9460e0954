#pragma once
// The placing rules every screen follows: design points scaled by SCALE_X / SCALE_Y over
// POSITION_SCALE, sprites sized to their design slot, buttons from a normal frame and its "_s"
// pressed twin, and the 88-unit lift of a full screen's layer.
#include <string>

#include "bamboo/core/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {
class MenuItemImage;
class MenuItemToggle;
class Node;
class Sprite;
}  // namespace bamboo

class CLayout {
public:
    // Design units a full screen's layer is lifted by, so its background at y -88 still
    // reaches the window's bottom edge.
    static constexpr float LIFT = 88;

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
    // A button of `normal` and its pressed image `selected`, anchored and placed like sprite().
    static bamboo::MenuItemImage* button(const std::string& normal, const std::string& selected,
                                         bamboo::Ref* target, bamboo::SEL_MenuHandler selector,
                                         const bamboo::Vec2& anchor, float x, float y);

    CLayout() = delete;
};

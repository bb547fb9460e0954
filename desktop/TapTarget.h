#pragma once
// Finds where a script's `tap <node-name>` lands: the centre of the named node, provided a
// finger could press it there.
#include <string>

#include "bamboo/base/Geometry.h"

namespace bamboo {
class Node;
}

namespace tap_target {
// Looks under `root` for nodes named `name`; of those that are visible (they and every
// ancestor), touchable (an enabled item of an enabled menu, or inside a layer that takes
// touches) and not clipped away at their centre, takes the one drawn last, the one a finger
// would press. True with its centre in world (design) coordinates in *at; false with why not
// in *why.
bool find(const bamboo::Node* root, const std::string& name, bamboo::Vec2* at, std::string* why);
}  // namespace tap_target

#pragma once
// A button from image names. Each name is looked up first as a sprite frame of a loaded sheet
// and then as an image file; a name found nowhere gives an empty image (the miss is logged and
// counted by the frame cache) so the screen still builds.
#include <string>

#include "bamboo/core/MenuItemSprite.h"

namespace bamboo {

class Sprite;

class MenuItemImage : public MenuItemSprite {
public:
    // An empty selected or disabled name means "none".
    static MenuItemImage* create(const std::string& normal, const std::string& selected, Ref* target,
                                 SEL_MenuHandler selector);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, Ref* target, SEL_MenuHandler selector);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const Callback& callback);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, const Callback& callback);
    bool initWithNames(const std::string& normal, const std::string& selected, const std::string& disabled);

    // The sprite for one image name, resolved as described above; null only for an empty name.
    static Sprite* spriteForName(const std::string& name);

protected:
    MenuItemImage() = default;
    static MenuItemImage* make(const std::string& normal, const std::string& selected,
                               const std::string& disabled);
};

}  // namespace bamboo

/*
 * Builds image buttons from names by turning each name into a sprite and handing the sprites to
 * the base class as its normal, selected and disabled images. The public factories share one
 * construction step that leaves the callback unset, and attach the target or function afterwards.
 * The two forms without a disabled name pass an empty one on to the longer forms.
 */
#include "bamboo/core/MenuItemImage.h"

#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"

namespace bamboo {

Sprite* MenuItemImage::spriteForName(const std::string& name) {
    // An empty name stops here, before any lookup, so an image left out on purpose is not reported
    // as a miss.
    if (name.empty()) return nullptr;
    // Sheet frames win: when a frame and a file share a name, the frame is used and the file is
    // not looked at.
    if (SpriteFrameCache::getInstance()->findSpriteFrame(name))
        return Sprite::createWithSpriteFrameName(name);
    if (FileUtils::getInstance()->isFileExist(name)) return Sprite::create(name);
    // Neither: go through the frame cache so the miss is logged and counted like any other.
    return Sprite::createWithSpriteFrameName(name);
}

MenuItemImage* MenuItemImage::make(const std::string& normal, const std::string& selected,
                                   const std::string& disabled) {
    auto* item = new MenuItemImage();
    if (item->initWithNames(normal, selected, disabled)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemImage::initWithNames(const std::string& normal, const std::string& selected,
                                  const std::string& disabled) {
    Node* n = spriteForName(normal);
    if (!n) n = Sprite::create();  // an empty name still yields a (blank) button, not a crash
    // An empty selected or disabled name arrives as null, which leaves that slot unfilled; the
    // normal image then stands in for it.
    return initWithImages(n, spriteForName(selected), spriteForName(disabled));
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected, Ref* target,
                                     SEL_MenuHandler selector) {
    return create(normal, selected, std::string(), target, selector);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Ref* target, SEL_MenuHandler selector) {
    MenuItemImage* item = make(normal, selected, disabled);
    // The item is already autoreleased here, so the caller must retain it or add it to a parent to
    // keep it.
    if (item) item->setTarget(target, selector);
    return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const Callback& callback) {
    return create(normal, selected, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, const Callback& callback) {
    MenuItemImage* item = make(normal, selected, disabled);
    if (item) item->setCallback(callback);
    return item;
}

}  // namespace bamboo

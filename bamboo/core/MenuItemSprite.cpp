/*
 * Swaps a button's picture as its state changes. The create forms go through make and
 * initWithImages, and set the callback only once that has succeeded. Images are children of the
 * item, so the child list holds the references and the three slots are plain pointers. A new image
 * passes through replaceImage, and image and state changes alike end in updateImagesVisibility,
 * which shows the node getShownImage picks.
 */
#include "bamboo/core/MenuItemSprite.h"

#include "bamboo/base/Log.h"

namespace bamboo {

MenuItemSprite* MenuItemSprite::make(Node* normal, Node* selected, Node* disabled) {
    auto* item = new MenuItemSprite();
    if (item->initWithImages(normal, selected, disabled)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                       SEL_MenuHandler selector) {
    MenuItemSprite* item = make(normal, selected, disabled);
    if (item) item->setTarget(target, selector);
    return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector) {
    return create(normal, selected, nullptr, target, selector);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const Callback& callback) {
    MenuItemSprite* item = make(normal, selected, disabled);
    if (item) item->setCallback(callback);
    return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const Callback& callback) {
    return create(normal, selected, nullptr, callback);
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled) {
    if (!normal) {
        BBLOG("MenuItemSprite: no normal image; item not created");
        return false;
    }
    if (!MenuItem::init()) return false;
    // A fade or tint on the button must reach whichever image is showing.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    setNormalImage(normal);
    // A null here equals the still empty slot, so replaceImage returns at once.
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image) {
    // Setting the same image again must stop here, because it already has this item as parent and
    // the next test would log it as refused.
    if (image == slot) return;
    if (image && image->getParent()) {
        BBLOG("MenuItemSprite: image already has a parent; ignored");
        return;
    }
    // This drops the item's reference and may destroy the old image, so the slot is overwritten
    // straight after.
    if (slot) removeChild(slot, true);
    slot = image;
    if (image) {
        // Images sit with their corner on the item's origin, whatever their own anchor was.
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(0, 0);
        addChild(image);
    }
    updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!image) {
        BBLOG("MenuItemSprite: the normal image cannot be removed");
        return;
    }
    replaceImage(m_normal, image);
    // replaceImage may have refused the image; the size then has to stay that of the old one.
    if (m_normal == image) setContentSize(image->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(m_selectedImage, image); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(m_disabled, image); }

Node* MenuItemSprite::getShownImage() const {
    // Without a disabled image a disabled item shows the normal one, even while pressed, since the
    // next test also needs m_enabled.
    if (!m_enabled && m_disabled) return m_disabled;
    if (m_enabled && m_selected && m_selectedImage) return m_selectedImage;
    return m_normal;
}

void MenuItemSprite::updateImagesVisibility() {
    Node* shown = getShownImage();
    for (Node* img : {m_normal, m_selectedImage, m_disabled})
        if (img) img->setVisible(img == shown);
}

void MenuItemSprite::selected() {
    // The base call goes first because getShownImage reads m_selected.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

}  // namespace bamboo

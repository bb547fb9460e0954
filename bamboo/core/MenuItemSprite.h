#pragma once
// A button made of up to three image nodes: normal, selected (shown while the finger is down)
// and disabled. Any node works as an image; the item's size is the normal image's size, and
// the item's colour and opacity reach the images.
#include "bamboo/core/MenuItem.h"

namespace bamboo {

class MenuItemSprite : public MenuItem {
public:
    // selected and disabled may be null (the normal image is shown instead).
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                  SEL_MenuHandler selector);
    static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const Callback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, const Callback& callback);
    // False without a normal image.
    bool initWithImages(Node* normal, Node* selected, Node* disabled);

    // Replaces an image (null removes it); the normal image also sets the item's size.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return m_normal; }
    Node* getSelectedImage() const { return m_selectedImage; }
    Node* getDisabledImage() const { return m_disabled; }
    // The image on screen now (normal, selected or disabled).
    Node* getShownImage() const;

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite() = default;
    // Builds an autoreleased item without a callback, or null.
    static MenuItemSprite* make(Node* normal, Node* selected, Node* disabled);
    void replaceImage(Node*& slot, Node* image);
    // Shows exactly one image for the current state.
    void updateImagesVisibility();

    Node* m_normal = nullptr;
    Node* m_selectedImage = nullptr;
    Node* m_disabled = nullptr;
};

}  // namespace bamboo

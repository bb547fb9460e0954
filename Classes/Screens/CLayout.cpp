/*
 * Turns design coordinates into window coordinates and builds sprites, buttons and scenes placed
 * by them. point() does the conversion; sprite() feeds it to spriteAt(), and addSprite() adds the
 * result to a parent, while button() follows the same steps for menu items. No state is kept here:
 * the scale factors come from CConstants and the window measures from Director.
 */
#include "Screens/CLayout.h"

#include "App/CConstants.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"

// The corners come from the visible area and not from a node, so a lifted or moved caller still
// darkens the same rectangle.
void CLayout::dimWindow(bamboo::Renderer& renderer, const bamboo::Color4B& colour, uint8_t opacity) {
    const bamboo::Director* d = bamboo::Director::getInstance();
    const bamboo::Vec2 o = d->getVisibleOrigin();
    const bamboo::Size v = d->getVisibleSize();
    const bamboo::Vec2 corners[4] = {
        {o.x, o.y}, {o.x + v.width, o.y}, {o.x, o.y + v.height}, {o.x + v.width, o.y + v.height}};
    // Multiplied before dividing, in int, so the product fits: alpha 128 at opacity 100 gives
    // 12800 / 255 = 50, and at opacity 255 stays 128.
    renderer.drawSolidQuad(corners, bamboo::Color4B(colour.r, colour.g, colour.b,
                                                    static_cast<uint8_t>(colour.a * opacity / 255)));
}

bamboo::Vec2 CLayout::point(float x, float y) {
    return bamboo::Vec2(x * CConstants::SCALE_X / CConstants::POSITION_SCALE,
                        y * CConstants::SCALE_Y / CConstants::POSITION_SCALE);
}

float CLayout::lengthY(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

float CLayout::halfWidth() { return bamboo::Director::getInstance()->getWinSize().width / 2; }

// Sets the position outright, so x becomes 0 and a second call does not lift the node twice.
void CLayout::lift(bamboo::Node* node) {
    if (node) node->setPosition(point(0, LIFT));
}

bamboo::Sprite* CLayout::spriteAt(const std::string& frame, const bamboo::Vec2& anchor,
                                  const bamboo::Vec2& pos) {
    bamboo::Sprite* s = bamboo::Sprite::createWithSpriteFrameName(frame);
    s->setAnchorPoint(anchor);
    s->setPosition(pos);
    // The picture is scaled by SCALE_X and SCALE_Y alone; POSITION_SCALE applies to positions.
    s->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    return s;
}

bamboo::Sprite* CLayout::sprite(const std::string& frame, const bamboo::Vec2& anchor, float x, float y) {
    return spriteAt(frame, anchor, point(x, y));
}

bamboo::Sprite* CLayout::turningSun() {
    bamboo::Sprite* sun = sprite("sunshine.png", bamboo::Vec2(0.5f, 0.5f), 180, 520);
    sun->setRotationStep(SUN_TURN_STEP);
    // A full 360 degree turn ends where it began, so the repeat shows no jump.
    sun->runAction(bamboo::RepeatForever::create(bamboo::RotateBy::create(SUN_TURN_TIME, 360)));
    return sun;
}

bamboo::MenuItemImage* CLayout::button(const std::string& normal, const std::string& selected,
                                       bamboo::Ref* target, bamboo::SEL_MenuHandler selector,
                                       const bamboo::Vec2& anchor, float x, float y) {
    bamboo::MenuItemImage* item = bamboo::MenuItemImage::create(normal, selected, target, selector);
    item->setAnchorPoint(anchor);
    item->setPosition(point(x, y));
    item->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    item->setName(buttonName(normal));
    return item;
}

std::string CLayout::buttonName(const std::string& normal) {
    const std::string png = ".png";
    // The size test keeps the subtraction from wrapping below zero. "btn_ok.png" gives "btn_ok",
    // while "logo.jpg" and a bare ".png" come back unchanged.
    if (normal.size() > png.size() && normal.compare(normal.size() - png.size(), png.size(), png) == 0)
        return normal.substr(0, normal.size() - png.size());
    return normal;
}

// With a null parent the sprite is returned without being added, and the caller has to place it in
// the tree.
bamboo::Sprite* CLayout::addSprite(bamboo::Node* parent, const std::string& frame, const bamboo::Vec2& anchor,
                                   float x, float y, int z) {
    bamboo::Sprite* s = sprite(frame, anchor, x, y);
    if (parent) parent->addChild(s, z);
    return s;
}

bamboo::Scene* CLayout::liftedScene(const std::string& name, bamboo::Layer* layer) {
    if (!layer) return nullptr;
    bamboo::Scene* scene = bamboo::Scene::create();
    if (!scene) return nullptr;
    scene->setSceneName(name);
    lift(layer);
    scene->addChild(layer);
    return scene;
}

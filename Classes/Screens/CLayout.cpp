#include "Screens/CLayout.h"

#include "App/CConstants.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"

float CLayout::x(float designX) { return designX * CConstants::SCALE_X / CConstants::POSITION_SCALE; }

float CLayout::y(float designY) { return designY * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

bamboo::Vec2 CLayout::point(float designX, float designY) { return bamboo::Vec2(x(designX), y(designY)); }

bamboo::Sprite* CLayout::addSprite(bamboo::Node* parent, const std::string& frame, const bamboo::Vec2& anchor,
                                   float designX, float designY, int z) {
    bamboo::Sprite* s = bamboo::Sprite::createWithSpriteFrameName(frame);
    if (!s) s = bamboo::Sprite::create();
    s->setAnchorPoint(anchor);
    s->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    s->setPosition(point(designX, designY));
    if (parent) parent->addChild(s, z);
    return s;
}

bamboo::MenuItemImage* CLayout::button(const std::string& normal, const std::string& pressed,
                                       bamboo::Ref* target, bamboo::SEL_MenuHandler selector,
                                       const bamboo::Vec2& anchor, float designX, float designY) {
    bamboo::MenuItemImage* item = bamboo::MenuItemImage::create(normal, pressed, target, selector);
    if (!item) return nullptr;
    item->setAnchorPoint(anchor);
    item->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    item->setPosition(point(designX, designY));
    return item;
}

bamboo::Scene* CLayout::liftedScene(const std::string& name, bamboo::Layer* layer) {
    if (!layer) return nullptr;
    bamboo::Scene* scene = bamboo::Scene::create();
    if (!scene) return nullptr;
    scene->setSceneName(name);
    layer->setPosition(point(0, LAYER_LIFT));
    scene->addChild(layer);
    return scene;
}

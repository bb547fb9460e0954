/*
 * Builds a modal question and delivers its answer through a callback. create() lays out the dimmed
 * background, the text and the two buttons, then turns on touch and key input; the caller adds the
 * layer to a scene. Both buttons and the Back key end in answer(), where a flag lets only the
 * first one through. That call runs the callback and then takes the layer off its parent.
 */
#include "StoreConfirmLayer.h"

#include "App/CConstants.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Log.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/SpriteFrameCache.h"

namespace {
// Ahead of every menu and layer of the screen below, so nothing under the question reacts.
constexpr int kLayerPriority = bamboo::kMenuHandlerPriority - 10;
// One step ahead of the layer itself. The layer swallows every touch it sees while visible, so
// with the order reversed the buttons would never be pressed.
constexpr int kMenuPriority = bamboo::kMenuHandlerPriority - 11;
constexpr float kTextWidth = 520;

// The buttons live in the language sheet, which a screen started on its own may not have loaded.
void ensureButtonFrames() {
    bamboo::SpriteFrameCache* cache = bamboo::SpriteFrameCache::getInstance();
    // One frame is the probe for the whole sheet: if btn_ok.png is known, nothing is loaded.
    if (cache->findSpriteFrame("btn_ok.png")) return;
    // Language 0 takes LC[0] and any other value takes LC[1], so a CUR_LANG of 3 loads the same
    // sheet as 1. A failed load is only logged here; initWithQuestion() then checks the buttons
    // for null.
    std::string sheet = std::string("lang_") + CConstants::LC[CConstants::CUR_LANG == 0 ? 0 : 1] + ".plist";
    if (!cache->addSpriteFramesWithFile(sheet)) BBLOG("store: cannot load %s for the buttons", sheet.c_str());
}
}  // namespace

StoreConfirmLayer* StoreConfirmLayer::create(const std::string& question, Answer answer) {
    StoreConfirmLayer* layer = new StoreConfirmLayer();
    if (layer->initWithQuestion(question, std::move(answer))) {
        layer->autorelease();
        return layer;
    }
    // The layer is not yet autoreleased, so it is deleted directly. The callback is not run on
    // this path; ask() in the store sees the null and declines itself.
    delete layer;
    return nullptr;
}

bool StoreConfirmLayer::initWithQuestion(const std::string& question, Answer answer) {
    bamboo::Director* director = bamboo::Director::getInstance();
    bamboo::Size win = director->getWinSize();
    if (!initWithColor(bamboo::Color4B(0, 0, 0, 190), win.width, win.height)) return false;
    m_answer = std::move(answer);

    bamboo::Vec2 origin = director->getVisibleOrigin();
    bamboo::Size visible = director->getVisibleSize();
    // The dimming covers the full window size, but the contents are centred in the visible part.
    // With origin (0, 60) and a visible size of 640 x 840 the centre is (320, 480), the text sits
    // at y 570 and the buttons at (190, 390) and (450, 390).
    bamboo::Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);

    m_pLabel = bamboo::LabelTTF::create(question, CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_DLG,
                                        bamboo::Size(kTextWidth, 0), bamboo::TextHAlignment::CENTER);
    if (!m_pLabel) return false;
    m_pLabel->setPosition(centre.x, centre.y + 90);
    addChild(m_pLabel);

    ensureButtonFrames();
    m_pOk = bamboo::MenuItemImage::create("btn_ok.png", "btn_ok_s.png", this,
                                          menu_selector(StoreConfirmLayer::okCallback));
    m_pCancel = bamboo::MenuItemImage::create("btn_cancel.png", "btn_cancel_s.png", this,
                                              menu_selector(StoreConfirmLayer::cancelCallback));
    if (!m_pOk || !m_pCancel) return false;
    m_pOk->setPosition(centre.x - 130, centre.y - 90);
    m_pCancel->setPosition(centre.x + 130, centre.y - 90);
    bamboo::Menu* menu = bamboo::Menu::create(m_pOk, m_pCancel, nullptr);
    if (!menu) return false;
    // The buttons were placed in layer coordinates, so the menu must sit at the layer's origin or
    // they would shift with it.
    menu->setPosition(0, 0);
    menu->setHandlerPriority(kMenuPriority);
    addChild(menu);

    setTouchPriority(kLayerPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

// Needs a successful init; create() never hands out a layer without its label.
const std::string& StoreConfirmLayer::getQuestion() const { return m_pLabel->getString(); }

bool StoreConfirmLayer::onTouchBegan(bamboo::Touch*, bamboo::Event*) {
    // Claimed and swallowed: the screen below must not see touches while the store asks.
    return isVisible();
}

void StoreConfirmLayer::keyBackClicked() { answer(false); }

void StoreConfirmLayer::okCallback(bamboo::Ref*) { answer(true); }

void StoreConfirmLayer::cancelCallback(bamboo::Ref*) { answer(false); }

void StoreConfirmLayer::answer(bool yes) {
    if (m_answered) return;
    // Set before the callback runs, so a second press or a Back key arriving during it is ignored,
    // and isAnswered() is already true for code the callback calls.
    m_answered = true;
    // The answer may open or close other layers; this one must live until it returns.
    retain();
    // Moving the callback to a local frees whatever it captured when this call returns, even if
    // someone still holds a reference to the layer.
    Answer a = std::move(m_answer);
    m_answer = nullptr;
    if (a) a(yes);
    removeFromParentAndCleanup(true);
    release();
}

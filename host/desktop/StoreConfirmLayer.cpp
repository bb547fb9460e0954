#include "StoreConfirmLayer.h"

#include <utility>

#include "App/CConstants.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/SpriteFrameCache.h"

namespace {
// Ahead of every menu and layer of the screen below, so nothing under the question reacts.
constexpr int kLayerPriority = bamboo::kMenuHandlerPriority - 10;
constexpr int kMenuPriority = bamboo::kMenuHandlerPriority - 11;

// The buttons live in the language sheet and the panel in a common one, which a screen started
// on its own may not have loaded.
void ensureFrames() {
    bamboo::SpriteFrameCache* cache = bamboo::SpriteFrameCache::getInstance();
    const std::string lang =
        std::string("lang_") + CConstants::LC[CConstants::CUR_LANG == 0 ? 0 : 1] + ".plist";
    for (const auto& [frame, sheet] : {std::pair<std::string, std::string>{"btn_ok.png", lang},
                                       std::pair<std::string, std::string>{"alertbg.png", "common3.plist"}}) {
        if (cache->findSpriteFrame(frame)) continue;
        if (!cache->addSpriteFramesWithFile(sheet))
            BBLOG("store: cannot load %s for the question", sheet.c_str());
    }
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
    // Clear itself: its dialog panel dims the window.
    if (!initWithColor(bamboo::Color4B(0, 0, 0, 0), win.width, win.height)) return false;
    m_answer = std::move(answer);

    ensureFrames();
    // The game's own dialog panel, its OK and Cancel on the panel's bottom edge.
    m_pDialog = CDialogLayer::newDialog("alertbg.png", question.c_str(), bamboo::Color3B(0, 0, 0),
                                        CConstants::FONT_SIZE_DLG, bamboo::TextHAlignment::CENTER, this,
                                        "btn_ok.png", "btn_ok_s.png",
                                        menu_selector(StoreConfirmLayer::okCallback), "btn_cancel.png",
                                        "btn_cancel_s.png", menu_selector(StoreConfirmLayer::cancelCallback));
    if (!m_pDialog || !m_pDialog->getMenu() || m_pDialog->getMenu()->getChildren().size() != 2) return false;
    bamboo::Vec2 origin = director->getVisibleOrigin();
    bamboo::Size visible = director->getVisibleSize();
    const bamboo::Size panel = m_pDialog->getBackground()->getContentSize();
    m_pDialog->setPosition(origin.x + (visible.width - panel.width * CConstants::SCALE_X) / 2,
                           origin.y + (visible.height - panel.height * CConstants::SCALE_Y) / 2);
    m_pDialog->getMenu()->setHandlerPriority(kMenuPriority);
    m_pOk = dynamic_cast<bamboo::MenuItem*>(m_pDialog->getMenu()->getChildren()[0]);
    m_pCancel = dynamic_cast<bamboo::MenuItem*>(m_pDialog->getMenu()->getChildren()[1]);
    m_pLabel = m_pDialog->getTextLabel();
    addChild(m_pDialog);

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

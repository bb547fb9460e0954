/*
 * Shows a brief message centred over the running scene. show() removes the toast before it, builds
 * a new panel, places it and starts a timed sequence that fades and removes it, so callers have
 * nothing to clean up.
 */
#include "Screens/CToast.h"

#include "App/CConstants.h"
#include "Screens/CDialogLayer.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"

namespace {
// A dialog that names itself "toast" among the overlays.
class CToastLayer : public CDialogLayer {
public:
    static CToastLayer* make(const std::string& text, const bamboo::Color3B& colour) {
        auto* p = new CToastLayer();
        // The checks run in order: the panel is built only on a layer whose own init succeeded.
        if (p->bamboo::Layer::init() &&
            p->initRes("alertbg.png", text.c_str(), colour, CConstants::FONT_SIZE_DLG,
                       bamboo::TextHAlignment::CENTER)) {
            p->autorelease();
            return p;
        }
        delete p;
        return nullptr;
    }
    const char* overlayName() const override { return "toast"; }
};
}  // namespace

CDialogLayer* CToast::show(const std::string& text, const bamboo::Color3B& colour) {
    bamboo::Director* director = bamboo::Director::getInstance();
    bamboo::Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene) return nullptr;
    // Removing the old toast first keeps the tag unique and restarts the display time.
    if (bamboo::Node* old = scene->getChildByTag(TAG_TOAST)) old->removeFromParentAndCleanup(true);
    CDialogLayer* toast = CToastLayer::make(text, colour);
    if (!toast) return nullptr;
    const bamboo::Size panel = toast->getBackground()->getContentSize();
    const bamboo::Vec2 origin = director->getVisibleOrigin();
    const bamboo::Size visible = director->getVisibleSize();
    // The position is the panel's lower-left corner, hence half the space left over: a panel drawn
    // 400 wide in a visible width of 640 starts 120 from the edge.
    toast->setPosition(origin.x + (visible.width - panel.width * CConstants::SCALE_X) / 2,
                       origin.y + (visible.height - panel.height * CConstants::SCALE_Y) / 2);
    // The fade acts on the toast node; cascading carries it to the panel and text below.
    toast->setCascadeOpacityEnabled(true);
    scene->addChild(toast, Z_TOAST, TAG_TOAST);
    // The steps run one after another: 1.5 s in full, 0.3 s fading, then removal, about 1.8 s in
    // all.
    toast->runAction(bamboo::Sequence::create(bamboo::DelayTime::create(SHOW_TIME),
                                              bamboo::FadeOut::create(FADE_TIME),
                                              bamboo::RemoveSelf::create()));
    return toast;
}

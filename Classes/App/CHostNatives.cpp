/*
 * Carries the host's calls into the running game. Each native copies its plain integer arguments
 * into a lambda and hands that to the director, so nothing of the caller needs to live on until
 * the work runs. The wait and credit work then looks up the coin layer in whatever scene is
 * running by that time, and logs the reason when there is none. Payment and sound work do no such
 * lookup and go straight to the shop layer and the settings.
 */
#include "App/CHostNatives.h"

#include <functional>

#include "App/IHostCoinLayer.h"
#include "Data/CSetting.h"
#include "Screens/CNewShopLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"

namespace {

void logMiss(const char* native, CHostNatives::Target why) {
    switch (why) {
        case CHostNatives::NO_SCENE: BBLOG("%s: no running scene, nothing to do", native); break;
        case CHostNatives::NO_CHILD: BBLOG("%s: no child with tag 100, nothing to do", native); break;
        case CHostNatives::OTHER_LAYER:
            BBLOG("%s: child with tag 100 is not the coin layer, nothing to do", native);
            break;
        case CHostNatives::COIN_LAYER: break;
    }
}

// The host may call from its own threads; the scene graph and the player data belong to
// the main thread.
void onMainThread(std::function<void()> fn) {
    bamboo::Director::getInstance()->performInMainThread(std::move(fn));
}

}  // namespace

// Starts from COIN_LAYER and changes it only when a step fails, so a non-null result and
// COIN_LAYER go together.
IHostCoinLayer* CHostNatives::findCoinLayer(Target* why) {
    Target t = COIN_LAYER;
    IHostCoinLayer* layer = nullptr;
    bamboo::Scene* scene = bamboo::Director::getInstance()->getRunningScene();
    bamboo::Node* child = scene ? scene->getChildByTag(COIN_LAYER_TAG) : nullptr;
    // The tag alone does not prove the type: a child tagged 100 that does not implement
    // IHostCoinLayer fails the cast and gives OTHER_LAYER and null.
    if (!scene)
        t = NO_SCENE;
    else if (!child)
        t = NO_CHILD;
    else if (!(layer = dynamic_cast<IHostCoinLayer*>(child)))
        t = OTHER_LAYER;
    if (why) *why = t;
    return layer;
}

void CHostNatives::showWaitLayer() {
    // The Target is dropped here, since the native may have returned long before; a miss shows
    // only in the log.
    onMainThread([] { doShowWaitLayer(); });
}
void CHostNatives::hideWaitLayer() {
    onMainThread([] { doHideWaitLayer(); });
}
void CHostNatives::addCoin(int coins, int unused) {
    onMainThread([coins, unused] { doAddCoin(coins, unused); });
}
void CHostNatives::paySuccess(int index, int unused) {
    onMainThread([index] { doPaySuccess(index); });
}
void CHostNatives::settingMusic(int on) {
    onMainThread([on] { doSettingMusic(on); });
}

CHostNatives::Target CHostNatives::doShowWaitLayer() {
    // Left unset because findCoinLayer() writes it on every path when given a pointer.
    Target why;
    if (IHostCoinLayer* layer = findCoinLayer(&why))
        layer->showWaitLayer();
    else
        logMiss("nativeShowWaitLayer", why);
    return why;
}

CHostNatives::Target CHostNatives::doHideWaitLayer() {
    Target why;
    if (IHostCoinLayer* layer = findCoinLayer(&why))
        layer->hideWaitLayer();
    else
        logMiss("nativeHideWaitLayer", why);
    return why;
}

CHostNatives::Target CHostNatives::doAddCoin(int coins, int unused) {
    Target why;
    if (IHostCoinLayer* layer = findCoinLayer(&why))
        layer->addCoin(coins, unused);
    else
        logMiss("nativeAddCoin", why);
    return why;
}

void CHostNatives::doPaySuccess(int index) {
    BBLOG("add coin index %d", index);
    CNewShopLayer::addCoin(index);
}

void CHostNatives::doSettingMusic(int on) {
    BBLOG("set Music Status");
    // Any non-zero value counts as on, so 2 or -1 turns both switches on just as 1 does.
    CSetting::sharedSetting()->setBgMusic(on != 0);
    CSetting::sharedSetting()->setSoundEffect(on != 0);
}

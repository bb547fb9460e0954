#include "DesktopStore.h"

#include <cstdio>
#include <functional>

#include "App/CConstants.h"
#include "App/CHostNatives.h"
#include "App/CJSONParser.h"
#include "Screens/CNewShopLayer.h"
#include "Screens/CSaveNotice.h"
#include "Screens/CToast.h"
#include "StoreConfirmLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"

// Lives as long as the store or a pending answer, whichever is longer, so that an answer
// given after the store is gone is still harmless.
struct DesktopStore::State {
    Mode mode;
    StoreConfirmLayer* pending = nullptr;  // retained while up
};

namespace {
const char* const kNoMoney = "Desktop store\n(no real money is charged)";
}  // namespace

// Matches exact lower-case words; `out` is left untouched when the text is not recognised.
bool DesktopStore::parseMode(const std::string& text, Mode* out) {
    if (text == "ask")
        *out = Mode::ASK;
    else if (text == "grant")
        *out = Mode::GRANT;
    else if (text == "decline")
        *out = Mode::DECLINE;
    else
        return false;
    return true;
}

DesktopStore::DesktopStore(Mode mode) : m_state(std::make_shared<State>()) { m_state->mode = mode; }

// Drops only the store's own reference. An overlay still on a scene stays there and its answer
// still runs; just the bookkeeping is skipped once the state is gone. The pointer is nulled
// because a queued task may still share this state.
DesktopStore::~DesktopStore() {
    if (m_state->pending) {
        m_state->pending->release();
        m_state->pending = nullptr;
    }
}

DesktopStore::Mode DesktopStore::getMode() const { return m_state->mode; }

StoreConfirmLayer* DesktopStore::getPendingConfirmation() const {
    StoreConfirmLayer* layer = m_state->pending;
    // An overlay whose scene went away can never be answered.
    if (layer && (layer->isAnswered() || !layer->getParent())) return nullptr;
    return layer;
}

std::string DesktopStore::describeBuy(int pack) {
    if (pack < 0 || pack >= CConstants::COIN_PACK_COUNT) return std::string();
    char key[32];
    std::snprintf(key, sizeof key, "coinname_%d", CConstants::COIN_ADD[pack]);
    std::string name = CJSONParser::sharedJSONParser()->getStrRes(key);
    if (name.empty()) name = std::to_string(CConstants::COIN_ADD[pack]) + " coins";
    return question(name);
}

std::string DesktopStore::describePayForCoin(int index) {
    int coins = CNewShopLayer::getPackCoins(index);
    if (coins < 0) return std::string();
    std::string name = CJSONParser::sharedJSONParser()->getStrRes("coinpackname");
    const size_t at = name.find("%s");
    if (at == std::string::npos) return question(std::to_string(coins) + " coins");
    return question(name.replace(at, 2, std::to_string(coins)));
}

std::string DesktopStore::question(const std::string& packName) {
    // In the player's language; the English text stands in for a string table without it.
    std::string text = CJSONParser::sharedJSONParser()->getStrRes("storequestion");
    const size_t at = text.find("%s");
    if (at == std::string::npos) return std::string(kNoMoney) + "\n\nGet " + packName + "?";
    return text.replace(at, 2, packName);
}

namespace {

using StatePtr = std::shared_ptr<DesktopStore::State>;

// False when nothing can be asked now (another question is up, or there is no screen).
bool canAsk(const StatePtr& state) {
    // Grant and decline put nothing on screen, so they work without a running scene and never wait
    // for an earlier question.
    if (state->mode != DesktopStore::Mode::ASK) return true;
    StoreConfirmLayer* up = state->pending;
    if (up && !up->isAnswered() && up->getParent()) {
        BBLOG("store: another purchase is waiting for an answer");
        return false;
    }
    if (!bamboo::Director::getInstance()->getRunningScene()) {
        BBLOG("store: no screen to ask on");
        return false;
    }
    return true;
}

// Answers at once in grant and decline mode, else puts the question over the running scene.
void ask(const StatePtr& state, const std::string& question, const std::function<void(bool)>& answer) {
    switch (state->mode) {
        case DesktopStore::Mode::GRANT:
            BBLOG("store: granted without asking (--store grant)");
            answer(true);
            return;
        case DesktopStore::Mode::DECLINE:
            BBLOG("store: declined without asking (--store decline)");
            answer(false);
            return;
        case DesktopStore::Mode::ASK: break;
    }
    std::weak_ptr<DesktopStore::State> weak = state;
    StoreConfirmLayer* layer = StoreConfirmLayer::create(question, [weak, answer](bool yes) {
        BBLOG("store: the player said %s", yes ? "yes" : "no");
        answer(yes);
        if (auto s = weak.lock()) {
            if (s->pending) s->pending->release();
            s->pending = nullptr;
        }
    });
    bamboo::Scene* scene = bamboo::Director::getInstance()->getRunningScene();
    if (!layer || !scene) {
        BBLOG("store: cannot show the question; declined");
        answer(false);
        return;
    }
    if (state->pending) state->pending->release();
    layer->retain();
    state->pending = layer;
    scene->addChild(layer, DesktopStore::OVERLAY_Z);
    // Nodes must not outlive the director that runs them.
    bamboo::Director::getInstance()->addShutdownHook(state.get(), [weak] {
        if (auto s = weak.lock()) {
            if (s->pending) s->pending->release();
            s->pending = nullptr;
        }
    });
}

}  // namespace

void DesktopStore::buy(int pack, int order) {
    StatePtr state = m_state;
    bamboo::Director::getInstance()->performInMainThread([state, pack, order] {
        std::string question = describeBuy(pack);
        if (question.empty()) {
            BBLOG("store: no pack %d to buy; declined", pack);
            return;
        }
        // Coins that could not be kept would be paid for and lost.
        if (!CSaveNotice::purchasesCanBeKept()) return;
        if (!canAsk(state)) return;
        BBLOG("store: buy pack %d, order %d", pack, order);
        // Reported as a payment service reports it: wait, credit, stop waiting.
        CHostNatives::showWaitLayer();
        ask(state, question, [pack, order](bool yes) {
            if (yes) CHostNatives::addCoin(CConstants::COIN_ADD[pack], order);
            CHostNatives::hideWaitLayer();
            if (!yes) CToast::show(CJSONParser::sharedJSONParser()->getStrRes("purchasedeclined"));
        });
    });
}

void DesktopStore::payForCoin(int index) {
    StatePtr state = m_state;
    bamboo::Director::getInstance()->performInMainThread([state, index] {
        std::string question = describePayForCoin(index);
        if (question.empty()) {
            BBLOG("store: no pack %d for sale; declined", index);
            return;
        }
        if (!CSaveNotice::purchasesCanBeKept()) return;
        if (!canAsk(state)) return;
        BBLOG("store: pay for pack %d", index);
        ask(state, question, [index](bool yes) {
            if (yes)
                CHostNatives::paySuccess(index, 0);
            else
                CToast::show(CJSONParser::sharedJSONParser()->getStrRes("purchasedeclined"));
        });
    });
}

// Versus play on the board: the versus step (points, the 120-second clock, the end of the
// match, a lost connection), the attacks sent to the rival and those received from it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "App/NumberText.h"
#include "Board/CGameLayer.h"
#include "Fight/CFightModel.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CGameOverLayer.h"
#include "Screens/CMainMenu.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/ProgressTimer.h"
#include "bamboo/core/Sprite.h"

namespace {
constexpr int PROP_LOCK = 4, PROP_BANTOUCH = 5, PROP_UPROW = 6;
// Received attacks' sprites, sent ones', the ban picture and its countdown.
constexpr int TAG_LOCK_IN = 204, TAG_BANTOUCH_IN = 205, TAG_UPROW_IN = 206;
constexpr int TAG_LOCK_OUT = 254, TAG_BANTOUCH_OUT = 255, TAG_UPROW_OUT = 256;
constexpr int TAG_BAN_PICTURE = 300, TAG_BAN_COUNT = 301;
constexpr int Z_IN = 301, Z_OUT = 302;
constexpr float MATCH_SECONDS = 120;
// The shortest clock MOSSBELL_VERSUS_MATCH_SECONDS may set (tests play short matches).
constexpr float MIN_MATCH_SECONDS = 5;
// A ban counts down from this; the picture stays one tick longer than the digits show.
constexpr int BAN_COUNT_START = 8;
constexpr float IN_MOVE = 0.5f, IN_WAIT = 0.5f, OUT_MOVE = 1.0f, OUT_WAIT = 1.0f;
// Seconds the result may take after the match's own end: the server's grace, the lag of the
// lobby's start and the network.
constexpr float RESULT_GRACE = 10.0f;
constexpr int Z_NOTICE = 303;

// Turns a design coordinate into a layer position. With SCALE_X at 1.5 and POSITION_SCALE at 2, a
// design x of 540 becomes 405.
float dx(float x) { return x * CConstants::SCALE_X / CConstants::POSITION_SCALE; }
float dy(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

// Called on every step, so the text is compared first and the label is rebuilt only when the
// number has changed.
void setNumber(bamboo::LabelBMFont* label, int value) {
    if (!label) return;
    const std::string text = std::to_string(value);
    if (label->getString() != text) label->setString(text);
}
}  // namespace

void CGameLayer::setPoints(bamboo::LabelBMFont* label, int value, float room) {
    if (!label) return;
    const std::string text = std::to_string(value);
    if (label->getString() == text) return;
    label->setString(text);
    const float sx = CConstants::SCALE_X, sy = CConstants::SCALE_Y;
    const float width = label->getContentSize().width * sx;
    const float shrink = room > 0 && width > room ? room / width : 1.0f;
    label->setScale(sx * shrink, sy * shrink);
}

float CGameLayer::matchSeconds() {
    static const float seconds = [] {
        const char* value = std::getenv("MOSSBELL_VERSUS_MATCH_SECONDS");
        if (!value) return MATCH_SECONDS;
        // Plain decimals only, as on the command line.
        const bool decimal = number_text::isDecimal(value);
        const double v = decimal ? std::strtod(value, nullptr) : 0;
        if (!decimal || !(v >= MIN_MATCH_SECONDS && v <= MATCH_SECONDS)) {
            BBLOG("ignoring MOSSBELL_VERSUS_MATCH_SECONDS: \"%s\" is not a number of seconds from %g to %g",
                  value, MIN_MATCH_SECONDS, MATCH_SECONDS);
            return MATCH_SECONDS;
        }
        return static_cast<float>(v);
    }();
    return seconds;
}

void CGameLayer::fightProc(float dt) {
    CFightModel* model = CFightModel::sharedFightModel();
    if (!m_bAwaitingResult && !m_bPropPending && !m_receivedEffects.empty()) {
        m_bPropPending = true;
        m_iPropType = m_receivedEffects.front();
        m_receivedEffects.pop_front();
    }
    setPoints(m_pMyPointLabel, model->getSelfPoint(), m_fMyPointRoom);

    // Back from a lost connection: the server's clock of the match holds.
    const int serverLeft = model->takeServerTimeLeft();
    if (serverLeft >= 0 && !m_bAwaitingResult) m_fTimeLeft = static_cast<float>(serverLeft) / 1000.0f;
    const float t = m_fTimeLeft;
    const int before = static_cast<int>(t), after = static_cast<int>(t - dt);
    if (t > 0 && after < before) {
        const int shown = after < 0 ? 0 : after;
        setNumber(m_pTimeLabel, shown);
        if (m_pProgress)
            m_pProgress->setPercentage(static_cast<float>(shown * 100 / static_cast<int>(matchSeconds())));
    }

    if (m_bAwaitingResult) {
        // The clock runs on to the server's end of the match.
        m_fTimeLeft = t - dt > 0 ? t - dt : 0;
        m_fResultWait += dt;
    } else {
        const bool full = checkGameOver();
        m_fTimeLeft = t - dt;
        if (m_fTimeLeft < 1.0f) m_fTimeLeft = 0;
        // The local board is done; the result is the server's to give.
        if (m_fTimeLeft <= 0 || (full && m_bLastFull)) awaitResult();
        m_bLastFull = full;
    }
    setPoints(m_pRivalPointLabel, model->getRivalPoint(), m_fRivalPointRoom);
    showLinkNotice();

    // Finished means the server's final scores are in.
    switch (model->getState()) {
        case CFightModel::FIGHT_FINISHED: endMatch(); return;
        case CFightModel::FIGHT_DISCONNECTED:
            if (!m_pToast)
                toast(CJSONParser::sharedJSONParser()
                          ->getStrRes(model->resumeFailed() ? "resumefailed" : "networkerror")
                          .c_str());
            break;
        case CFightModel::FIGHT_KICKED:
            if (!m_pToast) toast(CJSONParser::sharedJSONParser()->getStrRes("kickedbyserver").c_str());
            break;
        default: break;
    }
    if (m_bAwaitingResult) {
        // Attacks that come now find a board that is done.
        model->takeAttacks();
        if (model->hasResult())
            endMatch();
        else if (m_fResultWait > m_fResultLimit)
            endMatchWithoutResult();
        return;
    }
    // The rival's attacks, once each and in the order they came.
    for (int prop : model->takeAttacks()) rivalUseProps(prop);
}

void CGameLayer::showLinkNotice() {
    CFightModel* model = CFightModel::sharedFightModel();
    // The board plays on under it; only which notice, if any, changes.
    const char* key = model->isReconnecting() ? "reconnecting"
                      : model->isRivalAway()  ? "rivalreconnecting"
                                              : "";
    if (m_linkNoticeKey == key) return;
    m_linkNoticeKey = key;
    if (m_pLinkNotice) m_pLinkNotice->removeFromParent();
    m_pLinkNotice = nullptr;
    if (!*key) return;
    const std::string text = CJSONParser::sharedJSONParser()->getStrRes(key);
    m_pLinkNotice = CDialogLayer::newDialog("alertbg.png", text.c_str(), bamboo::Color3B(0, 0, 0));
    if (!m_pLinkNotice) return;
    // Below the scores and the clock, which go on counting.
    m_pLinkNotice->setPosition(dx(80), dy(430));
    addChild(m_pLinkNotice, Z_NOTICE);
}

void CGameLayer::awaitResult() {
    if (m_bAwaitingResult) return;
    BBLOG("fightProc: the board is done with %.1f s left; waiting for the result", m_fTimeLeft);
    m_bAwaitingResult = true;
    m_fResultWait = 0;
    // The server ends the match a little after its clock runs out; a board that filled early
    // waits for the rest of the match too.
    m_fResultLimit = m_fTimeLeft + RESULT_GRACE;
    // The board stands as it is: a held piece goes down, nothing takes touches or moves.
    endDragPanda();
    m_iTouchEvent = -1;
    setPropsMenuOn(false);
    pauseNode(m_pBoardNode);
    const std::string text = CJSONParser::sharedJSONParser()->getStrRes("waitresult");
    m_pResultNotice = CDialogLayer::newDialog("alertbg.png", text.c_str(), bamboo::Color3B(0, 0, 0));
    if (m_pResultNotice) {
        m_pResultNotice->setPosition(dx(80), dy(400));
        addChild(m_pResultNotice, Z_NOTICE);
    }
}

void CGameLayer::endMatch() {
    pauseGame();
    m_bGameOver = true;
    m_bAwaitingResult = false;
    if (m_pResultNotice) m_pResultNotice->removeFromParent();
    m_pResultNotice = nullptr;
    CFightModel* model = CFightModel::sharedFightModel();
    CGameOverLayer::create(bamboo::Color4B(0, 0, 0, 128), model->getSelfPoint(), model->getRivalPoint());
}

void CGameLayer::endMatchWithoutResult() {
    BBLOG("fightProc: no result from the server after %.1f s", m_fResultWait);
    pauseGame();
    m_bGameOver = true;
    m_bAwaitingResult = false;
    if (m_pResultNotice) m_pResultNotice->removeFromParent();
    const std::string text = CJSONParser::sharedJSONParser()->getStrRes("noresult");
    m_pResultNotice = CDialogLayer::newDialog("alertbg.png", text.c_str(), bamboo::Color3B(0, 0, 0),
                                              CConstants::FONT_SIZE_DLG, this, "btn_ok.png", "btn_ok_s.png",
                                              menu_selector(CGameLayer::noResultCallback));
    if (!m_pResultNotice) return;
    m_pResultNotice->setPosition(dx(80), dy(400));
    addChild(m_pResultNotice, Z_NOTICE);
    // The layer is paused; its notice is what the player answers now.
    m_pResultNotice->resumeSchedulerAndActions();
}

void CGameLayer::noResultCallback(bamboo::Ref* sender) {
    if (m_pResultNotice && m_pResultNotice->getMenu()) m_pResultNotice->getMenu()->setEnabled(false);
    CScreenLinks::startOver(CMainMenu::scene());
}

void CGameLayer::rivalUseProps(int type) {
    // Attacks act only in mode 1; in any other mode they are dropped without a log line.
    if (CConstants::MODE != 1) return;
    switch (type) {
        case PROP_LOCK: doPropsLock(); break;
        case PROP_BANTOUCH: doPropsBanTouch(); break;
        case PROP_UPROW: doPropsUpRow(); break;
        default: BBLOG("rivalUseProps: no attack %d", type); break;
    }
}

namespace {
// An attack's sprite at design (x, y), anchored at its bottom-left corner.
bamboo::Sprite* attackSprite(const char* frame, float x, float y) {
    bamboo::Sprite* s = bamboo::Sprite::createWithSpriteFrameName(frame);
    // With the anchor in the corner, the positions given to attackSprite and to the moves are
    // those of the sprite's left and bottom edges, not of its middle.
    s->setAnchorPoint(bamboo::Vec2(0, 0));
    s->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    s->setPosition(dx(x), dy(y));
    return s;
}
}  // namespace

// ---- received ----

namespace {
// Flies a received attack's sprite from the rival's corner to the middle of the board.
void flyIn(CGameLayer* layer, const char* frame, int tag, bamboo::SEL_CallFunc then) {
    bamboo::Sprite* s = attackSprite(frame, 540, 840);
    const float centre = layer->m_winSize.width / 2 - s->getContentSize().width / 2;
    layer->addChild(s, Z_IN, tag);
    // The sequence does not remove the sprite. That is left to the callback, which finds it by the
    // tag given here.
    s->runAction(bamboo::Sequence::create(bamboo::MoveTo::create(IN_MOVE, bamboo::Vec2(centre, dy(400))),
                                          bamboo::DelayTime::create(IN_WAIT),
                                          bamboo::CallFunc::create(layer, then)));
}

void flyOut(CGameLayer* layer, const char* frame, int tag, bamboo::SEL_CallFunc then) {
    bamboo::Sprite* s = attackSprite(frame, 45, 770);
    layer->addChild(s, Z_OUT, tag);
    s->runAction(bamboo::Sequence::create(bamboo::MoveTo::create(OUT_MOVE, bamboo::Vec2(dx(540), dy(770))),
                                          bamboo::DelayTime::create(OUT_WAIT),
                                          bamboo::CallFunc::create(layer, then)));
}
}  // namespace

void CGameLayer::doPropsLock() {
    flyIn(this, "item_lock.png", TAG_LOCK_IN, callfunc_selector(CGameLayer::cfFinishPropsLock));
}

void CGameLayer::doPropsBanTouch() {
    flyIn(this, "item_bantouch.png", TAG_BANTOUCH_IN, callfunc_selector(CGameLayer::showBanTouch));
}

void CGameLayer::doPropsUpRow() {
    flyIn(this, "item_uprow.png", TAG_UPROW_IN, callfunc_selector(CGameLayer::cfFinishUpRow));
}

void CGameLayer::showBanTouch() {
    m_iBanCountdown = BAN_COUNT_START;
    removeChildByTag(TAG_BANTOUCH_IN);
    // A second ban during a ban starts the count again with a fresh picture.
    unschedule(schedule_selector(CGameLayer::countDown));
    removeChildByTag(TAG_BAN_PICTURE);
    removeChildByTag(TAG_BAN_COUNT);

    const float half = m_winSize.width / 2;
    bamboo::Sprite* picture = bamboo::Sprite::createWithSpriteFrameName("bantouch.png");
    picture->setAnchorPoint(bamboo::Vec2(0.5f, 0));
    picture->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    picture->setPosition(half, dy(300));
    addChild(picture, Z_IN, TAG_BAN_PICTURE);

    m_pBanCountLabel = bamboo::LabelBMFont::create("7", "coutdown_number.fnt");
    m_pBanCountLabel->setAnchorPoint(bamboo::Vec2(0.5f, 0));
    m_pBanCountLabel->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    m_pBanCountLabel->setPosition(half, dy(700));
    addChild(m_pBanCountLabel, Z_IN, TAG_BAN_COUNT);

    setPropsMenuOn(false);
    m_bBanTouch = true;
    // A piece held when the ban lands goes down where it is, as if the finger had lifted.
    endDragPanda();
    m_iTouchEvent = -1;
    schedule(schedule_selector(CGameLayer::countDown), 1.0f);
}

void CGameLayer::countDown(float dt) {
    m_iBanCountdown -= 1;
    // Zero is still shown for a full tick. Starting from 8, the eighth tick writes 0 and the ninth
    // gives -1 and ends the ban, about 9 seconds after showBanTouch.
    if (m_iBanCountdown < 0) {
        unschedule(schedule_selector(CGameLayer::countDown));
        cfFinishPropsBanTouch();
        return;
    }
    if (m_pBanCountLabel) m_pBanCountLabel->setString(std::to_string(m_iBanCountdown));
}

// Undoes showBanTouch. It leaves the timer alone, as countDown has unscheduled itself before
// calling. The label pointer is cleared because the label has just been removed from the layer,
// and countDown tests it before use.
void CGameLayer::cfFinishPropsBanTouch() {
    m_bBanTouch = false;
    setPropsMenuOn(true);
    removeChildByTag(TAG_BAN_PICTURE);
    removeChildByTag(TAG_BAN_COUNT);
    m_pBanCountLabel = nullptr;
}

// ---- sent ----

void CGameLayer::doRivalPropsLock() {
    flyOut(this, "item_lock.png", TAG_LOCK_OUT, callfunc_selector(CGameLayer::cfRivalFinishPropsLock));
}

void CGameLayer::doRivalPropsBanTouch() {
    flyOut(this, "item_bantouch.png", TAG_BANTOUCH_OUT,
           callfunc_selector(CGameLayer::cfRivalFinishPropsBanTouch));
}

void CGameLayer::doRivalPropsUpRow() {
    flyOut(this, "item_uprow.png", TAG_UPROW_OUT, callfunc_selector(CGameLayer::cfRivalFinishUpRow));
}

// For the sender an attack is only a picture: these three callbacks take the sprite away and
// change nothing on the player's own board.
void CGameLayer::cfRivalFinishPropsLock() { removeChildByTag(TAG_LOCK_OUT); }
void CGameLayer::cfRivalFinishPropsBanTouch() { removeChildByTag(TAG_BANTOUCH_OUT); }
void CGameLayer::cfRivalFinishUpRow() { removeChildByTag(TAG_UPROW_OUT); }

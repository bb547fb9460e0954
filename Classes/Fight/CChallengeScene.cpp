/*
 * Runs the versus lobby, where the player picks props, waits for a rival, declares ready and is
 * taken into the game. init() builds the widgets, then either keeps the rival of the last match or
 * has the fight client find a table. After that the scene follows the match by polling the shared
 * CFightModel, while its buttons act through CFightClient. Coins are spent and props handed over
 * only in startFight(), once the model reports a start. Polling stops on a lost connection, a
 * kick, a start or leaving, and changeRivalCallback() is the way back into it.
 */
#include "Fight/CChallengeScene.h"

#include <mutex>
#include <string>

#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "Board/CGameScene.h"
#include "Data/CGameData.h"
#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "Fight/CFightClientCallback.h"
#include "Fight/CFightModel.h"
#include "Fight/CNetwork.h"
#include "Fight/CPlayerId.h"
#include "Fight/CWaitingRivalLayer.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "fight.pb.h"

const float CChallengeScene::POLL_INTERVAL = 0.5f;
const float CChallengeScene::TOAST_TIME = 1.5f;

namespace {
constexpr float NUMBER_SCALE = 0.7f;
constexpr float GRASS_PAUSE = 0.5f;
// Background, decoration, content and overlay order the widgets. The toast, the unreachable dialog
// and the waiting layer are children of the scene itself, where the base layer sits at 0, so
// Z_DIALOG puts them above all of its widgets.
constexpr int Z_BACKGROUND = -1, Z_DECORATION = 0, Z_CONTENT = 301, Z_OVERLAY = 302, Z_DIALOG = 303;
const bamboo::Vec2 BOTTOM_LEFT(0, 0), BOTTOM_MIDDLE(0.5f, 0), LEFT_MIDDLE(0, 0.5f);
const bamboo::Color3B RED(255, 0, 0), BLACK(0, 0, 0), WHITE(255, 255, 255);

// `index` is the prop's number in the player's record and in m_pToggle. `descrKey` points at the
// CConstants variable instead of copying its value, so the key is read at the time of use and does
// not depend on the order in which static objects are initialised.
struct PropSlot {
    int index;
    const char* off;
    const char* on;
    const char* const* descrKey;
};
// Left to right: up-row, ban-touch, lock, wand.
const PropSlot SLOTS[4] = {
    {6, "props_uprow.png", "props_uprow_s.png", &CConstants::KEY_ITEM_UPROWDESCR},
    {5, "props_bantouch.png", "props_bantouch_s.png", &CConstants::KEY_ITEM_BANTOUCHDESCR},
    {4, "props_lock.png", "props_lock_s.png", &CConstants::KEY_ITEM_LOCKDESCR},
    {3, "props_wand.png", "props_wand_s.png", &CConstants::KEY_ITEM_WANDDESCR},
};

std::string text(const char* key) { return CJSONParser::sharedJSONParser()->getStrRes(key); }

// A null sprite is ignored, and an unknown frame name leaves the picture that is already showing.
void showFrame(bamboo::Sprite* sprite, const char* frame) {
    if (!sprite) return;
    if (bamboo::SpriteFrame* f = bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame))
        sprite->setSpriteFrame(f);
}

// `x` is the middle of the name, not its left edge, so names of different lengths stay centred
// over their plates.
bamboo::LabelTTF* nameLabel(const char* name, float x, float y) {
    bamboo::LabelTTF* label =
        bamboo::LabelTTF::create(name, CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_USER_NAME);
    label->setColor(BLACK);
    label->setAnchorPoint(BOTTOM_MIDDLE);
    label->setPosition(CLayout::point(x, y));
    return label;
}

// The one listener of the process; the fight client keeps using it across lobbies.
CFightClientCallback* sharedCallback() {
    // Made on first use and never deleted here, so it outlives the lobby that registered it.
    static CFightClientCallback* callback = new CFightClientCallback();
    return callback;
}
}  // namespace

CChallengeScene* CChallengeScene::create() {
    CChallengeScene* p = new CChallengeScene();
    // A scene that fails to build is deleted at once and the caller gets null; otherwise the
    // autorelease pool takes over the reference from `new`.
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

// The widgets come first and polling last, because poll() writes to the sprites and labels made
// here.
bool CChallengeScene::init() {
    if (!bamboo::Scene::init()) return false;
    setSceneName("versus_lobby");
    const bamboo::Size win = bamboo::Director::getInstance()->getWinSize();
    const float half = win.width / 2;
    auto at = [](float x, float y) { return CLayout::point(x, y); };
    auto atHalf = [half](float y) { return bamboo::Vec2(half, CLayout::lengthY(y)); };

    m_pBaseLayer = bamboo::Layer::create();
    bamboo::Layer* base = m_pBaseLayer;
    base->addChild(CLayout::sprite("challenge_waiting_label_back.png", BOTTOM_LEFT, 0, 720), Z_CONTENT);
    // The banner sits 10 higher than the classic lobby's, and so does the title in its middle.
    base->addChild(CLayout::spriteAt("challenge_title.png", BOTTOM_MIDDLE, atHalf(760)), Z_CONTENT);
    base->addChild(CLayout::spriteAt("challenge_head_back.png", BOTTOM_MIDDLE, atHalf(70)), Z_DECORATION);
    m_pMyHead = CLayout::addSprite(base, "vs_myhead_medium.png", BOTTOM_LEFT, 68, 124, Z_CONTENT);
    m_pRivalHead = CLayout::addSprite(base, "challenge_head_medium.png", BOTTOM_LEFT, 468, 124, Z_CONTENT);
    m_pMyState = CLayout::addSprite(base, "challenge_waiting.png", BOTTOM_LEFT, 80, 194, Z_CONTENT);
    m_pRivalState = CLayout::addSprite(base, "challenge_waiting.png", BOTTOM_LEFT, 480, 194, Z_CONTENT);
    CLayout::addSprite(base, "challenge_name_background.png", BOTTOM_LEFT, 48, 88, Z_DECORATION);
    CLayout::addSprite(base, "challenge_name_background.png", BOTTOM_LEFT, 452, 88, Z_DECORATION);
    CGameData* data = CGameData::sharedGameData();
    m_pMyName = nameLabel(data->getUserName(), 125, 95);
    base->addChild(m_pMyName, Z_CONTENT);
    // A single space stands for "no rival"; showNoRival() compares with the same string.
    m_pRivalName = nameLabel(" ", 530, 95);
    base->addChild(m_pRivalName, Z_CONTENT);

    CLayout::addSprite(base, "props_background.png", BOTTOM_LEFT, 0, 250, Z_DECORATION);
    m_pDescrBg = CLayout::addSprite(base, "props_descr_background.png", BOTTOM_LEFT, 65, 419, Z_CONTENT);
    base->addChild(createDescription(419), Z_CONTENT);

    std::vector<bamboo::MenuItem*> items;
    // Same order as SLOTS, since the loop below pairs the two by position: handlers[0] serves
    // SLOTS[0], the up-row prop with index 6.
    const bamboo::SEL_MenuHandler handlers[4] = {
        menu_selector(CChallengeScene::upRowCallback), menu_selector(CChallengeScene::banTouchCallback),
        menu_selector(CChallengeScene::lockCallback), menu_selector(CChallengeScene::wandCallback)};
    for (int slot = 0; slot < 4; ++slot) {
        const PropSlot& s = SLOTS[slot];
        items.push_back(addPropSlot(base, s.index, s.off, s.on, handlers[slot], m_fPropX[slot], 546));
    }
    m_normalColour = m_pPriceLabel[6]->getColor();

    bamboo::Sprite* coinBar =
        CLayout::addSprite(base, "coin_background.png", BOTTOM_LEFT, 83, 304, Z_CONTENT);
    CLayout::addSprite(base, "coin_icon.png", BOTTOM_LEFT, 86, 307, Z_CONTENT);
    // The numbers sit in the middle of their bars, whatever the font's line height.
    const float barHalf = coinBar->getContentSize().height * CConstants::SCALE_Y / 2;
    m_pCoinLabel = numberLabel(data->getCoin(), LEFT_MIDDLE, at(200, 304) + bamboo::Vec2(0, barHalf));
    base->addChild(m_pCoinLabel, Z_CONTENT);
    CLayout::addSprite(base, "coin_background.png", BOTTOM_LEFT, 86, 360, Z_CONTENT);
    CLayout::addSprite(base, "coin_cost.png", BOTTOM_LEFT, 95, 365, Z_CONTENT);
    m_pCostLabel = numberLabel(0, LEFT_MIDDLE, at(200, 360) + bamboo::Vec2(0, barHalf));
    base->addChild(m_pCostLabel, Z_CONTENT);

    bamboo::MenuItem* getCoin =
        CLayout::button("coin_getcoin.png", "coin_getcoin_s.png", this,
                        menu_selector(CChallengeScene::getCoinCallback), BOTTOM_LEFT, 390, 310);
    getCoin->setScale(NUMBER_SCALE * CConstants::SCALE_X, NUMBER_SCALE * CConstants::SCALE_Y);
    bamboo::MenuItem* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CChallengeScene::returnCallback), BOTTOM_LEFT, 10, 10);
    bamboo::MenuItem* start =
        CLayout::button("challenge_startfight.png", "challenge_startfight_s.png", this,
                        menu_selector(CChallengeScene::startFightCallback), BOTTOM_MIDDLE, 0, 100);
    // The x of 0 given above is only a placeholder. The button's anchor is its bottom middle, so
    // half the window width centres it.
    start->setPositionX(half);
    m_pChangeRivalItem =
        CLayout::button("challenge_changerival.png", "challenge_changerival_s.png", this,
                        menu_selector(CChallengeScene::changeRivalCallback), BOTTOM_LEFT, 420, 10);
    items.push_back(getCoin);
    items.push_back(back);
    m_pBackItem = back;
    items.push_back(start);
    items.push_back(m_pChangeRivalItem);
    m_pMenu = bamboo::Menu::createWithArray(items);
    m_pMenu->setPosition(0, 0);
    base->addChild(m_pMenu, Z_CONTENT, TAG_MENU);

    bamboo::Sprite* grass = bamboo::Sprite::create();
    grass->setAnchorPoint(BOTTOM_LEFT);
    grass->setPosition(0, 0);
    grass->setScale(CConstants::SCALE);
    base->addChild(grass, Z_BACKGROUND);
    // Without the animation the grass is not set moving, and the lobby still opens.
    if (bamboo::ActionInterval* wave = CAnimateFactory::getAnimateByName("mainmenu_grass"))
        grass->runAction(bamboo::RepeatForever::create(
            bamboo::Sequence::create(wave, bamboo::DelayTime::create(GRASS_PAUSE))));

    // Stays empty until refreshOnlineLabel() sees a count above 0.
    m_pOnlineLabel = bamboo::LabelTTF::create("", CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_CHALLENGE);
    m_pOnlineLabel->setColor(WHITE);
    m_pOnlineLabel->setAnchorPoint(LEFT_MIDDLE);
    m_pOnlineLabel->setPosition(at(350, 740));
    base->addChild(m_pOnlineLabel, Z_OVERLAY);

    bamboo::Sprite* bg = bamboo::Sprite::createWithSpriteFrameName("helpabout_back.jpg");
    bg->setAnchorPoint(BOTTOM_LEFT);
    bg->setScale(CConstants::SCALE);
    bg->setPosition(CLayout::point(0, -CLayout::LIFT));
    addChild(bg, Z_BACKGROUND);
    addChild(m_pBaseLayer, 0);

    CFightModel* model = CFightModel::sharedFightModel();
    CFightClient* fc = CFightClient::sharedFightClient();
    // A rival still in the model means the same two players go on, so no table is asked for.
    // returnCallback() resets the model, which is why a lobby opened after it takes the other
    // branch.
    if (model->hasRival()) {
        // Back from a match through retry: same table, same rival, a new match to get ready for.
        std::lock_guard<std::recursive_mutex> lock(fc->getLock());
        model->setRivalState(NOT_READY);
        model->setRivalPoint(0);
        model->takeAttacks();
        // The last match's end is over; the states of the two players decide again.
        model->leaveFinished();
    } else {
        // Done before a table is asked for, so that news of the new table is not wiped by the
        // reset.
        model->reset();
        if (CWaitingRivalLayer* waiting = CWaitingRivalLayer::create(this)) addChild(waiting, Z_DIALOG);
        bool first = false;
        {
            // The lock covers just the look at the pointer and is let go before the calls below.
            // The scene holds it around each getClient() and getTable() call.
            std::lock_guard<std::recursive_mutex> lock(fc->getLock());
            first = fc->getClient() == nullptr;
        }
        // Player and listener are set up only while the fight client has no player; later lobbies
        // reuse them.
        if (first) {
            const char* id = CPlayerId::assignTo(data);
            fc->setClient(new CClient(id, data->getUserName(), 0, 1));
            fc->setListener(sharedCallback());
        }
        bool seated = false;
        {
            std::lock_guard<std::recursive_mutex> lock(fc->getLock());
            seated = fc->getTable() != nullptr;
        }
        // Still connected after a match left through the main menu: the old table's rival is
        // forgotten, so look for a table anew rather than wait at the old one.
        if (seated && CNetwork::sharedNetwork()->isConnected())
            fc->changeTable();
        else
            fc->connectConfiguredServer();
    }
    startPolling();
    return true;
}

void CChallengeScene::startPolling() {
    // changeRivalCallback() may get here with the poll still running. Removing it first leaves one
    // poll with a fresh interval.
    unschedule(schedule_selector(CChallengeScene::poll));
    schedule(schedule_selector(CChallengeScene::poll), POLL_INTERVAL);
    m_bPolling = true;
}

void CChallengeScene::stopPolling() {
    unschedule(schedule_selector(CChallengeScene::poll));
    m_bPolling = false;
}

void CChallengeScene::refreshOnlineLabel() {
    const int count = CFightModel::sharedFightModel()->getOnlineCount();
    // A count of 0 or less leaves the label as it is, so the last known number stays on screen.
    if (count <= 0 || !m_pOnlineLabel) return;
    const std::string shown = text("online") + std::to_string(count);
    if (m_pOnlineLabel->getString() != shown) m_pOnlineLabel->setString(shown);
}

// Runs every half second and draws the state it finds, not the change that led to it. Each case
// must therefore bear being repeated, which is why labels are compared before they are set and the
// dialogs are guarded by their pointers.
void CChallengeScene::poll(float dt) {
    refreshOnlineLabel();
    CFightModel* model = CFightModel::sharedFightModel();
    switch (model->getState()) {
        case CFightModel::FIGHT_NO_RIVAL: showNoRival(); break;
        case CFightModel::FIGHT_RIVAL_IN: {
            showFrame(m_pRivalHead, "vs_rivalhead_medium.png");
            const std::string name = shownRivalName(model->getRivalName());
            // An empty name is drawn as a space, the same as no rival.
            if (m_pRivalName->getString() != name) m_pRivalName->setString(name.empty() ? " " : name);
            const bool ready = model->getState(CFightModel::PLAYER_RIVAL) == READY;
            showFrame(m_pRivalState, ready ? "challenge_ready.png" : "challenge_waiting.png");
            break;
        }
        case CFightModel::FIGHT_BOTH_READY:
            showFrame(m_pMyState, "challenge_ready.png");
            showFrame(m_pRivalState, "challenge_ready.png");
            break;
        // Only the server's start opens a game; a match still running from before (the board
        // that filled first) is left to end.
        case CFightModel::FIGHT_PLAYING:
            if (model->takeMatchStart()) startFight();
            break;
        // A finished match has nothing to show in the lobby; leaving that state lets a later poll
        // draw where the two players stand now.
        case CFightModel::FIGHT_FINISHED: model->leaveFinished(); break;
        case CFightModel::FIGHT_DISCONNECTED:
            BBLOG("UI_DISCONNECT");
            // Polling rests while the player decides; trying again restarts it through
            // changeRivalCallback().
            stopPolling();
            showUnreachable();
            break;
        case CFightModel::FIGHT_KICKED:
            // While another toast is up nothing happens here and polling goes on, so a later poll
            // shows the message once that toast has gone. Polling stops only when the message has
            // been handed over, which keeps it from coming back every half second.
            if (!m_pToast) {
                toast(text("kickedbyserver").c_str());
                stopPolling();
            }
            break;
        default: break;
    }
}

// A menu handler receives no prop number, so each prop has its own; the numbers must match the
// indexes in SLOTS.
void CChallengeScene::wandCallback(bamboo::Ref* sender) { propCallback(3); }
void CChallengeScene::lockCallback(bamboo::Ref* sender) { propCallback(4); }
void CChallengeScene::banTouchCallback(bamboo::Ref* sender) { propCallback(5); }
void CChallengeScene::upRowCallback(bamboo::Ref* sender) { propCallback(6); }

// Finds the prop's slot for its description key and leaves the rest to CPropLobby. An index
// without a slot here is ignored.
void CChallengeScene::propCallback(int index) {
    const PropSlot* slot = nullptr;
    for (const PropSlot& s : SLOTS)
        if (s.index == index) slot = &s;
    if (!slot) return;
    CPropLobby::propCallback(index, *slot->descrKey);
}

// Declares the player ready but does not open the game; that waits until poll() finds a match
// start. The check below refuses a dead connection only: one still being made is not connected but
// not idle either, and passes.
void CChallengeScene::startFightCallback(bamboo::Ref* sender) {
    // Ready means nothing without a server to tell.
    if (CFightModel::sharedFightModel()->getState() == CFightModel::FIGHT_DISCONNECTED ||
        (!CNetwork::sharedNetwork()->isConnected() && CNetwork::sharedNetwork()->isIdle())) {
        stopPolling();
        showUnreachable();
        return;
    }
    CFightClient* fc = CFightClient::sharedFightClient();
    fc->changeState(READY);
    {
        std::lock_guard<std::recursive_mutex> lock(fc->getLock());
        // The fight client may have no player yet, hence the null check. The player's own record
        // of being ready is set beside the message sent above.
        if (CClient* me = fc->getClient()) me->playState = READY;
    }
    showFrame(m_pMyState, "challenge_ready.png");
}

void CChallengeScene::startFight() {
    // The flag is not cleared again in this scene, so one lobby takes the cost and hands out the
    // props once.
    if (m_bStarted) return;
    m_bStarted = true;
    stopPolling();
    CGameData* data = CGameData::sharedGameData();
    // Paid here and not when a prop is picked, so leaving the lobby costs nothing. The loop below
    // then adds the goods: a player holding 2 wands who picked one enters the game with 3.
    data->subCoin(m_iCost);
    // One more of each picked prop, on top of what the player holds.
    for (const PropSlot& s : SLOTS)
        if (m_pToggle[s.index]->getSelectedIndex() == 1)
            data->setPropsNum(s.index, data->getPropsNum(s.index) + 1);
    // Keeps the buttons from acting while the scenes change.
    m_pMenu->setEnabled(false);
    // Set before CGameScene::create(), so the mode is in place while the game scene is being
    // built.
    CConstants::MODE = 1;
    CScreenLinks::startOver(CGameScene::create());
}

// Serves the button and also cfTryAgain(), which passes null, so `sender` must stay unused. An
// open connection is kept and only the table changes; without one, the client connects anew.
void CChallengeScene::changeRivalCallback(bamboo::Ref* sender) {
    if (CWaitingRivalLayer* waiting = CWaitingRivalLayer::create(this)) addChild(waiting, Z_DIALOG);
    // Needed because a lost connection or a kick has stopped the poll.
    startPolling();
    BBLOG("challengescenen changgerivalcallback");
    // The old rival and state must go before the new request. Otherwise the restarted poll could
    // find the old disconnected state again and bring the dialog back.
    CFightModel::sharedFightModel()->reset();
    CFightClient* fc = CFightClient::sharedFightClient();
    {
        std::lock_guard<std::recursive_mutex> lock(fc->getLock());
        // Being ready applied to the old rival and must not carry over to the next one.
        if (CClient* me = fc->getClient()) me->playState = NOT_READY;
    }
    if (CNetwork::sharedNetwork()->isConnected()) {
        BBLOG("changeTabel");
        fc->changeTable();
    } else {
        BBLOG("reconnect");
        fc->connectConfiguredServer();
    }
    showFrame(m_pMyState, "challenge_waiting.png");
    // Clears the rival's side at once instead of up to half a second later at the next poll.
    showNoRival();
}

void CChallengeScene::showNoRival() {
    showFrame(m_pRivalState, "challenge_waiting.png");
    showFrame(m_pRivalHead, "challenge_head_medium.png");
    if (m_pRivalName->getString() != " ") m_pRivalName->setString(" ");
}

// m_pUnreachable doubles as the sign that the dialog is up, so repeated calls show one dialog. OK
// leads to tryAgainCallback(), Cancel to returnCallback().
void CChallengeScene::showUnreachable() {
    if (m_pUnreachable) return;
    setButtonIsClickable(false);
    m_pUnreachable = CDialogLayer::newDialog(
        "alertbg.png", text("serverunreachable").c_str(), BLACK, CConstants::FONT_SIZE_DLG,
        bamboo::TextHAlignment::CENTER, this, "btn_ok.png", "btn_ok_s.png",
        menu_selector(CChallengeScene::tryAgainCallback), "btn_cancel.png", "btn_cancel_s.png",
        menu_selector(CChallengeScene::returnCallback));
    if (!m_pUnreachable) return;
    m_pUnreachable->setPosition(CLayout::point(80, 400));
    addChild(m_pUnreachable, Z_DIALOG);
}

void CChallengeScene::tryAgainCallback(bamboo::Ref* sender) {
    if (!m_pUnreachable) return;
    m_pUnreachable->removeFromParent();
    // Cleared so that a new failure can open the dialog again and cfRemoveDialog() may give the
    // buttons back.
    m_pUnreachable = nullptr;
    // The first try runs at once; further ones come from the timer.
    cfTryAgain(0);
}

void CChallengeScene::cfTryAgain(float dt) {
    // The failed connection's thread may still be closing; a connect now would be ignored.
    if (!CNetwork::sharedNetwork()->isIdle()) {
        // Schedules itself again until the network is idle. If closing takes 0.25 s, the tries
        // fall at about 0, 0.1, 0.2 and 0.3 s, and the last one connects.
        scheduleOnce(schedule_selector(CChallengeScene::cfTryAgain), 0.1f);
        return;
    }
    // The buttons have been off since the dialog opened and come back only now, so no press can
    // interfere with the wait.
    setButtonIsClickable(true);
    changeRivalCallback(nullptr);
}

void CChallengeScene::returnCallback(bamboo::Ref* sender) {
    m_pMenu->setEnabled(false);
    // Stopped before disconnecting, so that no later poll takes the wanted disconnect for a lost
    // connection and opens the dialog over the leaving scene.
    stopPolling();
    CFightClient::sharedFightClient()->disconnectServer();
    CFightModel::sharedFightModel()->reset();
    CScreenLinks::startOver(CMainMenu::scene());
}

// Shows a message for TOAST_TIME with the buttons off. A toast already on screen takes the new
// text instead of a second one being stacked on it.
void CChallengeScene::toast(const char* message) {
    if (!message) return;
    setButtonIsClickable(false);
    if (m_pToast) {
        m_pToast->setText(message);
    } else {
        m_pToast = CDialogLayer::newDialog("alertbg.png", message, RED);
        if (!m_pToast) return;
        m_pToast->setPosition(CLayout::point(80, 400));
        addChild(m_pToast, Z_DIALOG);
    }
    // Restarts the countdown: a second message 1 s after the first stays until 2.5 s, not 1.5 s.
    unschedule(schedule_selector(CChallengeScene::cfRemoveDialog));
    scheduleOnce(schedule_selector(CChallengeScene::cfRemoveDialog), TOAST_TIME);
}

// Replaces one fixed English name with the text in the player's language and falls back to the
// name itself when that text is empty. The match is exact, so any other spelling is shown as it
// came.
std::string CChallengeScene::shownRivalName(const std::string& name) {
    static const char* const PRACTICE_RIVAL = "Practice rival";
    if (name != PRACTICE_RIVAL) return name;
    const std::string shown = CJSONParser::sharedJSONParser()->getStrRes("practicerival");
    return shown.empty() ? name : shown;
}

bool CChallengeScene::onKeyBack() {
    // A toast is an overlay too: Back takes it away before it would go by itself.
    if (!m_pToast) return CPropLobby::onKeyBack();
    // The timer has to go before the direct call below, or it could fire later and cut short a
    // newer toast.
    unschedule(schedule_selector(CChallengeScene::cfRemoveDialog));
    cfRemoveDialog(0);
    return true;
}

void CChallengeScene::cfRemoveDialog(float dt) {
    if (m_pToast) {
        m_pToast->removeFromParent();
        m_pToast = nullptr;
    }
    // The unreachable dialog needs the buttons behind it to stay off, even when a toast over it
    // ends.
    if (!m_pUnreachable) setButtonIsClickable(true);
}

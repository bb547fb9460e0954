/*
 * Builds the rank screen and drives its three exchanges with the service: posting the best score,
 * fetching the global list and fetching a row's replay. Each exchange raises the waiting overlay,
 * sends a request and finishes in an on...Complete method, which updates the screen, starts the
 * replay or shows the tips. Slider touches and list drags both go through moveLayer to
 * scrollShownList, which turns the thumb's y into the list's position and has the list clip its
 * rows again. The global list's visible flag decides which tab counts as shown. A name refused
 * with 403 waits in m_strTakenName until update finds a different stored name and posts again.
 */
#include "Rank/CRankLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CJSONParser.h"
#include "Data/CGameData.h"
#include "Rank/CRankItemLayer.h"
#include "Rank/CRankItemListGlobalLayer.h"
#include "Rank/CRankItemListLayer.h"
#include "Rank/CRankPost.h"
#include "Rank/CRankResponse.h"
#include "Replay/CPlayerKey.h"
#include "Replay/CReplayWatch.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CScreenLinks.h"
#include "Screens/CWaitingLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Scale9Sprite.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/Touch.h"
#include "bamboo/services/HttpClient.h"
#include "bamboo/services/HttpRequest.h"
#include "bamboo/services/HttpResponse.h"

const char* const CRankLayer::POSTSCORE_URL = "/vardo/api/rank/uploadScore";
const char* const CRankLayer::GETRANKLIST_URL = "/vardo/api/rank/mossbell/200";
// Ends in a slash because getReplay appends the encoded name directly.
const char* const CRankLayer::REPLAY_URL = "/vardo/api/rank/mossbell/replay/";
const char* const CRankLayer::GAME_NAME = "mossbell";

namespace {
// The dialog level lies above the content level, so tips, name entry and waiting overlay are drawn
// over the menu.
constexpr int Z_BACKGROUND = -1, Z_PANEL = 0, Z_CONTENT = 301, Z_DIALOG = 303;
constexpr float LIST_X = 75, LIST_Y = 610;
// The thumb's y runs from 150 to 624, a travel of 474 design units that stands for the whole
// scroll range of a list.
constexpr float SLIDER_X = 550, SLIDER_BOTTOM = 150, SLIDER_TOP = 624;
// The column that accepts slider touches. Its left edge is also the right limit of the list's
// touch area, so one touch cannot be both.
constexpr float SLIDER_TOUCH_LEFT = 520, SLIDER_TOUCH_RIGHT = 590;
// A finger that moves less than this (design units) between down and up taps a row.
constexpr float TAP_SLOP = 12;
// Design height of the list window the slider pages through.
constexpr float VIEW_HEIGHT = 450;
constexpr float GRASS_PAUSE = 0.5f;
// The tab not shown is dimmed to this; the shown one stands out by TAB_OUT design units.
const bamboo::Color3B TAB_DIMMED(140, 140, 140);
constexpr float TAB_OUT = 8;
// The backing that keeps "My rank"'s value readable over the grass.
constexpr float MYRANK_BACK_X = 480, MYRANK_BACK_Y = 14, MYRANK_BACK_W = 110, MYRANK_BACK_H = 50;
const bamboo::Vec2 BOTTOM_LEFT(0, 0), BOTTOM_MIDDLE(0.5f, 0), BOTTOM_RIGHT(1, 0);

// Points per vertical design unit: multiply to go from design y to layer points, divide to come
// back.
float scaleY() { return CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

// A transfer that brought an answer the service meant as success. An error status counts as
// a failure even with a JSON body: otherwise a refused post would be recorded as done.
bool answered(bamboo::HttpResponse* response) {
    // The null test comes first, so callers may pass on whatever the client handed them.
    if (!response || !response->isSucceed()) {
        BBLOG("response failed");
        BBLOG("error buffer: %s", response ? response->getErrorBuffer().c_str() : "no response");
        return false;
    }
    BBLOG("response code: %ld", response->getResponseCode());
    const long code = response->getResponseCode();
    // 200 and 204 pass; 304, 403 and 500 do not, even though their transfer succeeded.
    return code >= 200 && code < 300;
}

// Turns rows into [name, score, rank] arrays for the summary, reading the texts on screen. It
// stops at the first null row, so the result can be shorter than count.
Json::Value rowsOf(int count, const std::function<CRankItemLayer*(int)>& item) {
    Json::Value rows(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        CRankItemLayer* row = item(i);
        if (!row) break;
        Json::Value r(Json::arrayValue);
        r.append(row->getName());
        // atoi gives 0 for a text that does not start with a number.
        r.append(std::atoi(row->getScoreText().c_str()));
        r.append(std::atoi(row->getRankText().c_str()));
        rows.append(r);
    }
    return rows;
}
}  // namespace

// The layer is autoreleased only after init succeeds; a failed one is deleted here and the caller
// gets null.
CRankLayer* CRankLayer::create() {
    CRankLayer* p = new CRankLayer();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bamboo::Scene* CRankLayer::scene() { return CLayout::liftedScene("rank", CRankLayer::create()); }

// Places the fixed art, then the tabs, lists, slider, labels and menu, and fills the local list
// last. Returning false makes create delete the layer.
bool CRankLayer::init() {
    if (!bamboo::Layer::init()) return false;
    m_size = bamboo::Director::getInstance()->getWinSize();
    const float half = CLayout::halfWidth();

    // The layer is lifted by LIFT in its scene, so the background starts that far below the
    // layer's origin to reach the bottom of the screen.
    CLayout::addSprite(this, "helpabout_back.jpg", BOTTOM_LEFT, 0, -CLayout::LIFT, Z_BACKGROUND);
    CLayout::addSprite(this, "challenge_waiting_label_back.png", BOTTOM_LEFT, 0, 710, Z_PANEL);
    // The title stands where the classic lobby's does on the same banner: in the band's middle.
    bamboo::Sprite* title = CLayout::sprite("rank_title.png", BOTTOM_MIDDLE, 0, 750);
    title->setPositionX(half);
    addChild(title, Z_PANEL);
    bamboo::Sprite* panel = CLayout::sprite("rank_info_back.png", BOTTOM_MIDDLE, 0, 130);
    panel->setPositionX(half);
    addChild(panel, Z_BACKGROUND);
    bamboo::Sprite* caption = CLayout::sprite("rank_info_label.png", BOTTOM_MIDDLE, 0, 672);
    caption->setPositionX(half);
    addChild(caption, Z_PANEL);

    // The tabs stand on the panel's left edge, 4 units in.
    const float tabX = half - (panel->getContentSize().width / 2 - 4) * CConstants::SCALE_X;
    m_pLocalTab = CLayout::button("rank_local.png", "rank_local_s.png", this,
                                  menu_selector(CRankLayer::localRankCallback), BOTTOM_RIGHT, 0, 500);
    m_pLocalTab->setPositionX(tabX);
    m_pGlobalTab = CLayout::button("rank_global.png", "rank_global_s.png", this,
                                   menu_selector(CRankLayer::globalRankCallback), BOTTOM_RIGHT, 0, 300);
    m_pGlobalTab->setPositionX(tabX);
    // Kept as the tabs' resting place, from which markShownList works out their offsets.
    m_fTabX = tabX;

    m_pLocalList = CRankItemListLayer::create();
    m_pGlobalList = CRankItemListGlobalLayer::create();
    // Both lists are required: most later code uses these pointers without testing them.
    if (!m_pLocalList || !m_pGlobalList) return false;
    m_pLocalList->setPosition(CLayout::point(LIST_X, LIST_Y));
    m_pGlobalList->setPosition(CLayout::point(LIST_X, LIST_Y));
    // The local list is shown first. This flag is what isGlobalShown reads, so it has to be set
    // before markShownList runs below.
    m_pGlobalList->setVisible(false);
    addChild(m_pLocalList, Z_PANEL);
    addChild(m_pGlobalList, Z_PANEL);

    CLayout::addSprite(this, "rank_slider_back.png", BOTTOM_LEFT, SLIDER_X, SLIDER_BOTTOM, Z_PANEL);
    // The thumb starts at its top, which scrollShownList maps to an unscrolled list.
    m_pSlider = CLayout::addSprite(this, "rank_slider.png", BOTTOM_LEFT, SLIDER_X, SLIDER_TOP, Z_PANEL);

    CLayout::addSprite(this, "rank_myrank.png", BOTTOM_LEFT, 197, 20, Z_PANEL);
    if (bamboo::Scale9Sprite* back = bamboo::Scale9Sprite::createWithSpriteFrameName(
            "input_background.png", bamboo::Rect(24, 0, 12, 60))) {
        back->setAnchorPoint(BOTTOM_LEFT);
        back->setContentSize(
            bamboo::Size(CLayout::point(MYRANK_BACK_W, 0).x, CLayout::lengthY(MYRANK_BACK_H)));
        back->setPosition(CLayout::point(MYRANK_BACK_X, MYRANK_BACK_Y));
        addChild(back, Z_PANEL);
    }
    // The asterisk stands until a post is answered with a rank; onPostScoreComplete then replaces
    // it.
    m_pMyRankLabel = bamboo::LabelTTF::create("*", CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_RANK);
    if (!m_pMyRankLabel) return false;
    m_pMyRankLabel->setColor(CLayout::ink());
    m_pMyRankLabel->setAnchorPoint(bamboo::Vec2(0.5f, 0.5f));
    m_pMyRankLabel->setPosition(
        CLayout::point(MYRANK_BACK_X + MYRANK_BACK_W / 2, MYRANK_BACK_Y + MYRANK_BACK_H / 2));
    addChild(m_pMyRankLabel, Z_PANEL);

    m_pEmptyNote = bamboo::LabelTTF::create(CJSONParser::sharedJSONParser()->getStrRes("noscores"),
                                            CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_RANK);
    if (!m_pEmptyNote) return false;
    m_pEmptyNote->setColor(bamboo::Color3B(90, 90, 90));
    // Half a window below the list's origin: 610 - 225 = 385 in design units.
    m_pEmptyNote->setPosition(bamboo::Vec2(half, CLayout::lengthY(LIST_Y - VIEW_HEIGHT / 2)));
    addChild(m_pEmptyNote, Z_CONTENT);

    bamboo::MenuItemImage* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CRankLayer::returnCallback), BOTTOM_LEFT, 10, 10);
    m_pMenu = bamboo::Menu::createWithArray({m_pLocalTab, m_pGlobalTab, back});
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu, Z_CONTENT);
    m_pLocalTab->selected();
    // Cascading lets the tint that markShownList sets on a tab reach the images inside it.
    m_pLocalTab->setCascadeColorEnabled(true);
    m_pGlobalTab->setCascadeColorEnabled(true);

    bamboo::Sprite* grass = bamboo::Sprite::create();
    grass->setAnchorPoint(BOTTOM_LEFT);
    grass->setPosition(0, 0);
    grass->setScale(CConstants::SCALE);
    addChild(grass, Z_BACKGROUND);
    // Without the animation the grass sprite stays empty and the screen works as before.
    if (bamboo::ActionInterval* wave = CAnimateFactory::getAnimateByName("mainmenu_grass"))
        grass->runAction(bamboo::RepeatForever::create(
            bamboo::Sequence::create(wave, bamboo::DelayTime::create(GRASS_PAUSE))));

    // The rows must be in place before markShownList, which counts them to decide on the empty
    // note.
    m_pLocalList->updateItemListFromLocal();
    m_pGlobalList->checkIsDisplay();
    markShownList();
    setKeypadEnabled(true);
    return true;
}

// Runs each time the screen is entered, not just once after init, so coming back to it checks
// again whether a score is waiting to be posted.
void CRankLayer::onEnter() {
    bamboo::Layer::onEnter();
    setTouchPriority(0);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    // Rows were placed before the layer was lifted into its scene; clip them where they are now.
    m_pLocalList->checkIsDisplay();
    m_pGlobalList->checkIsDisplay();

    CGameData* data = CGameData::sharedGameData();
    const CRankPost::Post best = CRankPost::best();
    if (best.empty()) return;
    // Posts when no post is recorded as done or the recorded one is lower. With 900 posted and a
    // best of 1200 it posts; with 1200 posted and a best of 1200 it does not.
    if (!data->isPostScore() || data->getHighestPostScore() < best.score) postScore();
}

// The null test gives false while the global list does not exist yet.
bool CRankLayer::isGlobalShown() const { return m_pGlobalList && m_pGlobalList->isVisible(); }

// The order matters: moveLayer acts on the list that is visible at the time, so the visibility
// flags are switched between the two scrolls.
void CRankLayer::showList(bool global) {
    moveLayer(static_cast<int>(SLIDER_TOP * scaleY()));
    m_pLocalList->setVisible(!global);
    m_pGlobalList->setVisible(global);
    // moveLayer scrolled the list shown before the switch; put the new one at its top too.
    scrollShownList(m_pSlider->getPositionY());
    // The tabs are plain menu items, not a toggle pair, so both states are set by hand.
    if (global) {
        m_pGlobalTab->selected();
        m_pLocalTab->unselected();
    } else {
        m_pLocalTab->selected();
        m_pGlobalTab->unselected();
    }
    markShownList();
}

// Takes everything from isGlobalShown, so it has to be called after the visibility has been
// switched.
void CRankLayer::markShownList() {
    const bool global = isGlobalShown();
    m_pLocalTab->setColor(global ? TAB_DIMMED : bamboo::Color3B::white());
    m_pGlobalTab->setColor(global ? bamboo::Color3B::white() : TAB_DIMMED);
    const float out = CLayout::point(TAB_OUT, 0).x;
    // Offsets count from m_fTabX, not from the current position, so repeated calls do not push a
    // tab further out.
    m_pLocalTab->setPositionX(m_fTabX - (global ? 0 : out));
    m_pGlobalTab->setPositionX(m_fTabX - (global ? out : 0));
    const int rows = global ? m_pGlobalList->getShown() : m_pLocalList->getItemSize();
    // An empty global list means "no scores" only once it has been loaded; before that it has
    // simply not been fetched.
    m_pEmptyNote->setVisible(rows == 0 && (!global || m_bGlobalLoaded));
}

void CRankLayer::localRankCallback(bamboo::Ref*) { showList(false); }

// A loaded list is shown again without a new request for as long as this screen lives. After a
// failed fetch m_bGlobalLoaded is still false, so another press tries again.
void CRankLayer::globalRankCallback(bamboo::Ref*) {
    if (m_bGlobalLoaded)
        showList(true);
    else {
        // The tab stays as it was until the list arrives.
        m_pGlobalTab->unselected();
        if (!isGlobalShown()) m_pLocalTab->selected();
        getRankList();
    }
    umengEvent(CConstants::UMENG_GLOBALRANK);
}

void CRankLayer::returnCallback(bamboo::Ref*) { bamboo::Director::getInstance()->popScene(); }

void CRankLayer::keyBackClicked() { returnCallback(nullptr); }

void CRankLayer::dialogCloseCallback(bamboo::Ref*) {
    // Hidden, not removed, because showTipsDialog uses the same dialog again.
    if (m_pTipsDialog) m_pTipsDialog->setVisible(false);
    if (m_pMenu) m_pMenu->setEnabled(true);
    // Set only after a 403, so closing any other tips leaves the name entry alone.
    if (!m_strTakenName.empty()) {
        // The name is someone else's: the player picks another here, and the score goes up
        // under it as soon as it is stored. A new entry each time, its box empty and up.
        if (m_pInputName) m_pInputName->removeFromParent();
        m_pInputName = CScreenLinks::newNameInputLayer();
        if (m_pInputName) {
            addChild(m_pInputName, Z_DIALOG);
            // Starts update, which watches the stored name for a change.
            scheduleUpdate();
        }
    }
}

// Polls once a frame and does nothing while a request is under way or the stored name is still the
// refused one.
void CRankLayer::update(float) {
    if (m_strTakenName.empty() || m_pWaiting) return;
    if (CGameData::sharedGameData()->getUserName() == m_strTakenName) return;
    // Cleared before posting, so the next frames do not post again. If the new name is refused
    // too, onPostScoreComplete sets it anew and the cycle repeats.
    m_strTakenName.clear();
    unscheduleUpdate();
    postScore();
}

// Maps the thumb's y to the list's y in proportion: the thumb at its top shows the first row, at
// its bottom the last.
void CRankLayer::scrollShownList(float y) {
    const float s = scaleY();
    const bool global = isGlobalShown();
    // The global list's show-more button takes one more row below the last: without it the
    // thumb's bottom would stop just short of bringing the button into view.
    const int rows = global ? m_pGlobalList->getShown() + 1 : m_pLocalList->getItemSize();
    bamboo::Layer* list = global ? static_cast<bamboo::Layer*>(m_pGlobalList) : m_pLocalList;
    const float travel = (SLIDER_TOP - SLIDER_BOTTOM) * s;
    // A list shorter than the window stays at its top.
    const float range = std::max(0.0f, rows * CRankItemListLayer::ROW_HEIGHT - VIEW_HEIGHT);
    // Example with s = 1 and 20 global rows: 21 * 60 - 450 gives a range of 810. A thumb at 387 is
    // halfway down (237 / 474), so the list rises by 405 to 1015.
    const float listY = LIST_Y * s + ((SLIDER_TOP * s - y) / travel) * range * s;
    list->setPosition(list->getPositionX(), listY);
    // Rows are clipped by their world position, so this must follow every move of the list.
    if (global)
        m_pGlobalList->checkIsDisplay();
    else
        m_pLocalList->checkIsDisplay();
}

// A y outside the track is ignored, not clamped: the thumb and the list stay where they were.
void CRankLayer::moveLayer(int y) {
    const float s = scaleY();
    if (y < SLIDER_BOTTOM * s || y > SLIDER_TOP * s) return;
    m_pSlider->setPosition(m_pSlider->getPositionX(), static_cast<float>(y));
    scrollShownList(static_cast<float>(y));
}

// Decides by where the finger lands whether the touch works the slider, drags the list or may
// become a tap. The mode then holds until the touch ends or is cancelled.
bool CRankLayer::onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) {
    const bamboo::Vec2 at = touch->getLocation();
    const int designX = static_cast<int>(at.x * CConstants::POSITION_SCALE / CConstants::SCALE_X);
    // Stays in world coordinates, without taking off the layer's lift, because the view window it
    // is compared with is given in world units.
    const float designY = at.y / scaleY();
    m_touchMode = TouchMode::NONE;
    // Both bounds are strict and designX is whole, so 521 to 589 belongs to the slider and 520
    // still to the list.
    if (designX > SLIDER_TOUCH_LEFT && designX < SLIDER_TOUCH_RIGHT) {
        m_touchMode = TouchMode::SLIDER;
        // Handled as a move at once, so the thumb jumps to the finger without waiting for it to
        // travel.
        onTouchMoved(touch, event);
    } else if (designX >= LIST_X && designX <= SLIDER_TOUCH_LEFT &&
               designY >= CRankItemListLayer::VIEW_BOTTOM && designY <= CRankItemListLayer::VIEW_TOP) {
        m_touchMode = TouchMode::DRAG;
        m_fDragY = at.y;
    }
    // Rows are tapped wherever they show, the top one above the drag area too.
    m_bMayTap = m_touchMode != TouchMode::SLIDER && designX >= LIST_X && designX <= SLIDER_TOUCH_LEFT;
    m_fTouchY = at.y;
    // Claims the touch wherever it lands; the later move and end calls depend on that.
    return true;
}

void CRankLayer::onTouchMoved(bamboo::Touch* touch, bamboo::Event*) {
    const bamboo::Vec2 at = touch->getLocation();
    if (m_touchMode == TouchMode::SLIDER) {
        // The touch is in world coordinates and moveLayer expects the layer's own, so the lift is
        // taken off.
        moveLayer(static_cast<int>(at.y - CLayout::LIFT * scaleY()));
    } else if (m_touchMode == TouchMode::DRAG) {
        // The list follows the finger; the thumb moves the other way along its track.
        const bool global = isGlobalShown();
        const int rows = global ? m_pGlobalList->getShown() + 1 : m_pLocalList->getItemSize();
        // The same row count and range as in scrollShownList; the two must agree or the list would
        // not keep pace with the finger.
        const float range = rows * CRankItemListLayer::ROW_HEIGHT - VIEW_HEIGHT;
        // A list that fits its window does not scroll, and a range of zero must not reach the
        // division below.
        if (range <= 0) return;
        const float s = scaleY();
        // The inverse of scrollShownList's mapping. With a range of 810, a finger moving up 81
        // points lowers the thumb by 81 * 474 / 810 = 47.4, which raises the list by 81 again.
        const float thumb =
            m_pSlider->getPositionY() - (at.y - m_fDragY) * (SLIDER_TOP - SLIDER_BOTTOM) / range;
        m_fDragY = at.y;
        moveLayer(static_cast<int>(std::clamp(thumb, SLIDER_BOTTOM * s, SLIDER_TOP * s)));
    }
}

void CRankLayer::onTouchEnded(bamboo::Touch* touch, bamboo::Event*) {
    // Compares the end with the start of the touch, on the vertical axis only.
    const bool tapped =
        m_bMayTap && std::abs(touch->getLocation().y - m_fTouchY) < CLayout::lengthY(TAP_SLOP);
    // Reset before the early return, so no state is carried into the next touch.
    m_bMayTap = false;
    m_touchMode = TouchMode::NONE;
    // A tap on a global row with a replay opens it, unless something is over the list.
    if (!tapped || !isGlobalShown() || m_pWaiting || (m_pTipsDialog && m_pTipsDialog->isVisible()) ||
        (m_pInputName && m_pInputName->isVisible()))
        return;
    // Row bounding boxes are in the list's coordinates, so the touch is converted to them; this
    // also accounts for the current scroll.
    const bamboo::Vec2 at = m_pGlobalList->convertToNodeSpace(touch->getLocation());
    for (int i = 0; i < m_pGlobalList->getShown(); ++i) {
        CRankItemLayer* row = m_pGlobalList->getItem(i);
        // Rows hidden by clipping are passed over, so a tap outside the window cannot open one
        // that is not seen.
        if (row && row->isVisible() && row->getBoundingBox().containsPoint(at)) {
            // The search ends at the row that was hit, whether or not it has a replay.
            if (row->hasReplay()) getReplay(row->getName());
            return;
        }
    }
}

// A cancelled touch drops its possible tap, so it cannot open a replay.
void CRankLayer::onTouchCancelled(bamboo::Touch*, bamboo::Event*) {
    m_touchMode = TouchMode::NONE;
    m_bMayTap = false;
}

// With an empty replay CRankPost::body leaves out both the replay and the key.
std::string CRankLayer::postBody(const std::string& playerName, int score) {
    return CRankPost::body(playerName, score, "", "");
}

void CRankLayer::limitTime(bamboo::HttpRequest* request) {
    // The client's own default would keep the waiting overlay up for a minute.
    request->setConnectTimeoutMs(REQUEST_TIMEOUT_MS);
    request->setTotalTimeoutMs(REQUEST_TIMEOUT_MS);
}

// Sends the best score under the stored name; onPostScoreComplete takes the answer.
void CRankLayer::postScore() {
    showWaitingLayer();
    CGameData* data = CGameData::sharedGameData();
    bamboo::HttpRequest* request = bamboo::HttpRequest::create();
    request->setRequestType(bamboo::HttpRequest::Type::POST);
    request->setUrl(CConstants::rankServiceBaseUrl() + POSTSCORE_URL);
    // Score and replay come from one call so that they belong to the same game. Without a replay,
    // an empty string is passed in place of the key.
    const CRankPost::Post post = CRankPost::best();
    // Remembered so that the callback records the score that was sent, not whatever is best by
    // then.
    m_iPostingScore = post.score;
    // The key goes to the service alone: never into the log.
    request->setRequestData(CRankPost::body(data->getUserName(), post.score, post.replay,
                                            post.replay.empty() ? std::string() : CPlayerKey::hexKey()));
    request->setTag("POST SCORE");
    limitTime(request);
    // The request retains the screen until its callback has run.
    request->setResponseCallback(this, httpresponse_selector(CRankLayer::onPostScoreComplete));
    bamboo::HttpClient::getInstance()->send(request);
    BBLOG("- - - post score start- - - -");
}

// Shares the overlay, time limit and callback pattern of postScore, but carries no body.
void CRankLayer::getRankList() {
    showWaitingLayer();
    bamboo::HttpRequest* request = bamboo::HttpRequest::create();
    request->setRequestType(bamboo::HttpRequest::Type::GET);
    request->setUrl(CConstants::rankServiceBaseUrl() + GETRANKLIST_URL);
    request->setTag("GET RANK LIST");
    limitTime(request);
    request->setResponseCallback(this, httpresponse_selector(CRankLayer::onGetRankListComplete));
    bamboo::HttpClient::getInstance()->send(request);
    BBLOG("- - - get rank list start- - - -");
}

// Works byte by byte: "a b" becomes "a%20b", and a slash becomes "%2F", so a name cannot split the
// path.
std::string CRankLayer::percentEncode(const std::string& text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
    // negative and index outside HEX.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four: 0xC3 gives "C3".
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

void CRankLayer::getReplay(const std::string& name) {
    showWaitingLayer();
    // Kept for onGetReplayComplete, which hands the name to the replay's start.
    m_strWatching = name;
    bamboo::HttpRequest* request = bamboo::HttpRequest::create();
    request->setRequestType(bamboo::HttpRequest::Type::GET);
    request->setUrl(CConstants::rankServiceBaseUrl() + REPLAY_URL + percentEncode(name));
    request->setTag("GET REPLAY");
    limitTime(request);
    request->setResponseCallback(this, httpresponse_selector(CRankLayer::onGetReplayComplete));
    bamboo::HttpClient::getInstance()->send(request);
}

void CRankLayer::onGetReplayComplete(bamboo::HttpClient*, bamboo::HttpResponse* response) {
    // Must come before any tips: hiding the overlay enables the menu, and showTipsDialog then
    // disables it. The other way round the menu would work under the dialog.
    hideWaitingLayer();
    CJSONParser* texts = CJSONParser::sharedJSONParser();
    if (!answered(response)) {
        showTipsDialog(texts->getStrRes("replayloadfail").c_str());
        return;
    }
    const std::vector<char>* body = response->getResponseData();
    // Copied by range, so zero bytes inside the replay are kept; a missing body becomes an empty
    // string.
    const std::string bytes = body ? std::string(body->begin(), body->end()) : std::string();
    std::string error;
    // Outside input: the reader refuses what it cannot trust, and the player is told.
    if (!CReplayWatch::start(bytes, m_strWatching, &error)) {
        // The exact reason goes to the log; the player sees a general text.
        BBLOG("replay of a rank row refused: %s", error.c_str());
        showTipsDialog(texts->getStrRes("replaybad").c_str());
    }
}

void CRankLayer::onPostScoreComplete(bamboo::HttpClient*, bamboo::HttpResponse* response) {
    BBLOG("- - - post score end- - - -");
    CGameData* data = CGameData::sharedGameData();
    Json::Value root;
    // The checks run from left to right, so a null response stops at answered and is not
    // dereferenced by the parse.
    if (!answered(response) || !CRankResponse::parse(response->getResponseDataString(), &root) ||
        !CRankResponse::postAnswerInRange(root)) {
        hideWaitingLayer();
        // Whatever the refusal, the score stays pending and is posted again on the next visit.
        data->setIsPostScore(false);
        // isSucceed here means that the transfer worked; a 403 counts as a failure in answered but
        // still arrives as a real answer.
        const bool nameTaken = response && response->isSucceed() && response->getResponseCode() == 403;
        // dialogCloseCallback opens the name entry when it finds this set.
        if (nameTaken) m_strTakenName = data->getUserName();
        // Other refusals are logged, cut to 200 bytes so that a long error page does not flood the
        // log.
        if (!nameTaken && response && response->isSucceed() && response->getResponseCode() >= 400)
            BBLOG("post refused: %s", response->getResponseDataString().substr(0, 200).c_str());
        showTipsDialog(
            CJSONParser::sharedJSONParser()->getStrRes(nameTaken ? "nametaken" : "postscorefail").c_str());
        return;
    }
    int rank = 0;
    // An answer without a rank still counts as a successful post; the label then keeps its text.
    if (CRankResponse::rankOf(root, &rank)) m_pMyRankLabel->setString(std::to_string(rank));
    hideWaitingLayer();
    // Flag and score are stored together, as onEnter needs both to see that nothing higher is
    // waiting.
    data->setIsPostScore(true);
    data->setHighestPostScore(m_iPostingScore);
}

void CRankLayer::onGetRankListComplete(bamboo::HttpClient*, bamboo::HttpResponse* response) {
    BBLOG("- - - get rank list end- - - -");
    Json::Value root;
    // The parse here only proves that the answer is readable; the list is given the text itself
    // below.
    if (!answered(response) || !CRankResponse::parse(response->getResponseDataString(), &root)) {
        hideWaitingLayer();
        showTipsDialog(CJSONParser::sharedJSONParser()->getStrRes("getrankfail").c_str());
        return;
    }
    m_pGlobalList->updateItemList(response->getResponseDataString());
    // Set before showList, whose call to markShownList shows the empty note on the global tab only
    // once this is true.
    m_bGlobalLoaded = true;
    showList(true);
    hideWaitingLayer();
}

// Builds the dialog on first use and afterwards only changes its text. The menu is off until
// dialogCloseCallback turns it on again.
void CRankLayer::showTipsDialog(const char* text) {
    if (m_pMenu) m_pMenu->setEnabled(false);
    if (m_pTipsDialog) {
        m_pTipsDialog->setText(text);
        m_pTipsDialog->setVisible(true);
        return;
    }
    m_pTipsDialog =
        CDialogLayer::newDialog("alertbg.png", text, CLayout::ink(), CConstants::FONT_SIZE_DLG, this,
                                "btn_ok.png", "btn_ok_s.png", menu_selector(CRankLayer::dialogCloseCallback));
    if (!m_pTipsDialog) {
        // Without a dialog nothing would call dialogCloseCallback, so the menu is given back here.
        if (m_pMenu) m_pMenu->setEnabled(true);
        return;
    }
    m_pTipsDialog->setPosition(CLayout::point(80, 488));
    addChild(m_pTipsDialog, Z_DIALOG);
}

void CRankLayer::showWaitingLayer() {
    // An overlay already up is kept, so a second call does not stack another.
    if (!m_pWaiting) {
        m_pWaiting = CWaitingLayer::create(CLayout::dimColour());
        if (m_pWaiting) addChild(m_pWaiting, Z_DIALOG);
    }
    if (m_pMenu) m_pMenu->setEnabled(false);
}

// Does no harm when no overlay is up, but enables the menu in every case, so tips have to be shown
// after it.
void CRankLayer::hideWaitingLayer() {
    if (m_pWaiting) {
        m_pWaiting->finish();
        // Cleared at once, because update and onTouchEnded take a non-null pointer to mean that a
        // request is still running.
        m_pWaiting = nullptr;
    }
    if (m_pMenu) m_pMenu->setEnabled(true);
}

void CRankLayer::umengEvent(const char* id) { CHostBridge::umengEvent(id); }

// Describes the first rank layer among the scene's direct children. A null scene, or one without
// such a layer, leaves the summary as it was.
void CRankLayer::addSummaryMembers(const bamboo::Scene* scene, Json::Value& summary) {
    if (!scene) return;
    for (const bamboo::Node* child : scene->getChildren()) {
        const CRankLayer* rank = dynamic_cast<const CRankLayer*>(child);
        if (!rank) continue;
        summary["rank_tab"] = rank->isGlobalShown() ? "global" : "local";
        summary["rank_label"] = rank->m_pMyRankLabel->getString();
        summary["rank_global_loaded"] = rank->m_bGlobalLoaded;
        summary["rank_waiting"] = rank->m_pWaiting != nullptr;
        // The dialog stays in memory after closing, so its visibility is tested too; a closed one
        // gives null, not its old text.
        summary["rank_tips"] = rank->m_pTipsDialog && rank->m_pTipsDialog->isVisible()
                                   ? Json::Value(rank->m_pTipsDialog->getTextLabel()->getString())
                                   : Json::Value();
        // Divided back into design units, so the value does not depend on the screen's size.
        summary["rank_slider_y"] = rank->m_pSlider->getPositionY() / scaleY();
        summary["rank_local"] = rowsOf(rank->m_pLocalList->getItemSize(),
                                       [rank](int i) { return rank->m_pLocalList->getItem(i); });
        Json::Value replays(Json::arrayValue);
        for (int i = 0; i < rank->m_pGlobalList->getShown(); ++i)
            if (const CRankItemLayer* row = rank->m_pGlobalList->getItem(i)) replays.append(row->hasReplay());
        summary["rank_global_replays"] = replays;
        summary["rank_global"] = rowsOf(rank->m_pGlobalList->getShown(),
                                        [rank](int i) { return rank->m_pGlobalList->getItem(i); });
        return;
    }
}

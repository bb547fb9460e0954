/*
 * Builds a two-row strip along the top of the visible area and turns touches and the Back key into
 * calls on the replay player. Setup runs through create and initControls; entering the scene adds
 * the touch delegate and the per-frame update, and leaving it takes the delegate away. Touches and
 * Back both end in press, which changes the player's state and then has refresh redraw the widgets
 * from that state. update calls the same refresh when the verdict or the clock has to change.
 */
#include "Replay/CReplayControls.h"

#include <algorithm>
#include <numeric>

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "Replay/CReplayPlayer.h"
#include "Replay/CReplayRecorder.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Touch.h"

namespace {
// Design units.
constexpr float BAR_HEIGHT = 64;
constexpr float BUTTON_W = 104, BUTTON_H = 48, BUTTON_GAP = 12;
constexpr int TOUCH_PRIORITY = -1000;
// String keys of the buttons' texts ("1x" and the like are the same in every language).
const char* const TEXTS[] = {"replaypause", "1x", "2x", "4x", "replayquit"};

// A key that starts with a digit is its own text, so "2x" comes back as "2x"; other keys are
// looked up in the string resources.
std::string text(const char* key) {
    if (key[0] >= '0' && key[0] <= '9') return key;
    return CJSONParser::sharedJSONParser()->getStrRes(key);
}
const bamboo::Color4B BUTTON_COLOR(40, 70, 40, 230);
const bamboo::Color4B CHOSEN_COLOR(120, 170, 60, 240);
}  // namespace

CReplayControls* CReplayControls::create(CReplayPlayer* player, std::function<void()> quit,
                                         const std::string& name) {
    CReplayControls* p = new CReplayControls(player, std::move(quit), name);
    if (p->initControls()) {
        p->autorelease();
        return p;
    }
    // Not yet autoreleased here, so a half-built layer has to be deleted by hand.
    delete p;
    return nullptr;
}

bool CReplayControls::initControls() {
    // The player is checked once here; press, update and refresh then use it without a null check.
    if (!m_pPlayer || !bamboo::Layer::init()) return false;
    bamboo::Director* director = bamboo::Director::getInstance();
    const bamboo::Size win = director->getWinSize();
    // The top of what the frame shows: a replay from a screen of another shape shows more or
    // less than the design height.
    const float top = director->getVisibleOrigin().y + director->getVisibleSize().height;
    // Two rows of 64 units: the banner and status sit in the upper one, the buttons in the lower
    // one.
    bamboo::LayerColor* bar =
        bamboo::LayerColor::create(bamboo::Color4B(0, 0, 0, 170), win.width, BAR_HEIGHT * 2);
    bar->setPosition(0, top - BAR_HEIGHT * 2);
    addChild(bar);

    const std::string title = text("replaybanner") + (m_strName.empty() ? "" : "  " + m_strName);
    bamboo::LabelTTF* banner = bamboo::LabelTTF::create(title, CConstants::DEF_FONT_TYPE, 34);
    banner->setAnchorPoint(bamboo::Vec2(0, 0.5f));
    banner->setPosition(BUTTON_GAP + 4, top - BAR_HEIGHT / 2);
    banner->setColor(bamboo::Color3B(255, 230, 120));
    addChild(banner);
    m_pStatus = bamboo::LabelTTF::create("", CConstants::DEF_FONT_TYPE, 24);
    // Anchored at its right edge, so the text grows to the left as the clock gets longer and stays
    // on screen.
    m_pStatus->setAnchorPoint(bamboo::Vec2(1, 0.5f));
    m_pStatus->setPosition(win.width - BUTTON_GAP - 4, top - BAR_HEIGHT / 2);
    addChild(m_pStatus);

    // Five buttons and four gaps take 5 * 104 + 4 * 12 = 568 units, so a width of 640 puts the
    // first button at x = 36.
    const float rowWidth = BUTTONS * BUTTON_W + (BUTTONS - 1) * BUTTON_GAP;
    float x = (win.width - rowWidth) / 2;
    // This is the buttons' centre line, top - 92. The buttons reach from top - 116 to top - 68,
    // inside the lower row, which ends at top - 128.
    const float y = top - BAR_HEIGHT - BUTTON_H / 2 - 4;
    for (int i = 0; i < BUTTONS; ++i) {
        m_pButtons[i] = bamboo::LayerColor::create(BUTTON_COLOR, BUTTON_W, BUTTON_H);
        // The button is placed by its lower left corner, its label by its centre, hence the half
        // sizes.
        m_pButtons[i]->setPosition(x, y - BUTTON_H / 2);
        addChild(m_pButtons[i]);
        m_pLabels[i] = bamboo::LabelTTF::create(text(TEXTS[i]), CConstants::DEF_FONT_TYPE, 26);
        m_pLabels[i]->setPosition(x + BUTTON_W / 2, y);
        addChild(m_pLabels[i]);
        x += BUTTON_W + BUTTON_GAP;
    }
    setKeypadEnabled(true);
    refresh();
    return true;
}

void CReplayControls::onEnter() {
    bamboo::Layer::onEnter();
    // Before the game's own menus and board: a replay is watched, not played.
    bamboo::Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, TOUCH_PRIORITY, true);
    scheduleUpdate();
}

void CReplayControls::onExit() {
    // The director may already be gone when the scene is torn down at shutdown, so it is asked for
    // without assuming it exists.
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    if (director) director->getTouchDispatcher()->removeDelegate(this);
    bamboo::Layer::onExit();
}

bool CReplayControls::onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) {
    const bamboo::Vec2 p = touch->getLocation();
    for (int i = 0; i < BUTTONS; ++i) {
        if (m_pButtons[i] && m_pButtons[i]->getBoundingBox().containsPoint(p)) {
            press(static_cast<Button>(i));
            break;
        }
    }
    // Every touch is the controls', wherever it lands.
    return true;
}

void CReplayControls::keyBackClicked() { press(BUTTON_QUIT); }

void CReplayControls::takeBackKey() {
    if (!isRunning()) return;
    bamboo::KeypadDispatcher* keys = bamboo::Director::getInstance()->getKeypadDispatcher();
    // Removing and adding again is what moves this layer ahead of delegates registered after it.
    keys->removeDelegate(this);
    keys->addDelegate(this);
}

void CReplayControls::press(Button button) {
    switch (button) {
        case BUTTON_PAUSE: m_pPlayer->setViewerPaused(!m_pPlayer->isViewerPaused()); break;
        case BUTTON_1X: m_pPlayer->setSpeed(1); break;
        case BUTTON_2X: m_pPlayer->setSpeed(2); break;
        case BUTTON_4X: m_pPlayer->setSpeed(4); break;
        case BUTTON_QUIT:
            if (m_quit) {
                // The quit may take these controls down with their scene.
                std::function<void()> quit = m_quit;
                // Runs from the local copy, because destroying the controls would destroy m_quit
                // in the middle of its own call. For the same reason the code returns here and
                // does not go on to refresh, which reads members.
                quit();
                return;
            }
            bamboo::Director::getInstance()->end();
            break;
        case BUTTONS: break;
    }
    refresh();
}

void CReplayControls::update(float dt) {
    if (m_pPlayer->isDone() && !m_bShownDone) {
        // Set before the redraw so that the end of the replay triggers this branch a single time.
        m_bShownDone = true;
        refresh();
    }
    // The clock moves on once a second of the game has been played.
    const int second = static_cast<int>(CReplayRecorder::sharedRecorder()->playbackFrames() / 60);
    if (second != m_iShownSecond) refresh();
}

void CReplayControls::refresh() {
    const int speed = m_pPlayer->speed();
    // Listed in the order of the Button enum, since the loop below indexes it with the same i.
    // Quit has no lasting state and is never highlighted.
    const bool chosen[BUTTONS] = {m_pPlayer->isViewerPaused(), speed == 1, speed == 2, speed == 4, false};
    for (int i = 0; i < BUTTONS; ++i) {
        if (!m_pButtons[i]) continue;
        const bamboo::Color4B& c = chosen[i] ? CHOSEN_COLOR : BUTTON_COLOR;
        m_pButtons[i]->setColor(bamboo::Color3B(c.r, c.g, c.b));
    }
    if (m_pLabels[BUTTON_PAUSE])
        m_pLabels[BUTTON_PAUSE]->setString(text(m_pPlayer->isViewerPaused() ? "replayplay" : "replaypause"));
    if (!m_pStatus) return;
    if (m_pPlayer->isDone()) {
        // The HUD's score may still be counting up; the verdict says where the game ended.
        const std::string score = std::to_string(m_pPlayer->summary()["score"].asInt());
        m_pStatus->setString(text(m_pPlayer->matches() ? "replayended" : "replaydiffers") + score);
        return;
    }
    const uint32_t frames = CReplayRecorder::sharedRecorder()->playbackFrames();
    m_iShownSecond = static_cast<int>(frames / 60);
    // Game seconds played and in all, from the recorded frame times.
    const std::vector<float>& times = m_pPlayer->replay().frameTimes;
    // Clamped so the partial sum below cannot run past the end of the recorded times.
    const size_t played = std::min<size_t>(frames, times.size());
    const double done = std::accumulate(times.begin(), times.begin() + played, 0.0);
    const double total = std::accumulate(times.begin(), times.end(), 0.0);
    // The casts drop the fraction: 2.9 seconds played of 61.5 reads "2 / 61 s".
    const std::string clock =
        std::to_string(static_cast<int>(done)) + " / " + std::to_string(static_cast<int>(total)) + " s";
    m_pStatus->setString((m_pPlayer->isViewerPaused() ? text("replaypaused") : std::to_string(speed) + "x") +
                         "  " + clock);
}

#include "Screens/CGameOverLayer.h"

#include <string>

#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CJSONParser.h"
#include "Board/CGameLayer.h"
#include "Data/CGameData.h"
#include "Fight/CFightClient.h"
#include "Fight/CFightModel.h"
#include "Screens/CBackKey.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Sprite.h"

namespace {
constexpr int Z_OVERLAY = 303;
const bamboo::Vec2 BOTTOM_LEFT(0, 0), BOTTOM_MIDDLE(0.5f, 0), RIGHT_MIDDLE(1, 0.5f);

// The game scene the overlay goes into: the current game layer's parent.
bamboo::Node* gameScene() {
    // The overlay becomes a sibling of the game layer, not its child; CGameOverlay compares the
    // two parents to find the prop buttons.
    CGameLayer* game = CGameLayer::currentGameLayer();
    return game ? game->getParent() : nullptr;
}

// The figure of a row, its right edge at design x 480, level with the middle of the row's
// icon, so the number reads beside its caption whatever the font's line height.
bamboo::LabelBMFont* figure(int value, const bamboo::Sprite* icon, float wordsAbove = -1) {
    bamboo::LabelBMFont* label = bamboo::LabelBMFont::create(std::to_string(value), "coin_number.fnt");
    label->setAnchorPoint(RIGHT_MIDDLE);
    const float above = wordsAbove >= 0 ? wordsAbove : icon->getContentSize().height / 2;
    label->setPosition(CLayout::point(480, 0).x, icon->getPositionY() + above * CConstants::SCALE_Y);
    label->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    return label;
}

// The level row's caption is the HUD's: its word stands in the top of its 60-unit frame, on the
// HUD number's baseline, this far above the frame's bottom. The row puts that word where the other
// rows' words are, between the rules instead of on the upper one.
constexpr float LEVEL_WORD_ABOVE = 47;

// A row's icon, added to `parent`.
bamboo::Sprite* icon(bamboo::Node* parent, const char* frame, float x, float y) {
    bamboo::Sprite* s = CLayout::sprite(frame, BOTTOM_LEFT, x, y);
    parent->addChild(s);
    return s;
}
}  // namespace

CGameOverLayer* CGameOverLayer::create(const bamboo::Color4B& colour) {
    // Tested before building, because initWithResult() pays the reward: without a scene no coins
    // are paid for an overlay that could not be shown.
    if (!gameScene()) return nullptr;
    CGameOverLayer* p = new CGameOverLayer();
    if (!p->initWithResult(colour, false, 0, 0)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    p->show();
    return p;
}

CGameOverLayer* CGameOverLayer::create(const bamboo::Color4B& colour, int selfPoint, int rivalPoint) {
    if (!gameScene()) return nullptr;
    CGameOverLayer* p = new CGameOverLayer();
    if (!p->initWithResult(colour, true, selfPoint, rivalPoint)) {
        delete p;
        return nullptr;
    }
    // The pool's reference keeps the overlay alive until show() has given it to the scene.
    p->autorelease();
    p->show();
    return p;
}

bool CGameOverLayer::show() {
    bamboo::Node* scene = gameScene();
    if (!scene) return false;
    scene->addChild(this, Z_OVERLAY, TAG_GAME_OVER);
    // Runs after addChild(), and sets the starting position itself, so no position is needed
    // before.
    slideIn();
    return true;
}

bool CGameOverLayer::initWithResult(const bamboo::Color4B& colour, bool versus, int selfPoint,
                                    int rivalPoint) {
    if (!initWithColour(colour)) return false;
    const bamboo::Size win = getContentSize();
    const float half = win.width / 2;
    auto atHalf = [half](float y) { return bamboo::Vec2(half, CLayout::lengthY(y)); };
    CGameData* data = CGameData::sharedGameData();
    m_bVersus = versus;
    m_bWon = versus && selfPoint > rivalPoint;

    addChild(CLayout::spriteAt("gameover_back.png", BOTTOM_MIDDLE, atHalf(0)));
    const char* title = !versus  ? "gameover_title.png"
                        : m_bWon ? "challenge_result_win.png"
                                 : "challenge_result_lost.png";
    addChild(CLayout::spriteAt(title, BOTTOM_MIDDLE, atHalf(500)));
    addChild(CLayout::spriteAt("gameover_line.png", BOTTOM_MIDDLE, atHalf(484)));
    if (!versus) {
        // Its word level with the middle of a 38-unit row at 440, like the rows below.
        m_pLevelLabel =
            figure(data->calcLevelFromScore(data->getCacheScore()) + 1,
                   icon(this, "classic_level.png", 164, 440 + 19 - LEVEL_WORD_ABOVE), LEVEL_WORD_ABOVE);
        addChild(m_pLevelLabel);
        m_pTimeLabel = figure(static_cast<int>(data->m_fGameTime), icon(this, "gameover_time.png", 164, 400));
        addChild(m_pTimeLabel);
        m_pClearLabel = figure(data->m_iErasePandaNum, icon(this, "gameover_clearanimal.png", 164, 360));
        addChild(m_pClearLabel);
        addChild(CLayout::spriteAt("gameover_line.png", BOTTOM_MIDDLE, atHalf(330)));
    }
    const float scoreY = versus ? 340 : 290;
    const int score = versus ? selfPoint : data->getCacheScore();
    m_iScore = score;
    m_pScoreLabel = figure(score, icon(this, "gameover_totalpoint.png", 160, scoreY));
    addChild(m_pScoreLabel);

    m_iReward = (versus ? m_bWon : score > REWARD_SCORE) ? REWARD_COINS : 0;
    if (m_iReward > 0) data->addCoin(m_iReward);
    m_pRewardLabel = figure(m_iReward, icon(this, "gameover_rewardcoin.png", 160, 240));
    addChild(m_pRewardLabel);
    addChild(CLayout::sprite(m_bWon ? "challenge_panda_smile.png" : "challenge_panda_cry.png", BOTTOM_LEFT,
                             140, 120));

    bamboo::MenuItem* retry =
        CLayout::button("gameover_retry.png", "gameover_retry_s.png", this,
                        menu_selector(CGameOverLayer::retryCallback), BOTTOM_LEFT, 80, 20);
    bamboo::MenuItem* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CGameOverLayer::returnCallback), BOTTOM_LEFT, 460, 25);
    bamboo::MenuItem* share =
        CLayout::button("share.png", "share_s.png", this, menu_selector(CGameOverLayer::shareCallback),
                        BOTTOM_LEFT, 400, 120);
    share->setScale(CConstants::SCALE_Y);
    m_pMenu = bamboo::Menu::createWithArray({retry, back, share});
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu);
    m_pHomeItem = back;
    setKeypadEnabled(true);
    return true;
}

void CGameOverLayer::keyBackClicked() { CBackKey::press(m_pHomeItem); }

void CGameOverLayer::retryCallback(bamboo::Ref* sender) {
    if (CConstants::MODE == 0) {
        m_pMenu->setEnabled(false);
        if (CGameLayer* game = CGameLayer::currentGameLayer()) game->restart();
        removeFromParentAndCleanup(true);
    } else if (CConstants::MODE == 1) {
        CFightModel* model = CFightModel::sharedFightModel();
        model->setSelfPoint(0);
        // A 0 sent into a match that still runs would replace the real score on the server.
        if (!model->isMatchRunning()) CFightClient::sharedFightClient()->sendPoint(0);
        // The versus lobby keeps its own placing; it is not lifted like the main menu.
        if (bamboo::Scene* lobby = CScreenLinks::newScene("versus_lobby")) {
            m_pMenu->setEnabled(false);
            CScreenLinks::startOver(lobby);
        }
    }
}

void CGameOverLayer::returnCallback(bamboo::Ref* sender) {
    m_pMenu->setEnabled(false);
    // A versus match never touches the classic game kept with pause and quit.
    if (!m_bVersus) {
        CGameData* data = CGameData::sharedGameData();
        data->cacheScore(0);
        data->setErasePandaNum(0);
        data->setGameTime(0);
    }
    CScreenLinks::startOver(CMainMenu::scene());
}

void CGameOverLayer::shareCallback(bamboo::Ref* sender) {
    if (!CHostBridge::hasMethod(CHostBridge::SHARE_TO_SNS)) return;
    const std::string text = CJSONParser::sharedJSONParser()->formatStrRes("share", m_iScore);
    CHostBridge::shareToSns(text);
}

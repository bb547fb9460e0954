// Building the game screen (board geometry, scenery, HUD of both modes, prop bar), tearing it
// down and resetting it, the saved board of an interrupted game, and toasts.
#include <cstdio>
#include <string>

#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "Board/CFindUpThreeItems.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Board/CWoodBrickLayer.h"
#include "Data/CGameData.h"
#include "Fight/CFightModel.h"
#include "Replay/CReplayRecorder.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/ProgressTimer.h"
#include "bamboo/core/Sprite.h"

// A plain pointer without a reference of its own. The two factories set it and the destructor
// clears it.
CGameLayer* CGameLayer::s_pSharedGameLayer = nullptr;
const float CGameLayer::INTERVAL_CLEAR = 0.2f;
const float CGameLayer::INTERVAL_GAMEOVER = 2.0f;
const float CGameLayer::INTERVAL_GAMEWARNING = 2.0f;

namespace {
constexpr int Z_HUD = 302;
// Design units kept clear between a versus caption and its points.
constexpr float POINTS_GAP = 8;
// The board frame as the sheets draw it; used only when its frame is missing, so that the
// board still sits where it belongs.
constexpr float FRAME_W = 590, FRAME_H = 925;

float dx(float x) { return x * CConstants::SCALE_X / CConstants::POSITION_SCALE; }
float dy(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

// Scales the sprite for the screen and hands it to the parent. The returned pointer stays good for
// as long as the parent keeps the sprite.
bamboo::Sprite* addSprite(bamboo::Node* parent, const char* frame, float ax, float ay, float x, float y,
                          int z) {
    bamboo::Sprite* s = bamboo::Sprite::createWithSpriteFrameName(frame);
    s->setAnchorPoint(bamboo::Vec2(ax, ay));
    s->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    s->setPosition(x, y);
    parent->addChild(s, z);
    return s;
}

bamboo::LabelBMFont* addLabel(bamboo::Node* parent, const std::string& text, const char* font, float ax,
                              float ay, float x, float y, int z) {
    bamboo::LabelBMFont* l = bamboo::LabelBMFont::create(text, font);
    l->setAnchorPoint(bamboo::Vec2(ax, ay));
    l->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    l->setPosition(x, y);
    parent->addChild(l, z);
    return l;
}

std::string countText(int n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "x%d", n);
    return buf;
}
}  // namespace

// Sets plain starting values and allocates nothing; init builds the board. If init fails early,
// the destructor meets null pointers, which delete accepts.
CGameLayer::CGameLayer()
    : m_pFinder(nullptr),
      m_pClearGroups(nullptr),
      m_bClearing(false),
      m_bAllIdle(false),
      m_pBoardNode(nullptr),
      m_ppBoard(nullptr),
      m_pDragPanda(nullptr),
      m_iTouchEvent(0),
      m_iTouchID(-1),
      m_fOriginX(0),
      m_fOriginY(0),
      m_fRightX(0),
      m_fTopY(0),
      m_fCellW(0),
      m_fCellH(0),
      m_iGenPhase(0),
      m_fRiseTimer(0),
      m_fRiseInterval(0),
      m_iRiseRows(1),
      m_bNewBoard(false),
      m_ppNextRow(nullptr),
      m_bNextRowShown(false),
      m_fDropTimer(0),
      m_fDropInterval(0),
      m_fDropDistance(0),
      m_iScoreSinceRow(0),
      m_fClearTimer(0),
      m_fClearInterval(0),
      m_fClearCountdown(-1),
      m_fGameOverTimer(0),
      m_fWarningTimer(0),
      m_fGameOverInterval(0),
      m_fWarningInterval(0),
      m_bLastFull(false),
      m_pPauseToggle(nullptr),
      m_pPauseMenu(nullptr),
      m_pProgress(nullptr),
      m_iSuspend(0),
      m_pScoreLabel(nullptr),
      m_iShownScore(0),
      m_pLevelLabel(nullptr),
      m_iLevel(0),
      m_pMyPointLabel(nullptr),
      m_pRivalPointLabel(nullptr),
      m_pTimeLabel(nullptr),
      m_pStormNumLabel(nullptr),
      m_pRocketNumLabel(nullptr),
      m_pWandNumLabel(nullptr),
      m_pKeyNumLabel(nullptr),
      m_pLockNumLabel(nullptr),
      m_pBanTouchNumLabel(nullptr),
      m_pFightWandNumLabel(nullptr),
      m_pUpRowNumLabel(nullptr),
      m_bMatchPending(false),
      m_iBlockCount(0),
      m_iBanCountdown(0),
      m_pBanCountLabel(nullptr),
      m_pPropsMenu(nullptr),
      m_bPropPending(false),
      m_iPropType(-1),
      m_bBanTouch(false),
      m_pRocket(nullptr),
      m_pWandEffect(nullptr),
      m_pWarning(nullptr),
      m_pToast(nullptr),
      m_fTimeLeft(0),
      m_bLevelShown(false),
      m_pLevelBanner(nullptr),
      m_bGameOver(false) {}

CGameLayer::~CGameLayer() {
    // A layer that goes without leaving the scene (never entered, or torn down with it) ends
    // its recording here, while its pieces are still alive.
    CReplayRecorder::sharedRecorder()->endGame(this, CReplay::END_LEFT);
    delete m_pFinder;
    m_pFinder = nullptr;
    delete[] m_ppBoard;
    delete[] m_ppNextRow;
    m_ppBoard = nullptr;
    m_ppNextRow = nullptr;
    if (m_pLevelBanner) m_pLevelBanner->release();
    // Pieces and timers that outlive the layer must not reach it.
    if (s_pSharedGameLayer == this) s_pSharedGameLayer = nullptr;
}

// Returns an autoreleased layer, so the caller has to add it to a parent or retain it soon. If
// init fails the layer is deleted and the result is null.
CGameLayer* CGameLayer::create() {
    CGameLayer* p = new CGameLayer();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

// Makes a new layer the current one even if another exists, unlike sharedGameLayer. If creation
// fails, the old one stays current.
CGameLayer* CGameLayer::getNewGameLayer() {
    CGameLayer* layer = create();
    if (!layer) return nullptr;
    s_pSharedGameLayer = layer;
    layer->setTag(TAG_GAME_LAYER);
    // The scenery is drawn from dy(-88), so raising the layer by 88 puts its lower edge at 0, the
    // bottom of the screen.
    layer->setPositionY(dy(88));
    return layer;
}

// Builds a layer on first use. Once the current layer is destroyed the pointer is null again, and
// the next call builds another.
CGameLayer* CGameLayer::sharedGameLayer() {
    if (!s_pSharedGameLayer) {
        CGameLayer* layer = create();
        if (layer) {
            s_pSharedGameLayer = layer;
            layer->setTag(TAG_GAME_LAYER);
        }
    }
    return s_pSharedGameLayer;
}

bool CGameLayer::init() {
    if (!bamboo::Layer::init()) return false;
    // Pieces built while the board is restored already find their layer.
    CGameLayer* previous = s_pSharedGameLayer;
    s_pSharedGameLayer = this;

    m_winSize = bamboo::Director::getInstance()->getWinSize();
    CMusicManage::playMusic(1);

    m_ppBoard = new CPanda*[CELLS]();
    m_pFinder = new CFindUpThreeItems(m_ppBoard, ROWS, COLUMNS, 3);
    m_pDragPanda = nullptr;
    m_dragPos = bamboo::Vec2(0, 0);
    m_iTouchEvent = -1;

    m_fCellW = dx(67);
    m_fCellH = dy(67);
    m_fRiseTimer = 0;
    m_fRiseInterval = 0;
    m_iRiseRows = 1;
    m_ppNextRow = new CPanda*[COLUMNS]();
    m_bNextRowShown = false;
    m_fDropTimer = 0;
    m_fDropInterval = 0;
    m_fClearTimer = 0;
    m_fClearInterval = INTERVAL_CLEAR;
    m_fGameOverTimer = 0;
    m_fGameOverInterval = INTERVAL_GAMEOVER;
    m_fWarningTimer = 0;
    m_fWarningInterval = INTERVAL_GAMEWARNING;
    m_fTimeLeft = matchSeconds();

    buildScenery();
    if (CConstants::MODE == 1)
        buildVersusHud();
    else
        buildClassicHud();
    buildPropsBar();
    setKeypadEnabled(true);

    m_iSuspend = 0;
    if (CConstants::MODE == 1) {
        m_bNewBoard = true;
    } else {
        CReplayRecorder::sharedRecorder()->boardBuilding(this);
        loadCache();
    }
    m_iTouchID = -1;
    updateGenInteval();
    scheduleUpdate();
    if (CConstants::MODE != 1) CReplayRecorder::sharedRecorder()->beginGame(this);
    // The factory that asked for this layer decides whether it becomes the current one.
    s_pSharedGameLayer = previous;
    return true;
}

// Places the background, the frame and the board node, then works out from the frame's size where
// the grid lies.
void CGameLayer::buildScenery() {
    const float cx = m_winSize.width / 2;
    addSprite(this, "helpabout_back.jpg", 0.5f, 0, cx, dy(-88), -1);
    bamboo::Sprite* frame = addSprite(this, "classic_container.png", 0.5f, 0, cx, 0, -1);
    m_pBoardNode = bamboo::Layer::create();
    m_pBoardNode->setPosition(0, 0);
    // Has the same order as the frame but is added later, so the pieces are drawn over it.
    addChild(m_pBoardNode, -1);
    addSprite(this, "classic_top.png", 0.5f, 0, cx, dy(750), Z_HUD);
    addSprite(this, "bamboo_decorate_left.png", 0, 0, 0, dy(-88), -1);
    addSprite(this, "bamboo_decorate_right.png", 0, 0, dx(401), dy(-88), -1);
    m_pWarning = addSprite(this, "lose_warning.png", 0.5f, 0, cx, dy(80), Z_HUD);
    // Invisible until runEndChecks fades it in and out.
    m_pWarning->setOpacity(0);

    bamboo::Size box = frame->getContentSize();
    if (box.width <= 0 || box.height <= 0) {
        BBLOG("CGameLayer: board frame missing; laying the board out for %.0f x %.0f", FRAME_W, FRAME_H);
        box = bamboo::Size(FRAME_W, FRAME_H);
    }
    // With all scales at 1, a screen height of 960 and a frame height of 925, this gives 960 - 925
    // + 210 = 245.
    m_fDropDistance = m_winSize.height - CConstants::SCALE_Y * box.height + dy(210);
    // The left edge of the first column: the margin beside the centred frame plus its 60 unit
    // border. At scale 1 a 640 wide screen and a 590 wide frame give 25 + 60 = 85.
    m_fOriginX = (m_winSize.width - CConstants::SCALE_X * box.width) / 2 + dx(60);
    m_fOriginY = dy(98);
    // The right and top edges follow from the cell size, so m_fCellW and m_fCellH have to be set
    // before this method runs.
    m_fRightX = m_fOriginX + COLUMNS * m_fCellW;
    m_fTopY = m_fOriginY + ROWS * m_fCellH;
}

void CGameLayer::buildClassicHud() {
    const float cx = m_winSize.width / 2;
    addSprite(this, "classic_bg2.png", 0.5f, 0, cx, dy(790), Z_HUD);
    addSprite(this, "level_title.png", 0.5f, 0, cx, dy(875), Z_HUD);
    // The line of captions and numbers stands in the middle of the plate (816 to 888).
    addSprite(this, "classic_level.png", 0.5f, 0, dx(160), dy(803), Z_HUD);
    m_pLevelLabel = addLabel(this, "1", "level_number.fnt", 0, 0, dx(230), dy(828), Z_HUD);
    addSprite(this, "classic_score.png", 0.5f, 0, dx(350), dy(803), Z_HUD);
    m_pScoreLabel = addLabel(this, "0", "point_number.fnt", 0, 0, dx(410), dy(828), Z_HUD);

    bamboo::MenuItemImage* play =
        bamboo::MenuItemImage::create("classic_play.png", "classic_play_s.png", nullptr, nullptr);
    bamboo::MenuItemImage* pause =
        bamboo::MenuItemImage::create("classic_pause.png", "classic_pause_s.png", nullptr, nullptr);
    m_pPauseToggle =
        bamboo::MenuItemToggle::create(this, menu_selector(CGameLayer::playCallback), {play, pause});
    m_pPauseToggle->setScale(CConstants::SCALE);
    // Named after the picture it shows while the game runs.
    m_pPauseToggle->setName(CLayout::buttonName("classic_pause.png"));
    m_pPauseToggle->setSelectedIndex(1);
    m_pPauseToggle->setPosition(dx(60), dy(832));
    m_pPauseMenu = bamboo::Menu::createWithItem(m_pPauseToggle);
    m_pPauseMenu->setPosition(0, 0);
    addChild(m_pPauseMenu, Z_HUD);

    buildProgressBar();
}

void CGameLayer::buildProgressBar() {
    // The level bar under the waiting row, filling from the left; the same in both modes.
    const float cx = m_winSize.width / 2;
    addSprite(this, "classic_progress_back.png", 0.5f, 0, cx, dy(700), Z_HUD);
    m_pProgress =
        bamboo::ProgressTimer::create(bamboo::Sprite::createWithSpriteFrameName("classic_progress.png"));
    m_pProgress->setType(bamboo::ProgressTimer::Type::BAR);
    // The midpoint at x = 0 holds the left edge still, and the change rate (1, 0) lets the width
    // follow the percentage while the height stays full.
    m_pProgress->setMidpoint(bamboo::Vec2(0, 0));
    m_pProgress->setBarChangeRate(bamboo::Vec2(1, 0));
    m_pProgress->setAnchorPoint(bamboo::Vec2(0.5f, 0));
    m_pProgress->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    m_pProgress->setPosition(cx, dy(700));
    addChild(m_pProgress, Z_HUD);
}

void CGameLayer::buildVersusHud() {
    const float cx = m_winSize.width / 2;
    addSprite(this, "classic_bg3.png", 0.5f, 0, cx, dy(792), Z_HUD);
    // The heads, captions and scores stand in the middle of the plate (818 to 890).
    addSprite(this, "vs_myhead_small.png", 0, 0, dx(45), dy(826), Z_HUD);
    bamboo::Sprite* me = addSprite(this, "challenge_my_score.png", 0, 0, dx(105), dy(840), Z_HUD);
    m_pMyPointLabel = addLabel(this, "0", "point_number.fnt", 1, 0.5f, dx(280), dy(838), Z_HUD);
    addSprite(this, "challenge_vs_small.png", 0.5f, 0.5f, cx, dy(854), Z_HUD);
    addSprite(this, "vs_rivalhead_small.png", 0, 0, dx(540), dy(826), Z_HUD);
    bamboo::Sprite* rival = addSprite(this, "challenge_rival_score.png", 0, 0, dx(375), dy(840), Z_HUD);
    m_pRivalPointLabel = addLabel(this, "0", "point_number.fnt", 1, 0.5f, dx(540), dy(838), Z_HUD);
    // The points end at their right edge and must stop short of their caption.
    const float gap = dx(POINTS_GAP);
    m_fMyPointRoom = m_pMyPointLabel->getPositionX() - me->getBoundingBox().getMaxX() - gap;
    m_fRivalPointRoom = m_pRivalPointLabel->getPositionX() - rival->getBoundingBox().getMaxX() - gap;
    buildProgressBar();
    m_pTimeLabel = addLabel(this, std::to_string(static_cast<int>(m_fTimeLeft)), "level_number.fnt", 0.5f,
                            0.5f, dx(560), dy(730), Z_HUD);
    // The bar is the clock here: full at the start of the match.
    m_pProgress->setPercentage(100);
}

void CGameLayer::buildPropsBar() {
    struct Button {
        const char* normal;
        const char* selected;
        int prop;
        bamboo::LabelBMFont* CGameLayer::*label;
    };
    static const Button kClassic[] = {
        {"item_storm.png", "item_storm_s.png", 0, &CGameLayer::m_pStormNumLabel},
        {"item_rocket.png", "item_rocket_s.png", 1, &CGameLayer::m_pRocketNumLabel},
        {"item_wand.png", "item_wand_s.png", 3, &CGameLayer::m_pWandNumLabel},
        {"item_key.png", "item_key_s.png", 2, &CGameLayer::m_pKeyNumLabel},
    };
    static const Button kVersus[] = {
        {"item_lock.png", "item_lock_s.png", 4, &CGameLayer::m_pLockNumLabel},
        {"item_bantouch.png", "item_bantouch_s.png", 5, &CGameLayer::m_pBanTouchNumLabel},
        {"item_wand.png", "item_wand_s.png", 3, &CGameLayer::m_pFightWandNumLabel},
        {"item_uprow.png", "item_uprow_s.png", 6, &CGameLayer::m_pUpRowNumLabel},
    };
    static const float kButtonX[] = {30, 175, 320, 465};
    static const float kLabelX[] = {105, 250, 390, 550};

    addSprite(this, "challenge_props_back.png", 0.5f, 0, m_winSize.width / 2, 0, Z_HUD);
    const Button* buttons = CConstants::MODE == 1 ? kVersus : kClassic;
    std::vector<bamboo::MenuItem*> items;
    CGameData* data = CGameData::sharedGameData();
    for (int i = 0; i < 4; ++i) {
        const Button& b = buttons[i];
        bamboo::MenuItemImage* item = bamboo::MenuItemImage::create(
            b.normal, b.selected, this, menu_selector(CGameLayer::usePropsCallback));
        item->setAnchorPoint(bamboo::Vec2(0, 0));
        item->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
        item->setTag(b.prop);
        item->setName(CLayout::buttonName(b.normal));
        item->setPosition(dx(kButtonX[i]), 0);
        items.push_back(item);
    }
    m_pPropsMenu = bamboo::Menu::createWithArray(items);
    m_pPropsMenu->setPosition(0, 0);
    addChild(m_pPropsMenu, Z_HUD);
    // Added after the buttons so that the counts stay readable where they overlap.
    for (int i = 0; i < 4; ++i)
        this->*buttons[i].label = addLabel(this, countText(data->getPropsNum(buttons[i].prop)),
                                           "props_number.fnt", 0.5f, 0.5f, dx(kLabelX[i]), dy(50), Z_HUD);
}

void CGameLayer::reset() {
    for (int i = 0; i < CELLS; ++i) {
        if (m_ppBoard[i]) m_pBoardNode->removeChild(m_ppBoard[i], true);
        m_ppBoard[i] = nullptr;
    }
    for (int i = 0; i < COLUMNS; ++i) {
        if (m_ppNextRow[i]) m_pBoardNode->removeChild(m_ppNextRow[i], true);
        m_ppNextRow[i] = nullptr;
    }
    // Feathers, fire pieces still travelling and anything else the old game left behind.
    m_pBoardNode->removeAllChildrenWithCleanup(true);

    m_pDragPanda = nullptr;
    m_bNextRowShown = false;
    m_fDropTimer = 0;
    m_fRiseTimer = 0;
    m_iRiseRows = 1;
    m_pClearGroups = nullptr;
    m_bClearing = false;
    m_fClearTimer = 0;
    m_fClearCountdown = -1;
    m_bLastFull = false;
    m_fGameOverTimer = 0;
    m_fWarningTimer = 0;

    // The kept classic game is the classic board's alone.
    if (CConstants::MODE == 0) CGameData::sharedGameData()->cacheScore(0);
    m_iShownScore = 0;
    if (m_pScoreLabel) m_pScoreLabel->setString("0");
    m_iLevel = 0;
    if (m_pLevelLabel) m_pLevelLabel->setString("1");

    m_bMatchPending = false;
    m_iBlockCount = 0;
    m_iTouchID = -1;
    m_bLevelShown = false;
    // A prop launched just before a restart must not land on the new board.
    resetProps();
}

// Notes the cell, type and variant of each piece on the grid, from the bottom row up. The old list
// is cleared first so that no cell is stored twice. The waiting row is not included.
void CGameLayer::cache() {
    CGameData* data = CGameData::sharedGameData();
    data->clearCache();
    for (int row = ROWS - 1; row >= 0; --row) {
        for (int column = 0; column < COLUMNS; ++column) {
            CPanda* p = getPanda(row, column);
            if (!p) continue;
            CacheItem item(row, column, p->getType(), p->getVariant());
            data->cacheItem(item);
        }
    }
}

// Puts the saved pieces back and takes the shown score and level from the saved score. Entries
// that are invalid, repeat a cell or give no piece are skipped, so a partly damaged save still
// restores the rest.
void CGameLayer::loadCache() {
    CGameData* data = CGameData::sharedGameData();
    const int count = data->getCacheItemCount();
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        CacheItem item = data->getCacheItem(i);
        // Has to come before getPanda, which uses the row and column to look into the grid.
        if (!item.isValid()) continue;
        if (getPanda(item.row, item.column)) {
            // A damaged save may name a cell twice; a second piece would be lost off the grid.
            BBLOG("loadCache: cell %d,%d given twice; keeping the first", item.row, item.column);
            continue;
        }
        CPanda* p = newPanda(item.type, item.variant);
        if (!p) continue;
        setPanda(item.row, item.column, p);
        // The piece stands in its cell at once, without falling in. Its order of 100 is corrected
        // to 100 + row by visit.
        p->setPosition(cellCenter(item.row, item.column));
        m_pBoardNode->addChild(p, 100);
        ++placed;
    }
    // Also reached after a restart, which has cleared the saved pieces, and when not one saved
    // entry was usable.
    if (placed == 0) {
        // A fresh board starts a fresh game: an interrupted game saved without its board
        // (ended in the background) must not lend its score, count or time to this one.
        m_bNewBoard = true;
        data->cacheScore(0);
        data->setErasePandaNum(0);
        data->setGameTime(0);
    }
    // Read after the branch above, so a fresh board gets 0 here and a resumed one its saved score.
    const int score = data->getCacheScore();
    // Starts the display at the full score, so a resumed game does not count up from 0.
    m_iShownScore = score;
    if (m_pScoreLabel) m_pScoreLabel->setString(std::to_string(score));
    m_iLevel = data->calcLevelFromScore(score);
    if (m_pLevelLabel) m_pLevelLabel->setString(std::to_string(m_iLevel + 1));
}

// Shows one message at a time: a second toast changes the text of the one on screen instead of
// covering it.
void CGameLayer::toast(const char* text) {
    if (!text) return;
    if (m_pToast) {
        m_pToast->setText(text);
    } else {
        m_pToast = CDialogLayer::newDialog("alertbg.png", text, bamboo::Color3B(255, 0, 0));
        if (!m_pToast) return;
        m_pToast->setPosition(dx(80), dy(400));
        addChild(m_pToast, 303);
    }
    // Each toast gets its full 2 s.
    unschedule(schedule_selector(CGameLayer::cfRemoveDialog));
    // The timer belongs to this layer, so while pauseNode holds the layer the toast stays up too.
    scheduleOnce(schedule_selector(CGameLayer::cfRemoveDialog), 2.0f);
}

void CGameLayer::cfRemoveDialog(float dt) {
    if (m_pToast) {
        m_pToast->removeFromParent();
        m_pToast = nullptr;
    }
    // A versus match whose connection is gone (or that the server kicked) cannot go on.
    if (CConstants::MODE == 1) {
        const int state = CFightModel::sharedFightModel()->getState();
        if (state == CFightModel::FIGHT_DISCONNECTED || state == CFightModel::FIGHT_KICKED)
            CScreenLinks::startOver(CMainMenu::scene());
    }
}

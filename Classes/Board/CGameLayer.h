#pragma once
// The layer a game is played on, in both modes. It owns the 9 x 7 board of pieces (row 0 at the
// top, cell index row * 7 + column), the geometry that maps cells to positions, the waiting row
// above the board and the two generators (rows rising from below, a row dropping in from the
// top). Its frame step is the only place where the board changes; touch handlers and prop
// buttons only record what the next frame step applies.
#include <deque>
#include <string>
#include <vector>

#include "bamboo/base/Geometry.h"
#include "bamboo/core/Layer.h"

namespace bamboo {
class LabelBMFont;
class Menu;
class MenuItemToggle;
class ProgressTimer;
class Sprite;
}  // namespace bamboo

class CPanda;
class CFindUpThreeItems;
class CPandaMarked;
class CDialogLayer;
class CWoodBrickLayer;

// One group of equal, edge-connected pieces found by the match search, and a search's groups.
typedef std::vector<CPandaMarked> CPandaGroup;
typedef std::vector<CPandaGroup*> CPandaGroups;

class CGameLayer : public bamboo::Layer {
public:
    static constexpr int ROWS = 9;
    static constexpr int COLUMNS = 7;
    static constexpr int CELLS = ROWS * COLUMNS;
    // Tag of the game layer in its scene.
    static constexpr int TAG_GAME_LAYER = 50;

    // The current layer; replaced by every new game scene, cleared when that layer goes.
    static CGameLayer* s_pSharedGameLayer;
    // Seconds between match searches.
    static const float INTERVAL_CLEAR;
    // Seconds between the two full-board checks that end a game.
    static const float INTERVAL_GAMEOVER;
    // Seconds between warning checks.
    static const float INTERVAL_GAMEWARNING;

    // A new layer for a game scene: built, made current, tagged 50 and raised by design y 88.
    // Null when it cannot be built.
    static CGameLayer* getNewGameLayer();
    // The current layer; when there is none, builds one the same way (tag 50, not raised).
    static CGameLayer* sharedGameLayer();
    // The current layer or null; never builds one (for code that only looks).
    static CGameLayer* currentGameLayer() { return s_pSharedGameLayer; }
    // Construct, second phase, autorelease; null on failure.
    static CGameLayer* create();

    // ---- virtual operations, in the engine's slot order ----
    ~CGameLayer() override;
    // The frame step.
    // One frame step, then (with asserts on) checkBoard().
    void update(float dt) override;
    // Registers for targeted touches (priority 0, swallowing) / unregisters.
    void onEnter() override;
    void onExit() override;
    // Back pauses a running classic game as its pause button does (overlays take Back first).
    void keyBackClicked() override;
    // The app loses the player's attention (focus, background): a running classic game pauses
    // with its pause overlay, and an overlay still rising is put in place, before the director
    // stops every action.
    void pauseForBackground();
    // Orders every board piece to z 100 + row before drawing, so lower rows cover upper ones.
    void visit(bamboo::Renderer& renderer, const bamboo::AffineTransform& parentTransform,
               uint8_t parentOpacity, const bamboo::Color3B& parentColor) override;
    // Record the touch for the next frame step.
    bool onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchMoved(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchEnded(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchCancelled(bamboo::Touch* touch, bamboo::Event* event) override;
    // Builds the board, scenery, HUD and prop bar, restores a saved board, starts the frame step.
    bool init() override;

    // ---- grid operations ----
    // Row and column of a point in layer coordinates, truncated toward zero (may be off grid).
    int rowOf(float y) const;
    int columnOf(float x) const;
    // Centre of a cell in layer coordinates.
    bamboo::Vec2 cellCenter(int row, int column) const;
    // The piece in the cell under the point; null off the grid.
    CPanda* getPandaViaPos(float x, float y) const;
    // The piece in a cell; null for an empty or off-grid cell.
    CPanda* getPanda(int row, int column) const;
    // Puts a piece (or null) into a cell; off-grid cells are ignored.
    void setPanda(int row, int column, CPanda* panda);
    // Whether the cell below the piece's position is empty (false for null, the dragged piece
    // and the bottom row).
    bool checkNeedFall(CPanda* panda) const;
    // The same test; when it holds the piece moves one cell down in the grid (not on screen).
    bool checkNeedFallAndDown(CPanda* panda);
    // Empties the piece's cell; false (logged) when the cell holds another piece or is off grid.
    bool erasePanda(CPanda* panda);
    // erasePanda, then takes the piece off the board node and counts one cleared piece.
    bool removePanda(CPanda* panda);
    // True (and remembered in m_bAllIdle) when every piece in the grid is at rest.
    bool checkItemsStatus();
    // The block counter: while above 0 nothing falls, rises or drops in.
    void addBlockFlag();
    void removeBlockFlag();
    // Lets every resting or needs-fall piece above the bottom row fall one step, lower rows first.
    void fall();
    // Pieces in the grid.
    int countPandas() const;

    // ---- generation ----
    // May new pieces be generated now.
    bool checkGen() const;
    // Draws a new piece's type and variant; either pointer may be null.
    void genInfoOfPanda(int* type, int* variant) const;
    // Fills the empty slots of the waiting row above the window and slides them in.
    void genDropPandas();
    // One frame of the rise phase; true when the phase ends.
    bool risePandas(float dt);
    // One frame of the drop phase; true when the phase ends.
    bool dropPandas(float dt);
    // Rise and drop intervals from the mode and level.
    void updateGenInteval();
    // A new scaled piece of the given type and variant, not yet on the board node.
    CPanda* newPanda(int type, int variant) const;

    // ---- dragging (the frame step's touch operations) ----
    void beganDragPanda();
    bool checkCanDrag(int row, int column) const;
    void dragPanda();
    void adjustPos(int fromRow, int fromCol, int toRow, int toCol);
    void endDrag();
    void endDragPanda();

    // ---- clearing and scoring ----
    // The periodic match search, every frame step.
    void clearPandas(float dt);
    // Fixes the groups to clear (1.5 s into the countdown).
    void cfClearPandas();
    // Clears the fixed groups (at 1.8 s).
    void cfClearPandas2();
    // The shared clear countdown; true when it cleared groups (the frame step then ends).
    bool runClearCountdown(float dt);
    // Whether the piece belongs to one of the groups fixed for clearing.
    bool isInClearGroups(const CPanda* panda) const;
    // Adds points to the running game; a level change re-times generation and shows the banner.
    void addScore(int points);

    // ---- Dragging / Clearing and scoring: their own helpers ----
    // A new array of n points by member for a group of n whose special member is `special`
    // (-1 for none); the caller frees it with delete[].
    static int* getScoreRule(int n, int special);
    // The size badge of a large group at (x, y) on this layer, z 303, for 0.5 s.
    void showCombo(float x, float y, int n);
    // Pieces back at rest after their group broke up stop shaking and sit in their cells.
    void stopStrayShakes();
    // ---- end of Dragging / Clearing and scoring ----

    // ---- special pieces ----
    // The blasts of the light, fire, lightning and blackhole pieces.
    void doByVariantExplode4(CPanda* panda);
    void doByVariantExplode5(CPanda* panda);
    void doByVariantExplode6(CPanda* panda);
    void doByVariantExplode7(CPanda* panda);

    // ---- props ----
    // Handler of every prop button; the button's tag is the prop index.
    void usePropsCallback(bamboo::Ref* sender);
    // Applies the waiting prop effect; always true.
    bool doPropsEffect();

    // ---- Special pieces / Props: their own operations ----
    // Special pieces
    // One neighbour of a light: left alone while immune, otherwise hit and exploded at once.
    void doExplode4(CPanda* panda);
    // Lightning along row `row` (dir 0) or column `col` (dir 1): every piece not immune is hit
    // and struck.
    void doExplode6(int row, int col, int dir);
    // Whether a blast leaves the piece alone: part of a pending clear, moving, or already
    // going off.
    static bool isBlastImmune(const CPanda* panda);
    // The hit every blast gives: a dragged piece is let go, and the piece will award 200.
    void hitPanda(CPanda* panda);
    // Row and column of the piece's cell; false (nothing written) when it is off the grid.
    bool cellOfPanda(const CPanda* panda, int* row, int* col) const;
    // With asserts on: every piece in a slot stands on the board, in that slot's cell when at
    // rest, and in one slot only; the dragged piece is one of them. Run at the end of each
    // frame step; an empty string when all hold, else what broke.
    std::string boardFault() const;
    void checkBoard() const;
    void stepFrame(float dt);
    // Props
    // The classic props' launches and the ends of their animations.
    void doPropsStrom();
    void doPropsRocket();
    void doPropsKey();
    void doPropsWand();
    void cfFinishPropsStrom();
    void cfFinishPropsRocket();
    void cfFinishPropsKey();
    void cfFinishPropsWand();
    // Every 0.02 s: the flying rocket moves left; it goes once past design x -240.
    void moveRocket(float dt);
    // Once, 0.5 s into a wand: its sparkle over the board.
    void showWandEffect(float dt);
    // Attacks sent to the rival (versus play).
    void doRivalPropsLock();
    void doRivalPropsBanTouch();
    void doRivalPropsUpRow();
    void cfRivalFinishPropsLock();
    void cfRivalFinishPropsBanTouch();
    void cfRivalFinishUpRow();
    // An attack of the rival (prop 4 lock, 5 ban-touch, 6 up-row); nothing outside versus mode.
    void rivalUseProps(int type);
    // Received attacks: their animations, then the effect.
    void doPropsLock();
    void doPropsBanTouch();
    void doPropsUpRow();
    // A received lock / up-row attack finished its animation: its effect waits for rest.
    void cfFinishPropsLock();
    void cfFinishUpRow();
    // A received attack's effect waits for the frame step, behind any effect already waiting.
    void queueReceivedEffect(int type);
    // A received ban-touch: the picture and the countdown, one tick of it, and its end.
    void showBanTouch();
    void countDown(float dt);
    void cfFinishPropsBanTouch();
    // The prop buttons take touches again / stop taking them.
    void setPropsMenuOn(bool on);
    // A new game on this layer: no effect waits, no launch or flying rocket is left, the bar is on.
    void resetProps();
    // ---- end of Special pieces / Props ----

    // ---- loop, levels, end of game, pause ----
    // Full board (no match pending): the game is over after two such checks in a row.
    bool checkGameOver() const;
    // At most 14 empty cells (no match pending).
    bool checkGameWaring() const;
    // Ends a classic game: pause, sound, high score, clear the interrupted game, save.
    void gameOver();
    void pauseGame();
    void resumeGame();
    // Pause / resume the timers and actions of node and all its descendants.
    void pauseNode(bamboo::Node* node);
    void resumeNode(bamboo::Node* node);
    // The pause button.
    void playCallback(bamboo::Ref* sender);
    // A new game on this layer: empty board, score 0, level 1, three rising rows.
    void restart();
    // The versus clock's length: 120 s, or MOSSBELL_VERSUS_MATCH_SECONDS (5 to 120) for tests.
    static float matchSeconds();
    // The versus part of the frame step.
    void fightProc(float dt);
    // Ends a versus match: pause and the game-over overlay with the match's result.
    void endMatch();
    // The local board is done (clock or full board) but the server's final scores are not in:
    // the board stands still, the clock runs on, and the result waits for the server.
    void awaitResult();
    // Shows "Reconnecting…" or "Rival reconnecting…" over the board while either link is away.
    void showLinkNotice();
    // The final scores never came: no result and no reward, said plainly.
    void endMatchWithoutResult();
    // The no-result notice's button: back to the main menu.
    void noResultCallback(bamboo::Ref* sender);

    // ---- screen ----
    // Empties the board and resets the game state.
    void reset();
    // Writes the board's snapshot into the player data (the caller saves).
    void cache();
    // Restores board, score and level from the snapshot; without one, marks a new board.
    void loadCache();
    // Shows text for 2 s (a second toast replaces the text and restarts the 2 s).
    void toast(const char* text);
    void cfRemoveDialog(float dt);

    // ---- fields, in the game's order ----
    CFindUpThreeItems* m_pFinder;
    CPandaGroups* m_pClearGroups;
    bool m_bClearing;
    bool m_bAllIdle;
    bamboo::Layer* m_pBoardNode;
    CPanda** m_ppBoard;
    CPanda* m_pDragPanda;
    int m_iTouchEvent;
    bamboo::Vec2 m_touchPos, m_dragPos;
    int m_iTouchID;
    float m_fOriginX, m_fOriginY;
    float m_fRightX, m_fTopY;
    float m_fCellW, m_fCellH;
    int m_iGenPhase;
    float m_fRiseTimer;
    float m_fRiseInterval;
    int m_iRiseRows;
    bool m_bNewBoard;
    CPanda** m_ppNextRow;
    bool m_bNextRowShown;
    float m_fDropTimer;
    float m_fDropInterval;
    float m_fDropDistance;
    int m_iScoreSinceRow;
    float m_fClearTimer, m_fClearInterval, m_fClearCountdown;
    float m_fGameOverTimer, m_fWarningTimer, m_fGameOverInterval, m_fWarningInterval;
    bool m_bLastFull;
    bamboo::MenuItemToggle* m_pPauseToggle;
    bamboo::Menu* m_pPauseMenu;
    bamboo::ProgressTimer* m_pProgress;
    int m_iSuspend;
    bamboo::LabelBMFont* m_pScoreLabel;
    int m_iShownScore;
    bamboo::LabelBMFont* m_pLevelLabel;
    int m_iLevel;
    bamboo::LabelBMFont *m_pMyPointLabel, *m_pRivalPointLabel, *m_pTimeLabel;
    // How wide the versus points may grow (to the left of their right edge) before they would
    // run into "Me" or "Rival"; larger numbers are drawn smaller.
    float m_fMyPointRoom = 0, m_fRivalPointRoom = 0;
    // Shows value on a versus points label, shrunk to fit `room` when it would not.
    static void setPoints(bamboo::LabelBMFont* label, int value, float room);
    bamboo::LabelBMFont *m_pStormNumLabel, *m_pRocketNumLabel, *m_pWandNumLabel, *m_pKeyNumLabel;
    bamboo::LabelBMFont *m_pLockNumLabel, *m_pBanTouchNumLabel, *m_pFightWandNumLabel, *m_pUpRowNumLabel;
    bool m_bMatchPending;
    int m_iBlockCount;
    int m_iBanCountdown;
    bamboo::LabelBMFont* m_pBanCountLabel;
    bamboo::Menu* m_pPropsMenu;
    bamboo::Size m_winSize;
    bool m_bPropPending;
    int m_iPropType;
    bool m_bBanTouch;
    bamboo::Sprite *m_pRocket, *m_pWandEffect;
    bamboo::Sprite* m_pWarning;
    CDialogLayer* m_pToast;
    float m_fTimeLeft;
    bool m_bLevelShown;
    CWoodBrickLayer* m_pLevelBanner;  // retained while referenced
    // Set by gameOver(), cleared by restart(): the harness reports it.
    bool m_bGameOver;
    // Received attacks' effects waiting behind the one in m_iPropType, oldest first.
    std::deque<int> m_receivedEffects;
    // Versus: the board is done and waits for the server's result, at most m_fResultLimit s.
    bool m_bAwaitingResult = false;
    float m_fResultWait = 0, m_fResultLimit = 0;
    CDialogLayer* m_pResultNotice = nullptr;
    // "Reconnecting…" or "Rival reconnecting…" while a connection is away; its text key.
    CDialogLayer* m_pLinkNotice = nullptr;
    std::string m_linkNoticeKey;

protected:
    CGameLayer();
    // Scenery, geometry and the mode's HUD (second phase).
    void buildScenery();
    void buildClassicHud();
    void buildVersusHud();
    // The level progress bar and its background, shared by both HUDs.
    void buildProgressBar();
    void buildPropsBar();
    // The level banner at the start of a game and at each level change.
    void showLevelBanner();
    // Score label, level progress bar (classic, every frame).
    void updateClassicHud();
    // The end-of-game and warning checks (classic, every frame).
    bool runEndChecks(float dt);
};

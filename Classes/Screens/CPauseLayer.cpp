/*
 * Puts the pause overlay over the running game, lets its buttons choose a way out and carries that
 * choice out. Continue and restart only record m_iExitChoice and call removePauseLayer, which
 * locks the menu and slides the overlay away; cfRemovePauseLayer then acts on the recorded choice
 * and removes the node. Quit skips the slide: it stores the board, saves and leaves for the main
 * menu at once. Help and sound keep the overlay open. The game layer is looked up afresh at each
 * use instead of being held as a member, and each use tests it for null.
 */
#include "Screens/CPauseLayer.h"

#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "Board/CGameLayer.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "Screens/CBackKey.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Sprite.h"

namespace {
constexpr int MUSIC_GAME = 1;
constexpr int Z_OVERLAY = 303;
constexpr float BUTTON_X = 220;
const bamboo::Vec2 BOTTOM_LEFT(0, 0), BOTTOM_MIDDLE(0.5f, 0);
// These are indexes into the toggle's item list, so they must follow the order in which initPause
// passes the two images.
enum SoundState { SOUND_ON = 0, SOUND_OFF = 1 };

// A button scaled uniformly by SCALE, as the small round ones are.
bamboo::MenuItemImage* roundButton(const char* normal, const char* selected, bamboo::Ref* target,
                                   bamboo::SEL_MenuHandler selector, float x, float y) {
    bamboo::MenuItemImage* item = bamboo::MenuItemImage::create(normal, selected, target, selector);
    item->setAnchorPoint(BOTTOM_LEFT);
    item->setPosition(CLayout::point(x, y));
    item->setScale(CConstants::SCALE);
    item->setName(CLayout::buttonName(normal));
    return item;
}
}  // namespace

CPauseLayer* CPauseLayer::create(const bamboo::Color4B& colour) {
    // Only over a running game: looking up the layer must not build one.
    CGameLayer* game = CGameLayer::currentGameLayer();
    bamboo::Node* scene = game ? game->getParent() : nullptr;
    if (!scene) return nullptr;
    CPauseLayer* p = new CPauseLayer();
    if (!p->initPause(colour)) {
        // Not autoreleased yet and not in any parent, so a failed overlay has to be deleted by
        // hand.
        delete p;
        return nullptr;
    }
    p->autorelease();
    scene->addChild(p, Z_OVERLAY, TAG_PAUSE);
    p->slideIn();
    return p;
}

bool CPauseLayer::initPause(const bamboo::Color4B& colour) {
    if (!initWithColour(colour)) return false;
    const bamboo::Size win = getContentSize();
    const float half = win.width / 2;

    // The variable shares the namespace's name, but a name before :: is looked up among namespaces
    // and types only, so bamboo::Vec2 still compiles below it.
    bamboo::Sprite* bamboo = CLayout::spriteAt("pause_bamboo.png", BOTTOM_MIDDLE, bamboo::Vec2(half, 0));
    addChild(bamboo);
    // The content size is that of the unscaled image, so it is multiplied by SCALE_Y to get the
    // height on screen; the title stands on that edge.
    const float bambooTop = bamboo->getContentSize().height * CConstants::SCALE_Y;
    addChild(CLayout::spriteAt("pause_title.png", BOTTOM_MIDDLE, bamboo::Vec2(half, bambooTop)));

    m_pContinue = CLayout::button("pause_continue.png", "pause_continue_s.png", this,
                                  menu_selector(CPauseLayer::continueCallback), BOTTOM_LEFT, BUTTON_X, 0);
    m_pRestart = CLayout::button("pause_restart.png", "pause_restart_s.png", this,
                                 menu_selector(CPauseLayer::restartCallback), BOTTOM_LEFT, BUTTON_X, 0);
    m_pQuit = CLayout::button("pause_quit.png", "pause_quit_s.png", this,
                              menu_selector(CPauseLayer::quitCallback), BOTTOM_LEFT, BUTTON_X, 0);
    // Stacked from the bottom, 5 design units apart whatever the heights of their images.
    const float gap = CLayout::lengthY(BUTTON_GAP);
    const float quitH = m_pQuit->getContentSize().height * CConstants::SCALE_Y;
    const float restartH = m_pRestart->getContentSize().height * CConstants::SCALE_Y;
    // The buttons were created at y 0 because their heights are known only once the images are
    // loaded. Each y is a bottom edge: with a gap of 5 and scaled heights of 60, quit stands at 5,
    // restart at 70 and continue at 135.
    m_pQuit->setPositionY(gap);
    m_pRestart->setPositionY(2 * gap + quitH);
    m_pContinue->setPositionY(3 * gap + quitH + restartH);

    // The two images carry no handler of their own; the toggle around them reports the press to
    // soundCallback.
    bamboo::MenuItemImage* on =
        bamboo::MenuItemImage::create("pause_sound_on.png", "pause_sound_on_s.png", nullptr, nullptr);
    bamboo::MenuItemImage* off =
        bamboo::MenuItemImage::create("pause_sound_off.png", "pause_sound_off_s.png", nullptr, nullptr);
    m_pSound = bamboo::MenuItemToggle::create(this, menu_selector(CPauseLayer::soundCallback), {on, off});
    // Set by hand to match what roundButton gives the help button. The name comes from the "on"
    // image and stays the same in both states.
    m_pSound->setAnchorPoint(BOTTOM_LEFT);
    m_pSound->setPosition(CLayout::point(116, 154));
    m_pSound->setScale(CConstants::SCALE);
    m_pSound->setName(CLayout::buttonName("pause_sound_on.png"));
    // Shows what is stored: on while either music or effects play.
    CSetting* setting = CSetting::sharedSetting();
    // With only one of the two playing the switch still shows on, so the first press turns both
    // off and the next turns both on.
    m_pSound->setSelectedIndex(setting->getBgMusic() || setting->getSoundEffect() ? SOUND_ON : SOUND_OFF);
    bamboo::MenuItem* help =
        roundButton("help.png", "help_s.png", this, menu_selector(CPauseLayer::helpCallback), 116, 62);

    m_pMenu = bamboo::Menu::createWithArray({m_pContinue, m_pRestart, m_pQuit, m_pSound, help});
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu);
    setKeypadEnabled(true);
    return true;
}

void CPauseLayer::onEnter() {
    CGameOverlay::onEnter();
    // The game scene enters its game layer first, so this comes after the layer's resume.
    CGameLayer* game = CGameLayer::currentGameLayer();
    // Without this a suspended game would run on beneath the overlay after the help screen closes.
    // The parent test leaves alone a game layer that belongs to another scene.
    if (game && game->m_iSuspend == 1 && game->getParent() == getParent()) game->pauseNode(game);
}

void CPauseLayer::keyBackClicked() { CBackKey::press(m_pContinue); }

void CPauseLayer::continueCallback(bamboo::Ref* sender) {
    m_iExitChoice = EXIT_CONTINUE;
    removePauseLayer();
}

void CPauseLayer::restartCallback(bamboo::Ref* sender) {
    m_iExitChoice = EXIT_RESTART;
    removePauseLayer();
}

void CPauseLayer::quitCallback(bamboo::Ref* sender) {
    m_iExitChoice = EXIT_QUIT;
    // Quit does not pass through removePauseLayer, so it has to lock the menu itself against a
    // second press.
    m_pMenu->setEnabled(false);
    // The board is cached before the save below; in the other order the file would be written
    // without it.
    if (CGameLayer* game = CGameLayer::currentGameLayer()) game->cache();
    // The snapshot has to reach the disk: the next classic game, even after a restart of the
    // app, resumes it.
    CGameData::sharedGameData()->save();
    CScreenLinks::startOver(CMainMenu::scene());
}

void CPauseLayer::helpCallback(bamboo::Ref* sender) {
    // When no help scene can be made the press does nothing and the overlay stays as it is.
    if (bamboo::Scene* help = CScreenLinks::newScene("help"))
        bamboo::Director::getInstance()->pushScene(help);
}

void CPauseLayer::soundCallback(bamboo::Ref* sender) {
    // The toggle has already flipped when this runs, so its index is the new state, not the one to
    // leave.
    const bool on = m_pSound->getSelectedIndex() == SOUND_ON;
    CSetting* setting = CSetting::sharedSetting();
    setting->setBgMusic(on);
    setting->setSoundEffect(on);
    if (on) {
        // The game's track starts again, held until the game resumes.
        CMusicManage::playMusic(MUSIC_GAME);
        CMusicManage::pauseMusic();
    }
}

void CPauseLayer::removePauseLayer() {
    // One way out only: the buttons stop answering while the overlay slides away.
    m_pMenu->setEnabled(false);
    // The callback receives no argument, which is why the choice must be in m_iExitChoice before
    // the slide starts. The game stays paused until the slide has ended.
    runAction(bamboo::Sequence::create(
        slideOutAction(),
        bamboo::CallFunc::create(this, callfunc_selector(CPauseLayer::cfRemovePauseLayer))));
}

void CPauseLayer::cfRemovePauseLayer() {
    // If the game layer has gone by the time the slide ends, there is nothing to resume or restart
    // and only the overlay is removed.
    if (CGameLayer* game = CGameLayer::currentGameLayer()) {
        if (m_iExitChoice == EXIT_CONTINUE)
            game->resumeGame();
        else if (m_iExitChoice == EXIT_RESTART)
            game->restart();
    }
    // This stays last: the scene's reference may be the one keeping the overlay alive, so no
    // member should be touched afterwards.
    removeFromParentAndCleanup(true);
}

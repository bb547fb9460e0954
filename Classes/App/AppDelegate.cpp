#include "App/AppDelegate.h"

#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "App/CUITextureFactory.h"
#include "App/SceneRegistry.h"
#include "Board/CGameLayer.h"
#include "Data/CGameData.h"
#include "Replay/CReplayPlayer.h"
#include "Replay/CReplayRecorder.h"
#include "Screens/CSaveNotice.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/FontRegistry.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/TextureCache.h"

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() {
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    if (director && director->getApplication() == this) director->setApplication(nullptr);
}

bool AppDelegate::applicationDidFinishLaunching() {
    bamboo::Director* director = bamboo::Director::getInstance();
    // The view is the backend the host attached; the director sends background and foreground
    // to us from now on.
    director->setApplication(this);

    bamboo::Size frame = director->getFrameSize();
    if (frame.width <= 0 || frame.height <= 0) {
        // Every scale static would divide by zero or vanish; nothing sensible can be shown.
        BBLOG("frame size %fx%f has no area; not starting", frame.width, frame.height);
        return false;
    }

    fitToFrame();

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    // From here on a save that cannot land is told to the player.
    CSaveNotice::install();

    CConstants::CUR_LANG = bamboo::getDeviceLanguage() == "zh" ? 0 : 1;
    // Chinese is set wholly in the CJK face; other languages in the rounded face, which falls
    // back to the CJK one only for what it lacks.
    bamboo::FontRegistry::getInstance()->setLanguage(CConstants::LC[CConstants::CUR_LANG]);

    // The loading screen's own images, before it is built.
    CUITextureFactory::loadLoading();
    const std::string name = m_firstScene.empty() ? SceneRegistry::defaultSceneName() : m_firstScene;
    bamboo::Scene* scene = SceneRegistry::create(name);
    if (!scene) {
        BBLOG("first scene \"%s\" could not be built", name.c_str());
        return false;
    }
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    CReplayRecorder::sharedRecorder()->background();
    if (CReplayPlayer* replay = CReplayPlayer::playing()) {
        // A replay plays only what was recorded: it holds, and its game never hears of this.
        replay->holdForBackground(true);
    } else if (CGameLayer* game = CGameLayer::currentGameLayer()) {
        game->pauseForBackground();
    }
    bamboo::Director::getInstance()->pause();
    // Always saved: the app may never come back, even in the middle of a game.
    CGameData::sharedGameData()->save();
    CMusicManage::pauseMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    CReplayRecorder::sharedRecorder()->foreground();
    if (CReplayPlayer* replay = CReplayPlayer::playing())
        replay->holdForBackground(false);  // resumes unless the viewer paused it or it ended
    else
        bamboo::Director::getInstance()->resume();
    // A game paused when the app went away stays quiet under its pause overlay until the player
    // continues it.
    CGameLayer* game = CGameLayer::currentGameLayer();
    if (!game || !game->isRunning() || game->m_iSuspend == 0) CMusicManage::resumeMusic();
}

void AppDelegate::applicationWillQuit() {
    CGameLayer* game = CGameLayer::currentGameLayer();
    if (game && CConstants::MODE == 0 && !game->m_bGameOver) game->cache();
    CGameData::sharedGameData()->save();
}

void AppDelegate::fitToFrame() {
    bamboo::Director* director = bamboo::Director::getInstance();
    const bamboo::Size frame = director->getFrameSize();
    // The layout convention places design y at y * SCALE_Y / POSITION_SCALE: it squeezes or
    // stretches the 1136 design units to the frame's own height in points. Only a width-fitted,
    // bottom-anchored view shows exactly that area; fill-and-crop would centre it and cut the
    // bottom (the board's lower rows) on frames wider than 640:1136 and the top on taller ones.
    director->setDesignResolutionSize(kDesignWidth, kDesignHeight, bamboo::ResolutionPolicy::FIXED_WIDTH);

    float contentScale = frame.width / kDesignWidth;
    // The sheets come drawn at 1x and again at 2x (Resources/2x); the files follow the content
    // scale, so a 1080-wide frame draws from the 2x set instead of magnifying the 1x one.
    bamboo::FileUtils::getInstance()->addPictureSet("2x", 2);
    director->setContentScaleFactor(contentScale);
    // Every screen draws its pictures at the content scale (CLayout's SCALE_X, SCALE_Y): stored
    // at that size, they are copied texel for pixel instead of stretched each frame.
    bamboo::TextureCache::getInstance()->setDrawnScale(contentScale);
    if (frame.width > kDesignWidth)
        BBLOG("content scale factor >: %f", contentScale);
    else
        BBLOG("content scale factor <=: %f", contentScale);
    calcScreenScale(frame.width, frame.height);
}

void AppDelegate::calcScreenScale(float width, float height) {
    CConstants::SCALE_X = width / kDesignWidth;
    CConstants::SCALE_Y = height / kDesignHeight;
    CConstants::POSITION_SCALE = bamboo::Director::getInstance()->getContentScaleFactor();
    CConstants::SCALE = CConstants::SCALE_X > CConstants::SCALE_Y ? CConstants::SCALE_Y : CConstants::SCALE_X;
    BBLOG("%f    %f    %f", CConstants::SCALE_X, CConstants::SCALE_Y, CConstants::SCALE);
}

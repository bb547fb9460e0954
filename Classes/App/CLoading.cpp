#include "App/CLoading.h"

#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "App/CMusicManage.h"
#include "App/CUITextureFactory.h"
#include "App/SceneRegistry.h"
#include "Data/CGameData.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/ProgressTimer.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"

namespace {
constexpr float kStageInterval = 0.1f;
constexpr float kLayerLift = 88;
// Bar percentage of each stage, shown once the stage's work is done.
constexpr float kStagePercent[] = {10, 40, 60, 70, 100};
constexpr int kStageCount = sizeof(kStagePercent) / sizeof(kStagePercent[0]);

bamboo::Vec2 designPoint(float x, float y) {
    return bamboo::Vec2(x * CConstants::SCALE_X / CConstants::POSITION_SCALE,
                        y * CConstants::SCALE_Y / CConstants::POSITION_SCALE);
}

const char* langCode() {
    int lang = CConstants::CUR_LANG;
    return CConstants::LC[(lang == 0) ? 0 : 1];
}

// A sprite of a frame from the loaded sheets, sized to its design slot and placed at a design
// point.
bamboo::Sprite* slotSprite(const std::string& frame, const bamboo::Vec2& anchor, float x, float y) {
    bamboo::Sprite* s = bamboo::Sprite::createWithSpriteFrameName(frame);
    if (!s) return nullptr;
    s->setAnchorPoint(anchor);
    s->setPosition(designPoint(x, y));
    s->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    return s;
}
}  // namespace

bamboo::Scene* CLoading::scene() {
    bamboo::Scene* scene = bamboo::Scene::create();
    if (!scene) return nullptr;
    scene->setSceneName("loading");
    CLoading* layer = CLoading::create();
    if (!layer) return nullptr;
    layer->setPosition(designPoint(0, kLayerLift));
    scene->addChild(layer);
    return scene;
}

bool CLoading::init() {
    if (!bamboo::Layer::init()) return false;
    setTouchEnabled(false);
    setKeypadEnabled(true);
    m_iStage = 0;

    const float halfWidth = bamboo::Director::getInstance()->getWinSize().width / 2;
    const std::string lc = langCode();

    bamboo::Sprite* background = slotSprite("loading_bg.jpg", bamboo::Vec2(0.5f, 0), halfWidth, -kLayerLift);
    bamboo::Sprite* logo = slotSprite("logo_" + lc + ".png", bamboo::Vec2(0, 0), 85, 415);
    bamboo::Sprite* caption =
        slotSprite("loading_label_" + lc + ".png", bamboo::Vec2(0.5f, 0), halfWidth, 380);
    bamboo::Sprite* barBack = slotSprite("loading_proc_back.png", bamboo::Vec2(0, 0), 126, 315);
    bamboo::Sprite* barFill = bamboo::Sprite::createWithSpriteFrameName("loading_proc.png");
    if (!background || !logo || !caption || !barBack || !barFill) return false;
    addChild(background, -1);
    addChild(logo, 301);
    addChild(caption, 301);
    addChild(barBack, 301);

    m_pLoadingBar = bamboo::ProgressTimer::create(barFill);
    if (!m_pLoadingBar) return false;
    m_pLoadingBar->setType(bamboo::ProgressTimer::Type::BAR);
    // Fills from the left edge, full height all the way.
    m_pLoadingBar->setMidpoint(bamboo::Vec2(0, 0));
    m_pLoadingBar->setBarChangeRate(bamboo::Vec2(1, 0));
    m_pLoadingBar->setAnchorPoint(bamboo::Vec2(0, 0));
    m_pLoadingBar->setPosition(designPoint(126, 315));
    m_pLoadingBar->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    m_pLoadingBar->setPercentage(0);
    addChild(m_pLoadingBar, 301);

    // The pictures of stages 2 and 3 decode in the background from now on, while the stages'
    // timer runs; those stages then mostly find them done.
    CUITextureFactory::prefetch();
    CAnimateFactory::prefetch();
    schedule(schedule_selector(CLoading::load), kStageInterval);
    return true;
}

void CLoading::load(float dt) {
    if (m_iStage < 0 || m_iStage >= kStageCount) return;
    // The bar is drawn after the stage's work, so it shows what has been done.
    m_pLoadingBar->setPercentage(kStagePercent[m_iStage]);
    switch (m_iStage) {
        case 0:
            // Reads the save file, then the current language's strings.
            CGameData::sharedGameData();
            CJSONParser::sharedJSONParser();
            break;
        case 1: CMusicManage::preLoadMusic(); break;
        case 2: CUITextureFactory::load(); break;
        case 3: CAnimateFactory::load(); break;
        case 4: {
            // Unscheduled first, so no stage can run twice however the next screen turns out.
            unschedule(schedule_selector(CLoading::load));
            const std::string next = nextSceneName();
            bamboo::Scene* scene = next.empty() ? nullptr : SceneRegistry::create(next);
            if (scene)
                bamboo::Director::getInstance()->replaceScene(scene);
            else if (next.empty())
                BBLOG("CLoading: loading finished; there is no menu or game screen to open");
            else
                BBLOG("CLoading: loading finished; the \"%s\" screen could not be built", next.c_str());
            break;
        }
    }
    ++m_iStage;
}

void CLoading::keyBackClicked() {
    // The stage timer goes first: the director only ends at the end of this frame, and a stage
    // that ran meanwhile could still open the next screen.
    unschedule(schedule_selector(CLoading::load));
    bamboo::Director::getInstance()->end();
}

std::string CLoading::nextSceneName(const std::function<bool(const std::string&)>& has) {
    // The game screen stands in until the main menu is there.
    for (const char* name : {"main_menu", "game"})
        if (has && has(name)) return name;
    return "";
}

std::string CLoading::nextSceneName() { return nextSceneName(SceneRegistry::has); }

#pragma once
// The loading screen: background, logo, caption and a progress bar while five stages, one every
// 0.1 s, create the player data and the string table, preload the music, load the sprite sheets
// and build the animations; the last stage opens the next screen. Back ends the application.
#include <functional>
#include <string>

#include "bamboo/core/Layer.h"

namespace bamboo {
class ProgressTimer;
class Scene;
}  // namespace bamboo

class CLoading : public bamboo::Layer {
public:
    // Needs the "loading" sheet (CUITextureFactory::loadLoading) for its images.
    BAMBOO_CREATE_FUNC(CLoading);
    // A scene named "loading" holding a new loading layer, raised like every screen's layer.
    static bamboo::Scene* scene();
    bool init() override;

    // One stage per call: sets the bar to the stage's percentage, does its work, moves on.
    void load(float dt);
    // Ends the director before any later stage or the next screen can run.
    void keyBackClicked() override;

    // Where the last stage goes: "main_menu" when `has` knows it, else "game", else "" (stay on
    // the finished loading screen).
    static std::string nextSceneName(const std::function<bool(const std::string&)>& has);
    // The same over the scenes the registry can build.
    static std::string nextSceneName();

    // The stage the next call of load() runs; 5 once loading is over.
    int getStage() const { return m_iStage; }
    // The bar showing the percentage of the last stage run.
    bamboo::ProgressTimer* getLoadingBar() const { return m_pLoadingBar; }

protected:
    CLoading() = default;

    int m_iStage = 0;
    bamboo::ProgressTimer* m_pLoadingBar = nullptr;
};

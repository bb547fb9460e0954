#pragma once
// The game's application object: fixes the design resolution and the screen-scale statics at
// launch, picks the language and starts the first scene; pauses and resumes around the
// background.
#include <string>

#include "bamboo/core/Application.h"

class AppDelegate : public bamboo::Application {
public:
    // The design resolution the game lays out in (a desktop window keeps its aspect).
    static constexpr float kDesignWidth = 640;
    static constexpr float kDesignHeight = 1136;

    AppDelegate();
    ~AppDelegate() override;

    // Runs the start-up steps on the director (whose backend the host has already set) and
    // queues the first scene. False when the frame has no area or the first scene cannot be
    // built.
    bool applicationDidFinishLaunching() override;
    // Pauses the director, saves the player data and pauses the music.
    void applicationDidEnterBackground() override;
    // Resumes the director, then the music. A game the player paused stays paused.
    void applicationWillEnterForeground() override;
    // Closing the window ends the game as Back on the main menu does: a classic game in
    // progress keeps its board for the next classic game, as the pause overlay's quit does,
    // and the player data are saved.
    void applicationWillQuit() override;

    // Lays the game out for the director's frame: the design resolution, the content scale
    // factor (and with it the picture set) and the screen-scale statics. Pictures already
    // loaded keep the scale they were loaded at.
    static void fitToFrame();
    // Sets CConstants::SCALE_X, SCALE_Y, SCALE and POSITION_SCALE from a frame of width x height
    // pixels and the director's content scale factor.
    static void calcScreenScale(float width, float height);

    // Starts on the named scene (see SceneRegistry) instead of the usual first one; empty keeps
    // the usual one.
    void setFirstSceneName(const std::string& name) { m_firstScene = name; }

private:
    std::string m_firstScene;
};

#pragma once
// A short message over whatever screen runs, such as what came of a purchase: a dialog panel
// without buttons in the middle of the window, above every overlay, that takes no touches and
// fades away by itself.
#include <string>

#include "bamboo/base/Color.h"

class CDialogLayer;

class CToast {
public:
    // Seconds the message stays, then the seconds it takes to fade.
    static constexpr float SHOW_TIME = 1.5f, FADE_TIME = 0.3f;
    static constexpr int Z_TOAST = 400;
    // Name of the toast among the running scene's children.
    static constexpr int TAG_TOAST = 4242;

    // Shows `text` over the running scene, replacing a toast still up; null when there is no
    // scene or the panel cannot be built.
    static CDialogLayer* show(const std::string& text,
                              const bamboo::Color3B& colour = bamboo::Color3B(0, 0, 0));

    CToast() = delete;
};

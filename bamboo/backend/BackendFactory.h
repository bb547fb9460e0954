#pragma once
// The one place that picks the platform: a window on SDL, or the headless backend.
#include <memory>
#include <string>

#include "bamboo/backend/Backend.h"

namespace bamboo {

struct BackendOptions {
    bool headless = false;
    // Frame size in pixels; 0 picks the default (a phone-shaped window fitting the screen, or
    // 640 x 1136 headless).
    int width = 0, height = 0;
    // Headless: rasterise frames into an off-screen surface so they can be read back. Window:
    // keep a copy of every finished frame so readPixels returns it (for screenshots).
    bool offscreenDrawing = false;
    // Window: the game's frame keeps this aspect (width:height), centred in a window of any
    // shape, with the surround scenery round it; 0 lets the frame fill the window. Headless
    // frames are always exactly width x height.
    float frameAspectW = 0, frameAspectH = 0;
    std::string title = "Mossbell";
};

// Null with a one-line reason in *error when the backend cannot start (no display: the reason
// suggests --headless). Fonts and audio are wired in.
std::unique_ptr<Backend> createBackend(const BackendOptions& options, std::string* error);

}  // namespace bamboo

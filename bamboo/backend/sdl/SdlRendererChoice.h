#pragma once
// Which SDL renderer draws a window. Where OpenGL is emulated on the CPU (Mesa's llvmpipe and
// the like, as on a virtual display) SDL's own software renderer draws the same frames for about
// half the CPU, without the tens of megabytes and the ~0.1 s of start-up the emulated GL costs;
// on a real GPU the accelerated renderer stays.
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace bamboo {

class SdlRendererChoice {
public:
    // Sets the hints the choice relies on; call before the first window is made.
    static void prepare();
    // The window's renderer: SDL's choice when SDL_RENDER_DRIVER names one; else the software
    // renderer where GL is emulated, the accelerated one otherwise (and software when that
    // fails). Null when none can be made.
    static SDL_Renderer* create(SDL_Window* window);
    // Whether a GL_RENDERER string names a CPU rasteriser.
    static bool isEmulatedGl(const std::string& glRenderer);
};

}  // namespace bamboo

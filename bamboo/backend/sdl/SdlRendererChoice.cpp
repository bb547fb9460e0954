#include "bamboo/backend/sdl/SdlRendererChoice.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>

#include "bamboo/base/Log.h"

#if defined(BAMBOO_HAVE_X11)
#include <X11/Xlib.h>
#endif

namespace bamboo {

namespace {

bool envIsTrue(const char* name) {
    const char* v = SDL_getenv(name);
    return v && *v && std::string(v) != "0" && std::string(v) != "false";
}

// An X server without DRI (Xvfb, Xvnc, a remote display) leaves Mesa nothing but its software
// rasteriser; answering that from the server's extensions saves loading GL to find out. True
// only when it is sure.
bool x11LacksDirectRendering(SDL_Window* window) {
#if defined(BAMBOO_HAVE_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    Display* display = info.info.x11.display;
    // NV-GLX: NVIDIA's own driver, which renders directly without DRI.
    for (const char* ext : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display, ext, &opcode, &event, &error)) return false;
    }
    return true;
#else
    (void)window;
    return false;
#endif
}

std::string glRendererName() {
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool isOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    return SDL_strncmp(info.name, "opengl", 6) == 0;
}

}  // namespace

void SdlRendererChoice::prepare() {
    // The software renderer draws into the window's surface; by default SDL would show that
    // surface through a GL texture, loading GL after all. Default priority: the environment
    // still decides.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

bool SdlRendererChoice::isEmulatedGl(const std::string& glRenderer) {
    std::string name = glRenderer;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

SDL_Renderer* SdlRendererChoice::create(SDL_Window* window) {
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool software =
        !(asked && *asked) && (envIsTrue("LIBGL_ALWAYS_SOFTWARE") || x11LacksDirectRendering(window));
    SDL_Renderer* renderer = nullptr;
    if (!software) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && !(asked && *asked) && isOpenGl(renderer)) {
            const std::string gl = glRendererName();
            if (isEmulatedGl(gl)) {
                BBLOG("renderer: GL is emulated (%s); drawing in software", gl.c_str());
                SDL_DestroyRenderer(renderer);
                renderer = nullptr;
            }
        }
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0) BBLOG("renderer: %s", info.name);
    }
    return renderer;
}

}  // namespace bamboo

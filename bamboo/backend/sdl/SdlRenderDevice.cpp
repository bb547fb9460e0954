#include "bamboo/backend/sdl/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "bamboo/backend/sdl/SdlImageCodec.h"
#include "bamboo/base/Log.h"

namespace bamboo {

namespace {
// Margins narrower than this are left plain (see beginFrame).
constexpr int kMinSurroundMargin = 3;
}  // namespace

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer) : m_renderer(renderer) {
    SDL_RendererInfo info;
    m_software =
        renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    m_textureFormat = SDL_PIXELFORMAT_RGBA32;
    SDL_Window* window = m_software ? SDL_RenderGetWindow(renderer) : nullptr;
    const Uint32 surface = window ? SDL_GetWindowPixelFormat(window) : Uint32{SDL_PIXELFORMAT_UNKNOWN};
    if (surface == SDL_PIXELFORMAT_ARGB8888 || surface == SDL_PIXELFORMAT_RGB888)
        m_textureFormat = SDL_PIXELFORMAT_ARGB8888;
}

// SDL's software renderer turns two triangles that form an upright rectangle into one texture
// copy from the top-left corner's coordinates to the bottom-right's. That is right for plain and
// mirrored quads but not for quads whose texture runs across (frames stored turned in a sheet,
// sprites turned by 90 degrees): such triangles get a degenerate triangle before and after, so
// SDL never pairs them and rasterises them as triangles.
const std::vector<int>& SdlRenderDevice::guardSwappedTriangles(const Vertex* v, const int* idx, int count) {
    m_guarded.clear();
    for (int i = 0; i + 2 < count; i += 3) {
        bool swapped = false;
        for (int a = 0; a < 3 && !swapped; ++a) {
            const Vertex& p = v[idx[i + a]];
            const Vertex& q = v[idx[i + (a + 1) % 3]];
            swapped = (p.x == q.x && p.u != q.u) || (p.y == q.y && p.v != q.v);
        }
        if (swapped) m_guarded.insert(m_guarded.end(), {idx[i], idx[i], idx[i]});
        m_guarded.insert(m_guarded.end(), {idx[i], idx[i + 1], idx[i + 2]});
        if (swapped) m_guarded.insert(m_guarded.end(), {idx[i], idx[i], idx[i]});
    }
    return m_guarded;
}

SdlRenderDevice::~SdlRenderDevice() {
    dropSurroundCache();
    destroyTexture(m_surround);
    if (m_textures) BBLOG("render device: %zu textures still alive at shutdown", m_textures);
}

TextureHandle SdlRenderDevice::createTexture(const Image& image) {
    if (!m_renderer || image.empty()) return 0;
    SDL_Texture* t =
        SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!t) {
        BBLOG("render device: cannot create a %dx%d texture: %s", image.width, image.height, SDL_GetError());
        return 0;
    }
    if (m_textureFormat == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
    } else {
        std::vector<uint8_t> converted(image.rgba.size());
        SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                          image.width * 4, m_textureFormat, converted.data(), image.width * 4);
        SDL_UpdateTexture(t, nullptr, converted.data(), image.width * 4);
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    ++m_textures;
    return reinterpret_cast<TextureHandle>(t);
}

bool SdlRenderDevice::beginTexture(int width, int height, PixelTarget& target) {
    target = PixelTarget();
    if (!m_renderer || width <= 0 || height <= 0) return false;
    target.width = width;
    target.height = height;
    if (m_software) {
        // A software texture is a surface of exactly this format: written in place, it never
        // needs a copy of its own.
        SDL_Texture* t =
            SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
        void* pixels = nullptr;
        int pitch = 0;
        if (!t || SDL_LockTexture(t, nullptr, &pixels, &pitch) != 0) {
            BBLOG("render device: cannot create a %dx%d texture: %s", width, height, SDL_GetError());
            if (t) SDL_DestroyTexture(t);
            return false;
        }
        target.texture = reinterpret_cast<uintptr_t>(t);
        target.pixels = static_cast<uint8_t*>(pixels);
        target.pitch = pitch;
        target.bgra = m_textureFormat == SDL_PIXELFORMAT_ARGB8888;
        return true;
    }
    // Not zero-filled: every byte is about to be written.
    target.buffer = std::malloc(static_cast<size_t>(width) * height * 4);
    if (!target.buffer) return false;
    target.pixels = static_cast<uint8_t*>(target.buffer);
    target.pitch = width * 4;
    return true;
}

TextureHandle SdlRenderDevice::finishTexture(PixelTarget& target) {
    SDL_Texture* t = reinterpret_cast<SDL_Texture*>(target.texture);
    if (t) {
        SDL_UnlockTexture(t);
    } else if (target.buffer) {
        t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, target.width,
                              target.height);
        if (t)
            SDL_UpdateTexture(t, nullptr, target.buffer, target.pitch);
        else
            BBLOG("render device: cannot create a %dx%d texture: %s", target.width, target.height,
                  SDL_GetError());
        std::free(target.buffer);
    }
    target = PixelTarget();
    if (!t) return 0;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    ++m_textures;
    return reinterpret_cast<TextureHandle>(t);
}

void SdlRenderDevice::abandonTexture(PixelTarget& target) {
    if (SDL_Texture* t = reinterpret_cast<SDL_Texture*>(target.texture)) {
        SDL_UnlockTexture(t);
        SDL_DestroyTexture(t);
    }
    std::free(target.buffer);
    target = PixelTarget();
}

void SdlRenderDevice::destroyTexture(TextureHandle texture) {
    if (!texture) return;
    SDL_DestroyTexture(reinterpret_cast<SDL_Texture*>(texture));
    --m_textures;
}

PixelRect SdlRenderDevice::frameRect() const {
    int w = 0, h = 0;
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return letterbox(w, h, m_aspectW, m_aspectH);
}

void SdlRenderDevice::setSurround(const Image& scenery) {
    m_frameHeld = false;
    dropSurroundCache();
    destroyTexture(m_surround);
    m_surround = createTexture(scenery);
    m_surroundW = scenery.width;
    m_surroundH = scenery.height;
}

void SdlRenderDevice::setSurroundPicture(std::vector<uint8_t> picture) {
    m_frameHeld = false;
    dropSurroundCache();
    destroyTexture(m_surround);
    m_surround = 0;
    m_surroundPicture = std::move(picture);
}

void SdlRenderDevice::drawSurround(const PixelRect& f, int tw, int th) {
    if (!m_surround && !m_surroundPicture.empty()) {
        Image scenery;
        if (SdlImageCodec::decode(m_surroundPicture, scenery))
            setSurround(scenery);
        else
            BBLOG("render device: the window scenery does not decode; the surround stays plain");
        m_surroundPicture = std::vector<uint8_t>();
    }
    if (m_surround) {
        // Cover the whole target, centred, keeping the picture's own aspect.
        float scale = std::max(float(tw) / float(m_surroundW), float(th) / float(m_surroundH));
        SDL_FRect dst{(tw - m_surroundW * scale) / 2, (th - m_surroundH * scale) / 2, m_surroundW * scale,
                      m_surroundH * scale};
        SDL_RenderCopyF(m_renderer, reinterpret_cast<SDL_Texture*>(m_surround), nullptr, &dst);
    }
    // A soft shadow round the frame lifts it off the scenery: ring k (k = 1..6 pixels out) is
    // darkened once for every ring at least as wide, so nearer pixels are darker. Strips only:
    // the frame itself is painted over anyway.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 14);
    for (int k = 1; k <= 6; ++k) {
        const SDL_Rect ring[4] = {{f.x - k, f.y - k, f.w + 2 * k, k},
                                  {f.x - k, f.y + f.h, f.w + 2 * k, k},
                                  {f.x - k, f.y, k, f.h},
                                  {f.x + f.w, f.y, k, f.h}};
        SDL_RenderFillRects(m_renderer, ring, 4);
    }
}

void SdlRenderDevice::dropSurroundCache() {
    if (m_surroundCache) SDL_DestroyTexture(m_surroundCache);
    m_surroundCache = nullptr;
}

bool SdlRenderDevice::prepareSurround(const PixelRect& f, int tw, int th, const Color4B& clear) {
    if (m_surroundCache && m_cacheW == tw && m_cacheH == th && m_cacheFrame == f && m_cacheClear == clear)
        return true;
    dropSurroundCache();
    if (!SDL_RenderTargetSupported(m_renderer)) return false;
    m_surroundCache = SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_TARGET, tw, th);
    if (!m_surroundCache || SDL_SetRenderTarget(m_renderer, m_surroundCache) != 0) {
        dropSurroundCache();
        return false;
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(m_renderer);
    drawSurround(f, tw, th);
    SDL_SetRenderTarget(m_renderer, nullptr);
    // Copied over whatever the target held, not blended with it.
    SDL_SetTextureBlendMode(m_surroundCache, SDL_BLENDMODE_NONE);
    m_cacheW = tw;
    m_cacheH = th;
    m_cacheFrame = f;
    m_cacheClear = clear;
    return true;
}

bool SdlRenderDevice::beginFrameRegion(const Color4B& clear, int x, int y, int w, int h) {
    // Only a software target keeps its pixels once presented; a GPU's back buffer is undefined
    // then (an unchanged frame is still not presented at all).
    if (!m_software || !holdsLastFrame() || w <= 0 || h <= 0) return false;
    m_frameHeld = false;
    PixelRect f = frameRect();
    SDL_Rect frame{f.x, f.y, f.w, f.h};
    SDL_RenderSetViewport(m_renderer, &frame);
    // Relative to the viewport: vertices are frame pixels.
    SDL_Rect region{x, y, w, h};
    SDL_RenderSetClipRect(m_renderer, &region);
    // Replaces what was there, as the full frame's clear does.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderFillRect(m_renderer, &region);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    return true;
}

void SdlRenderDevice::beginFrame(const Color4B& clear) {
    m_frameHeld = false;
    SDL_RenderSetClipRect(m_renderer, nullptr);
    // Untextured geometry blends with the renderer's draw blend mode.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderSetViewport(m_renderer, nullptr);
    int tw = 0, th = 0;
    SDL_GetRendererOutputSize(m_renderer, &tw, &th);
    PixelRect f = frameRect();
    SDL_Rect frame{f.x, f.y, f.w, f.h};
    const bool letterboxed = f.w != tw || f.h != th;
    // A margin of a pixel or so (a window of nearly the frame's aspect) stays the clear colour:
    // scenery and shadow there would cost a full-window blend for a line nobody sees.
    const int margin = std::max(std::max(f.x, tw - f.x - f.w), std::max(f.y, th - f.y - f.h));
    const bool surround = letterboxed && margin >= kMinSurroundMargin;
    if (surround && prepareSurround(f, tw, th, clear)) {
        // The margins at 1:1 and the frame cleared: the scaled scenery is drawn once per window
        // size, and no pixel is filled twice.
        const SDL_Rect margins[4] = {{0, 0, tw, f.y},
                                     {0, f.y + f.h, tw, th - f.y - f.h},
                                     {0, f.y, f.x, f.h},
                                     {f.x + f.w, f.y, tw - f.x - f.w, f.h}};
        for (const SDL_Rect& m : margins)
            if (m.w > 0 && m.h > 0) SDL_RenderCopy(m_renderer, m_surroundCache, &m, &m);
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderFillRect(m_renderer, &frame);
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
        // As a clear then a blended fill would leave a translucent clear colour.
        if (clear.a != 255) SDL_RenderFillRect(m_renderer, &frame);
    } else {
        SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(m_renderer);
        if (surround) {
            drawSurround(f, tw, th);
            SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
            SDL_RenderFillRect(m_renderer, &frame);
        }
    }
    // Vertices are frame pixels; the viewport puts them in the letterbox.
    if (letterboxed) SDL_RenderSetViewport(m_renderer, &frame);
}

void SdlRenderDevice::drawGeometry(TextureHandle texture, const Vertex* v, int vertexCount,
                                   const int* indices, int indexCount) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    if (m_software) {
        const std::vector<int>& guarded = guardSwappedTriangles(v, indices, indexCount);
        indices = guarded.data();
        indexCount = static_cast<int>(guarded.size());
    }
    // One stride for all three streams: SDL's software path reads coordinates with the colour
    // stride.
    const int stride = static_cast<int>(sizeof(Vertex));
    const char* base = reinterpret_cast<const char*>(v);
    SDL_Texture* sdlTexture = reinterpret_cast<SDL_Texture*>(texture);
    if (SDL_RenderGeometryRaw(m_renderer, sdlTexture,
                              reinterpret_cast<const float*>(base + offsetof(Vertex, x)), stride,
                              reinterpret_cast<const SDL_Color*>(base + offsetof(Vertex, color)), stride,
                              reinterpret_cast<const float*>(base + offsetof(Vertex, u)), stride, vertexCount,
                              indices, indexCount, static_cast<int>(sizeof(int))) != 0) {
        logFailedDraw(sdlTexture, v, vertexCount);
        return;
    }
    ++m_calls;
}

// A refused batch leaves everything in it undrawn, every frame: said once per kind of fault,
// with what SDL objected to and what the batch held.
void SdlRenderDevice::logFailedDraw(SDL_Texture* texture, const Vertex* v, int vertexCount) {
    const std::string error = SDL_GetError();
    int tw = 0, th = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    float minU = 0, maxU = 0, minV = 0, maxV = 0;
    for (int i = 0; i < vertexCount; ++i) {
        minU = i ? std::min(minU, v[i].u) : v[i].u;
        maxU = i ? std::max(maxU, v[i].u) : v[i].u;
        minV = i ? std::min(minV, v[i].v) : v[i].v;
        maxV = i ? std::max(maxV, v[i].v) : v[i].v;
    }
    // SDL's messages carry the offending values; the kind of fault is what comes before them.
    const std::string kind = error.substr(0, error.find_first_of("0123456789-"));
    logOnce(("sdl-draw-geometry:" + kind).c_str(),
            "render device: a batch of %d vertices on a %dx%d texture was not drawn (uv %.9g..%.9g x "
            "%.9g..%.9g): %s",
            vertexCount, tw, th, minU, maxU, minV, maxV, error.c_str());
    ++m_failedDraws;
}

void SdlRenderDevice::endFrame() {
    // Read-back covers the whole target, not only the frame's viewport.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_RenderSetViewport(m_renderer, nullptr);
    if (m_keepLastFrame) readTarget(m_lastFrame);
    m_frameHeld = m_renderer && SDL_GetRendererOutputSize(m_renderer, &m_heldW, &m_heldH) == 0;
}

bool SdlRenderDevice::holdsLastFrame() const {
    int w = 0, h = 0;
    return m_frameHeld && SDL_GetRendererOutputSize(m_renderer, &w, &h) == 0 && w == m_heldW && h == m_heldH;
}

bool SdlRenderDevice::readTarget(Image& out) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), w * 4) != 0) {
        BBLOG("render device: cannot read pixels: %s", SDL_GetError());
        return false;
    }
    out = std::move(img);
    return true;
}

bool SdlRenderDevice::readPixels(Image& out) {
    if (m_keepLastFrame) {
        if (m_lastFrame.empty()) return false;
        out = m_lastFrame;
        return true;
    }
    return readTarget(out);
}

}  // namespace bamboo

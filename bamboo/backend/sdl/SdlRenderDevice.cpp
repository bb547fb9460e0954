#include "bamboo/backend/sdl/SdlRenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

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
    if (m_scratch) SDL_DestroyTexture(m_scratch);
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
    SDL_Texture* sdlTexture = reinterpret_cast<SDL_Texture*>(texture);
    bool ok = true;
    if (m_software && sdlTexture) {
        // Quads come as six indices a, a+1, a+2, a+2, a+1, a+3 over their corners bottom-left,
        // bottom-right, top-left, top-right; the turned ones are drawn apart, in their place in
        // the batch's order.
        int run = 0;
        for (int i = 0; i + 2 < indexCount;) {
            const int a = indices[i];
            const bool quad = i + 5 < indexCount && a >= 0 && a + 3 < vertexCount &&
                              indices[i + 1] == a + 1 && indices[i + 2] == a + 2 && indices[i + 3] == a + 2 &&
                              indices[i + 4] == a + 1 && indices[i + 5] == a + 3;
            if (!quad) {
                i += 3;
                continue;
            }
            const Vertex* q = v + a;
            const bool plainCopy = q[0].y == q[1].y && q[2].y == q[3].y && q[0].x == q[2].x &&
                                   q[1].x == q[3].x && q[0].u == q[2].u && q[1].u == q[3].u &&
                                   q[0].v == q[1].v && q[2].v == q[3].v;
            if (!plainCopy) {
                if (i > run) ok = drawTriangles(sdlTexture, v, vertexCount, indices + run, i - run) && ok;
                if (drawTurnedQuad(sdlTexture, q))
                    run = i + 6;
                else
                    run = i;
            }
            i += 6;
        }
        if (indexCount > run)
            ok = drawTriangles(sdlTexture, v, vertexCount, indices + run, indexCount - run) && ok;
    } else {
        ok = drawTriangles(sdlTexture, v, vertexCount, indices, indexCount);
    }
    if (ok) ++m_calls;
}

bool SdlRenderDevice::drawTriangles(SDL_Texture* sdlTexture, const Vertex* v, int vertexCount,
                                    const int* indices, int indexCount) {
    if (m_software) {
        const std::vector<int>& guarded = guardSwappedTriangles(v, indices, indexCount);
        indices = guarded.data();
        indexCount = static_cast<int>(guarded.size());
    }
    // One stride for all three streams: SDL's software path reads coordinates with the colour
    // stride.
    const int stride = static_cast<int>(sizeof(Vertex));
    const char* base = reinterpret_cast<const char*>(v);
    if (SDL_RenderGeometryRaw(m_renderer, sdlTexture,
                              reinterpret_cast<const float*>(base + offsetof(Vertex, x)), stride,
                              reinterpret_cast<const SDL_Color*>(base + offsetof(Vertex, color)), stride,
                              reinterpret_cast<const float*>(base + offsetof(Vertex, u)), stride, vertexCount,
                              indices, indexCount, static_cast<int>(sizeof(int))) != 0) {
        logFailedDraw(sdlTexture, v, vertexCount);
        return false;
    }
    return true;
}

bool SdlRenderDevice::drawTurnedQuad(SDL_Texture* texture, const Vertex* q) {
    // A parallelogram of one colour whose texture runs evenly across it (what sprites make).
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-2f; };
    if (!near(q[0].x + q[3].x, q[1].x + q[2].x) || !near(q[0].y + q[3].y, q[1].y + q[2].y) ||
        std::fabs(q[0].u + q[3].u - q[1].u - q[2].u) > 1e-5f ||
        std::fabs(q[0].v + q[3].v - q[1].v - q[2].v) > 1e-5f)
        return false;
    for (int i = 1; i < 4; ++i)
        if (!(q[i].color == q[0].color)) return false;
    Uint32 format = 0;
    int access = 0, texW = 0, texH = 0;
    // Only a streaming texture's pixels can be read (a software texture's own memory), and they
    // are copied byte for byte into the scratch texture, of the same channel order.
    if (SDL_QueryTexture(texture, &format, &access, &texW, &texH) != 0 ||
        access != SDL_TEXTUREACCESS_STREAMING || format != m_textureFormat ||
        (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_ABGR8888) || texW <= 0 || texH <= 0)
        return false;
    // Pixel centre (x + 0.5, y + 0.5) = q0 + s (q1 - q0) + t (q2 - q0); inside for s and t in [0, 1).
    const double ex = q[1].x - q[0].x, ey = q[1].y - q[0].y, fx = q[2].x - q[0].x, fy = q[2].y - q[0].y;
    const double det = ex * fy - ey * fx;
    if (std::fabs(det) < 1e-6) return true;  // no area: nothing to draw
    // Where to draw: the quad's bounds within the frame (the viewport) and the clip.
    SDL_Rect view;
    SDL_RenderGetViewport(m_renderer, &view);
    double minX = q[0].x, maxX = minX, minY = q[0].y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min<double>(minX, q[i].x);
        maxX = std::max<double>(maxX, q[i].x);
        minY = std::min<double>(minY, q[i].y);
        maxY = std::max<double>(maxY, q[i].y);
    }
    int x0 = std::max(0, static_cast<int>(std::floor(minX))),
        y0 = std::max(0, static_cast<int>(std::floor(minY)));
    int x1 = std::min(view.w, static_cast<int>(std::ceil(maxX))),
        y1 = std::min(view.h, static_cast<int>(std::ceil(maxY)));
    if (SDL_RenderIsClipEnabled(m_renderer)) {
        SDL_Rect clip;
        SDL_RenderGetClipRect(m_renderer, &clip);
        x0 = std::max(x0, clip.x);
        y0 = std::max(y0, clip.y);
        x1 = std::min(x1, clip.x + clip.w);
        y1 = std::min(y1, clip.y + clip.h);
    }
    if (x0 >= x1 || y0 >= y1) return true;
    const int w = x1 - x0, h = y1 - y0;
    if (!m_scratch || m_scratchW < w || m_scratchH < h) {
        if (m_scratch) SDL_DestroyTexture(m_scratch);
        m_scratchW = std::max(w, m_scratchW);
        m_scratchH = std::max(h, m_scratchH);
        m_scratch = SDL_CreateTexture(m_renderer, m_textureFormat, SDL_TEXTUREACCESS_STREAMING, m_scratchW,
                                      m_scratchH);
        if (!m_scratch) {
            m_scratchW = m_scratchH = 0;
            return false;
        }
        SDL_SetTextureBlendMode(m_scratch, SDL_BLENDMODE_BLEND);
    }
    void* srcPixels = nullptr;
    void* dstPixels = nullptr;
    int srcPitch = 0, dstPitch = 0;
    if (SDL_LockTexture(texture, nullptr, &srcPixels, &srcPitch) != 0) return false;
    const SDL_Rect area{0, 0, w, h};
    if (SDL_LockTexture(m_scratch, &area, &dstPixels, &dstPitch) != 0) {
        SDL_UnlockTexture(texture);
        return false;
    }
    // Texel coordinates and (s, t) are affine in the pixel position.
    const double is = 1 / det;
    const double sx = fy * is, sy = -fx * is, tx = -ey * is, ty = ex * is;  // d(s,t)/d(x,y)
    const double du = q[1].u - q[0].u, dv = q[1].v - q[0].v, eu = q[2].u - q[0].u, ev = q[2].v - q[0].v;
    // The quad's texels, which sampling never leaves (a sheet's neighbours stay out).
    const float umin = std::min({q[0].u, q[1].u, q[2].u, q[3].u}) * texW,
                umax = std::max({q[0].u, q[1].u, q[2].u, q[3].u}) * texW;
    const float vmin = std::min({q[0].v, q[1].v, q[2].v, q[3].v}) * texH,
                vmax = std::max({q[0].v, q[1].v, q[2].v, q[3].v}) * texH;
    const int ulo = std::max(0, static_cast<int>(std::floor(umin + 1e-3f))),
              uhi = std::min(texW - 1, static_cast<int>(std::ceil(umax - 1e-3f)) - 1);
    const int vlo = std::max(0, static_cast<int>(std::floor(vmin + 1e-3f))),
              vhi = std::min(texH - 1, static_cast<int>(std::ceil(vmax - 1e-3f)) - 1);
    const Color4B c = q[0].color;
    const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    // Byte order in memory: B, G, R, A for ARGB8888 and R, G, B, A for ABGR8888.
    const bool bgr = format == SDL_PIXELFORMAT_ARGB8888;
    const unsigned m0 = bgr ? c.b : c.r, m1 = c.g, m2 = bgr ? c.r : c.b, m3 = c.a;
    for (int y = 0; y < h; ++y) {
        auto* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dstPixels) + static_cast<size_t>(y) * dstPitch);
        std::fill(out, out + w, 0u);
        if (uhi < ulo || vhi < vlo) continue;
        const double py = y0 + y + 0.5 - q[0].y, px = x0 + 0.5 - q[0].x;
        double s = sx * px + sy * py, t = tx * px + ty * py;
        // The run of pixels whose s and t lie within [0, 1), found per row and then checked per
        // pixel, so that only the quad's own pixels are sampled.
        double lo = 0, hi = w;
        for (const auto& [v0, d] : {std::pair<double, double>{s, sx}, std::pair<double, double>{t, tx}}) {
            if (d == 0) {
                if (v0 < 0 || v0 >= 1) hi = lo;
                continue;
            }
            double a = -v0 / d, b = (1 - v0) / d;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b);
        }
        const int xa = std::max(0, static_cast<int>(std::floor(lo)) - 1),
                  xb = std::min(w, static_cast<int>(std::ceil(hi)) + 1);
        for (int x = xa; x < xb; ++x) {
            const double ps = s + sx * x, pt = t + tx * x;
            if (ps < 0 || ps >= 1 || pt < 0 || pt >= 1) continue;
            const double u = (q[0].u + ps * du + pt * eu) * texW, v = (q[0].v + ps * dv + pt * ev) * texH;
            const int iu = std::clamp(static_cast<int>(std::floor(u)), ulo, uhi);
            const int iv = std::clamp(static_cast<int>(std::floor(v)), vlo, vhi);
            uint32_t texel = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(srcPixels) +
                                                               static_cast<size_t>(iv) * srcPitch)[iu];
            if (!plain) {
                const auto mod = [](uint32_t value, int shift, unsigned m) {
                    return ((((value >> shift) & 0xffu) * m + 127) / 255) << shift;
                };
                texel = mod(texel, 0, m0) | mod(texel, 8, m1) | mod(texel, 16, m2) | mod(texel, 24, m3);
            }
            out[x] = texel;
        }
    }
    SDL_UnlockTexture(m_scratch);
    SDL_UnlockTexture(texture);
    const SDL_Rect dst{x0, y0, w, h};
    return SDL_RenderCopy(m_renderer, m_scratch, &area, &dst) == 0;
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

#pragma once
// Draws vertex batches with an SDL_Renderer (a window's, or a software renderer over a surface):
// one SDL_RenderGeometry call per batch, linear filtering, straight-alpha blending. With a frame
// aspect the frame is drawn into its letterbox and the surround scenery round it.
#include <cstdint>
#include <vector>

#include "bamboo/backend/Backend.h"
#include "bamboo/backend/Letterbox.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace bamboo {

class SdlRenderDevice : public RenderDevice {
public:
    // renderer is not owned and must outlive this device.
    explicit SdlRenderDevice(SDL_Renderer* renderer);
    ~SdlRenderDevice() override;

    TextureHandle createTexture(const Image& image) override;
    void destroyTexture(TextureHandle texture) override;
    // In software the target is the texture's own memory (a locked streaming texture); with a
    // GPU it is a buffer uploaded and freed when finished.
    bool beginTexture(int width, int height, PixelTarget& target) override;
    TextureHandle finishTexture(PixelTarget& target) override;
    void abandonTexture(PixelTarget& target) override;
    void beginFrame(const Color4B& clear) override;
    // Only in software, while the target holds the last frame at the same size.
    bool beginFrameRegion(const Color4B& clear, int x, int y, int w, int h) override;
    void drawGeometry(TextureHandle texture, const Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount) override;
    void endFrame() override;
    // Until the target changes size or invalidateFrame() is called.
    bool holdsLastFrame() const override;
    // In software: SDL stretches through a temporary surface per copy.
    bool stretchesSlowly() const override { return m_software; }
    // The target lost its picture (a window uncovered, resized or restored; a device reset).
    void invalidateFrame() { m_frameHeld = false; }
    // The kept copy of the last frame when keeping is on, else the render target as it is now;
    // either way all of the target, surround included (what the player sees).
    bool readPixels(Image& out) override;

    // The aspect the frame keeps inside the render target (0: the whole target).
    void setFrameAspect(float w, float h) {
        m_aspectW = w;
        m_aspectH = h;
        m_frameHeld = false;
    }
    // Where the frame lies in the render target now (it follows the window's size).
    PixelRect frameRect() const;
    // Scenery drawn to cover the render target round the frame.
    void setSurround(const Image& scenery);
    // The scenery as a picture file's bytes: decoded the first time a frame leaves a margin
    // wide enough to show it (a window of nearly the frame's aspect never holds its pixels).
    void setSurroundPicture(std::vector<uint8_t> picture);

    // Copies every finished frame before it is presented (a window's back buffer is undefined
    // after presenting).
    void setKeepLastFrame(bool keep) { m_keepLastFrame = keep; }
    // Textures alive and draw calls made, for checks.
    size_t liveTextures() const { return m_textures; }
    uint64_t geometryCalls() const { return m_calls; }
    // Batches SDL refused to draw (each kind of refusal is logged once).
    uint64_t failedDraws() const { return m_failedDraws; }

private:
    bool readTarget(Image& out);
    void logFailedDraw(SDL_Texture* texture, const Vertex* v, int vertexCount);
    void drawSurround(const PixelRect& frame, int targetW, int targetH);
    // The surround as drawn for this target size, frame and clear colour, kept in a texture so
    // that a frame only copies its margins; false when the renderer cannot draw into textures.
    bool prepareSurround(const PixelRect& frame, int targetW, int targetH, const Color4B& clear);
    void dropSurroundCache();
    // Index list with every axis-swapping triangle fenced off by degenerate ones (see .cpp).
    const std::vector<int>& guardSwappedTriangles(const Vertex* v, const int* indices, int indexCount);
    // One SDL_RenderGeometryRaw call for part of a batch; false when SDL refused it.
    bool drawTriangles(SDL_Texture* texture, const Vertex* v, int vertexCount, const int* indices,
                       int indexCount);
    // In software, a textured quad that is not a plain upright copy (turned, or its texture
    // running across): sampled here into a scratch texture that is then copied 1:1, as SDL
    // would rasterise it as two triangles at several times the cost. False when it cannot be
    // (then SDL draws it).
    bool drawTurnedQuad(SDL_Texture* texture, const Vertex* q);

    SDL_Renderer* m_renderer;
    bool m_keepLastFrame = false;
    Image m_lastFrame;
    bool m_frameHeld = false;
    int m_heldW = 0, m_heldH = 0;  // the target's size when it was drawn
    size_t m_textures = 0;
    uint64_t m_calls = 0;
    uint64_t m_failedDraws = 0;
    bool m_software = false;
    // What textures are made in: the window surface's channel order in software, where a copy
    // in another order is converted pixel by pixel every frame.
    uint32_t m_textureFormat = 0;
    std::vector<int> m_guarded;
    SDL_Texture* m_scratch = nullptr;
    int m_scratchW = 0, m_scratchH = 0;
    float m_aspectW = 0, m_aspectH = 0;
    TextureHandle m_surround = 0;
    std::vector<uint8_t> m_surroundPicture;
    int m_surroundW = 0, m_surroundH = 0;
    SDL_Texture* m_surroundCache = nullptr;
    int m_cacheW = 0, m_cacheH = 0;
    PixelRect m_cacheFrame;
    Color4B m_cacheClear;
};

}  // namespace bamboo

#pragma once
// Collects the frame's quads in world points, converts them to frame pixels and hands them to
// the render device in batches: one draw call per run of consecutive quads with one texture.
#include <vector>

#include "bamboo/backend/Backend.h"
#include "bamboo/core/Geometry.h"

namespace bamboo {

class Texture2D;

class Renderer {
public:
    // Maps world points to frame pixels (y flipped).
    void setViewport(float scaleX, float scaleY, float offsetX, float offsetY, float frameHeight);
    Vec2 toPixels(const Vec2& world) const;

    // Starts a frame; device may be null, then quads are only counted.
    void begin(RenderDevice* device);
    // A quad given by its world corners in the order bottom-left, bottom-right, top-left,
    // top-right, with matching texture coordinates (0..1, v down). texture may be null.
    void drawQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 uv[4], const Color4B& color);
    // An untextured quad.
    void drawSolidQuad(const Vec2 corners[4], const Color4B& color);
    // Flushes the last batch and returns the number of draw calls of the frame.
    int end();

    uint64_t nextDrawOrder() { return ++m_drawOrder; }
    int lastDrawCalls() const { return m_lastDrawCalls; }
    int quadsThisFrame() const { return m_quads; }

private:
    void flush();

    RenderDevice* m_device = nullptr;
    float m_scaleX = 1, m_scaleY = 1, m_offsetX = 0, m_offsetY = 0, m_frameHeight = 0;
    TextureHandle m_batchTexture = 0;
    bool m_batchOpen = false;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
    int m_drawCalls = 0;
    int m_lastDrawCalls = 0;
    int m_quads = 0;
    uint64_t m_drawOrder = 0;
};

}  // namespace bamboo

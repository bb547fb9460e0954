#pragma once
// Collects the frame's quads in world points, converts them to frame pixels and keeps them in
// batches: one draw call per run of consecutive quads with one texture. The frame is handed to
// the render device by submit(), and frameChanged() tells whether it differs from the one
// submitted last, so a still screen need not be rasterised again.
#include <cstdint>
#include <vector>

#include "bamboo/backend/Backend.h"
#include "bamboo/base/Geometry.h"

namespace bamboo {

class Texture2D;

class Renderer {
public:
    // Maps world points to frame pixels (y flipped).
    void setViewport(float scaleX, float scaleY, float offsetX, float offsetY, float frameHeight);
    Vec2 toPixels(const Vec2& world) const;

    // Starts a frame; device may be null, then quads are only counted (and nothing is kept to
    // submit).
    void begin(RenderDevice* device);
    // A quad given by its world corners in the order bottom-left, bottom-right, top-left,
    // top-right, with matching texture coordinates (0..1, v down). texture may be null.
    void drawQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 uv[4], const Color4B& color);
    // An untextured quad.
    void drawSolidQuad(const Vec2 corners[4], const Color4B& color);
    // Limits the quads that follow to a rectangle in world points, intersected with the clip
    // already active. Quads are cut on the CPU, so clipping never breaks a batch. Every push
    // needs its pop; begin() forgets unbalanced ones.
    void pushClipRect(const Rect& world);
    void popClipRect();
    // Closes the last batch and returns the number of draw calls of the frame.
    int end();
    // After end(): whether this frame's batches (geometry, colours, textures and their pixels)
    // differ from those last submitted to this frame's device.
    bool frameChanged() const;
    // After end(), for a changed frame of frameW x frameH pixels: a rectangle of frame pixels
    // outside which the frame looks exactly like the one last submitted, so drawing only inside
    // it (clipped) gives the same picture as drawing it all. False when no rectangle much
    // smaller than the frame is known.
    bool changedRect(int frameW, int frameH, int* x, int* y, int* w, int* h) const;
    // Draws the ended frame's batches on its device, between the device's beginFrame and
    // endFrame, and remembers them as the frame on screen.
    void submit();
    // Forgets the frame on screen, so the next one counts as changed.
    void forgetSubmitted() { m_submittedDevice = nullptr; }

    uint64_t nextDrawOrder() { return ++m_drawOrder; }
    int lastDrawCalls() const { return m_lastDrawCalls; }
    int quadsThisFrame() const { return m_quads; }

private:
    // A run of quads with one texture: its vertices and indices (relative to its first vertex).
    struct Batch {
        TextureHandle texture;
        uint64_t serial;  // the texture's pixels (a handle can be reused after a texture dies)
        int firstVertex, vertexCount, firstIndex, indexCount;
        bool operator==(const Batch& o) const;
    };
    // One quad (or what clipping left of it) of a batch: its vertices, its indices (relative to
    // the batch), its bounds in frame pixels, and whether drawing it clipped to a rectangle
    // gives exactly the pixels of drawing it whole (flat colour, texel-exact copies and
    // triangles do; stretched copies step through their texels differently once cut).
    struct Piece {
        TextureHandle texture;
        uint64_t serial;
        int firstVertex, vertexCount, firstIndex, indexCount;
        int batchVertex;  // the batch's first vertex
        float x0, y0, x1, y1;
        bool clipExact;
    };
    static bool samePiece(const Piece& a, const std::vector<Vertex>& av, const std::vector<int>& ai,
                          const Piece& b, const std::vector<Vertex>& bv, const std::vector<int>& bi);
    void addPiece(int firstVertex, int firstIndex, bool clipExact);
    void flush();
    // An upright quad drawn near 1:1 moves to whole pixels and texel edges, as many pixels as
    // texels: rasterisers then copy its texels instead of stretching them by a fraction.
    // True when it snapped.
    static bool snapToTexels(const Texture2D* texture, Vec2 px[4], Vec2 tc[4]);
    // Emits the part of a quad inside the current clip as a triangle fan.
    void drawClippedQuad(const Vec2 corners[4], const Vec2 uv[4], const Color4B& color);

    RenderDevice* m_device = nullptr;
    RenderDevice* m_frameDevice = nullptr;  // the ended frame's
    float m_scaleX = 1, m_scaleY = 1, m_offsetX = 0, m_offsetY = 0, m_frameHeight = 0;
    TextureHandle m_batchTexture = 0;
    uint64_t m_batchSerial = 0;
    Texture2D* m_batchTextureObject = nullptr;
    bool m_batchOpen = false;
    int m_batchQuads = 0;
    int m_batchFirstVertex = 0, m_batchFirstIndex = 0;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<Batch> m_batches;
    std::vector<Piece> m_pieces;
    // The frame last submitted, and the device it went to.
    std::vector<Vertex> m_shownVertices;
    std::vector<int> m_shownIndices;
    std::vector<Batch> m_shownBatches;
    std::vector<Piece> m_shownPieces;
    RenderDevice* m_submittedDevice = nullptr;
    int m_drawCalls = 0;
    int m_lastDrawCalls = 0;
    int m_quads = 0;
    uint64_t m_drawOrder = 0;
    std::vector<Rect> m_clips;  // innermost last; already intersected
};

}  // namespace bamboo

#include "bamboo/core/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bamboo/core/Texture2D.h"

namespace bamboo {

void Renderer::setViewport(float scaleX, float scaleY, float offsetX, float offsetY, float frameHeight) {
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_frameHeight = frameHeight;
}

// World y runs up and pixel y runs down, hence the subtraction from the frame height. With scale
// 2, offset 10 and frame height 600, y = 50 becomes 600 - (10 + 100) = 490.
Vec2 Renderer::toPixels(const Vec2& p) const {
    return {m_offsetX + p.x * m_scaleX, m_frameHeight - (m_offsetY + p.y * m_scaleY)};
}

void Renderer::begin(RenderDevice* device) {
    m_device = device;
    m_drawCalls = 0;
    m_quads = 0;
    m_batchOpen = false;
    m_batchQuads = 0;
    m_vertices.clear();
    m_indices.clear();
    m_batches.clear();
    m_pieces.clear();
    m_clips.clear();
}

// Stores the intersection with the enclosing clip, so drawing needs to look only at the top of the
// stack. An outer x range of 0..100 and a new one of 80..150 leave 80..100; disjoint ranges give
// size 0, not a negative size.
void Renderer::pushClipRect(const Rect& world) {
    Rect r = world;
    if (!m_clips.empty()) {
        const Rect& outer = m_clips.back();
        float x0 = std::max(r.getMinX(), outer.getMinX()), y0 = std::max(r.getMinY(), outer.getMinY());
        float x1 = std::min(r.getMaxX(), outer.getMaxX()), y1 = std::min(r.getMaxY(), outer.getMaxY());
        r = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    m_clips.push_back(r);
}

void Renderer::popClipRect() {
    if (!m_clips.empty()) m_clips.pop_back();
}

void Renderer::drawQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 uv[4], const Color4B& color) {
    if (color.a == 0) return;
    TextureHandle handle = texture ? texture->handleForDrawing() : 0;
    if (texture && !handle && m_device) return;  // a texture the device never received
    const uint64_t serial = texture ? texture->getSerial() : 0;
    bool clipped = false;
    if (!m_clips.empty()) {
        const Rect& clip = m_clips.back();
        float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
        for (int i = 1; i < 4; ++i) {
            minX = std::min(minX, corners[i].x);
            maxX = std::max(maxX, corners[i].x);
            minY = std::min(minY, corners[i].y);
            maxY = std::max(maxY, corners[i].y);
        }
        if (maxX <= clip.getMinX() || minX >= clip.getMaxX() || maxY <= clip.getMinY() ||
            minY >= clip.getMaxY())
            return;
        clipped =
            minX < clip.getMinX() || maxX > clip.getMaxX() || minY < clip.getMinY() || maxY > clip.getMaxY();
    }
    // Batches are keyed by texture object, so counting without a device (all handles 0) still
    // sees one call per texture change.
    if (m_batchOpen && (texture != m_batchTextureObject || serial != m_batchSerial)) flush();
    if (!m_batchOpen) {
        m_batchOpen = true;
        m_batchQuads = 0;
        m_batchFirstVertex = static_cast<int>(m_vertices.size());
        m_batchFirstIndex = static_cast<int>(m_indices.size());
    }
    m_batchTexture = handle;
    m_batchSerial = serial;
    m_batchTextureObject = texture;
    if (clipped) {
        drawClippedQuad(corners, uv, color);
        return;
    }
    ++m_quads;
    ++m_batchQuads;
    if (!m_device) return;  // counting only
    const int firstVertex = static_cast<int>(m_vertices.size()),
              firstIndex = static_cast<int>(m_indices.size());
    int base = firstVertex - m_batchFirstVertex;
    Vec2 px[4], tc[4];
    for (int i = 0; i < 4; ++i) {
        px[i] = toPixels(corners[i]);
        tc[i] = uv[i];
    }
    // An upright textured quad that is not texel-exact is a stretched copy; anything else is a
    // flat fill, an exact copy or triangles.
    bool clipExact = true;
    if (texture && !snapToTexels(texture, px, tc))
        clipExact = !(px[0].y == px[1].y && px[2].y == px[3].y && px[0].x == px[2].x && px[1].x == px[3].x);
    for (int i = 0; i < 4; ++i) m_vertices.push_back(Vertex{px[i].x, px[i].y, color, tc[i].x, tc[i].y});
    const int idx[6] = {0, 1, 2, 2, 1, 3};
    for (int i : idx) m_indices.push_back(base + i);
    addPiece(firstVertex, firstIndex, clipExact);
}

void Renderer::addPiece(int firstVertex, int firstIndex, bool clipExact) {
    Piece p{m_batchTexture,
            m_batchSerial,
            firstVertex,
            static_cast<int>(m_vertices.size()) - firstVertex,
            firstIndex,
            static_cast<int>(m_indices.size()) - firstIndex,
            m_batchFirstVertex,
            m_vertices[firstVertex].x,
            m_vertices[firstVertex].y,
            m_vertices[firstVertex].x,
            m_vertices[firstVertex].y,
            clipExact};
    for (int i = firstVertex + 1; i < static_cast<int>(m_vertices.size()); ++i) {
        p.x0 = std::min(p.x0, m_vertices[i].x);
        p.y0 = std::min(p.y0, m_vertices[i].y);
        p.x1 = std::max(p.x1, m_vertices[i].x);
        p.y1 = std::max(p.y1, m_vertices[i].y);
    }
    m_pieces.push_back(p);
}

namespace {

// A texture coordinate for texel edge k of n texels, no smaller than k / n once multiplied
// back in float (a rasteriser that truncates k - 0.0001 texels starts a row early).
float texelEdge(int k, int n) {
    float u = static_cast<float>(k) / static_cast<float>(n);
    while (u * static_cast<float>(n) < static_cast<float>(k)) u = std::nextafter(u, 2.0f);
    return u;
}

}  // namespace

bool Renderer::snapToTexels(const Texture2D* texture, Vec2 px[4], Vec2 tc[4]) {
    // Corners: 0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right. Only upright quads whose
    // texture runs along the same axes (not turned) qualify.
    const float eps = 1e-3f;
    auto same = [eps](float a, float b) { return std::fabs(a - b) <= eps; };
    if (!same(px[0].y, px[1].y) || !same(px[2].y, px[3].y) || !same(px[0].x, px[2].x) ||
        !same(px[1].x, px[3].x) || tc[0].x != tc[2].x || tc[1].x != tc[3].x || tc[0].y != tc[1].y ||
        tc[2].y != tc[3].y)
        return false;
    const int texW = texture->getPixelsWide(), texH = texture->getPixelsHigh();
    if (texW <= 0 || texH <= 0) return false;
    const float uA = tc[0].x * texW, uB = tc[1].x * texW;  // left and right corners' texels
    const float vA = tc[2].y * texH, vB = tc[0].y * texH;  // top and bottom corners' texels
    const float pw = px[1].x - px[0].x, ph = px[0].y - px[2].y;
    // Near 1:1 only (within a pixel, mirrored or not): scaled pictures keep their filtering.
    if (std::fabs(std::fabs(pw) - std::fabs(uB - uA)) > 1 ||
        std::fabs(std::fabs(ph) - std::fabs(vB - vA)) > 1)
        return false;
    const int u0 = static_cast<int>(std::lround(uA)), u1 = static_cast<int>(std::lround(uB));
    const int v0 = static_cast<int>(std::lround(vA)), v1 = static_cast<int>(std::lround(vB));
    if (std::min({u0, u1, v0, v1}) < 0 || std::max(u0, u1) > texW || std::max(v0, v1) > texH) return false;
    // Whole pixels, exactly as many as texels, so every texel lands on one pixel.
    const float left = std::round(std::min(px[0].x, px[1].x)), top = std::round(std::min(px[0].y, px[2].y));
    const float right = left + static_cast<float>(std::abs(u1 - u0));
    const float bottom = top + static_cast<float>(std::abs(v1 - v0));
    const bool mirroredX = pw < 0, mirroredY = ph < 0;
    px[0].x = px[2].x = mirroredX ? right : left;
    px[1].x = px[3].x = mirroredX ? left : right;
    px[0].y = px[1].y = mirroredY ? top : bottom;
    px[2].y = px[3].y = mirroredY ? bottom : top;
    tc[0].x = tc[2].x = texelEdge(u0, texW);
    tc[1].x = tc[3].x = texelEdge(u1, texW);
    tc[2].y = tc[3].y = texelEdge(v0, texH);
    tc[0].y = tc[1].y = texelEdge(v1, texH);
    return true;
}

void Renderer::drawClippedQuad(const Vec2 corners[4], const Vec2 uv[4], const Color4B& color) {
    // Sutherland-Hodgman against the four clip edges. Texture coordinates are an affine
    // function of position on a quad, so interpolating them along cut edges is exact.
    struct P {
        Vec2 pos, uv;
    };
    std::vector<P> poly = {
        {corners[0], uv[0]}, {corners[1], uv[1]}, {corners[3], uv[3]}, {corners[2], uv[2]}};
    const Rect& c = m_clips.back();
    auto cut = [&poly](auto inside, auto cross) {
        std::vector<P> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P& a = poly[i];
            const P& b = poly[(i + 1) % poly.size()];
            bool ina = inside(a.pos), inb = inside(b.pos);
            if (ina) out.push_back(a);
            if (ina != inb) {
                float t = cross(a.pos, b.pos);
                out.push_back({a.pos + (b.pos - a.pos) * t, a.uv + (b.uv - a.uv) * t});
            }
        }
        poly.swap(out);
    };
    float x0 = c.getMinX(), x1 = c.getMaxX(), y0 = c.getMinY(), y1 = c.getMaxY();
    cut([=](Vec2 p) { return p.x >= x0; }, [=](Vec2 a, Vec2 b) { return (x0 - a.x) / (b.x - a.x); });
    cut([=](Vec2 p) { return p.x <= x1; }, [=](Vec2 a, Vec2 b) { return (x1 - a.x) / (b.x - a.x); });
    cut([=](Vec2 p) { return p.y >= y0; }, [=](Vec2 a, Vec2 b) { return (y0 - a.y) / (b.y - a.y); });
    cut([=](Vec2 p) { return p.y <= y1; }, [=](Vec2 a, Vec2 b) { return (y1 - a.y) / (b.y - a.y); });
    if (poly.size() < 3) return;
    ++m_quads;
    ++m_batchQuads;
    if (!m_device) return;  // counting only
    const int firstVertex = static_cast<int>(m_vertices.size()),
              firstIndex = static_cast<int>(m_indices.size());
    int base = firstVertex - m_batchFirstVertex;
    for (const P& p : poly) {
        Vec2 px = toPixels(p.pos);
        m_vertices.push_back(Vertex{px.x, px.y, color, p.uv.x, p.uv.y});
    }
    for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) {
        m_indices.push_back(base);
        m_indices.push_back(base + i);
        m_indices.push_back(base + i + 1);
    }
    // What is left of a textured quad may still be an upright rectangle, copied stretched.
    addPiece(firstVertex, firstIndex, m_batchTextureObject == nullptr);
}

void Renderer::drawSolidQuad(const Vec2 corners[4], const Color4B& color) {
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    drawQuad(nullptr, corners, uv, color);
}

void Renderer::flush() {
    if (!m_batchOpen) return;
    m_batchOpen = false;
    if (m_batchQuads == 0) return;
    ++m_drawCalls;
    if (!m_device) return;
    m_batches.push_back(Batch{m_batchTexture, m_batchSerial, m_batchFirstVertex,
                              static_cast<int>(m_vertices.size()) - m_batchFirstVertex, m_batchFirstIndex,
                              static_cast<int>(m_indices.size()) - m_batchFirstIndex});
}

int Renderer::end() {
    flush();
    m_lastDrawCalls = m_drawCalls;
    m_frameDevice = m_device;
    m_device = nullptr;
    return m_drawCalls;
}

bool Renderer::Batch::operator==(const Batch& o) const {
    return texture == o.texture && serial == o.serial && firstVertex == o.firstVertex &&
           vertexCount == o.vertexCount && firstIndex == o.firstIndex && indexCount == o.indexCount;
}

bool Renderer::frameChanged() const {
    if (!m_frameDevice || m_frameDevice != m_submittedDevice) return true;
    // Bytewise: a vertex is five packed 4-byte fields, and a float that differs only in how it is
    // spelt (-0, NaN) merely costs one redraw.
    static_assert(sizeof(Vertex) == 20, "Vertex has no padding to compare");
    return m_batches != m_shownBatches || m_indices != m_shownIndices ||
           m_vertices.size() != m_shownVertices.size() ||
           (!m_vertices.empty() &&
            std::memcmp(m_vertices.data(), m_shownVertices.data(), m_vertices.size() * sizeof(Vertex)) != 0);
}

bool Renderer::samePiece(const Piece& a, const std::vector<Vertex>& av, const std::vector<int>& ai,
                         const Piece& b, const std::vector<Vertex>& bv, const std::vector<int>& bi) {
    if (a.texture != b.texture || a.serial != b.serial || a.vertexCount != b.vertexCount ||
        a.indexCount != b.indexCount)
        return false;
    if (std::memcmp(&av[a.firstVertex], &bv[b.firstVertex], a.vertexCount * sizeof(Vertex)) != 0)
        return false;
    // Indices count from the batch's first vertex; compare them from the piece's own.
    const int ao = a.firstVertex - a.batchVertex, bo = b.firstVertex - b.batchVertex;
    for (int i = 0; i < a.indexCount; ++i)
        if (ai[a.firstIndex + i] - ao != bi[b.firstIndex + i] - bo) return false;
    return true;
}

bool Renderer::changedRect(int frameW, int frameH, int* outX, int* outY, int* outW, int* outH) const {
    if (!m_frameDevice || m_frameDevice != m_submittedDevice || frameW <= 0 || frameH <= 0) return false;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    auto take = [&](const Piece& p) {
        x0 = std::min(x0, p.x0);
        y0 = std::min(y0, p.y0);
        x1 = std::max(x1, p.x1);
        y1 = std::max(y1, p.y1);
    };
    const size_t n = m_pieces.size(), m = m_shownPieces.size();
    if (n == m) {
        // Piece for piece: a pixel outside every differing piece (old and new) is covered by
        // the same pieces in the same order.
        for (size_t i = 0; i < n; ++i)
            if (!samePiece(m_pieces[i], m_vertices, m_indices, m_shownPieces[i], m_shownVertices,
                           m_shownIndices)) {
                take(m_pieces[i]);
                take(m_shownPieces[i]);
            }
    } else {
        // Pieces came or went: everything between the common start and the common end.
        size_t pre = 0;
        while (pre < n && pre < m &&
               samePiece(m_pieces[pre], m_vertices, m_indices, m_shownPieces[pre], m_shownVertices,
                         m_shownIndices))
            ++pre;
        size_t post = 0;
        while (post < n - pre && post < m - pre &&
               samePiece(m_pieces[n - 1 - post], m_vertices, m_indices, m_shownPieces[m - 1 - post],
                         m_shownVertices, m_shownIndices))
            ++post;
        for (size_t i = pre; i < n - post; ++i) take(m_pieces[i]);
        for (size_t i = pre; i < m - post; ++i) take(m_shownPieces[i]);
    }
    if (x1 < x0) return false;  // nothing differs: not a changed frame
    // Whole pixels with a pixel to spare round the edges rasterisers round.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1),
        iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int ix1 = std::min(frameW, static_cast<int>(std::ceil(x1)) + 1),
        iy1 = std::min(frameH, static_cast<int>(std::ceil(y1)) + 1);
    // A piece that would be cut and is not exact cut is drawn whole: the rectangle grows to it.
    for (bool grown = true; grown && ix0 < ix1 && iy0 < iy1;) {
        grown = false;
        for (const Piece& p : m_pieces) {
            if (p.clipExact || p.x1 <= ix0 || p.x0 >= ix1 || p.y1 <= iy0 || p.y0 >= iy1) continue;
            int px0 = std::max(0, static_cast<int>(std::floor(p.x0)) - 1),
                py0 = std::max(0, static_cast<int>(std::floor(p.y0)) - 1);
            int px1 = std::min(frameW, static_cast<int>(std::ceil(p.x1)) + 1),
                py1 = std::min(frameH, static_cast<int>(std::ceil(p.y1)) + 1);
            if (px0 >= ix0 && py0 >= iy0 && px1 <= ix1 && py1 <= iy1) continue;
            ix0 = std::min(ix0, px0);
            iy0 = std::min(iy0, py0);
            ix1 = std::max(ix1, px1);
            iy1 = std::max(iy1, py1);
            grown = true;
        }
    }
    if (ix0 >= ix1 || iy0 >= iy1) return false;
    // Past about half the frame a cut saves little.
    if (static_cast<long long>(ix1 - ix0) * (iy1 - iy0) * 2 > static_cast<long long>(frameW) * frameH)
        return false;
    *outX = ix0;
    *outY = iy0;
    *outW = ix1 - ix0;
    *outH = iy1 - iy0;
    return true;
}

void Renderer::submit() {
    if (!m_frameDevice) return;
    for (const Batch& b : m_batches)
        m_frameDevice->drawGeometry(b.texture, m_vertices.data() + b.firstVertex, b.vertexCount,
                                    m_indices.data() + b.firstIndex, b.indexCount);
    m_shownVertices = m_vertices;
    m_shownIndices = m_indices;
    m_shownBatches = m_batches;
    m_shownPieces = m_pieces;
    m_submittedDevice = m_frameDevice;
}

}  // namespace bamboo

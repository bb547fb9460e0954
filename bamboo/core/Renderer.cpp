#include "bamboo/core/Renderer.h"

#include "bamboo/core/Texture2D.h"

namespace bamboo {

void Renderer::setViewport(float scaleX, float scaleY, float offsetX, float offsetY, float frameHeight) {
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_frameHeight = frameHeight;
}

Vec2 Renderer::toPixels(const Vec2& p) const {
    return {m_offsetX + p.x * m_scaleX, m_frameHeight - (m_offsetY + p.y * m_scaleY)};
}

void Renderer::begin(RenderDevice* device) {
    m_device = device;
    m_drawCalls = 0;
    m_quads = 0;
    m_batchOpen = false;
    m_vertices.clear();
    m_indices.clear();
}

void Renderer::drawQuad(Texture2D* texture, const Vec2 corners[4], const Vec2 uv[4], const Color4B& color) {
    if (color.a == 0) return;
    TextureHandle handle = texture ? texture->getHandle() : 0;
    if (texture && !handle && m_device) return;  // a texture the device never received
    if (m_batchOpen && handle != m_batchTexture) flush();
    m_batchOpen = true;
    m_batchTexture = handle;
    int base = static_cast<int>(m_vertices.size());
    for (int i = 0; i < 4; ++i) {
        Vec2 p = toPixels(corners[i]);
        m_vertices.push_back(Vertex{p.x, p.y, color, uv[i].x, uv[i].y});
    }
    const int idx[6] = {0, 1, 2, 2, 1, 3};
    for (int i : idx) m_indices.push_back(base + i);
    ++m_quads;
}

void Renderer::drawSolidQuad(const Vec2 corners[4], const Color4B& color) {
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    drawQuad(nullptr, corners, uv, color);
}

void Renderer::flush() {
    if (!m_batchOpen || m_vertices.empty()) return;
    if (m_device)
        m_device->drawGeometry(m_batchTexture, m_vertices.data(), static_cast<int>(m_vertices.size()),
                               m_indices.data(), static_cast<int>(m_indices.size()));
    ++m_drawCalls;
    m_vertices.clear();
    m_indices.clear();
    m_batchOpen = false;
}

int Renderer::end() {
    flush();
    m_lastDrawCalls = m_drawCalls;
    m_device = nullptr;
    return m_drawCalls;
}

}  // namespace bamboo

/*
 * Describes one packed image in texture pixels and converts it to points or to texture coordinates
 * on demand. The pixel values are what is stored; point getters divide by the texture's content
 * scale at each call. Each frame retains its texture, so the texture lives at least as long as the
 * frame. The static textureCoords does the mapping for frames and for plain rectangles alike,
 * including those stored turned.
 */
#include "bamboo/core/SpriteFrame.h"

#include <algorithm>

#include "bamboo/core/Texture2D.h"

namespace bamboo {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels) {
    return createWithTexture(texture, rectInPixels, false, Vec2(), rectInPixels.size);
}

// The frame is returned autoreleased, so a caller that keeps it must retain it. The geometry is
// stored unchecked against the texture's bounds.
SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    f->m_texture = texture;
    texture->retain();
    f->m_rectInPixels = rectInPixels;
    f->m_rotated = rotated;
    f->m_offsetInPixels = offsetInPixels;
    f->m_originalSizeInPixels = originalSizeInPixels;
    f->autorelease();
    return f;
}

SpriteFrame::~SpriteFrame() { BB_SAFE_RELEASE_NULL(m_texture); }

// The result is always above 0, which the point getters need since they divide by it.
float SpriteFrame::getContentScale() const {
    float s = m_texture ? m_texture->getContentScale() : 1.0f;
    return s > 0 ? s : 1.0f;
}

Rect SpriteFrame::getRect() const {
    float s = getContentScale();
    const Rect& r = m_rectInPixels;
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

Vec2 SpriteFrame::getOffset() const { return m_offsetInPixels * (1.0f / getContentScale()); }

Size SpriteFrame::getOriginalSize() const {
    float s = getContentScale();
    return Size(m_originalSizeInPixels.width / s, m_originalSizeInPixels.height / s);
}

SpriteFrame* SpriteFrame::clone() const {
    return createWithTexture(m_texture, m_rectInPixels, m_rotated, m_offsetInPixels, m_originalSizeInPixels);
}

void SpriteFrame::textureCoords(float fx0, float fy0, float fx1, float fy1, Vec2 uv[4]) const {
    textureCoords(m_texture, m_rectInPixels, m_rotated, fx0, fy0, fx1, fy1, uv);
}

// Works out a texture pixel for each corner, then divides by the texture size. For a 30x50 frame
// at (10, 20) in a 100x100 texture, the upright bottom-left corner is pixel (10, 70), so (0.1,
// 0.7). Stored rotated, the same corner is pixel (10, 20), so (0.1, 0.2), and the top-right one is
// (10 + 50, 20 + 30), so (0.6, 0.5).
void SpriteFrame::textureCoords(const Texture2D* texture, const Rect& r, bool rotated, float fx0, float fy0,
                                float fx1, float fy1, Vec2 uv[4]) {
    float tw = texture ? static_cast<float>(texture->getPixelsWide()) : 1.0f;
    float th = texture ? static_cast<float>(texture->getPixelsHigh()) : 1.0f;
    // Keeps the divisions below defined for a texture that reports no size.
    if (tw <= 0) tw = 1;
    if (th <= 0) th = 1;
    // The two tables list the corners as bottom-left, bottom-right, top-left, top-right, the order
    // that Sprite's quad and its flip swaps depend on.
    const float fx[4] = {fx0, fx1, fx0, fx1};
    const float fy[4] = {fy0, fy0, fy1, fy1};
    for (int i = 0; i < 4; ++i) {
        float px, py;
        if (rotated) {
            // Stored turned clockwise: the upright left edge runs along the stored top edge, so
            // upright x goes down the texture and upright y goes right.
            px = r.origin.x + fy[i] * r.size.height;
            py = r.origin.y + fx[i] * r.size.width;
        } else {
            px = r.origin.x + fx[i] * r.size.width;
            // Fractions count upward while texture rows count downward, hence 1 - fy: the bottom
            // edge, fy = 0, is the last row of the rectangle.
            py = r.origin.y + (1.0f - fy[i]) * r.size.height;
        }
        // A frame never reaches past its texture: SDL refuses a whole batch for one coordinate
        // outside [0, 1].
        uv[i] = Vec2(std::clamp(px / tw, 0.0f, 1.0f), std::clamp(py / th, 0.0f, 1.0f));
    }
}

}  // namespace bamboo

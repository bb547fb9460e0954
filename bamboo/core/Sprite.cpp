/*
 * Keeps a textured rectangle twice, in texture pixels and in points, and derives from it the four
 * corners and texture coordinates that drawing hands to the renderer. The setters end in
 * updateQuad, directly or through setTextureRectInPixels, so draw only has to transform corners
 * that are already computed. The texture has to be in place before a rectangle is set, because its
 * content scale converts between the two units. The texture and the shown frame are retained, and
 * a frame is dropped as soon as the texture or rectangle is set by other means.
 */
#include "bamboo/core/Sprite.h"

#include <cmath>
#include <utility>

#include "bamboo/core/Renderer.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

namespace bamboo {

Sprite::Sprite() { m_anchorPoint = Vec2(0.5f, 0.5f); }

Sprite::~Sprite() {
    BB_SAFE_RELEASE_NULL(m_frame);
    BB_SAFE_RELEASE_NULL(m_texture);
}

// A failed init deletes the sprite directly, which is right only because autorelease has not been
// called yet. The other create functions build on this one, so a null texture or frame leaves them
// with the empty sprite made here.
Sprite* Sprite::create() {
    auto* s = new Sprite();
    if (s->init()) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Sprite* Sprite::create(const std::string& file) {
    Texture2D* t = TextureCache::getInstance()->addImage(file);  // logs a missing file
    return createWithTexture(t);
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    Texture2D* t = TextureCache::getInstance()->addImage(file);
    Sprite* s = create();
    if (s && t) s->initWithTexture(t, rect, false);
    return s;
}

// setTexture comes first because showWholeTexture reads the size of the texture currently held.
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* s = create();
    if (s && texture) {
        s->setTexture(texture);
        s->showWholeTexture();
    }
    return s;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    Sprite* s = create();
    if (s && texture) s->initWithTexture(texture, rect, false);
    return s;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    Sprite* s = create();
    if (s && frame) s->initWithSpriteFrame(frame);
    return s;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

bool Sprite::init() { return initWithTexture(nullptr, Rect(), false); }

// The new texture is retained before the old one is released, and the rectangle follows last
// because setTextureRect converts points with the scale of the texture now held. A null texture is
// accepted and gives a scale of 1.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (texture != m_texture) {
        BB_SAFE_RETAIN(texture);
        BB_SAFE_RELEASE_NULL(m_texture);
        m_texture = texture;
    }
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    setDisplayFrame(frame);
    return true;
}

// Falls back to 1 without a texture or with a scale that is not positive, so callers can divide by
// the result.
float Sprite::textureScale() const {
    float s = m_texture ? m_texture->getContentScale() : 1.0f;
    return s > 0 ? s : 1.0f;
}

// Both stored rectangles and the content size stay as they are; updateQuad recomputes the texture
// coordinates against the new texture's dimensions. The frame is dropped because it refers to the
// old texture.
void Sprite::setTexture(Texture2D* texture) {
    if (texture == m_texture) return;
    BB_SAFE_RETAIN(texture);
    BB_SAFE_RELEASE_NULL(m_texture);
    m_texture = texture;
    BB_SAFE_RELEASE_NULL(m_frame);
    updateQuad();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

namespace {
// Points times a content scale that is not a round number come back a hair off the pixels they
// were made from (48 px -> 68.27 pt -> 48.0000038 px); such values are the whole pixels meant.
float toPixels(float points, float scale) {
    float px = points * scale;
    float whole = std::round(px);
    // Only a difference below 0.001 px is rounded away, so a deliberate fraction such as 10.5 px
    // is kept.
    return std::fabs(px - whole) < 1e-3f ? whole : px;
}
}  // namespace

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    float s = textureScale();
    BB_SAFE_RELEASE_NULL(m_frame);
    setTextureRectInPixels(Rect(toPixels(rect.origin.x, s), toPixels(rect.origin.y, s),
                                toPixels(rect.size.width, s), toPixels(rect.size.height, s)),
                           rotated, Vec2(),
                           Size(toPixels(untrimmedSize.width, s), toPixels(untrimmedSize.height, s)));
}

void Sprite::showWholeTexture() {
    BB_SAFE_RELEASE_NULL(m_frame);
    Size px = m_texture ? m_texture->getContentSizeInPixels() : Size();
    setTextureRectInPixels(Rect(0, 0, px.width, px.height), false, Vec2(), px);
}

// Takes pixels and derives the point values: at scale 2 a 64x32 px rectangle with an 80x40 px
// untrimmed size gives a 32x16 point quad in a 40x20 point content box. It leaves m_frame alone,
// so each caller decides whether a frame still describes what is shown.
void Sprite::setTextureRectInPixels(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                                    const Size& untrimmedInPixels) {
    float s = textureScale();
    m_rectInPixels = rectInPixels;
    m_rect = Rect(rectInPixels.origin.x / s, rectInPixels.origin.y / s, rectInPixels.size.width / s,
                  rectInPixels.size.height / s);
    m_rectRotated = rotated;
    m_unflippedOffset = offsetInPixels * (1.0f / s);
    // Must come before updateQuad, which centres the rectangle in m_contentSize.
    setContentSize(Size(untrimmedInPixels.width / s, untrimmedInPixels.height / s));
    updateQuad();
}

// The new frame is retained before anything is released and the old one is let go last, so the
// geometry is read while both are alive. Showing the same frame object again does nothing.
void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame || frame == m_frame) return;
    frame->retain();
    Texture2D* t = frame->getTexture();
    if (t != m_texture) {
        BB_SAFE_RETAIN(t);
        BB_SAFE_RELEASE_NULL(m_texture);
        m_texture = t;
    }
    setTextureRectInPixels(frame->getRectInPixels(), frame->isRotated(), frame->getOffsetInPixels(),
                           frame->getOriginalSizeInPixels());
    BB_SAFE_RELEASE_NULL(m_frame);
    m_frame = frame;
}

// Builds the frame on first request and keeps it until the texture or rectangle changes, so
// repeated calls return the same object. Stored points are multiplied back to pixels, with the
// content size serving as the untrimmed size. The extra retain is needed because createWithTexture
// returns an autoreleased frame.
SpriteFrame* Sprite::getDisplayFrame() {
    if (m_frame) return m_frame;
    if (!m_texture) return nullptr;
    float s = textureScale();
    Size untrimmed(m_contentSize.width * s, m_contentSize.height * s);
    m_frame = SpriteFrame::createWithTexture(m_texture, m_rectInPixels, m_rectRotated, m_unflippedOffset * s,
                                             untrimmed);
    if (m_frame) m_frame->retain();
    return m_frame;
}

// Apart from the identical object, a frame counts as shown when texture, pixel rectangle and
// rotation agree, so a clone matches. Trim offset and original size are not compared.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    if (frame == m_frame) return true;
    return frame->getTexture() == m_texture && frame->getRectInPixels() == m_rectInPixels &&
           frame->isRotated() == m_rectRotated;
}

void Sprite::setFlipX(bool flip) {
    if (m_flipX == flip) return;
    m_flipX = flip;
    updateQuad();
}

void Sprite::setFlipY(bool flip) {
    if (m_flipY == flip) return;
    m_flipY = flip;
    updateQuad();
}

// Places the kept part relative to the centre of the content box. With content 100x80, a 60x40
// rectangle and offset (10, -5), the lower-left corner is (20 + 10, 20 - 5) = (30, 15); flipping
// on x turns the offset to -10 and gives (10, 15).
void Sprite::updateQuad() {
    float w = m_rect.size.width, h = m_rect.size.height;
    // A flipped sprite mirrors its trim offset too, so the visible part stays where the
    // untrimmed image would have had it.
    float offX = m_flipX ? -m_unflippedOffset.x : m_unflippedOffset.x;
    float offY = m_flipY ? -m_unflippedOffset.y : m_unflippedOffset.y;
    m_offsetPosition = Vec2((m_contentSize.width - w) / 2 + offX, (m_contentSize.height - h) / 2 + offY);
    float x0 = m_offsetPosition.x, y0 = m_offsetPosition.y;
    m_quad[0] = Vec2(x0, y0);
    m_quad[1] = Vec2(x0 + w, y0);
    m_quad[2] = Vec2(x0, y0 + h);
    m_quad[3] = Vec2(x0 + w, y0 + h);
    SpriteFrame::textureCoords(m_texture, m_rectInPixels, m_rectRotated, 0, 0, 1, 1, m_uv);
    // Flipping exchanges texture coordinates between corners while the corner positions keep their
    // order. The coordinates are already in upright order here, so this works for rotated frames
    // as well; both flips together amount to a half turn.
    if (m_flipX) {
        std::swap(m_uv[0], m_uv[1]);
        std::swap(m_uv[2], m_uv[3]);
    }
    if (m_flipY) {
        std::swap(m_uv[0], m_uv[2]);
        std::swap(m_uv[1], m_uv[3]);
    }
}

// Leaves both arrays untouched when it returns false, so callers must check the result before
// reading them.
bool Sprite::getQuad(Vec2 corners[4], Vec2 uv[4]) const {
    if (!m_texture || m_rect.size.width <= 0 || m_rect.size.height <= 0) return false;
    for (int i = 0; i < 4; ++i) {
        corners[i] = m_quad[i];
        uv[i] = m_uv[i];
    }
    return true;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity, const Color3B& color) {
    Vec2 local[4], uv[4];
    if (!getQuad(local, uv)) return;
    Vec2 corners[4];
    // Each corner is transformed on its own, so rotation and skew in the world transform carry
    // over to the quad.
    for (int i = 0; i < 4; ++i) corners[i] = world.apply(local[i]);
    renderer.drawQuad(m_texture, corners, uv, Color4B(color, opacity));
}

}  // namespace bamboo

/*
 * Draws an image as a three-by-three grid whose middle row and column absorb the change in size.
 * The factories all end in createWithSpriteFrame(), and the node keeps its own reference to the
 * frame. For drawing, getCapInsets() settles the stretchable centre, axisStops() turns it into
 * borders for each axis, and getPatchRects() combines those into node rectangles. draw() pairs
 * these with the matching image fractions. Changing the frame resets the content size, so a custom
 * size must be set afterwards.
 */
#include "bamboo/core/Scale9Sprite.h"

#include <algorithm>

#include "bamboo/core/Renderer.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

namespace bamboo {

Scale9Sprite::Scale9Sprite() { m_anchorPoint = Vec2(0.5f, 0.5f); }

Scale9Sprite::~Scale9Sprite() { BB_SAFE_RELEASE_NULL(m_frame); }

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    auto* s = new Scale9Sprite();
    s->initWithSpriteFrame(frame, capInsets);  // a null frame leaves a valid, empty node
    s->autorelease();
    return s;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
    Texture2D* t = TextureCache::getInstance()->addImage(file);
    // The frame covers the whole texture; a failed load passes a null frame on and yields an empty
    // node.
    SpriteFrame* f = t ? SpriteFrame::createWithTexture(t, Rect(0, 0, static_cast<float>(t->getPixelsWide()),
                                                                static_cast<float>(t->getPixelsHigh())))
                       : nullptr;
    return createWithSpriteFrame(f, capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    m_capInsets = capInsets;
    setSpriteFrame(frame);
    return frame != nullptr;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    // Setting the same frame again returns early and so keeps a custom content size.
    if (frame == m_frame) return;
    // The new frame is retained before the old one is released, so it survives even if the old
    // frame held the last reference to it.
    BB_SAFE_RETAIN(frame);
    BB_SAFE_RELEASE_NULL(m_frame);
    m_frame = frame;
    setContentSize(getOriginalSize());
}

// Negative sizes become 0, so axisStops() receives a node length of at least 0.
void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(Size(std::max(0.0f, size.width), std::max(0.0f, size.height)));
}

Size Scale9Sprite::getOriginalSize() const { return m_frame ? m_frame->getRect().size : Size(); }

void Scale9Sprite::setCapInsets(const Rect& capInsets) { m_capInsets = capInsets; }

// An inset with no width or no height selects the middle third on both axes, even if its other
// side is set. Otherwise the origin is clamped first and the size to what remains: on a 30-wide
// image, x = 25 with width 10 gives width 5.
Rect Scale9Sprite::getCapInsets() const {
    Size o = getOriginalSize();
    if (m_capInsets.size.width <= 0 || m_capInsets.size.height <= 0)
        return Rect(o.width / 3, o.height / 3, o.width / 3, o.height / 3);
    // Keep the centre inside the image, whatever the caller asked for.
    float x = std::clamp(m_capInsets.origin.x, 0.0f, o.width);
    float y = std::clamp(m_capInsets.origin.y, 0.0f, o.height);
    float w = std::clamp(m_capInsets.size.width, 0.0f, o.width - x);
    float h = std::clamp(m_capInsets.size.height, 0.0f, o.height - y);
    return Rect(x, y, w, h);
}

// The middle takes whatever the two caps leave. With imageLen 30, capStart 10 and capLen 10, a
// node length of 100 gives node stops 0, 10, 90, 100. At length 10 the caps no longer fit, so k =
// 10 / 20 = 0.5 and the stops are 0, 5, 5, 10, leaving an empty middle.
void Scale9Sprite::axisStops(float imageLen, float capStart, float capLen, float nodeLen, float img[4],
                             float node[4]) const {
    float first = capStart, last = imageLen - capStart - capLen;
    img[0] = 0;
    img[1] = first;
    img[2] = first + capLen;
    img[3] = imageLen;
    float k = (first + last > nodeLen && first + last > 0) ? nodeLen / (first + last) : 1.0f;
    node[0] = 0;
    node[1] = first * k;
    node[2] = nodeLen - last * k;
    node[3] = nodeLen;
}

// For an image 30 high with the centre at y = 5 and height 10, the bottom cap is 30 - 5 - 10 = 15.
// out[0] is the bottom-left patch and out[8] the top-right one.
bool Scale9Sprite::getPatchRects(Rect out[9]) const {
    Size o = getOriginalSize();
    if (!m_frame || o.width <= 0 || o.height <= 0) return false;
    Rect caps = getCapInsets();
    float ix[4], nx[4], iy[4], ny[4];
    axisStops(o.width, caps.origin.x, caps.size.width, m_contentSize.width, ix, nx);
    // Insets are measured from the top; node rows run from the bottom.
    float bottom = o.height - caps.origin.y - caps.size.height;
    axisStops(o.height, bottom, caps.size.height, m_contentSize.height, iy, ny);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[row * 3 + col] = Rect(nx[col], ny[row], nx[col + 1] - nx[col], ny[row + 1] - ny[row]);
    return true;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
                        const Color3B& color) {
    Rect patches[9];
    // A true result also guarantees an image size above 0, which the divisions below rely on.
    if (!getPatchRects(patches)) return;
    Size o = getOriginalSize();
    Rect caps = getCapInsets();
    // The stops are computed again because getPatchRects() returns only node rectangles, while the
    // texture lookup needs the image positions ix and iy.
    float ix[4], nx[4], iy[4], ny[4];
    axisStops(o.width, caps.origin.x, caps.size.width, m_contentSize.width, ix, nx);
    axisStops(o.height, o.height - caps.origin.y - caps.size.height, caps.size.height, m_contentSize.height,
              iy, ny);
    Color4B c(color, opacity);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect& p = patches[row * 3 + col];
            // Columns or rows squeezed to nothing, or caps of zero size, produce no quad.
            if (p.size.width <= 0 || p.size.height <= 0) continue;
            Vec2 uv[4];
            m_frame->textureCoords(ix[col] / o.width, iy[row] / o.height, ix[col + 1] / o.width,
                                   iy[row + 1] / o.height, uv);
            Vec2 corners[4] = {
                world.apply({p.getMinX(), p.getMinY()}), world.apply({p.getMaxX(), p.getMinY()}),
                world.apply({p.getMinX(), p.getMaxY()}), world.apply({p.getMaxX(), p.getMaxY()})};
            renderer.drawQuad(m_frame->getTexture(), corners, uv, c);
        }
}

}  // namespace bamboo

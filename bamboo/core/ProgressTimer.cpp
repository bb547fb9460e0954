/*
 * Draws a sprite cut down to a rectangular window whose size follows a percentage. The setters
 * clamp their input, getVisibleFraction turns percentage, midpoint and change rate into a window
 * within 0..1 on both axes, and draw scales that window to the sprite's size, cuts it against the
 * sprite's quad and submits one textured quad. The sprite supplies the texture, the quad and a
 * colour to multiply in.
 */
#include "bamboo/core/ProgressTimer.h"

#include <algorithm>

#include "bamboo/core/Renderer.h"
#include "bamboo/core/Sprite.h"

namespace bamboo {

namespace {
Vec2 clamp01(const Vec2& v) { return Vec2(std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f)); }
Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * t; }
}  // namespace

ProgressTimer::ProgressTimer() { m_anchorPoint = Vec2(0.5f, 0.5f); }

ProgressTimer::~ProgressTimer() { BB_SAFE_RELEASE_NULL(m_sprite); }

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    if (!sprite) return nullptr;
    auto* p = new ProgressTimer();
    if (p->initWithSprite(sprite)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!sprite) return false;
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    if (sprite == m_sprite) return;
    // Retained before the old sprite is released, in case that release would drop the last
    // reference to the new one.
    BB_SAFE_RETAIN(sprite);
    BB_SAFE_RELEASE_NULL(m_sprite);
    m_sprite = sprite;
    setContentSize(m_sprite ? m_sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percentage) { m_percentage = std::clamp(percentage, 0.0f, 100.0f); }
void ProgressTimer::setMidpoint(const Vec2& midpoint) { m_midpoint = clamp01(midpoint); }
void ProgressTimer::setBarChangeRate(const Vec2& rate) { m_barChangeRate = clamp01(rate); }

void ProgressTimer::getVisibleFraction(Vec2& min, Vec2& max) const {
    float alpha = m_percentage / 100.0f;
    // The shown length on each axis: all of it where the rate is 0, alpha of it where it is 1.
    Vec2 half((1 - m_barChangeRate.x + alpha * m_barChangeRate.x) * 0.5f,
              (1 - m_barChangeRate.y + alpha * m_barChangeRate.y) * 0.5f);
    min = m_midpoint - half;
    max = m_midpoint + half;
    // A bar anchored at an edge grows inwards: slide the window back inside the sprite.
    if (min.x < 0) {
        max.x -= min.x;
        min.x = 0;
    }
    if (max.x > 1) {
        min.x -= max.x - 1;
        max.x = 1;
    }
    if (min.y < 0) {
        max.y -= min.y;
        min.y = 0;
    }
    if (max.y > 1) {
        min.y -= max.y - 1;
        max.y = 1;
    }
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
                         const Color3B& color) {
    // Zero needs its own test: on an axis with rate 0 the window stays full at any percentage.
    if (!m_sprite || m_percentage <= 0) return;
    Vec2 quad[4], uv[4];
    if (!m_sprite->getQuad(quad, uv)) return;
    Size cs = m_sprite->getContentSize();
    Vec2 fmin, fmax;
    getVisibleFraction(fmin, fmax);
    // Visible box in node coordinates, cut against the sprite's drawn (possibly trimmed) quad.
    float x0 = std::max(fmin.x * cs.width, quad[0].x), x1 = std::min(fmax.x * cs.width, quad[3].x);
    float y0 = std::max(fmin.y * cs.height, quad[0].y), y1 = std::min(fmax.y * cs.height, quad[3].y);
    // Past this point the overlap has a positive size and lies within the quad, so qw and qh are
    // above zero where uvAt divides by them.
    if (x1 <= x0 || y1 <= y0) return;
    float qw = quad[3].x - quad[0].x, qh = quad[3].y - quad[0].y;
    auto uvAt = [&](float x, float y) {
        // Texture coordinates are affine over the quad, so corners interpolate exactly (flips and
        // rotated frames included).
        float fx = (x - quad[0].x) / qw, fy = (y - quad[0].y) / qh;
        return lerp(lerp(uv[0], uv[1], fx), lerp(uv[2], uv[3], fx), fy);
    };
    Vec2 corners[4] = {world.apply({x0, y0}), world.apply({x1, y0}), world.apply({x0, y1}),
                       world.apply({x1, y1})};
    Vec2 cuv[4] = {uvAt(x0, y0), uvAt(x1, y0), uvAt(x0, y1), uvAt(x1, y1)};
    // The sprite itself is not visited, so its colour and opacity are multiplied in here; 128 with
    // 128 gives 16384 / 255, cut to 64.
    const Color3B& sc = m_sprite->getColor();
    Color4B c(static_cast<uint8_t>(color.r * sc.r / 255), static_cast<uint8_t>(color.g * sc.g / 255),
              static_cast<uint8_t>(color.b * sc.b / 255),
              static_cast<uint8_t>(opacity * m_sprite->getOpacity() / 255));
    renderer.drawQuad(m_sprite->getTexture(), corners, cuv, c);
}

}  // namespace bamboo

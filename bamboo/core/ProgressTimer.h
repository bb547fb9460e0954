#pragma once
// A bar that shows a part of a sprite: percentage 0..100 of it, growing from the midpoint
// along the axes the change rate selects. Both the rectangle drawn and its texture coordinates are
// cut, so the image is revealed, not squeezed.
#include "bamboo/core/Node.h"

namespace bamboo {

class Sprite;

class ProgressTimer : public Node {
public:
    enum class Type { BAR };

    // Shows sprite (retained, not added as a child); null gives null.
    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;
    bool initWithSprite(Sprite* sprite);

    void setType(Type t) { m_type = t; }
    Type getType() const { return m_type; }
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return m_sprite; }

    // Clamped to 0..100.
    void setPercentage(float percentage);
    float getPercentage() const { return m_percentage; }
    // Where the bar grows from, as a fraction of the sprite (0,0 bottom-left; each in 0..1).
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return m_midpoint; }
    // How much each axis follows the percentage: (1,0) horizontal bar, (0,1) vertical, (1,1) both;
    // an axis with rate 0 is always shown in full.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return m_barChangeRate; }

    // The visible part as fractions of the sprite's content box: bottom-left and top-right.
    void getVisibleFraction(Vec2& min, Vec2& max) const;

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
              const Color3B& color) override;

protected:
    ProgressTimer();

    Type m_type = Type::BAR;
    Sprite* m_sprite = nullptr;
    float m_percentage = 0;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_barChangeRate{1, 1};
};

}  // namespace bamboo

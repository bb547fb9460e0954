#pragma once
// A node that shows one textured rectangle: a whole texture, a part of it, or a sprite frame
// from a sheet (trimmed and rotated frames included). Anchor (0.5, 0.5); the content size is the
// frame's untrimmed size in points. A sprite whose image could not be found is still a valid node:
// zero size, nothing drawn.
#include <string>

#include "bamboo/core/Node.h"

namespace bamboo {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    // An empty sprite (no texture).
    static Sprite* create();
    // The whole image file (through the texture cache); empty when it cannot be loaded.
    static Sprite* create(const std::string& file);
    // A part of the image file; rect in points, origin at the texture's top-left.
    static Sprite* create(const std::string& file, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Looks the frame up in the sprite-frame cache; a missing frame is logged, counted there, and
    // gives an empty sprite.
    static Sprite* createWithSpriteFrameName(const std::string& name);
    ~Sprite() override;

    bool init() override;
    // Shows rect (points) of texture; texture may be null (empty sprite).
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // Changes the texture and keeps the current rectangle.
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return m_texture; }
    // Shows rect (points) of the current texture, untrimmed; the content size follows.
    virtual void setTextureRect(const Rect& rect);
    // rect as stored in the texture (upright size; rotated frames occupy height x width).
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    // Shows all of the current texture, its rectangle taken in pixels as they are.
    void showWholeTexture();
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    // Bottom-left corner of the drawn rectangle inside the content box (trim offset applied).
    const Vec2& getOffsetPosition() const { return m_offsetPosition; }

    // Shows a frame: texture, rectangle, trim and rotation; null is ignored.
    virtual void setDisplayFrame(SpriteFrame* frame);
    void setSpriteFrame(SpriteFrame* frame) { setDisplayFrame(frame); }
    // The frame on show (made from the texture and rectangle if they were set directly); null
    // for an empty sprite.
    SpriteFrame* getDisplayFrame();
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlipX(bool flip);
    bool isFlipX() const { return m_flipX; }
    void setFlipY(bool flip);
    bool isFlipY() const { return m_flipY; }

    // The drawn rectangle in node coordinates (corners bottom-left, bottom-right, top-left,
    // top-right) with its texture coordinates; false when there is nothing to draw.
    bool getQuad(Vec2 corners[4], Vec2 uv[4]) const;

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
              const Color3B& color) override;

protected:
    Sprite();
    void setTextureRectInPixels(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                                const Size& untrimmedInPixels);
    void updateQuad();
    float textureScale() const;

    Texture2D* m_texture = nullptr;
    SpriteFrame* m_frame = nullptr;  // retained; null once the rectangle was set directly
    Rect m_rect;                     // points
    Rect m_rectInPixels;
    bool m_rectRotated = false;
    Vec2 m_unflippedOffset;  // trim offset from the content centre, points, y up
    Vec2 m_offsetPosition;
    bool m_flipX = false, m_flipY = false;
    Vec2 m_quad[4];
    Vec2 m_uv[4];
};

}  // namespace bamboo

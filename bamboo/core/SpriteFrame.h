#pragma once
// One image inside a texture: where it sits (in texture pixels), whether the packer stored it
// turned 90 degrees clockwise, and how it was trimmed (offset of the kept part's centre from the
// source image's centre, y up, and the untrimmed source size). Point values are pixels divided
// by the texture's content scale.
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {

class Texture2D;

class SpriteFrame : public Ref {
public:
    // The whole of rectInPixels, untrimmed and unrotated. Null when texture is null.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels);
    // A packed frame. rectInPixels gives the upright (unrotated) width and height; a rotated frame
    // covers rect.height x rect.width texture pixels from rect.origin.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    ~SpriteFrame() override;

    Texture2D* getTexture() const { return m_texture; }
    const Rect& getRectInPixels() const { return m_rectInPixels; }
    Rect getRect() const;
    bool isRotated() const { return m_rotated; }
    const Vec2& getOffsetInPixels() const { return m_offsetInPixels; }
    Vec2 getOffset() const;
    const Size& getOriginalSizeInPixels() const { return m_originalSizeInPixels; }
    Size getOriginalSize() const;
    // Points per pixel divisor: the texture's content scale.
    float getContentScale() const;

    // A new autoreleased frame with the same texture and geometry.
    SpriteFrame* clone() const;

    // Texture coordinates (0..1, v down) of the corners bottom-left, bottom-right, top-left,
    // top-right of the part [fx0,fx1] x [fy0,fy1] of the upright frame (fractions, y up).
    void textureCoords(float fx0, float fy0, float fx1, float fy1, Vec2 uv[4]) const;
    // The same for any packed rectangle of a texture.
    static void textureCoords(const Texture2D* texture, const Rect& rectInPixels, bool rotated, float fx0,
                              float fy0, float fx1, float fy1, Vec2 uv[4]);

private:
    SpriteFrame() = default;
    Texture2D* m_texture = nullptr;
    Rect m_rectInPixels;
    bool m_rotated = false;
    Vec2 m_offsetInPixels;
    Size m_originalSizeInPixels;
};

}  // namespace bamboo

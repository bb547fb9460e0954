#pragma once
// A stretchable nine-patch image: the corners keep their size, the edges stretch along one axis
// and the centre along both. Drawn as nine quads of one texture, so it costs one batch.
#include <string>

#include "bamboo/core/Node.h"

namespace bamboo {

class SpriteFrame;
class Texture2D;

class Scale9Sprite : public Node {
public:
    // capInsets: the stretchable centre in points, measured from the image's top-left corner
    // (y down); a zero rectangle means the middle third on both axes. An image that cannot be
    // found gives an empty node (logged by the caches).
    static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    ~Scale9Sprite() override;

    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return m_frame; }

    // The drawn size; the corners keep their size, shrinking proportionally only when the size
    // is smaller than the two corners together.
    void setContentSize(const Size& size) override;
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return m_contentSize; }
    // The image's own size in points.
    Size getOriginalSize() const;
    void setCapInsets(const Rect& capInsets);
    // The insets in use (the resolved default when zero was given).
    Rect getCapInsets() const;

    // The nine patches in node coordinates as bottom-left / top-right pairs, row by row from the
    // bottom; false when there is no image. Exposed for layout checks.
    bool getPatchRects(Rect out[9]) const;

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
              const Color3B& color) override;

protected:
    Scale9Sprite();
    // Patch borders along one axis: image positions and node positions, 4 each.
    void axisStops(float imageLen, float capStart, float capLen, float nodeLen, float img[4],
                   float node[4]) const;

    SpriteFrame* m_frame = nullptr;
    Rect m_capInsets;
};

}  // namespace bamboo

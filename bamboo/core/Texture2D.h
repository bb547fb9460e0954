#pragma once
// A picture known to the render device. Its size in points is its pixel size divided by the
// director's content scale factor at load time.
#include <string>

#include "bamboo/backend/Backend.h"
#include "bamboo/core/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {

class Texture2D : public Ref {
public:
    // Uploads image to the current backend's device (if it draws); keeps only its size otherwise.
    static Texture2D* createWithImage(const Image& image);
    ~Texture2D() override;

    TextureHandle getHandle() const { return m_handle; }
    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSizeInPixels() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    // Size in points.
    Size getContentSize() const;
    float getContentScale() const { return m_contentScale; }

private:
    Texture2D() = default;
    TextureHandle m_handle = 0;
    RenderDevice* m_device = nullptr;
    int m_width = 0, m_height = 0;
    float m_contentScale = 1;
};

}  // namespace bamboo

#pragma once
// A picture known to the render device. Its size in points is its pixel size divided by its
// content scale: the director's content scale factor at load time, times the scale of the picture
// set its file belongs to (2 for a file drawn at twice the size), divided by the shrink when the
// picture was stored at a fraction of its file's size.
#include <cstdint>
#include <string>

#include "bamboo/backend/Backend.h"
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {

class Texture2D : public Ref {
public:
    // Uploads image to the current backend's device (if it draws); keeps only its size otherwise.
    // shrink > 1: the image is its file's picture at 1/shrink of the size.
    static Texture2D* createWithImage(const Image& image, int shrink = 1);
    // Wraps a texture the current backend's device already made (RenderDevice::finishTexture).
    static Texture2D* createWithHandle(TextureHandle handle, int width, int height, int shrink = 1);
    ~Texture2D() override;

    TextureHandle getHandle() const { return m_handle; }
    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSizeInPixels() const {
        return Size(static_cast<float>(m_width), static_cast<float>(m_height));
    }
    // Size in points.
    Size getContentSize() const;
    float getContentScale() const { return m_contentScale; }
    // 1, or how many times smaller than its file the picture is stored.
    int getShrink() const { return m_shrink; }
    // How many times the size of the plain pictures its file is drawn at (FileUtils' picture
    // sets); the size in points stays that of the plain picture.
    void setPictureScale(float scale);
    float getPictureScale() const { return m_pictureScale; }

    // The file the pixels were read from (set by the texture cache); empty for pictures made in
    // memory, which can never give their pixels up.
    const std::string& getSourcePath() const { return m_source; }
    void setSourcePath(const std::string& path) { m_source = path; }
    // Hands the device's copy of the pixels back (only with a source file to read them from
    // again). The texture keeps its size; the next draw reads the pixels again.
    void releasePixels();
    // False only while the pixels are given up.
    bool hasPixels() const { return !m_released; }
    // Puts pixels back after releasePixels: false when the image is not of this texture's size.
    bool restorePixels(const Image& image);
    // What the renderer draws with: reads the pixels again first when they were given up, and
    // notes the texture as drawn.
    TextureHandle handleForDrawing();
    bool wasDrawn() const { return m_drawn; }
    // Names the device's copy of the pixels: new each time the texture gets a handle, never
    // reused by another texture (a device may reuse a freed handle), 0 while it has none.
    uint64_t getSerial() const { return m_handle ? m_serial : 0; }
    void clearDrawn() { m_drawn = false; }

private:
    Texture2D() = default;
    void setHandle(TextureHandle handle);
    TextureHandle m_handle = 0;
    uint64_t m_serial = 0;
    RenderDevice* m_device = nullptr;
    int m_width = 0, m_height = 0;
    float m_contentScale = 1;
    int m_shrink = 1;
    float m_pictureScale = 1;
    std::string m_source;
    bool m_released = false;
    bool m_reloadFailed = false;
    bool m_drawn = false;
};

}  // namespace bamboo

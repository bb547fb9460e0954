/*
 * Ties a picture's size to a device handle that may come and go. A texture gets its handle on
 * creation, can give it up in releasePixels(), and gets a new one when handleForDrawing() has the
 * texture cache reload the file, which ends in restorePixels(). Handles are stored through
 * setHandle(), so each upload has its own serial.
 */
#include "bamboo/core/Texture2D.h"

#include <atomic>

#include "bamboo/core/Director.h"
#include "bamboo/core/TextureCache.h"

namespace bamboo {

namespace {
// Raised before use, so the first serial is 1 and 0 stays free to mean no handle.
std::atomic<uint64_t> g_nextSerial{0};
}  // namespace

void Texture2D::setHandle(TextureHandle handle) {
    m_handle = handle;
    m_serial = ++g_nextSerial;
}

Texture2D* Texture2D::createWithImage(const Image& image, int shrink, float fit) {
    if (image.empty()) return nullptr;
    auto* t = new Texture2D();
    t->m_width = image.width;
    t->m_height = image.height;
    Director* d = Director::getInstance();
    t->m_shrink = shrink > 1 ? shrink : 1;
    t->m_fit = fit > 0 && fit < 1 ? fit : 1;
    // With a director factor of 2 and shrink 2 the scale is 1: a 1024 pixel file stored as 512
    // measures 512 points, as it would unshrunk.
    t->m_contentScale = d->getContentScaleFactor() * t->m_fit / static_cast<float>(t->m_shrink);
    if (Backend* b = d->getBackend())
        if (RenderDevice* dev = b->renderDevice()) {
            t->setHandle(dev->createTexture(image));
            t->m_device = dev;
        }
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createWithHandle(TextureHandle handle, int width, int height, int shrink, float fit) {
    Director* d = Director::getInstance();
    Backend* b = d->getBackend();
    RenderDevice* dev = b ? b->renderDevice() : nullptr;
    // On a null return the handle has not been taken over; otherwise the destructor destroys it.
    if (!handle || !dev || width <= 0 || height <= 0) return nullptr;
    auto* t = new Texture2D();
    t->m_width = width;
    t->m_height = height;
    t->m_shrink = shrink > 1 ? shrink : 1;
    t->m_fit = fit > 0 && fit < 1 ? fit : 1;
    t->m_contentScale = d->getContentScaleFactor() * t->m_fit / static_cast<float>(t->m_shrink);
    t->setHandle(handle);
    t->m_device = dev;
    t->autorelease();
    return t;
}

Texture2D::~Texture2D() {
    if (m_handle && m_device) m_device->destroyTexture(m_handle);
}

void Texture2D::setPictureScale(float scale) {
    // Written this way round so that NaN is refused too.
    if (!(scale > 0)) return;
    // Divides the old scale out first, so setting 2 twice still gives 2, not 4.
    m_contentScale = m_contentScale / m_pictureScale * scale;
    m_pictureScale = scale;
}

Size Texture2D::getContentSize() const { return Size(m_width / m_contentScale, m_height / m_contentScale); }

void Texture2D::releasePixels() {
    if (!m_handle || !m_device || m_source.empty()) return;
    m_device->destroyTexture(m_handle);
    // Cleared so the destructor does not destroy it again.
    m_handle = 0;
    m_released = true;
    m_reloadFailed = false;
}

bool Texture2D::restorePixels(const Image& image) {
    if (!m_released || !m_device || image.width != m_width || image.height != m_height) return false;
    setHandle(m_device->createTexture(image));
    m_released = m_handle == 0;
    return !m_released;
}

TextureHandle Texture2D::handleForDrawing() {
    m_drawn = true;
    if (m_released && !m_reloadFailed) {
        // Tried once: a file gone since would otherwise be read again every frame.
        m_reloadFailed = !TextureCache::getInstance()->reloadPixels(this);
    }
    // 0 after a failed reload.
    return m_handle;
}

}  // namespace bamboo

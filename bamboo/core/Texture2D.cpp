#include "bamboo/core/Texture2D.h"

#include "bamboo/core/Director.h"

namespace bamboo {

Texture2D* Texture2D::createWithImage(const Image& image) {
    if (image.empty()) return nullptr;
    auto* t = new Texture2D();
    t->m_width = image.width;
    t->m_height = image.height;
    Director* d = Director::getInstance();
    t->m_contentScale = d->getContentScaleFactor();
    if (Backend* b = d->getBackend())
        if (RenderDevice* dev = b->renderDevice()) {
            t->m_handle = dev->createTexture(image);
            t->m_device = dev;
        }
    t->autorelease();
    return t;
}

Texture2D::~Texture2D() {
    if (m_handle && m_device) m_device->destroyTexture(m_handle);
}

Size Texture2D::getContentSize() const {
    return Size(m_width / m_contentScale, m_height / m_contentScale);
}

}  // namespace bamboo

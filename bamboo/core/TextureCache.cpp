#include "bamboo/core/TextureCache.h"

#include "bamboo/backend/Backend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Log.h"
#include "bamboo/core/Texture2D.h"

namespace bamboo {

TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

Texture2D* TextureCache::addImage(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    auto it = m_textures.find(path);
    if (it != m_textures.end()) return it->second;
    Backend* backend = Director::getInstance()->getBackend();
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getDataFromFile(path, bytes)) {
        logOnce(("tex:" + path).c_str(), "texture: cannot read '%s'", file.c_str());
        return nullptr;
    }
    Image image;
    if (!backend || !backend->decodeImage(bytes, image)) {
        logOnce(("tex:" + path).c_str(), "texture: cannot decode '%s'", file.c_str());
        return nullptr;
    }
    Texture2D* t = Texture2D::createWithImage(image);
    if (!t) return nullptr;
    t->retain();
    m_textures[path] = t;
    return t;
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key) {
    removeTextureForKey(key);
    Texture2D* t = Texture2D::createWithImage(image);
    if (!t) return nullptr;
    t->retain();
    m_textures[key] = t;
    return t;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = m_textures.find(key);
    if (it != m_textures.end()) return it->second;
    it = m_textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return it == m_textures.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = m_textures.find(key);
    if (it == m_textures.end()) return;
    it->second->release();
    m_textures.erase(it);
}

void TextureCache::removeAllTextures() {
    for (auto& [k, t] : m_textures) t->release();
    m_textures.clear();
}

}  // namespace bamboo

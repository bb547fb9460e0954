#pragma once
// Loads image files once and shares the textures by full path. A missing or undecodable file
// is logged once and yields null.
#include <map>
#include <string>

namespace bamboo {

class Texture2D;
struct Image;

class TextureCache {
public:
    static TextureCache* getInstance();
    // Resolves `file` through the search paths; null when it cannot be loaded.
    Texture2D* addImage(const std::string& file);
    // Registers a texture made from pixels under a key of the caller's choosing.
    Texture2D* addImage(const Image& image, const std::string& key);
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    // Releases every texture (before the render device goes away).
    void removeAllTextures();
    size_t size() const { return m_textures.size(); }

private:
    std::map<std::string, Texture2D*> m_textures;
};

}  // namespace bamboo

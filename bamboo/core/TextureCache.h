#pragma once
// Loads image files once and shares the textures by full path. A missing or undecodable file
// is logged once and yields null.
#include <map>
#include <string>
#include <vector>

namespace bamboo {

class Texture2D;
struct Image;

class TextureCache {
public:
    static TextureCache* getInstance();
    // Resolves `file` through the search paths; null when it cannot be loaded.
    Texture2D* addImage(const std::string& file);
    // Several files at once: read and decoded on worker threads (the backend's decodeImage must
    // allow calls from several threads), their textures made on this thread in list order. One
    // result per file, with the cache keys and log lines of addImage called on each in turn.
    std::vector<Texture2D*> addImages(const std::vector<std::string>& files);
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

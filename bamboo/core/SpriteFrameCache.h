#pragma once
// The process-wide table of named sprite frames, filled from sheet frame lists (XML property
// lists in the texture-atlas layout, formats 0 to 3). Bad sheets are logged and skipped; a frame
// asked for and not found is logged once per name and counted, never fatal.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bamboo {

class PlistValue;
class SpriteFrame;
class Texture2D;

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    // Drops every frame and the miss record (the director calls it when it goes away).
    static void destroyInstance();

    // Adds the frames of a frame list whose texture is named by its metadata (textureFileName,
    // relative to the list's directory; else the list's name with ".png"). False when nothing
    // was added.
    bool addSpriteFramesWithFile(const std::string& plist);
    // Adds the frames of a frame list over the given texture file. shrink 2 keeps the texture at
    // half its file's size (TextureCache::addImage); the frames keep their sizes in points.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile, int shrink = 1);
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Adds several (frame list, texture file) pairs, the textures decoded in parallel
    // (TextureCache::addImages): the same frames, miss counts and results as the two-name form
    // called on each pair in turn. One result per pair.
    std::vector<bool> addSpriteFramesWithFiles(const std::vector<std::pair<std::string, std::string>>& sheets,
                                               int shrink = 1);
    // Starts decoding the textures of the pairs whose lists are not held yet in the background
    // (TextureCache::prefetchImages), for a later addSpriteFramesWithFiles of the same pairs.
    void prefetchSheets(const std::vector<std::pair<std::string, std::string>>& sheets, int shrink = 1);
    // Adds one frame under name (replacing an older one).
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);

    // The frame, or null; a miss is logged once per name and counted.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    // The frame, or null, without counting a miss (for code that probes before loading a sheet).
    SpriteFrame* findSpriteFrame(const std::string& name) const;
    // Whether the frame list (by resolved path) has been added.
    bool isLoaded(const std::string& plist) const;

    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames that the given frame list added.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    // Removes frames that nothing but the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    size_t size() const { return m_frames.size(); }

    // Distinct frame names asked for that no loaded sheet defines (a later sheet that defines one
    // takes it off the count).
    size_t getMissingFrameCount() const { return m_missing.size(); }
    std::vector<std::string> getMissingFrameNames() const;

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();
    bool addFrames(const PlistValue& frames, int format, Texture2D* texture, const std::string& plistPath);

    std::map<std::string, SpriteFrame*> m_frames;
    std::map<std::string, std::vector<std::string>> m_namesByPlist;
    std::set<std::string> m_missing;
};

}  // namespace bamboo

/*
 * Turns property-list descriptions of packed sheets into named frames and shares them by name
 * across the program. Loading resolves the list's path, reads it, obtains the texture and passes
 * both to addFrames, which checks each entry and registers the usable ones. One map holds the
 * frames, with one reference per name, and another records which names each list brought in, keyed
 * by full path; that second map is how a list is recognised as loaded and later removed. Failures
 * are logged and reported as false or null.
 */
#include "bamboo/core/SpriteFrameCache.h"

#include <cstdint>
#include <cstdlib>

#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/PlistParser.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

namespace bamboo {

namespace {

// Created by the first getInstance call and null again after destroyInstance.
SpriteFrameCache* g_cache = nullptr;

// Reads the numbers of a geometry string such as "{{1,2},{3,4}}" or "{5,6}"; true when exactly n.
bool numbers(const PlistValue* v, float* out, int n) {
    // Braces, commas and blanks only separate numbers here; their nesting is not checked, so "1,2"
    // reads the same as "{1,2}". On failure out may already hold some values, so callers must go
    // by the result.
    if (!v || v->type() != PlistValue::Type::String) return false;
    const char* s = v->text().c_str();
    int count = 0;
    while (*s) {
        if (*s == '-' || *s == '+' || *s == '.' || (*s >= '0' && *s <= '9')) {
            char* end = nullptr;
            float f = std::strtof(s, &end);
            // A lone sign or dot converts to nothing and leaves end at s; without this return the
            // loop would never advance.
            if (end == s) return false;
            // Tested before the write, so a string with too many numbers cannot run past the end
            // of out.
            if (count == n) return false;
            out[count++] = f;
            s = end;
        } else if (*s == '{' || *s == '}' || *s == ',' || *s == ' ' || *s == '\t') {
            ++s;
        } else {
            return false;
        }
    }
    return count == n;
}

// Only ever clears ok, never sets it, so one flag can collect the outcome of several reads in a
// row.
float number(const PlistValue* v, bool& ok) {
    if (!v) {
        ok = false;
        return 0;
    }
    return static_cast<float>(v->asNumber());
}

// Keeps the trailing slash so a file name can be appended directly: "ui/menu.plist" gives "ui/",
// and a bare name gives an empty string.
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The metadata's texture name is taken only as a plain name inside the list's own directory.
bool isSafeRelativeName(const std::string& name) {
    // Subdirectories are accepted, while absolute paths, backslashes and any ".." component are
    // refused. "hd/a.png" passes and "../a.png" does not; "a..b.png" passes because whole
    // components are compared.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

// On true, root is a dict that has a "frames" dict, which lets callers dereference
// root.find("frames") without a check. An empty file is treated like an unreadable one.
bool readPlist(const std::string& file, PlistValue& root, std::string& fullPath) {
    fullPath = FileUtils::getInstance()->fullPathForFilename(file);
    std::string xml = FileUtils::getInstance()->getStringFromFile(fullPath);
    if (xml.empty()) {
        logOnce(("plist:" + fullPath).c_str(), "sprite frames: cannot read '%s'", file.c_str());
        return false;
    }
    std::string why;
    // The reason stays empty when parsing succeeded but the top level is something other than a
    // dict, and the message falls back on that.
    if (!PlistParser::parse(xml, root, &why) || !root.isDict()) {
        logOnce(("plist:" + fullPath).c_str(), "sprite frames: '%s' is not a frame list (%s)", file.c_str(),
                why.empty() ? "top level is not a dict" : quoteForLog(why).c_str());
        return false;
    }
    const PlistValue* frames = root.find("frames");
    if (!frames || !frames->isDict()) {
        logOnce(("plist:" + fullPath).c_str(), "sprite frames: '%s' has no frames dict", file.c_str());
        return false;
    }
    return true;
}

// A list without metadata or without a format entry counts as format 0, the one with separate
// number fields.
int formatOf(const PlistValue& root) {
    const PlistValue* meta = root.find("metadata");
    const PlistValue* f = meta ? meta->find("format") : nullptr;
    return f ? static_cast<int>(f->asNumber()) : 0;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!g_cache) g_cache = new SpriteFrameCache();
    return g_cache;
}

// May be called when no cache exists. A later getInstance starts again with an empty one.
void SpriteFrameCache::destroyInstance() {
    delete g_cache;
    g_cache = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

// Finds the texture through the list itself: the name in its metadata or, failing that, the list's
// own name with .png, looked up in the list's directory.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    PlistValue root;
    std::string path;
    if (isLoaded(plist)) return true;
    if (!readPlist(plist, root, path)) return false;
    std::string texName;
    if (const PlistValue* meta = root.find("metadata")) {
        // A textureFileName that is present but empty does not fall through to
        // realTextureFileName; it leads to the name derived from the list.
        if (const PlistValue* t = meta->find("textureFileName"))
            texName = t->text();
        else if (const PlistValue* r = meta->find("realTextureFileName"))
            texName = r->text();
    }
    if (texName.empty()) {
        size_t slash = path.find_last_of('/');
        size_t dot = path.find_last_of('.');
        // A dot counts as an extension only after the last slash. "ui/menu.plist" becomes
        // "menu.png", and "v1.2/menu" also gives "menu.png" instead of being cut inside the
        // directory name.
        std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                               ? path.substr(0, dot)
                               : path;
        texName = base.substr(slash == std::string::npos ? 0 : slash + 1) + ".png";
    }
    if (!isSafeRelativeName(texName)) {
        logOnce(("plist:" + path).c_str(), "sprite frames: '%s' names an unsafe texture path '%s'",
                plist.c_str(), quoteForLog(texName).c_str());
        return false;
    }
    Texture2D* tex = TextureCache::getInstance()->addImage(directoryOf(path) + texName);
    if (!tex) {
        logOnce(("plist:" + path).c_str(), "sprite frames: texture '%s' of '%s' cannot be loaded",
                quoteForLog(texName).c_str(), plist.c_str());
        return false;
    }
    return addFrames(*root.find("frames"), formatOf(root), tex, path);
}

// Loads the given texture before reading the list, and skips both when the list is already held.
// In that case textureFile and shrink have no effect.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile,
                                               int shrink) {
    if (isLoaded(plist)) return true;
    Texture2D* tex = TextureCache::getInstance()->addImage(textureFile, shrink);
    if (!tex) {
        logOnce(("plisttex:" + plist).c_str(), "sprite frames: texture '%s' for '%s' cannot be loaded",
                textureFile.c_str(), plist.c_str());
        return false;
    }
    return addSpriteFramesWithFile(plist, tex);
}

// The caller chooses the texture, so any texture name in the list's metadata is ignored.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (!texture) return false;
    if (isLoaded(plist)) return true;
    PlistValue root;
    std::string path;
    if (!readPlist(plist, root, path)) return false;
    return addFrames(*root.find("frames"), formatOf(root), texture, path);
}

// Only hands texture names to the texture cache; no list is read and no frame is added. Lists
// already loaded are left out because their textures would not be asked for again.
void SpriteFrameCache::prefetchSheets(const std::vector<std::pair<std::string, std::string>>& sheets,
                                      int shrink) {
    std::vector<std::string> textures;
    for (const auto& [plist, texture] : sheets)
        if (!isLoaded(plist)) textures.push_back(texture);
    TextureCache::getInstance()->prefetchImages(textures, shrink);
}

// Gives one result per sheet in the order passed in, loading the needed textures in a single call.
// For sheets (A, t1), (A, t2), (B, t3) with nothing loaded, t1 and t3 are requested together, and
// the second A goes through the one-sheet form afterwards.
std::vector<bool> SpriteFrameCache::addSpriteFramesWithFiles(
    const std::vector<std::pair<std::string, std::string>>& sheets, int shrink) {
    // Only the textures the calls in turn would load: those of the first mention of each list
    // not yet held. A later mention of a list is left to the one-sheet form, which skips it when
    // the first one loaded and tries its own texture when it did not.
    std::vector<std::string> textures;
    // Maps a sheet to its place in textures; SIZE_MAX marks one that has no texture in the batch.
    // In the example above the slots are 0, SIZE_MAX and 1.
    std::vector<size_t> slot(sheets.size(), SIZE_MAX);
    std::set<std::string> mentioned;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string path = FileUtils::getInstance()->fullPathForFilename(sheets[i].first);
        // Compares resolved paths, so two spellings that resolve to the same file count as one
        // list.
        if (m_namesByPlist.count(path) || !mentioned.insert(path).second) continue;
        slot[i] = textures.size();
        textures.push_back(sheets[i].second);
    }
    const std::vector<Texture2D*> loaded = TextureCache::getInstance()->addImages(textures, shrink);

    std::vector<bool> ok(sheets.size(), false);
    // Runs in the order of the sheets, so a repeated list is handled after its first mention has
    // succeeded or failed, and a frame name used by two lists ends up with the later one.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string& plist = sheets[i].first;
        if (slot[i] == SIZE_MAX) {
            ok[i] = addSpriteFramesWithFile(plist, sheets[i].second, shrink);
            continue;
        }
        Texture2D* tex = loaded[slot[i]];
        if (!tex) {
            logOnce(("plisttex:" + plist).c_str(), "sprite frames: texture '%s' for '%s' cannot be loaded",
                    sheets[i].second.c_str(), plist.c_str());
            continue;
        }
        ok[i] = addSpriteFramesWithFile(plist, tex);
    }
    return ok;
}

// Reads each entry by the rules of its format, scales it to the texture as held, checks it against
// the bounds and registers it. A bad entry is skipped without affecting the others; the call fails
// only for an unknown format or when no entry is usable. The texture must not be null.
bool SpriteFrameCache::addFrames(const PlistValue& frames, int format, Texture2D* texture,
                                 const std::string& plistPath) {
    if (format < 0 || format > 3) {
        logOnce(("plist:" + plistPath).c_str(), "sprite frames: '%s' has unknown format %d",
                plistPath.c_str(), format);
        return false;
    }
    const float texW = static_cast<float>(texture->getPixelsWide());
    const float texH = static_cast<float>(texture->getPixelsHigh());
    // The list speaks of its file's pixels; a texture kept smaller holds fewer.
    const float k = 1.0f / static_cast<float>(texture->getShrink());
    std::vector<std::string> added;
    for (const auto& [name, d] : frames.dict()) {
        if (!d.isDict()) continue;
        float rect[4] = {0, 0, 0, 0}, off[2] = {0, 0}, src[2] = {0, 0};
        bool rotated = false, ok = true;
        std::vector<std::string> aliases;
        // Format 0 stores each number in its own field. Position and size are required, a missing
        // offset is 0, and a missing original size means the image was not trimmed.
        if (format == 0) {
            rect[0] = number(d.find("x"), ok);
            rect[1] = number(d.find("y"), ok);
            rect[2] = number(d.find("width"), ok);
            rect[3] = number(d.find("height"), ok);
            off[0] = d.find("offsetX") ? number(d.find("offsetX"), ok) : 0;
            off[1] = d.find("offsetY") ? number(d.find("offsetY"), ok) : 0;
            // The sign of an original size is dropped, so -64 is read as 64.
            src[0] = d.find("originalWidth") ? std::abs(number(d.find("originalWidth"), ok)) : rect[2];
            src[1] = d.find("originalHeight") ? std::abs(number(d.find("originalHeight"), ok)) : rect[3];
        } else if (format == 3) {
            // Format 3 requires both the rectangle and the source size; the offset, rotation and
            // aliases are optional.
            ok = numbers(d.find("textureRect"), rect, 4) && numbers(d.find("spriteSourceSize"), src, 2);
            if (d.find("spriteOffset")) ok = ok && numbers(d.find("spriteOffset"), off, 2);
            if (const PlistValue* r = d.find("textureRotated")) rotated = r->asBool();
            if (const PlistValue* a = d.find("aliases"))
                for (const auto& v : a->array()) aliases.push_back(v.text());
        } else {
            // Formats 1 and 2 share these string fields and differ in rotation, which is read only
            // for format 2.
            ok = numbers(d.find("frame"), rect, 4);
            if (d.find("offset")) ok = ok && numbers(d.find("offset"), off, 2);
            if (d.find("sourceSize")) {
                ok = ok && numbers(d.find("sourceSize"), src, 2);
            } else {
                src[0] = rect[2];
                src[1] = rect[3];
            }
            if (format == 2)
                if (const PlistValue* r = d.find("rotated")) rotated = r->asBool();
        }
        // Offsets and source size shrink along with the rectangle, so the trim stays in
        // proportion. With a shrink of 2, a 64x32 frame at (100, 40) becomes 32x16 at (50, 20).
        for (float* v : {&rect[0], &rect[1], &rect[2], &rect[3], &off[0], &off[1], &src[0], &src[1]}) *v *= k;
        // The rectangle gives upright sizes, so a rotated frame covers them swapped: 30x50
        // occupies 50x30 texture pixels. Checking the upright sizes would refuse frames that fit
        // and accept some that do not.
        float spanW = rotated ? rect[3] : rect[2], spanH = rotated ? rect[2] : rect[3];
        if (!ok || rect[2] <= 0 || rect[3] <= 0 || rect[0] < 0 || rect[1] < 0 || rect[0] + spanW > texW ||
            rect[1] + spanH > texH) {
            logOnce(("frame:" + plistPath + ":" + name).c_str(),
                    "sprite frames: frame '%s' of '%s' is malformed or outside its texture",
                    quoteForLog(name).c_str(), plistPath.c_str());
            continue;
        }
        // The frame is autoreleased here and survives through the references addSpriteFrame takes.
        // Aliases point to the same object, which therefore gains one reference for each name.
        SpriteFrame* f = SpriteFrame::createWithTexture(texture, Rect(rect[0], rect[1], rect[2], rect[3]),
                                                        rotated, Vec2(off[0], off[1]), Size(src[0], src[1]));
        addSpriteFrame(f, name);
        added.push_back(name);
        for (const auto& alias : aliases)
            if (!alias.empty()) {
                addSpriteFrame(f, alias);
                added.push_back(alias);
            }
    }
    // The list is not recorded in this case, so isLoaded stays false and a later call tries it
    // again.
    if (added.empty()) {
        logOnce(("plist:" + plistPath).c_str(), "sprite frames: '%s' defines no usable frame",
                plistPath.c_str());
        return false;
    }
    // The key is the resolved path, the same form that isLoaded and removeSpriteFramesFromFile
    // look up.
    m_namesByPlist[plistPath] = std::move(added);
    return true;
}

// A name already in use is taken over by the new frame. Retaining before releasing the old one
// keeps the frame alive even when the same object is added again.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    frame->retain();
    auto it = m_frames.find(name);
    if (it != m_frames.end()) {
        it->second->release();
        it->second = frame;
    } else {
        m_frames[name] = frame;
    }
    // A name that was once asked for in vain is no longer missing when a frame arrives for it.
    m_missing.erase(name);
}

// The cache keeps its own reference, so a caller that holds on to the result must retain it. A
// failed lookup is also noted for getMissingFrameNames; findSpriteFrame does the same search
// without logging or noting anything.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto it = m_frames.find(name);
    if (it != m_frames.end()) return it->second;
    logOnce(("missingframe:" + name).c_str(), "sprite frame '%s' not found", name.c_str());
    m_missing.insert(name);
    return nullptr;
}

SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second;
}

bool SpriteFrameCache::isLoaded(const std::string& plist) const {
    return m_namesByPlist.count(FileUtils::getInstance()->fullPathForFilename(plist)) > 0;
}

// Gives up only the cache's reference, so a sprite that shows the frame keeps it. An unknown name
// is ignored.
void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = m_frames.find(name);
    if (it == m_frames.end()) return;
    it->second->release();
    m_frames.erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = m_namesByPlist.find(FileUtils::getInstance()->fullPathForFilename(plist));
    if (it == m_namesByPlist.end()) return;
    // Removing by name changes m_frames alone, so the iterator and the list of names being walked
    // stay valid until the erase below.
    for (const auto& name : it->second) removeSpriteFrameByName(name);
    m_namesByPlist.erase(it);
}

// Compares textures by pointer. Erasing returns the next iterator, which is why the loop advances
// only in the other branch.
void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (it->second->getTexture() == texture) {
            it->second->release();
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
    // A list whose frames are all gone is no longer loaded.
    for (auto it = m_namesByPlist.begin(); it != m_namesByPlist.end();) {
        bool any = false;
        // One surviving name is enough for the list to remain recorded as loaded.
        for (const auto& n : it->second) any = any || m_frames.count(n);
        it = any ? std::next(it) : m_namesByPlist.erase(it);
    }
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        // A count of 1 means that the reference held by this map is the last one, so releasing it
        // destroys the frame.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
}

// Forgets the loaded lists together with the frames, so each can be loaded afresh. The names
// recorded as missing are kept.
void SpriteFrameCache::removeSpriteFrames() {
    for (auto& [name, f] : m_frames) f->release();
    m_frames.clear();
    m_namesByPlist.clear();
}

std::vector<std::string> SpriteFrameCache::getMissingFrameNames() const {
    return std::vector<std::string>(m_missing.begin(), m_missing.end());
}

}  // namespace bamboo

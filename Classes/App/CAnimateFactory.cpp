#include "App/CAnimateFactory.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/TextureCache.h"
#include "bamboo/core/actions/Animate.h"
#include "bamboo/core/actions/Animation.h"
#include "bamboo/core/actions/Repeat.h"

namespace {

std::string numberedFrame(const std::string& prefix, int index, bool zeroPadded) {
    char number[32];
    std::snprintf(number, sizeof(number), zeroPadded ? "%04d.png" : "%d.png", index);
    return prefix + number;
}

// The effect sheets hold soft glows and flames, drawn about board-cell size: kept at half their
// pixels and drawn twice as large, they look the same on the board for a quarter of the memory.
int shrinkOf(const std::string& plist) { return plist.rfind("propseffect", 0) == 0 ? 2 : 1; }

// A sheet that only one prop's effect uses, a few times a game at most: its pixels are kept only
// while shown, and warmed up when the prop is launched.
bool onlyForAProp(const std::string& plist) { return plist == "propseffect3.plist"; }

bamboo::Texture2D* textureOf(const CAniConfig* c) {
    bamboo::SpriteFrame* f = bamboo::SpriteFrameCache::getInstance()->findSpriteFrame(
        numberedFrame(c->framePrefix, c->startIndex, c->zeroPadded));
    return f ? f->getTexture() : nullptr;
}

using SheetList = std::vector<std::pair<std::string, std::string>>;

// The sheets building these animations in name order would add: for each one not built yet with
// a frame no loaded sheet has, its sheet, once, unless already held; in two lists by shrink.
std::map<int, SheetList> neededSheets(const std::map<std::string, CAniConfig*>& configs,
                                      const std::map<std::string, bamboo::Animate*>& built) {
    bamboo::SpriteFrameCache* cache = bamboo::SpriteFrameCache::getInstance();
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    std::map<int, SheetList> sheets;
    std::set<std::string> listed;
    for (const auto& [name, c] : configs) {
        if (built.count(name) || listed.count(c->plist) || cache->isLoaded(c->plist)) continue;
        bool missing = false;
        for (int i = c->startIndex; i <= c->endIndex && !missing; ++i)
            missing = !cache->findSpriteFrame(numberedFrame(c->framePrefix, i, c->zeroPadded));
        if (!missing) continue;
        listed.insert(c->plist);
        sheets[shrinkOf(c->plist)].emplace_back(files->fullPathForFilename(c->plist),
                                                files->fullPathForFilename(c->texture));
    }
    return sheets;
}

// Added in one batch per shrink, so their pictures decode in parallel.
void loadNeededSheets(const std::map<std::string, CAniConfig*>& configs,
                      const std::map<std::string, bamboo::Animate*>& built) {
    for (const auto& [shrink, sheets] : neededSheets(configs, built))
        bamboo::SpriteFrameCache::getInstance()->addSpriteFramesWithFiles(sheets, shrink);
}

}  // namespace

std::map<std::string, CAniConfig*>& CAnimateFactory::m_aniConfig = *new std::map<std::string, CAniConfig*>();
std::map<std::string, bamboo::Animate*>& CAnimateFactory::m_animates =
    *new std::map<std::string, bamboo::Animate*>();
bool CAnimateFactory::s_purgeHooked = false;

void CAnimateFactory::fillConfig() {
    struct Row {
        const char* name;
        const char* sheet;
        int frames;
        float delay;
        bool repeatForever;
    };
    static const Row rows[] = {
        {"bomb", "propseffect2", 16, 0.02f, false},    {"light", "propseffect2", 12, 0.18f, true},
        {"fire", "propseffect", 12, 0.18f, true},      {"fireEffect", "propseffect", 12, 0.18f, true},
        {"lightning", "propseffect", 12, 0.18f, true}, {"spark", "propseffect", 4, 0.18f, true},
        {"blackhole", "propseffect", 12, 0.18f, true}, {"blackholeEffect", "propseffect", 24, 0.18f, true},
        {"mainmenu_grass", "common", 3, 0.2f, false},  {"wand", "propseffect3", 23, 0.1f, true},
        {"rocket", "propseffect2", 3, 0.2f, true},     {"strom", "propseffect2", 24, 0.2f, true},
    };
    // The records live for the whole process; file names are built once here.
    static std::vector<std::string>& names = *new std::vector<std::string>();
    if (names.empty()) {
        for (const Row& r : rows) {
            names.push_back(std::string(r.sheet) + ".png");
            names.push_back(std::string(r.sheet) + ".plist");
        }
    }
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        const Row& r = rows[i];
        if (m_aniConfig.count(r.name)) continue;
        m_aniConfig[r.name] = new CAniConfig(r.name, names[2 * i].c_str(), names[2 * i + 1].c_str(), r.name,
                                             1, r.frames, r.delay, false, r.repeatForever);
    }
}

void CAnimateFactory::prefetch() {
    fillConfig();
    for (const auto& [shrink, sheets] : neededSheets(m_aniConfig, m_animates))
        bamboo::SpriteFrameCache::getInstance()->prefetchSheets(sheets, shrink);
}

void CAnimateFactory::load() {
    fillConfig();
    loadNeededSheets(m_aniConfig, m_animates);
    for (const auto& entry : m_aniConfig) getAnimateByName(entry.first);
    for (const auto& [name, c] : m_aniConfig)
        if (onlyForAProp(c->plist))
            bamboo::TextureCache::getInstance()->setKeptWhileShown(textureOf(c), true);
}

void CAnimateFactory::warmUp(const std::string& name) {
    auto it = m_aniConfig.find(name);
    if (it != m_aniConfig.end()) bamboo::TextureCache::getInstance()->warmUp(textureOf(it->second));
}

bamboo::ActionInterval* CAnimateFactory::getAnimateByName(const std::string& name) {
    // A scene started without the loading screen still gets its animations, built on demand.
    if (m_aniConfig.empty()) fillConfig();
    auto it = m_aniConfig.find(name);
    if (it == m_aniConfig.end()) {
        bamboo::logOnce(("anim:" + name).c_str(), "CAnimateFactory: no animation named '%s'", name.c_str());
        return nullptr;
    }
    const CAniConfig* c = it->second;
    bamboo::Animate* animate = createAnimateByPlist(c->name, c->texture, c->plist, c->framePrefix,
                                                    c->startIndex, c->endIndex, c->delay, c->zeroPadded);
    if (!animate) return nullptr;
    if (c->repeatForever) return bamboo::RepeatForever::create(animate);
    return animate;
}

bamboo::Animate* CAnimateFactory::createAnimateByPlist(const std::string& name, const std::string& texture,
                                                       const std::string& plist,
                                                       const std::string& framePrefix, int startIndex,
                                                       int endIndex, float delay, bool zeroPadded) {
    if (bamboo::Animate* cached = createAnimate(name)) return cached;

    bamboo::SpriteFrameCache* cache = bamboo::SpriteFrameCache::getInstance();
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    std::vector<bamboo::SpriteFrame*> frames;
    bool sheetTried = false;
    for (int i = startIndex; i <= endIndex; ++i) {
        const std::string frameName = numberedFrame(framePrefix, i, zeroPadded);
        bamboo::SpriteFrame* frame = cache->findSpriteFrame(frameName);
        if (!frame) {
            // Sheets outside the preloaded set come in on first need.
            if (!sheetTried && !cache->isLoaded(plist))
                cache->addSpriteFramesWithFile(files->fullPathForFilename(plist),
                                               files->fullPathForFilename(texture), shrinkOf(plist));
            sheetTried = true;
            // A frame still missing is left out (the cache logs it once); the animation goes on.
            frame = cache->getSpriteFrameByName(frameName);
        }
        if (frame) frames.push_back(frame);
    }
    if (frames.empty()) BBLOG("CAnimateFactory: animation '%s' has no frames", name.c_str());

    bamboo::Animation* animation = bamboo::Animation::createWithSpriteFrames(frames, delay);
    bamboo::Animate* built = bamboo::Animate::create(animation);
    if (!built) return nullptr;
    built->retain();
    m_animates[name] = built;
    purgeAtShutdown();
    // The cached one stays unstarted; callers always run a copy of their own.
    return built->clone();
}

bamboo::Animate* CAnimateFactory::createAnimate(const std::string& name) {
    auto it = m_animates.find(name);
    if (it == m_animates.end()) return nullptr;
    return it->second->clone();
}

void CAnimateFactory::purgeAnimates() {
    // Emptied before the releases: nothing reached from a release finds a half-purged cache.
    std::map<std::string, bamboo::Animate*> built;
    built.swap(m_animates);
    for (auto& entry : built) entry.second->release();
}

void CAnimateFactory::purgeAtShutdown() {
    if (s_purgeHooked) return;
    s_purgeHooked = true;
    // The cached frames hold their sheets' textures, which must go with the director's render
    // device; the next director builds its own.
    bamboo::Director::getInstance()->addShutdownHook(&m_animates, [] {
        s_purgeHooked = false;
        purgeAnimates();
    });
}

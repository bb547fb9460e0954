// Arbitrary bytes as a sheet's frame list over a real texture: the property-list parser, the
// sprite-frame cache and drawing every frame it accepted, on the headless backend.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/backend/sdl/SdlImageCodec.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/PlistParser.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "fuzz_dir.h"

using namespace bamboo;

namespace {
// The director on an off-screen 64 x 64 frame, a running scene, and a 32 x 32 sheet.png.
Scene* stage() {
    static Scene* scene = [] {
        setLogEnabled(false);
        static std::unique_ptr<HeadlessBackend> backend = std::make_unique<HeadlessBackend>(64, 64, true);
        Director* d = Director::getInstance();
        d->setBackend(backend.get());
        d->setDesignResolutionSize(64, 64, ResolutionPolicy::SHOW_ALL);
        Image tex;
        tex.width = tex.height = 32;
        tex.rgba.assign(32 * 32 * 4, 0);
        for (size_t i = 0; i < tex.rgba.size(); ++i) tex.rgba[i] = static_cast<uint8_t>(i * 37);
        if (!SdlImageCodec::savePng(tex, fuzz::scratchDir() + "sheet.png")) __builtin_trap();
        Scene* s = Scene::create();
        s->retain();
        d->runWithScene(s);
        d->step(1 / 60.f);
        return s;
    }();
    return scene;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene* scene = stage();
    const std::string plist = fuzz::scratchDir() + "sheet.plist";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(plist, std::ios::binary | std::ios::trunc) << text;

    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    scene->removeAllChildrenWithCleanup(true);
    cache->removeSpriteFrames();
    // The texture named by the list itself (refused when it leaves the directory).
    if (!cache->addSpriteFramesWithFile(plist)) return 0;

    // Every accepted frame is drawn.
    PlistValue root;
    if (!PlistParser::parse(text, root)) __builtin_trap();  // the cache accepted it, so it parses
    const PlistValue* frames = root.find("frames");
    if (!frames) __builtin_trap();
    int n = 0;
    for (const auto& entry : frames->dict()) {
        if (!cache->findSpriteFrame(entry.first)) continue;
        Sprite* s = Sprite::createWithSpriteFrameName(entry.first);
        if (!s) __builtin_trap();
        s->setPosition(Vec2(static_cast<float>(n * 5 % 64), static_cast<float>(n * 11 % 64)));
        scene->addChild(s);
        if (++n >= 16) break;
    }
    Director::getInstance()->step(1 / 60.f);
    return 0;
}

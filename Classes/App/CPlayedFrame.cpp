#include "App/CPlayedFrame.h"

#include "App/AppDelegate.h"
#include "App/CAnimateFactory.h"
#include "App/CUITextureFactory.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/TextureCache.h"

namespace {
bool s_away = false;

// Every picture is sized in points by the content scale it was loaded at (which also picks the
// picture set), so the caches start again under a new one; what the screens hold stays theirs.
// A frame of the same width has the same scale, and its pictures serve as they are.
void fitAndReload() {
    bamboo::Director* director = bamboo::Director::getInstance();
    const float scale = director->getContentScaleFactor();
    AppDelegate::fitToFrame();
    if (director->getContentScaleFactor() == scale) return;
    CAnimateFactory::purgeAnimates();
    bamboo::SpriteFrameCache::getInstance()->removeSpriteFrames();
    bamboo::TextureCache::getInstance()->removeAllTextures();
    CUITextureFactory::loadLoading();
    CUITextureFactory::load();
    CAnimateFactory::load();
}
}  // namespace

void CPlayedFrame::playAt(int width, int height) {
    bamboo::Director* director = bamboo::Director::getInstance();
    const bamboo::Size frame = director->getFrameSize();
    if (static_cast<int>(frame.width) == width && static_cast<int>(frame.height) == height) return;
    BBLOG("playing in a %dx%d frame", width, height);
    director->setPlayedFrameSize(bamboo::Size(static_cast<float>(width), static_cast<float>(height)));
    s_away = true;
    fitAndReload();
}

void CPlayedFrame::restore() {
    if (!s_away) return;
    s_away = false;
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    if (!director) return;
    director->setPlayedFrameSize(bamboo::Size(0, 0));
    // A game that is ending (the window closed mid-watch) draws nothing more.
    if (director->isEnding())
        AppDelegate::fitToFrame();
    else
        fitAndReload();
}

bool CPlayedFrame::isAway() { return s_away; }

#pragma once
// Screens drawn at both phone sizes in both languages with the real fonts and sheets, each
// picture kept with the screen tests' pictures in their "overlays" folder.
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "screen_fixture.h"

namespace screen_test {

struct PhoneShot {
    int w, h;
    int lang;  // CConstants::CUR_LANG
};

class PhonePictures : public ScreenTest, public ::testing::WithParamInterface<PhoneShot> {
protected:
    void SetUp() override {
        bamboo::SpriteFrameCache::destroyInstance();
        CConstants::CUR_LANG = GetParam().lang;
        openDataDir();
        if (HasFatalFailure()) return;
        useSearchPaths({game_test::resources()});
        resetGameState();
        startDirector(GetParam().w, GetParam().h, true);
        m_backend->setFontRasterizer(bamboo::createSdlFontRasterizer());
        const float sx = GetParam().w / 640.f, sy = GetParam().h / 1136.f;
        CConstants::SCALE_X = CConstants::POSITION_SCALE = sx;
        CConstants::SCALE_Y = sy;
        CConstants::SCALE = std::min(sx, sy);
        bamboo::Director::getInstance()->setContentScaleFactor(sx);
        CUITextureFactory::load();
        CAnimateFactory::load();
        CHostBridge::setHost(&m_host);
        CGameData::sharedGameData()->endFirstPlay();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        bamboo::SpriteFrameCache::destroyInstance();
        CConstants::CUR_LANG = 1;
    }
    // The frame drawn now, saved as `name` (plus language and size) in the pictures' folder.
    bamboo::Image picture(const std::string& name) {
        bamboo::Image img;
        EXPECT_TRUE(m_backend->renderDevice()->readPixels(img));
        const std::string dir = std::string(MOSSBELL_SCREENS_OUT_DIR) + "/overlays";
        ::mkdir(MOSSBELL_SCREENS_OUT_DIR, 0755);
        ::mkdir(dir.c_str(), 0755);
        const std::string path = dir + "/" + name + "_" + CConstants::LC[GetParam().lang] + "_" +
                                 std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h) + ".png";
        EXPECT_TRUE(m_backend->savePng(img, path)) << path;
        return img;
    }
};

// Both phone sizes in both languages, named like "en_640x1136".
inline auto phoneShots() {
    return ::testing::Values(PhoneShot{640, 1136, 1}, PhoneShot{640, 1136, 0}, PhoneShot{720, 1280, 1},
                             PhoneShot{720, 1280, 0});
}
inline std::string phoneShotName(const ::testing::TestParamInfo<PhoneShot>& i) {
    return std::string(CConstants::LC[i.param.lang]) + "_" + std::to_string(i.param.w) + "x" +
           std::to_string(i.param.h);
}

}  // namespace screen_test

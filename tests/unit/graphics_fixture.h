#pragma once
// Shared set-up for the sprite and rendering tests: a fresh director on a headless backend that
// draws off-screen, the test sheet, and pixel helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "bamboo/backend/Backend.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrameCache.h"

namespace graphics_test {

inline std::string dataPath(const std::string& name) {
    return std::string(MOSSBELL_TEST_DATA_DIR) + "/sheets/" + name;
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { useBackend(640, 1136, true); }
    void TearDown() override {
        bamboo::Director::destroyInstance();
        m_backend.reset();
    }

    // A new director on a w x h headless frame with the design resolution 640 x 1136.
    void useBackend(int w, int h, bool draw, float contentScale = 1) {
        bamboo::Director::destroyInstance();
        m_backend = std::make_unique<bamboo::HeadlessBackend>(w, h, draw);
        auto* d = bamboo::Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
        d->setContentScaleFactor(contentScale);
    }

    bool loadSheet() {
        return bamboo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(dataPath("sheet.plist"));
    }

    // Runs one frame of scene (replacing the running one) and reads it back.
    bamboo::Image render(bamboo::Scene* scene) {
        auto* d = bamboo::Director::getInstance();
        if (d->getRunningScene())
            d->replaceScene(scene);
        else
            d->runWithScene(scene);
        d->step(1 / 60.f);
        bamboo::Image img;
        EXPECT_TRUE(m_backend->renderDevice() && m_backend->renderDevice()->readPixels(img));
        return img;
    }

    std::unique_ptr<bamboo::HeadlessBackend> m_backend;
};

// Colour of the pixel at frame pixel (x, y), origin top-left.
inline bamboo::Color4B pixel(const bamboo::Image& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return bamboo::Color4B(0, 0, 0, 0);
    const uint8_t* p = img.pixel(x, y);
    return bamboo::Color4B(p[0], p[1], p[2], p[3]);
}

inline ::testing::AssertionResult colorNear(const bamboo::Color4B& got, const bamboo::Color4B& want,
                                            int tol = 3) {
    auto near = [tol](int a, int b) { return std::abs(a - b) <= tol; };
    if (near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b) && near(got.a, want.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                         << "," << int(got.a) << ") want (" << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << "," << int(want.a) << ")";
}

constexpr bamboo::Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kCyan{0, 255, 255, 255}, kMagenta{255, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kOrange{255, 128, 0, 255}, kBlack{0, 0, 0, 255};

}  // namespace graphics_test

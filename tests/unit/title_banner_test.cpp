// The classic lobby, the rank screen and the versus lobby share one title banner at their own
// heights: each screen's title stands in the banner's band as the classic lobby's does.
#include <functional>
#include <string>

#include "App/SceneRegistry.h"
#include "Data/CGameData.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "screen_fixture.h"

namespace {

using screen_test::ScreenTest;

class TitleBanner : public ScreenTest {
protected:
    // The first sprite under `root` showing `frame`, or null.
    static bamboo::Sprite* spriteShowing(bamboo::Node* root, const char* frame) {
        bamboo::SpriteFrame* f = bamboo::SpriteFrameCache::getInstance()->findSpriteFrame(frame);
        if (!f) return nullptr;
        std::function<bamboo::Sprite*(bamboo::Node*)> walk = [&](bamboo::Node* n) -> bamboo::Sprite* {
            auto* s = dynamic_cast<bamboo::Sprite*>(n);
            if (s && s->isFrameDisplayed(f)) return s;
            for (bamboo::Node* c : n->getChildren())
                if (bamboo::Sprite* found = walk(c)) return found;
            return nullptr;
        };
        return walk(root);
    }

    // How far the title's middle stands above the banner's bottom, in scene points.
    float titleAboveBanner(const std::string& scene, const char* title) {
        bamboo::Scene* s = SceneRegistry::create(scene);
        EXPECT_NE(s, nullptr) << scene;
        if (!s) return -1;
        show(s);
        bamboo::Sprite* banner = spriteShowing(s, "challenge_waiting_label_back.png");
        bamboo::Sprite* words = spriteShowing(s, title);
        EXPECT_NE(banner, nullptr) << scene;
        EXPECT_NE(words, nullptr) << scene;
        if (!banner || !words) return -1;
        return middleOf(words).y - banner->convertToWorldSpace(bamboo::Vec2(0, 0)).y;
    }
};

TEST_F(TitleBanner, EachTitleStandsInTheBandAsTheClassicLobbysDoes) {
    CGameData::sharedGameData()->endFirstPlay();
    const float classic = titleAboveBanner("classic_lobby", "classic_title.png");
    ASSERT_GT(classic, 0);
    EXPECT_NEAR(titleAboveBanner("rank", "rank_title.png"), classic, 1.0f);
    EXPECT_NEAR(titleAboveBanner("versus_lobby", "challenge_title.png"), classic, 1.0f);
}

}  // namespace

// The board's smaller effects read on the pale board and keep the game's friendly tone: the
// leaves a cleared piece releases are bright, the struck ("bone.png") and burnt pieces are not
// dark and grim, and the wand's stars stand off the board.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AssetFiles.h"
#include "ColorViews.h"

using namespace assettest;

namespace {

const char* const kAnimals[] = {"panda", "monkey", "cat", "bird", "rabbit", "bear", "pig"};

// The board's cell tint, as the animal test measures it.
Lab boardTint() {
    Image board;
    if (!readFrame("common2", "classic_container.png", board)) return {};
    const unsigned char* p = &board.rgba[(size_t(224 + 4 * 67 + 33) * board.width + 60 + 3 * 67 + 33) * 4];
    return toLab(toLinear(p[0], p[1], p[2]));
}

struct Stats {
    double coverage = 0;   // share of the frame mostly opaque
    double lightness = 0;  // mean L* of those pixels
    double dark = 0;       // share of them darker than L* 30
    double offBoard = 0;   // share of them at least 25 away (CIELAB) from the board tint
    double chroma = 0;     // mean chroma of those pixels
};

Stats measure(const Image& img, const Lab& tint) {
    Stats s;
    double n = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        if (img.rgba[i + 3] < 128) continue;
        Lab c = toLab(toLinear(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]));
        n += 1;
        s.lightness += c.L;
        s.dark += c.L < 30;
        s.offBoard += deltaE(c, tint) >= 25;
        s.chroma += std::hypot(c.a, c.b);
    }
    s.coverage = n / (img.rgba.size() / 4.0);
    if (n > 0) {
        s.lightness /= n;
        s.dark /= n;
        s.offBoard /= n;
        s.chroma /= n;
    }
    return s;
}

TEST(EffectLooks, ReleasedLeavesAreABrightBurst) {
    Lab tint = boardTint();
    for (const char* a : kAnimals) {
        Image leaf;
        ASSERT_TRUE(readFrame("common", std::string(a) + "_feather.png", leaf)) << a;
        Stats s = measure(leaf, tint);
        EXPECT_GE(s.coverage, 0.2) << a << ": a speck, not a leaf";
        EXPECT_GE(s.chroma, 22) << a << ": a dull, greyish leaf";
        EXPECT_GE(s.offBoard, 0.7) << a << ": the leaf melts into the board";
        EXPECT_GE(s.lightness, 45) << a << ": a dark leaf reads as dirt";
    }
}

TEST(EffectLooks, StruckAndBurntPiecesStayFriendly) {
    Image bone;
    ASSERT_TRUE(readFrame("common", "bone.png", bone));
    Stats b = measure(bone, boardTint());
    EXPECT_GE(b.lightness, 60) << "the struck piece is a dark disc";
    EXPECT_LE(b.dark, 0.12) << "the struck piece is mostly dark";
    for (const char* a : kAnimals) {
        Image burnt, normal;
        ASSERT_TRUE(readFrame("common", std::string(a) + "_burn.png", burnt)) << a;
        ASSERT_TRUE(readFrame("common", std::string(a) + "_normal.png", normal)) << a;
        Stats s = measure(burnt, boardTint()), n = measure(normal, boardTint());
        // Singed: warmer and a little darker than the animal, never charred black.
        EXPECT_LE(s.dark, n.dark + 0.15) << a << ": charred";
        EXPECT_GE(s.lightness, n.lightness - 22) << a << ": charred";
    }
}

TEST(EffectLooks, WandStarsStandOffTheBoard) {
    Lab tint = boardTint();
    for (int k = 1; k <= 23; ++k) {
        Image f;
        ASSERT_TRUE(readFrame("propseffect3", "wand" + std::to_string(k) + ".png", f)) << k;
        Stats s = measure(f, tint);
        EXPECT_GE(s.offBoard, 0.8) << "wand" << k << ": pastel on pastel";
        EXPECT_GE(s.chroma, 40) << "wand" << k;
    }
}

}  // namespace

// The four special pieces look powered up at board size: each animation rings the piece with
// its glow and carries a corner badge while the animal's face stays clear, moves from frame to
// frame and loops smoothly, and has an outline and a colour of its own. Leaves a montage of the specials
// over a piece for people to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AssetFiles.h"
#include "ColorViews.h"

using namespace assettest;

namespace {

struct Special {
    const char* name;
    const char* sheet;
};
const Special kSpecials[] = {{"light", "propseffect2"},
                             {"fire", "propseffect"},
                             {"lightning", "propseffect"},
                             {"blackhole", "propseffect"}};
constexpr int kFrames = 12;

std::vector<Image> framesOf(const Special& s) {
    std::vector<Image> out;
    for (int k = 1; k <= kFrames; ++k) {
        Image img;
        if (!readFrame(s.sheet, std::string(s.name) + std::to_string(k) + ".png", img)) return {};
        out.push_back(std::move(img));
    }
    return out;
}

// Mean alpha (0..1) over the ring of radii [r0, r1) (fractions of half the frame's width).
double ringAlpha(const Image& img, double r0, double r1) {
    double sum = 0, n = 0, c = (img.width - 1) / 2.0, half = img.width / 2.0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double r = std::hypot(x - c, y - c) / half;
            if (r < r0 || r >= r1) continue;
            sum += img.rgba[(size_t(y) * img.width + x) * 4 + 3] / 255.0;
            n += 1;
        }
    return n ? sum / n : 0;
}

double frameDifference(const Image& a, const Image& b) {
    double d = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        d += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return d / double(a.rgba.size());
}

// The outline over the whole loop: where any frame is mostly opaque.
std::vector<bool> loopMask(const std::vector<Image>& frames) {
    std::vector<bool> m(frames[0].rgba.size() / 4, false);
    for (const Image& f : frames)
        for (size_t i = 0; i < m.size(); ++i) m[i] = m[i] || f.rgba[i * 4 + 3] >= 128;
    return m;
}

Lab meanColour(const std::vector<Image>& frames, View v) {
    Linear sum;
    double weight = 0;
    for (const Image& img : frames)
        for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
            double a = img.rgba[i + 3] / 255.0;
            Linear c = inView(toLinear(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]), v);
            sum.r += c.r * a;
            sum.g += c.g * a;
            sum.b += c.b * a;
            weight += a;
        }
    return weight > 0 ? toLab({sum.r / weight, sum.g / weight, sum.b / weight}) : Lab{};
}

class SpecialLooks : public ::testing::TestWithParam<Special> {};

TEST_P(SpecialLooks, RingsThePieceAndLeavesTheFaceClear) {
    std::vector<Image> frames = framesOf(GetParam());
    ASSERT_EQ(frames.size(), size_t(kFrames)) << GetParam().name;
    for (int k = 0; k < kFrames; ++k) {
        // The glow shows round the rim, where the head ends (a 66-wide head in 84)...
        double rim = ringAlpha(frames[k], 0.78, 1.0), face = ringAlpha(frames[k], 0, 0.6);
        EXPECT_GE(rim, 0.3) << GetParam().name << k + 1 << ": the rim is hardly marked";
        // ...and nothing of it lies over the animal's face (the badge sits in the corner).
        EXPECT_LE(face, 0.02) << GetParam().name << k + 1 << ": covers the animal";
    }
}

TEST_P(SpecialLooks, MovesEveryFrameAndLoopsSmoothly) {
    std::vector<Image> frames = framesOf(GetParam());
    ASSERT_EQ(frames.size(), size_t(kFrames));
    double largest = 0;
    for (int k = 0; k < kFrames; ++k) {
        double d = frameDifference(frames[k], frames[(k + 1) % kFrames]);
        EXPECT_GT(d, 1.0) << GetParam().name << ": frames " << k + 1 << " and " << (k + 1) % kFrames + 1
                          << " are alike";
        largest = std::max(largest, d);
    }
    // The wrap from the last frame to the first is a step like any other.
    EXPECT_LE(frameDifference(frames[kFrames - 1], frames[0]), largest * 1.05) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Specials, SpecialLooks, ::testing::ValuesIn(kSpecials),
                         [](const ::testing::TestParamInfo<Special>& i) {
                             return std::string(i.param.name);
                         });

TEST(SpecialLooksApart, EachHasItsOwnOutlineAndColour) {
    std::vector<std::vector<Image>> all;
    for (const Special& s : kSpecials) {
        all.push_back(framesOf(s));
        ASSERT_EQ(all.back().size(), size_t(kFrames)) << s.name;
    }
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            std::vector<bool> a = loopMask(all[i]), b = loopMask(all[j]);
            size_t both = 0, either = 0;
            for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
                both += a[k] && b[k];
                either += a[k] || b[k];
            }
            double iou = either ? double(both) / double(either) : 1;
            std::printf("%-10s %-10s IoU %.2f", kSpecials[i].name, kSpecials[j].name, iou);
            EXPECT_LE(iou, 0.8) << kSpecials[i].name << " and " << kSpecials[j].name << " share an outline";
            for (View v : kViews) {
                double de = deltaE(meanColour(all[i], v), meanColour(all[j], v));
                std::printf("  %s %.1f", viewName(v), de);
                if (v == View::Normal) {
                    EXPECT_GE(de, 20) << kSpecials[i].name << " and " << kSpecials[j].name;
                }
            }
            std::printf("\n");
        }
}

TEST(SpecialLooksApart, LeavesAMontageOverAPiece) {
    Image piece;
    ASSERT_TRUE(readFrame("common", "cat_normal.png", piece));
    const int cell = 96;
    Image out;
    out.width = cell * kFrames;
    out.height = cell * 4;
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        out.rgba[i] = 0xd9;
        out.rgba[i + 1] = 0xef;
        out.rgba[i + 2] = 0xb6;
        out.rgba[i + 3] = 255;
    }
    auto over = [&out](const Image& img, int ox, int oy) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const unsigned char* p = &img.rgba[(size_t(y) * img.width + x) * 4];
                unsigned char* o = &out.rgba[(size_t(oy + y) * out.width + ox + x) * 4];
                double a = p[3] / 255.0;
                for (int c = 0; c < 3; ++c) o[c] = (unsigned char)std::lround(o[c] + (p[c] - o[c]) * a);
            }
    };
    for (int r = 0; r < 4; ++r) {
        std::vector<Image> frames = framesOf(kSpecials[r]);
        ASSERT_EQ(frames.size(), size_t(kFrames));
        for (int k = 0; k < kFrames; ++k) {
            over(piece, k * cell + (cell - piece.width) / 2, r * cell + (cell - piece.height) / 2);
            // Effect frames may be stored smaller than they show; centre them as drawn.
            over(frames[k], k * cell + (cell - frames[k].width) / 2,
                 r * cell + (cell - frames[k].height) / 2);
        }
    }
    ASSERT_TRUE(writePng(outputDir() + "/specials_over_a_piece.png", out));
}

}  // namespace

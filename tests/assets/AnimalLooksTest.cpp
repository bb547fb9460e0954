// The seven animals are told apart at a glance by every player: each pair differs in outline
// (alpha-mask overlap at board size) or in colour (CIELAB distance of the mean colours) in
// normal colour, greyscale, deuteranopia and protanopia, and none of them melts into the board's
// cell tint. Prints the table of pairs and leaves a montage of the animals in the four views
// (the earlier drawings beside the current ones) for people to look at. A special or a lock
// marks a piece without hiding which animal it is: laid over the board tint as the screen draws
// them, any two animals stay far apart pixel by pixel in every state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "AssetFiles.h"
#include "ColorViews.h"

using namespace assettest;

namespace {

const char* const kAnimals[] = {"panda", "monkey", "cat", "bird", "rabbit", "bear", "pig"};
constexpr int kCount = 7;
constexpr double kMaxOverlap = 0.80;   // IoU of the masks
constexpr double kMinDelta = 20;       // CIELAB distance of the mean colours
constexpr double kMinPixelDelta = 25;  // mean CIEDE2000 distance, pixel by pixel, in any state

struct Piece {
    Image image;
    std::vector<bool> mask;
};

// Mean colour of the covered pixels as seen in `v`, alpha-weighted in linear light.
Lab meanColour(const Image& img, View v) {
    Linear sum;
    double weight = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        double a = img.rgba[i + 3] / 255.0;
        if (a <= 0) continue;
        Linear c = inView(toLinear(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]), v);
        sum.r += c.r * a;
        sum.g += c.g * a;
        sum.b += c.b * a;
        weight += a;
    }
    if (weight <= 0) return {};
    return toLab({sum.r / weight, sum.g / weight, sum.b / weight});
}

double overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
    size_t both = 0, either = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either ? double(both) / double(either) : 1.0;
}

class AnimalLooks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* a : kAnimals) {
            Piece p;
            ASSERT_TRUE(readFrame("common", std::string(a) + "_normal.png", p.image)) << a;
            for (size_t i = 3; i < p.image.rgba.size(); i += 4) p.mask.push_back(p.image.rgba[i] >= 128);
            m_pieces.push_back(std::move(p));
        }
        // The board's cell tint: the middle of one cell of the board container (whose board
        // starts at 60, 224 in the frame, 67 a cell).
        Image board;
        ASSERT_TRUE(readFrame("common2", "classic_container.png", board));
        m_tint = Image{};
        m_tint.width = m_tint.height = 40;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const unsigned char* p =
                    &board.rgba[(size_t(224 + 4 * 67 + 13 + y) * board.width + 60 + 3 * 67 + 13 + x) * 4];
                m_tint.rgba.insert(m_tint.rgba.end(), p, p + 4);
            }
    }
    std::vector<Piece> m_pieces;
    Image m_tint;
};

TEST_F(AnimalLooks, EveryPairDiffersInOutlineOrColourInEveryView) {
    std::printf("%-14s %-8s %-8s %6s %6s %6s\n", "view", "a", "b", "IoU", "dE", "dE00");
    for (View v : kViews) {
        for (int i = 0; i < kCount; ++i)
            for (int j = i + 1; j < kCount; ++j) {
                double iou = overlap(m_pieces[i].mask, m_pieces[j].mask);
                Lab a = meanColour(m_pieces[i].image, v), b = meanColour(m_pieces[j].image, v);
                double de = deltaE(a, b);
                bool apart = iou <= kMaxOverlap || de >= kMinDelta;
                std::printf("%-14s %-8s %-8s %6.2f %6.1f %6.1f%s\n", viewName(v), kAnimals[i], kAnimals[j],
                            iou, de, deltaE00(a, b), apart ? "" : "  <- alike");
                EXPECT_TRUE(apart) << viewName(v) << ": " << kAnimals[i] << " and " << kAnimals[j] << " (IoU "
                                   << iou << ", dE " << de << ")";
            }
    }
}

TEST_F(AnimalLooks, NoneMeltsIntoTheBoardTintInAnyView) {
    for (View v : kViews) {
        Lab tint = meanColour(m_tint, v);
        for (int i = 0; i < kCount; ++i) {
            double de = deltaE(meanColour(m_pieces[i].image, v), tint);
            std::printf("%-14s %-8s board  dE %5.1f\n", viewName(v), kAnimals[i], de);
            EXPECT_GE(de, kMinDelta) << viewName(v) << ": " << kAnimals[i] << " against the board";
        }
    }
}

// What lies over a piece in one of its states: nothing, the lock, or one special's loop.
struct State {
    const char* name;
    const char* sheet;
    const char* frame;  // the lock's frame, or the prefix of the special's twelve
};
const State kStates[] = {{"plain", nullptr, nullptr},
                         {"lock", "common", "lock_1.png"},
                         {"light", "propseffect2", "light"},
                         {"fire", "propseffect", "fire"},
                         {"lightning", "propseffect", "lightning"},
                         {"blackhole", "propseffect", "blackhole"}};

std::vector<Image> overlaysOf(const State& s) {
    std::vector<Image> out;
    if (!s.sheet) return out;
    if (std::string(s.name) == "lock") {
        Image img;
        if (readFrame(s.sheet, s.frame, img)) out.push_back(std::move(img));
        return out;
    }
    for (int k = 1; k <= 12; ++k) {
        Image img;
        if (!readFrame(s.sheet, std::string(s.frame) + std::to_string(k) + ".png", img)) return {};
        out.push_back(std::move(img));
    }
    return out;
}

// src over dst in 8-bit sRGB, as the renderer blends; src centred on dst.
void blendCentred(Image& dst, const Image& src) {
    const int ox = (dst.width - src.width) / 2, oy = (dst.height - src.height) / 2;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            int dx = ox + x, dy = oy + y;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            const unsigned char* p = &src.rgba[(size_t(y) * src.width + x) * 4];
            unsigned char* o = &dst.rgba[(size_t(dy) * dst.width + dx) * 4];
            double a = p[3] / 255.0;
            for (int c = 0; c < 3; ++c) o[c] = (unsigned char)std::lround(o[c] + (p[c] - o[c]) * a);
        }
}

TEST_F(AnimalLooks, EveryPairStaysApartPixelByPixelUnderEveryOverlay) {
    // The cell tint as one colour, the ground both pieces are laid on.
    Linear sum;
    for (size_t i = 0; i < m_tint.rgba.size(); i += 4) {
        sum.r += m_tint.rgba[i];
        sum.g += m_tint.rgba[i + 1];
        sum.b += m_tint.rgba[i + 2];
    }
    const double n = double(m_tint.rgba.size() / 4);
    const unsigned char ground[3] = {(unsigned char)std::lround(sum.r / n),
                                     (unsigned char)std::lround(sum.g / n),
                                     (unsigned char)std::lround(sum.b / n)};
    const int size = m_pieces[0].image.width, cell = 96;
    // Left for people: every animal (columns) in every state (rows), first frame of each loop.
    Image montage;
    montage.width = cell * kCount;
    montage.height = cell * int(std::size(kStates));
    montage.rgba.assign(size_t(montage.width) * montage.height * 4, 255);
    int row = 0;
    for (const State& s : kStates) {
        std::vector<Image> overlays = overlaysOf(s);
        ASSERT_TRUE(!s.sheet || !overlays.empty()) << s.name << ": frames missing";
        const int canvas = overlays.empty() ? size : std::max(size, overlays[0].width);
        // Each animal as the screen shows it in this state, one picture per overlay frame.
        std::vector<std::vector<Image>> shown(kCount);
        for (int a = 0; a < kCount; ++a) {
            size_t frames = std::max<size_t>(1, overlays.size());
            for (size_t f = 0; f < frames; ++f) {
                Image img;
                img.width = img.height = canvas;
                img.rgba.assign(size_t(canvas) * canvas * 4, 255);
                for (size_t i = 0; i < img.rgba.size(); i += 4) std::copy_n(ground, 3, &img.rgba[i]);
                blendCentred(img, m_pieces[a].image);
                if (!overlays.empty()) blendCentred(img, overlays[f]);
                shown[a].push_back(std::move(img));
            }
            const Image& first = shown[a][0];
            for (int y = 0; y < canvas; ++y)
                std::copy_n(&first.rgba[size_t(y) * canvas * 4], size_t(canvas) * 4,
                            &montage.rgba[(size_t(row * cell + (cell - canvas) / 2 + y) * montage.width +
                                           size_t(a * cell + (cell - canvas) / 2)) *
                                          4]);
        }
        ++row;
        double worst = 1e9;
        for (int i = 0; i < kCount; ++i)
            for (int j = i + 1; j < kCount; ++j) {
                // Over the pixels either animal covers, in the frame of the loop where they are
                // closest.
                double closest = 1e9;
                for (size_t f = 0; f < shown[i].size(); ++f) {
                    const Image &x = shown[i][f], &y = shown[j][f];
                    const int off = (canvas - size) / 2;
                    double total = 0;
                    size_t count = 0;
                    for (int py = 0; py < size; ++py)
                        for (int px = 0; px < size; ++px) {
                            size_t k = (size_t(py) * size + px);
                            if (!m_pieces[i].mask[k] && !m_pieces[j].mask[k]) continue;
                            size_t q = (size_t(py + off) * canvas + px + off) * 4;
                            Lab lx = toLab(toLinear(x.rgba[q], x.rgba[q + 1], x.rgba[q + 2]));
                            Lab ly = toLab(toLinear(y.rgba[q], y.rgba[q + 1], y.rgba[q + 2]));
                            total += deltaE00(lx, ly);
                            ++count;
                        }
                    closest = std::min(closest, count ? total / double(count) : 0.0);
                }
                worst = std::min(worst, closest);
                std::printf("%-10s %-8s %-8s dE00 %5.1f%s\n", s.name, kAnimals[i], kAnimals[j], closest,
                            closest >= kMinPixelDelta ? "" : "  <- alike");
                EXPECT_GE(closest, kMinPixelDelta) << s.name << ": " << kAnimals[i] << " and " << kAnimals[j];
            }
        std::printf("%-10s closest pair dE00 %.1f\n", s.name, worst);
    }
    ASSERT_TRUE(writePng(outputDir() + "/animals_in_every_state.png", montage));
}

// A strip of the seven pieces over the board tint, as seen in `v`.
void drawStrip(const Image& strip, View v, const Image& tint, Image& out, int ox, int oy) {
    const unsigned char* t = &tint.rgba[0];
    Linear bg = toLinear(t[0], t[1], t[2]);
    for (int y = 0; y < strip.height; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const unsigned char* p = &strip.rgba[(size_t(y) * strip.width + x) * 4];
            double a = p[3] / 255.0;
            Linear c = toLinear(p[0], p[1], p[2]);
            Linear mix{bg.r + (c.r - bg.r) * a, bg.g + (c.g - bg.g) * a, bg.b + (c.b - bg.b) * a};
            unsigned char* o = &out.rgba[(size_t(oy + y) * out.width + ox + x) * 4];
            toSrgb(inView(mix, v), o);
            o[3] = 255;
        }
}

TEST_F(AnimalLooks, LeavesAMontageOfTheFourViews) {
    const int size = m_pieces[0].image.width;
    Image strip;
    strip.width = size * kCount;
    strip.height = size;
    strip.rgba.assign(size_t(strip.width) * strip.height * 4, 0);
    for (int k = 0; k < kCount; ++k)
        for (int y = 0; y < size; ++y)
            std::copy_n(&m_pieces[k].image.rgba[size_t(y) * size * 4], size_t(size) * 4,
                        &strip.rgba[(size_t(y) * strip.width + size_t(k) * size) * 4]);
    ASSERT_TRUE(writePng(outputDir() + "/animals_strip.png", strip));
    // Rows: the four views; columns: the earlier drawings (when kept) and the current ones.
    Image before;
    bool haveBefore = readPng(std::string(ASSETS_DATA_DIR) + "/animals_before.png", before) &&
                      before.width == strip.width && before.height == strip.height;
    const int gap = 12, columns = haveBefore ? 2 : 1;
    Image montage;
    montage.width = columns * strip.width + (columns + 1) * gap;
    montage.height = 4 * strip.height + 5 * gap;
    montage.rgba.assign(size_t(montage.width) * montage.height * 4, 255);
    for (int r = 0; r < 4; ++r) {
        int y = gap + r * (strip.height + gap);
        if (haveBefore) drawStrip(before, kViews[r], m_tint, montage, gap, y);
        drawStrip(strip, kViews[r], m_tint, montage, gap + (columns - 1) * (strip.width + gap), y);
    }
    ASSERT_TRUE(writePng(outputDir() + "/animals_four_views.png", montage));
    std::printf("montage: %s/animals_four_views.png%s\n", outputDir().c_str(),
                haveBefore ? " (left: before, right: now)" : "");
}

}  // namespace

// The colour-difference measure the art tests rely on, against the published CIEDE2000 test
// data of Sharma, Wu and Dalal (2005).
#include <gtest/gtest.h>

#include "ColorViews.h"

using namespace assettest;

namespace {

struct Pair {
    Lab x, y;
    double expected;
};

const Pair kPairs[] = {
    {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
    {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
    {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{50.0, 2.5, 0.0}, {50.0, 0.0, -2.5}, 4.3065},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

TEST(ColorViews, DeltaE00MatchesThePublishedPairs) {
    for (const Pair& p : kPairs) {
        EXPECT_NEAR(deltaE00(p.x, p.y), p.expected, 1e-4) << p.x.L << " " << p.x.a << " " << p.x.b;
        EXPECT_NEAR(deltaE00(p.y, p.x), p.expected, 1e-4) << "the measure is symmetric";
    }
}

}  // namespace

/*
 * Shrinks RGBA pictures, either to half size with integer sums or by a factor of at most 1 with
 * area-weighted sums. halve and scale allocate the result and hand it to halveInto and scaleInto,
 * which write into any target of exactly the computed size and refuse others untouched. Colours
 * are weighted by alpha while they are summed and divided by it at the end, so the hidden colour
 * of transparent pixels does not bleed into edges.
 */
#include "bamboo/core/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bamboo {

namespace {
// The whole of an image's pixels, as a target to write into.
PixelTarget wholeOf(Image& image) {
    PixelTarget target;
    target.pixels = image.rgba.data();
    target.pitch = image.width * 4;
    target.width = image.width;
    target.height = image.height;
    return target;
}
}  // namespace

// The checks and sizes here already meet those of halveInto, so its result need not be looked at.
// Bad input gives an empty image.
Image ImageScale::halve(const Image& in) {
    Image out;
    if (in.empty() || in.rgba.size() < static_cast<size_t>(in.width) * in.height * 4) return out;
    out.width = (in.width + 1) / 2;
    out.height = (in.height + 1) / 2;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    const PixelTarget target = wholeOf(out);
    halveInto(in, target);
    return out;
}

bool ImageScale::halveInto(const Image& in, const PixelTarget& out) {
    if (in.empty() || in.rgba.size() < static_cast<size_t>(in.width) * in.height * 4 || !out.pixels ||
        out.width != (in.width + 1) / 2 || out.height != (in.height + 1) / 2 || out.pitch < out.width * 4)
        return false;
    for (int y = 0; y < out.height; ++y) {
        // An odd size rounds up and its last pixel pairs with itself: height 5 gives 3 rows, and
        // for y = 2 both y0 and y1 are 4.
        const int y0 = 2 * y, y1 = std::min(2 * y + 1, in.height - 1);
        uint8_t* dst = out.pixels + static_cast<size_t>(y) * out.pitch;
        for (int x = 0; x < out.width; ++x, dst += 4) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, in.width - 1);
            const uint8_t* src[4] = {in.pixel(x0, y0), in.pixel(x1, y0), in.pixel(x0, y1), in.pixel(x1, y1)};
            // Pixels counted twice at a right or bottom edge weigh the same as the others.
            unsigned alpha = 0, r = 0, g = 0, b = 0;
            for (const uint8_t* p : src) {
                alpha += p[3];
                r += p[0] * p[3];
                g += p[1] * p[3];
                b += p[2] * p[3];
            }
            if (alpha == 0) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
                continue;
            }
            // Adding half the divisor rounds to nearest. One opaque pixel with red 200 among three
            // transparent ones gives (51000 + 127) / 255 = 200 and alpha (255 + 2) / 4 = 64: the
            // colour stays, only the coverage drops.
            dst[0] = static_cast<uint8_t>((r + alpha / 2) / alpha);
            dst[1] = static_cast<uint8_t>((g + alpha / 2) / alpha);
            dst[2] = static_cast<uint8_t>((b + alpha / 2) / alpha);
            dst[3] = static_cast<uint8_t>((alpha + 2) / 4);
        }
    }
    return true;
}

int ImageScale::scaledLength(int length, float scale) {
    if (length <= 0 || !(scale > 0)) return 0;
    // Rounds up so that a partly covered last pixel is kept. The 1e-3 stops float error from
    // adding one: 100 at 0.1f comes to just over 10 and must give 10, not 11. A positive length
    // never becomes 0.
    return std::max(1, static_cast<int>(std::ceil(static_cast<double>(length) * scale - 1e-3)));
}

namespace {

// The source pixels each output pixel covers along one axis, and how much of it each covers.
struct Taps {
    // Entry i of first, count and offset belongs to output pixel i; its weights are the count[i]
    // values from weight[offset[i]] on.
    std::vector<int> first, count, offset;
    std::vector<float> weight;
    int widest = 0;
};

// Output pixel i covers the source from i / scale to (i + 1) / scale, cut off at the picture's
// end. Four pixels at 0.75 give three: the first covers 0 to 1.33, so it takes source pixel 0 with
// weight 0.75 and pixel 1 with 0.25.
Taps tapsFor(int in, int out, double scale) {
    Taps t;
    for (int i = 0; i < out; ++i) {
        const double a = i / scale, b = std::min(static_cast<double>(in), (i + 1) / scale);
        const int first = static_cast<int>(std::floor(a)),
                  last = std::max(first, static_cast<int>(std::ceil(b)) - 1);
        t.first.push_back(first);
        t.offset.push_back(static_cast<int>(t.weight.size()));
        // Normalised by the part inside the picture: an edge pixel is as opaque as what it covers.
        const double span = b - a;
        for (int k = first; k <= last; ++k) {
            const double overlap = std::min(b, k + 1.0) - std::max(a, static_cast<double>(k));
            t.weight.push_back(static_cast<float>(std::max(0.0, overlap) / span));
        }
        t.count.push_back(last - first + 1);
        t.widest = std::max(t.widest, last - first + 1);
    }
    return t;
}

}  // namespace

Image ImageScale::scale(const Image& in, float factor) {
    Image out;
    if (in.empty() || !(factor > 0) || factor > 1) return out;
    out.width = scaledLength(in.width, factor);
    out.height = scaledLength(in.height, factor);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    const PixelTarget target = wholeOf(out);
    if (!scaleInto(in, factor, target)) return Image();
    return out;
}

bool ImageScale::scaleInto(const Image& in, float factor, const PixelTarget& out) {
    if (in.empty() || in.rgba.size() < static_cast<size_t>(in.width) * in.height * 4 || !out.pixels ||
        !(factor > 0) || factor > 1 || out.width != scaledLength(in.width, factor) ||
        out.height != scaledLength(in.height, factor) || out.pitch < out.width * 4)
        return false;
    const Taps across = tapsFor(in.width, out.width, factor), down = tapsFor(in.height, out.height, factor);
    // Source rows resampled across, alpha-weighted (r a, g a, b a, a), kept while rows below
    // still need them.
    const int kept = down.widest + 1;
    // A ring indexed by y % kept. An output row needs at most down.widest neighbouring source
    // rows, so they never share a slot, and a source row on the border of two output rows is
    // resampled once.
    std::vector<std::vector<float>> rows(static_cast<size_t>(kept),
                                         std::vector<float>(static_cast<size_t>(out.width) * 4));
    std::vector<int> rowOf(static_cast<size_t>(kept), -1);
    // The returned row holds only until another y takes its slot, so the loop below adds it to sum
    // at once.
    auto across_ = [&](int y) -> const std::vector<float>& {
        std::vector<float>& row = rows[static_cast<size_t>(y % kept)];
        if (rowOf[static_cast<size_t>(y % kept)] == y) return row;
        rowOf[static_cast<size_t>(y % kept)] = y;
        const uint8_t* src = in.pixel(0, y);
        for (int x = 0; x < out.width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            const float* w = &across.weight[static_cast<size_t>(across.offset[x])];
            const uint8_t* p = src + static_cast<size_t>(across.first[x]) * 4;
            for (int k = 0; k < across.count[x]; ++k, p += 4) {
                const float pa = w[k] * p[3];
                r += pa * p[0];
                g += pa * p[1];
                b += pa * p[2];
                a += pa;
            }
            float* o = &row[static_cast<size_t>(x) * 4];
            o[0] = r;
            o[1] = g;
            o[2] = b;
            o[3] = a;
        }
        return row;
    };
    std::vector<float> sum(static_cast<size_t>(out.width) * 4);
    for (int y = 0; y < out.height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = &down.weight[static_cast<size_t>(down.offset[y])];
        for (int k = 0; k < down.count[y]; ++k) {
            const std::vector<float>& row = across_(down.first[y] + k);
            for (size_t i = 0; i < sum.size(); ++i) sum[i] += w[k] * row[i];
        }
        uint8_t* dst = out.pixels + static_cast<size_t>(y) * out.pitch;
        for (int x = 0; x < out.width; ++x, dst += 4) {
            const float* s = &sum[static_cast<size_t>(x) * 4];
            // Alpha below 0.5 would round to 0, and stopping here also keeps the division away
            // from zero.
            if (s[3] < 0.5f) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
                continue;
            }
            // The caps below keep sums that float error or rounding pushes over 255 within a byte.
            const float unweight = 1 / s[3];
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<uint8_t>(std::min(255.0f, s[c] * unweight + 0.5f));
            dst[3] = static_cast<uint8_t>(std::min(255.0f, s[3] + 0.5f));
        }
    }
    return true;
}

}  // namespace bamboo

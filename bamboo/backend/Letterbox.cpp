#include "bamboo/backend/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace bamboo {

PixelRect letterbox(int windowW, int windowH, float aspectW, float aspectH) {
    PixelRect r;
    r.w = std::max(windowW, 0);
    r.h = std::max(windowH, 0);
    if (aspectW <= 0 || aspectH <= 0 || r.w == 0 || r.h == 0) return r;
    double scale = std::min(double(r.w) / aspectW, double(r.h) / aspectH);
    // The side that touches the window edge keeps all of it; the other is rounded, so the
    // frame's aspect is off by at most half a pixel.
    if (double(r.w) / aspectW <= double(r.h) / aspectH)
        r.h = std::clamp(int(std::lround(aspectH * scale)), 1, windowH);
    else
        r.w = std::clamp(int(std::lround(aspectW * scale)), 1, windowW);
    r.x = (windowW - r.w) / 2;
    r.y = (windowH - r.h) / 2;
    return r;
}

bool windowToFrame(const PixelRect& frame, float wx, float wy, float& fx, float& fy) {
    fx = wx - float(frame.x);
    fy = wy - float(frame.y);
    bool inside = fx >= 0 && fy >= 0 && fx < float(frame.w) && fy < float(frame.h);
    fx = std::clamp(fx, 0.0f, float(std::max(frame.w - 1, 0)));
    fy = std::clamp(fy, 0.0f, float(std::max(frame.h - 1, 0)));
    return inside;
}

}  // namespace bamboo

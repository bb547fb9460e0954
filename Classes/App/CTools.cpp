#include "App/CTools.h"

#include <cmath>

bamboo::Vec2 CTools::rotateAngle(const bamboo::Vec2& point, const bamboo::Vec2& center, float s, float c) {
    float dx = point.x - center.x;
    float dy = point.y - center.y;
    float x = center.x + dx * c - dy * s;
    float y = center.y + dy * c + dx * s;
    // Callers place pieces on whole design units, so the fraction is dropped (toward zero).
    return bamboo::Vec2(std::trunc(x), std::trunc(y));
}

void CTools::xorBytes(unsigned char* buf, int len, unsigned char key) {
    if (!buf) return;
    for (int i = 0; i < len; ++i) buf[i] ^= key;
}

#pragma once
// Small free-standing helpers shared by several subsystems.
#include "bamboo/base/Geometry.h"

class CTools {
public:
    // `point` rotated about `center`, where s and c are the sine and cosine of the angle
    // (counter-clockwise positive); each coordinate is truncated toward zero to whole units.
    static bamboo::Vec2 rotateAngle(const bamboo::Vec2& point, const bamboo::Vec2& center, float s, float c);

    // XORs each of the `len` bytes of `buf` with `key`, in place; applying it twice restores
    // the bytes. A null buffer or a length below 1 does nothing.
    static void xorBytes(unsigned char* buf, int len, unsigned char key);

    CTools() = delete;
};

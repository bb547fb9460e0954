#pragma once
// The piece's animal and special-variant values, apart from CPanda so that the saved board
// snapshot can name them without the sprite. CPanda takes them over by deriving from this
// (so `CPanda::Type` and `CPanda::TYPE_PANDA` both work).

struct CPandaTypes {
    // The animal; also the image prefix of the piece.
    enum Type {
        TYPE_PANDA = 0,
        TYPE_MONKEY = 1,
        TYPE_CAT = 2,
        TYPE_BIRD = 3,
        TYPE_RABBIT = 4,
        TYPE_BEAR = 5,
        TYPE_PIG = 6,
    };

    // Plain, locked, or the special piece left by a large group.
    enum Variant {
        VARIANT_NONE = 0,
        VARIANT_LOCK = 1,
        VARIANT_LIGHT = 2,
        VARIANT_FIRE = 3,
        VARIANT_LIGHTNING = 4,
        VARIANT_BLACKHOLE = 5,
    };
};

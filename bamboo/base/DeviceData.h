#pragma once
// The plain values that cross between the engine and its devices: pictures, vertices and input
// events. The game may use them without seeing any device.
#include <cstdint>
#include <string>
#include <vector>

#include "bamboo/base/Color.h"

namespace bamboo {

// An RGBA8 picture, rows top-down, straight (not premultiplied) alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// One vertex in frame pixels (origin top-left, y down), colour and texture coordinates.
struct Vertex {
    float x, y;
    Color4B color;
    float u, v;
};

// What the platform delivers to the director each frame.
struct InputEvent {
    enum Type {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        KeyBack,
        KeyMenu,
        KeyReturn,
        KeyBackspace,
        TextInput,    // text holds committed UTF-8
        TextEditing,  // text holds the IME composition
        EnterBackground,
        EnterForeground,
        Quit,
    };
    Type type;
    int id = 0;          // touch id
    float x = 0, y = 0;  // frame pixels, origin top-left
    std::string text;
};

}  // namespace bamboo

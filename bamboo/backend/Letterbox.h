#pragma once
// Where a game frame of fixed aspect sits inside a window of any shape: as large as fits,
// centred, whole pixels. The window backend draws the game into this rectangle, fills the rest
// with scenery and maps window points through it; the game itself sees only the frame (its
// size is the frame size every layout and resolution policy starts from).
namespace bamboo {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// The frame of aspect aspectW:aspectH inside a window of windowW x windowH pixels. A
// non-positive aspect fills the whole window.
PixelRect letterbox(int windowW, int windowH, float aspectW, float aspectH);

// A window pixel to a frame pixel (origin the frame's top-left). False when the point lies
// outside the frame; fx, fy are then clamped to its edge.
bool windowToFrame(const PixelRect& frame, float wx, float wy, float& fx, float& fy);

}  // namespace bamboo

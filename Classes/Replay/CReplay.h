#pragma once
// A recorded classic game: the state it started from, every input in the order the game took
// it, the time of every frame the game stepped, and how it ended. The game is deterministic
// from its frame step, so these are enough to play it again exactly. Encoded compactly (a small
// header, then a zlib stream); the reader is for outside input and checks every bound.
#include <cstdint>
#include <string>
#include <vector>

#include "bamboo/base/Geometry.h"

class CReplay {
public:
    // Bumped whenever a change to the rules, timings or random draws would make an old replay
    // end differently; a replay of other rules is refused.
    static constexpr uint32_t RULES_VERSION = 1;
    // Version of the encoding itself.
    static constexpr uint32_t FORMAT_VERSION = 1;
    // Longest game a replay may hold: about 4.8 hours at 60 frames a second.
    static constexpr uint32_t MAX_FRAMES = 1u << 20;
    // No game takes more than a few inputs a frame; a finger reports one move per frame.
    static constexpr uint32_t MAX_INPUTS_PER_FRAME = 4;
    static constexpr uint32_t MAX_INPUTS = MAX_FRAMES * MAX_INPUTS_PER_FRAME;
    // Largest encoded replay accepted (a full-length game of steady dragging fits).
    static constexpr size_t MAX_ENCODED_SIZE = 8u << 20;
    static constexpr int ROWS = 9;
    static constexpr int COLUMNS = 7;
    static constexpr int CELLS = ROWS * COLUMNS;
    static constexpr int PROPS = 4;

    // One board cell; type -1 is an empty cell.
    struct Cell {
        int8_t type = -1;
        int8_t variant = 0;
        bool operator==(const Cell& o) const { return type == o.type && variant == o.variant; }
    };

    struct Start {
        // The frame size in pixels the game was laid out for; the board's geometry follows it.
        float frameWidth = 0, frameHeight = 0;
        Cell cells[CELLS];
        // The waiting row above the board.
        Cell nextRow[COLUMNS];
        // lrand48's 48-bit state, as seed48 takes it, when the board's pieces were built (each
        // draws its blink timing) and when the first frame began.
        uint16_t buildRand48[3] = {0, 0, 0};
        uint16_t rand48[3] = {0, 0, 0};
        int32_t score = 0;
        int32_t level = 0;
        int32_t cleared = 0;
        float playTime = 0;
        // Stock of storm, rocket, key, wand.
        int32_t props[PROPS] = {0, 0, 0, 0};
    };

    enum InputKind : uint8_t {
        TOUCH_BEGAN = 0,
        TOUCH_MOVED = 1,
        TOUCH_ENDED = 2,
        TOUCH_CANCELLED = 3,
        PROP = 4,
        PAUSE = 5,
        RESUME = 6,
        BACKGROUND = 7,
        FOREGROUND = 8,
        INPUT_KINDS = 9
    };
    struct Input {
        // Frames the game had stepped when it took the input: it applies before that frame.
        uint32_t frame = 0;
        InputKind kind = TOUCH_BEGAN;
        // Touch id, or the prop index for PROP.
        int32_t id = 0;
        // The touch's location in design points.
        float x = 0, y = 0;
        bool operator==(const Input& o) const;
    };

    enum EndKind : uint8_t {
        // Still being recorded.
        END_NONE = 0,
        // The board stayed full: the game is over.
        END_GAME_OVER = 1,
        // The player left the game; it may be resumed later (in a replay of its own).
        END_LEFT = 2
    };
    struct End {
        EndKind kind = END_NONE;
        int32_t score = 0;
        int32_t level = 0;
        uint32_t frames = 0;
        uint64_t boardHash = 0;
    };

    Start start;
    std::vector<Input> inputs;
    // Each frame's dt, in order.
    std::vector<float> frameTimes;
    End end;

    // Touches on the board are taken on a grid of 1/TOUCH_GRID design points.
    static constexpr int TOUCH_GRID = 8;
    static float snapTouch(float v);
    static bamboo::Vec2 snapTouch(const bamboo::Vec2& p) {
        return bamboo::Vec2(snapTouch(p.x), snapTouch(p.y));
    }

    // FNV-1a over the cells and the waiting row: what the end of a replay is checked against.
    static uint64_t hashBoard(const Cell* cells, const Cell* nextRow);

    // The encoded bytes; empty when the replay breaks a limit (too many frames or inputs).
    std::string encode() const;
    // Reads an encoded replay. False, with a one-line reason in *error and *this unspecified,
    // for anything that is not a whole replay of this game's rules within the limits; counts
    // are checked before anything is inflated.
    bool decode(const std::string& bytes, std::string* error);
    // Reads only the fixed header: the rules version and the claimed end score; false when the
    // bytes do not start as a replay.
    static bool peekHeader(const std::string& bytes, uint32_t* rules, int32_t* endScore);
};

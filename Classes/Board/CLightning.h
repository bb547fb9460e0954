#pragma once
// One bolt of a lightning blast: a sprite across the board along a row or down a column. It
// strikes the pieces on its line when it starts, pulses twice and thins out over 1.0 s, and holds
// one count of the board's block counter while it is on screen.
#include "bamboo/core/Sprite.h"

class CLightning : public bamboo::Sprite {
public:
    // Which line the bolt strikes.
    enum Dir {
        DIR_HORIZONTAL = 0,
        DIR_VERTICAL = 1,
    };

    // Frame of each direction.
    static const char* const SPRITE_FRAME_NAME[2];
    // Pulses before the bolt thins out.
    static const int SCALE_COUNT;
    // Seconds of one half-pulse.
    static constexpr float PULSE_TIME = 0.2f;

    // A bolt in `dir`; it takes one block count from the current board. Null (and no count
    // taken) for an unknown direction or a missing frame.
    static CLightning* create(Dir dir);

    // Strikes the bolt's row or column on the current board, then runs the pulses; the bolt
    // removes itself when they end. Set the scale before calling: the pulses scale around it.
    void doAction();
    // The pulses are over: the block count is given back and the bolt leaves its parent.
    void cfTimeOut();

    Dir m_dir = DIR_HORIZONTAL;
    // Row struck by a horizontal bolt.
    int m_iRow = 0;
    // Column struck by a vertical bolt.
    int m_iCol = 0;

protected:
    CLightning() = default;
    bool initWithDir(Dir dir);
    // The block count is held until cfTimeOut.
    bool m_bBlocking = false;
};

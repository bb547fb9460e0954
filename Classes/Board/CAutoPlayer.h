#pragma once
// The built-in player: whenever the board lets it, it picks a move that makes or grows a group
// (a free piece, a reachable empty cell, the place it will fall to) and plays it through the
// real touch path: a touch down on the piece, one move per frame along a path of empty cells,
// a lift. Without such a move it makes the one that best sets a group up. It draws its own
// random numbers, so the board's sequence is the same as a human's.
#include <cstdint>
#include <random>
#include <vector>

class CGameLayer;
class CPanda;

class CAutoPlayer {
public:
    // Seconds between the starts of two moves, unless MOSSBELL_AUTOPLAY_INTERVAL says otherwise.
    static constexpr float DEFAULT_MOVE_INTERVAL = 1.0f;
    // Touch id of the player's finger.
    static constexpr int TOUCH_ID = 90;

    // A cell of the board, row 0 at the top.
    struct Cell {
        int row, column;
    };
    // A planned move: the piece's cell, the cells its finger passes (first the piece's own
    // cell, last the release cell), where it will come to rest and how good it is.
    struct Move {
        std::vector<Cell> path;
        Cell landing{-1, -1};
        // Pieces newly in groups of three or more after the move; 0 when it only sets one up.
        int gain = 0;
        double score = 0;
    };

    explicit CAutoPlayer(float moveInterval = DEFAULT_MOVE_INTERVAL, uint32_t seed = 0x6d6f7373);
    ~CAutoPlayer();
    CAutoPlayer(const CAutoPlayer&) = delete;
    CAutoPlayer& operator=(const CAutoPlayer&) = delete;

    // The interval from MOSSBELL_AUTOPLAY_INTERVAL (seconds, 0.05 to 60); the default, with a
    // logged warning, when it is set to anything else.
    static float intervalFromEnvironment();

    // Plays on the director's current game layer from now on (a frame hook); detach stops.
    void attach();
    void detach();
    // One frame of dt seconds: waits, plans or sends the next touch of a move in progress.
    void step(float dt);

    // The best move on the layer's board as it stands; false when no move is worth making.
    bool planMove(const CGameLayer& layer, Move* move);
    // Moves started so far.
    int movesMade() const { return m_iMoves; }
    float moveInterval() const { return m_fInterval; }

private:
    enum Phase { PHASE_WAIT, PHASE_DRAG };
    // Whether the board is quiet enough to plan on (nothing moving, no clear being carried out).
    static bool boardReady(const CGameLayer& layer);
    void sendTouch(const CGameLayer& layer, int kind, const Cell& cell);
    void abortMove(const CGameLayer& layer);

    float m_fInterval;
    float m_fTimer = 0;
    Phase m_phase = PHASE_WAIT;
    Move m_move;
    size_t m_next = 0;  // next path cell to send
    int m_iDragFrames = 0;
    // The layer and piece of the move in progress; compared, never followed.
    const CGameLayer* m_pLayer = nullptr;
    const CPanda* m_pPiece = nullptr;
    bool m_bAttached = false;
    int m_iMoves = 0;
    std::mt19937 m_rng;
};

#include "Board/CAutoPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "App/CConstants.h"
#include "App/NumberText.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "bamboo/base/DeviceData.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"

namespace {
constexpr int ROWS = CGameLayer::ROWS;
constexpr int COLUMNS = CGameLayer::COLUMNS;
constexpr int CELLS = CGameLayer::CELLS;
constexpr int EMPTY = -1;
// Without a worthwhile move the board is looked at again this much later.
constexpr float RETRY_DELAY = 0.25f;

// The board as the planner sees it: animal types, and which pieces stay where they are
// (waiting groups do not fall).
struct SimBoard {
    int type[CELLS];
    bool fixed[CELLS];
};

SimBoard readBoard(const CGameLayer& layer) {
    SimBoard b;
    for (int i = 0; i < CELLS; ++i) {
        const CPanda* p = layer.getPanda(i / COLUMNS, i % COLUMNS);
        b.type[i] = p ? static_cast<int>(p->getType()) : EMPTY;
        // Anything but a resting piece is fixed, so settle neither moves it nor lets others fall
        // through it.
        b.fixed[i] = p && p->getStatus() != CPanda::STATUS_NORMAL;
    }
    return b;
}

// Lets every loose piece fall as far as it goes; returns where the piece at `tracked` ends.
int settle(SimBoard& b, int tracked) {
    // Scanning each column from the bottom up keeps `free` at or below the current row, so a piece
    // only lands on its own cell or an empty one. With pieces at rows 3 and 5 and nothing else,
    // the lower goes to row 8 and the upper to row 7; a fixed piece at row 6 would stop them at 5
    // and 4.
    for (int c = 0; c < COLUMNS; ++c) {
        int free = ROWS - 1;  // lowest row a falling piece can reach
        for (int r = ROWS - 1; r >= 0; --r) {
            const int i = r * COLUMNS + c;
            if (b.type[i] == EMPTY) continue;
            if (b.fixed[i]) {
                free = r - 1;
                continue;
            }
            const int to = free * COLUMNS + c;
            if (to != i) {
                b.type[to] = b.type[i];
                b.fixed[to] = false;
                b.type[i] = EMPTY;
                if (tracked == i) tracked = to;
            }
            --free;
        }
    }
    return tracked;
}

// Pieces in groups of three or more, and how many pairs wait for a third piece.
struct Groups {
    int matched = 0;
    int pairs = 0;
    int sizeAt = 0;  // size of the group holding the cell asked about
};

// Flood fill with an explicit stack. Cells are marked seen when pushed, not when popped, so each
// enters the stack at most once and CELLS entries are enough. Passing -1 as the cell matches
// nothing and leaves sizeAt at 0.
Groups findGroups(const SimBoard& b, int cellOfInterest) {
    Groups g;
    bool seen[CELLS] = {};
    int stack[CELLS];
    for (int start = 0; start < CELLS; ++start) {
        if (b.type[start] == EMPTY || seen[start]) continue;
        int size = 0, top = 0;
        bool holdsCell = false;
        stack[top++] = start;
        seen[start] = true;
        while (top > 0) {
            const int i = stack[--top];
            ++size;
            holdsCell = holdsCell || i == cellOfInterest;
            const int r = i / COLUMNS, c = i % COLUMNS;
            const int next[4] = {c + 1 < COLUMNS ? i + 1 : -1, r > 0 ? i - COLUMNS : -1, c > 0 ? i - 1 : -1,
                                 r + 1 < ROWS ? i + COLUMNS : -1};
            for (int n : next) {
                if (n < 0 || seen[n] || b.type[n] != b.type[start]) continue;
                seen[n] = true;
                stack[top++] = n;
            }
        }
        if (size >= 3) g.matched += size;
        if (size == 2) ++g.pairs;
        if (holdsCell) g.sizeAt = size;
    }
    return g;
}
}  // namespace

CAutoPlayer::CAutoPlayer(float moveInterval, uint32_t seed)
    : m_fInterval(moveInterval > 0 ? moveInterval : DEFAULT_MOVE_INTERVAL), m_rng(seed) {}

// The frame hook captures this, so it has to be gone before the object is.
CAutoPlayer::~CAutoPlayer() { detach(); }

float CAutoPlayer::intervalFromEnvironment() {
    const char* value = std::getenv("MOSSBELL_AUTOPLAY_INTERVAL");
    if (!value) return DEFAULT_MOVE_INTERVAL;
    // Plain decimals only, as on the command line: strtod alone also takes blanks, '+' and hex.
    const bool decimal = number_text::isDecimal(value);
    const double seconds = decimal ? std::strtod(value, nullptr) : 0;
    if (!decimal || !(seconds >= 0.05 && seconds <= 60)) {
        BBLOG("ignoring MOSSBELL_AUTOPLAY_INTERVAL: \"%s\" is not a number of seconds from 0.05 to 60",
              value);
        return DEFAULT_MOVE_INTERVAL;
    }
    return static_cast<float>(seconds);
}

void CAutoPlayer::attach() {
    bamboo::Director* director = bamboo::Director::getInstance();
    if (m_bAttached) return;
    m_bAttached = true;
    director->addFrameHook(this, [this]() {
        bamboo::Director* d = bamboo::Director::getInstanceIfAlive();
        if (d && !d->isPaused()) step(d->getDeltaTime());
    });
}

void CAutoPlayer::detach() {
    if (!m_bAttached) return;
    m_bAttached = false;
    if (bamboo::Director* d = bamboo::Director::getInstanceIfAlive()) d->removeFrameHook(this);
}

bool CAutoPlayer::boardReady(const CGameLayer& layer) {
    // A piece in hand or a touch still recorded on the layer also blocks planning, so the player
    // does not start while another finger is at work.
    if (layer.m_iSuspend != 0 || layer.m_bGameOver || layer.m_bClearing || layer.m_pDragPanda ||
        layer.m_iTouchEvent != -1 || layer.m_iTouchID != -1 || !layer.m_ppBoard)
        return false;
    // Plan on a board at rest; shaking groups are the one motion that does not change it.
    for (int i = 0; i < CELLS; ++i) {
        const CPanda* p = layer.m_ppBoard[i];
        if (!p) continue;
        const CPanda::Status s = p->getStatus();
        if (s != CPanda::STATUS_NORMAL && s != CPanda::STATUS_CLEARING && s != CPanda::STATUS_MATCHED)
            return false;
    }
    return true;
}

bool CAutoPlayer::planMove(const CGameLayer& layer, Move* move) {
    if (!layer.m_ppBoard) return false;
    const SimBoard now = readBoard(layer);
    const Groups before = findGroups(now, -1);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);

    bool found = false;
    Move best;
    for (int origin = 0; origin < CELLS; ++origin) {
        const CPanda* p = layer.m_ppBoard[origin];
        const int row = origin / COLUMNS, column = origin % COLUMNS;
        if (!p || p->getVariant() == CPanda::VARIANT_LOCK || !layer.checkCanDrag(row, column)) continue;

        // Cells the finger can carry the piece to, one empty neighbour at a time.
        int parent[CELLS];
        // parent doubles as the visited mark: -2 is unvisited, -1 is the origin, anything else is
        // the cell the path came from. Walking it back therefore ends at the origin, where k turns
        // negative.
        std::fill(parent, parent + CELLS, -2);
        int queue[CELLS], head = 0, tail = 0;
        queue[tail++] = origin;
        parent[origin] = -1;
        bool landingTaken[CELLS] = {};
        while (head < tail) {
            const int i = queue[head++];
            const int r = i / COLUMNS, c = i % COLUMNS;
            const int next[4] = {c + 1 < COLUMNS ? i + 1 : -1, r > 0 ? i - COLUMNS : -1, c > 0 ? i - 1 : -1,
                                 r + 1 < ROWS ? i + COLUMNS : -1};
            for (int n : next) {
                if (n < 0 || parent[n] != -2 || now.type[n] != EMPTY) continue;
                parent[n] = i;
                queue[tail++] = n;
            }
            // Releasing on the origin is no move, but its neighbours had to be queued first.
            if (i == origin) continue;

            // Lifting the piece out also frees the loose pieces above its old cell, so the whole
            // copy is settled, not just the moved piece.
            SimBoard after = now;
            after.type[i] = after.type[origin];
            after.fixed[i] = false;
            after.type[origin] = EMPTY;
            after.fixed[origin] = false;
            const int landing = settle(after, i);
            // Breadth-first order: the first release cell for a landing has the shortest path.
            if (landingTaken[landing]) continue;
            landingTaken[landing] = true;

            const Groups g = findGroups(after, landing);
            Move m;
            m.gain = std::max(0, g.matched - before.matched);
            int length = 0;
            for (int k = i; k >= 0; k = parent[k]) ++length;
            // length counts the origin too. Three newly matched pieces over a four-cell path give
            // 3000 - 4 = 2996; one extra pair over the same path gives 10 - 0.4 = 9.6. With at
            // most 63 cells in a path, a larger gain outranks any bonus or shorter way.
            if (m.gain > 0)
                m.score = 1000.0 * m.gain + (g.sizeAt >= 4 ? 100 : 0) - length;
            else
                m.score = 10.0 * (g.pairs - before.pairs) - 0.1 * length;
            // Below 1, so among gaining moves it only breaks ties, while among preparing moves it
            // can outweigh a few cells of path. A move that adds no pair has length 2 or more and
            // stays under 0.8, below the 1.0 needed for a move to be accepted.
            m.score += jitter(m_rng);
            if (found && m.score <= best.score) continue;
            m.path.clear();
            for (int k = i; k >= 0; k = parent[k]) m.path.push_back({k / COLUMNS, k % COLUMNS});
            std::reverse(m.path.begin(), m.path.end());
            m.landing = {landing / COLUMNS, landing % COLUMNS};
            best = std::move(m);
            found = true;
        }
    }
    // A move that neither makes nor prepares a group only stirs the board.
    if (!found || best.score < 1.0) return false;
    *move = std::move(best);
    return true;
}

void CAutoPlayer::sendTouch(const CGameLayer& layer, int kind, const Cell& cell) {
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    if (!director) return;
    // The layer reads touches 88 design units lower than the scene delivers them.
    bamboo::Vec2 point = layer.cellCenter(cell.row, cell.column);
    point.y += 88 * CConstants::SCALE_Y / CConstants::POSITION_SCALE;
    const bamboo::Vec2 pixel = director->convertToUI(point);
    bamboo::InputEvent e;
    e.type = static_cast<bamboo::InputEvent::Type>(kind);
    e.id = TOUCH_ID;
    e.x = pixel.x;
    e.y = pixel.y;
    director->queueEvent(e);
}

void CAutoPlayer::abortMove(const CGameLayer& layer) {
    // m_next is the cell to send next, so the one before it is where the finger was last put;
    // lifting there ends the touch without carrying it further.
    const Cell& at = m_next > 0 ? m_move.path[m_next - 1] : m_move.path.front();
    sendTouch(layer, bamboo::InputEvent::TouchEnded, at);
    m_phase = PHASE_WAIT;
}

void CAutoPlayer::step(float dt) {
    CGameLayer* layer = CGameLayer::currentGameLayer();
    if (!layer || !layer->isRunning()) {
        m_phase = PHASE_WAIT;
        m_pLayer = nullptr;
        return;
    }
    m_fTimer += dt;
    if (m_phase == PHASE_DRAG) {
        // The touch belonged to another layer, so the move is dropped without a lift.
        if (layer != m_pLayer) {
            m_phase = PHASE_WAIT;
            return;
        }
        ++m_iDragFrames;
        // From the second frame on, the frame step has had the touch down: the piece must be ours.
        if (m_iDragFrames >= 2 && layer->m_pDragPanda != m_pPiece) {
            abortMove(*layer);
            return;
        }
        // A three-cell path takes four frames: touch down on cell 0, moves to cells 1 and 2, then
        // a lift on cell 2.
        if (m_next < m_move.path.size()) {
            sendTouch(*layer, bamboo::InputEvent::TouchMoved, m_move.path[m_next++]);
        } else {
            sendTouch(*layer, bamboo::InputEvent::TouchEnded, m_move.path.back());
            m_phase = PHASE_WAIT;
        }
        return;
    }

    if (m_fTimer < m_fInterval || !boardReady(*layer)) return;
    if (!planMove(*layer, &m_move)) {
        // With an interval of 1 the timer goes back to 0.75, so the next look comes 0.25 s later.
        // The min keeps it from going negative for intervals shorter than the retry delay.
        m_fTimer = m_fInterval - std::min(RETRY_DELAY, m_fInterval);
        return;
    }
    const Cell& from = m_move.path.front();
    m_pLayer = layer;
    // Remembered before the touch is queued, so later frames can tell whether the layer picked up
    // this very piece.
    m_pPiece = layer->getPanda(from.row, from.column);
    sendTouch(*layer, bamboo::InputEvent::TouchBegan, from);
    m_next = 1;
    m_iDragFrames = 0;
    m_phase = PHASE_DRAG;
    // Reset at the start of a move and left running during the drag, so the interval is measured
    // from start to start.
    m_fTimer = 0;
    ++m_iMoves;
}

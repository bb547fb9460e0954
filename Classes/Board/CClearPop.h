#pragma once
// The short burst a cleared piece leaves behind: a copy of the piece swells and fades, a flash
// ring opens and a few particles in the animal's colour fly out. The specials' version is bigger
// and gives the board a small shake. Pure decoration, beside the board's rules: it is a node of
// its own on the game layer, draws its scatter from a generator of its own (never the board's
// lrand48), and changes nothing the rules read.
#include <cstdint>

#include "bamboo/core/Node.h"

class CPanda;

class CClearPop : public bamboo::Node {
public:
    // Seconds the burst lasts; the big one lasts BIG_DURATION and shakes for SHAKE_TIME.
    static constexpr float DURATION = 0.2f;
    static constexpr float BIG_DURATION = 0.32f;
    static constexpr float SHAKE_TIME = 0.24f;
    // Design units of the big burst's first shake step.
    static constexpr float SHAKE_DISTANCE = 6.0f;
    // z on the game layer: over the board and under the feathers and score labels.
    static constexpr int Z_POP = 299;

    // A burst where `piece` is, in its animal's colour, added to `layer`; with `big`, the
    // specials' version, which also shakes `shaken` (the board node; may be null). Null, and
    // nothing shown, when the piece has no frame.
    static CClearPop* spawn(bamboo::Node* layer, const CPanda* piece, bool big, bamboo::Node* shaken);

    // The particles' own generator: restarts the scatter from `seed` (tests make it repeatable).
    static void seedScatter(uint32_t seed);

    ~CClearPop() override;

    bool isBig() const { return m_bBig; }

protected:
    CClearPop() = default;
    bool initFor(const CPanda* piece, bool big, bamboo::Node* shaken);
    // One step of the shake: the board sits `step` steps into it.
    void shakeStep(int step);
    // The shake is over (or the burst goes early): the board goes back to rest.
    void endShake();

    bool m_bBig = false;
    // The board node while this burst shakes it, retained until the shake ends.
    bamboo::Node* m_pShaken = nullptr;
};

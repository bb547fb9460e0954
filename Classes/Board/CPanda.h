#pragma once
// One animal piece on the board: a sprite that knows its animal, special variant and status,
// and plays every motion a piece goes through (blinking, falling, rising, dropping in from the
// waiting row, shaking, exploding, burning, lightning, blackholes). The board decides when a
// motion starts; the piece reports back through CGameLayer::sharedGameLayer() when it ends.
#include <string>

#include "Board/CPandaTypes.h"
#include "bamboo/core/Sprite.h"

// Type and Variant (with TYPE_* and VARIANT_*) come from CPandaTypes, shared with the saved
// board so that CPanda::Type and CPanda::TYPE_PANDA both name them.
class CPanda : public bamboo::Sprite, public CPandaTypes {
public:
    // What the piece is doing; only STATUS_NORMAL pieces can be picked up, searched or fall.
    enum Status {
        STATUS_NORMAL = 0,
        STATUS_DRAG = 1,
        STATUS_SEARCHED = 2,
        STATUS_MATCHED = 3,
        STATUS_EXPLODE = 4,
        STATUS_CLEARING = 5,
        STATUS_FALL = 6,
        STATUS_NEEDFALL = 7,
        STATUS_RISE = 8,
        STATUS_DROP = 9,
        STATUS_ENTERSHAKE = 10,
        STATUS_ENTER = 11,
        STATUS_FIRE = 12,
        STATUS_BURN = 13,
        STATUS_LIGHTNING = 14,
        STATUS_BLACKHOLE = 15,
        STATUS_ENTERBLACKHOLE = 16,
    };

    // Side of the first half-step of the clear shake.
    enum ShakeDir {
        SHAKE_LEFT = 0,
        SHAKE_RIGHT = 1,
    };

    // Base of the random blink interval, seconds.
    static const float WINK_INTERVAL;
    // Seconds the blink frame stays.
    static const float WINK_BACK_INTERVAL;
    // Seconds of one shake half-step.
    static const float SHAKE_TIME;
    // Shake offsets: 5 design units, scaled once by SCALE / POSITION_SCALE by the first piece.
    static float SHAKE_DIS_X;
    static float SHAKE_DIS_Y;
    // Set once the shake offsets have been scaled.
    static bool s_bInited;
    // Image prefix of each animal, by Type.
    static const char* const s_pTypePrefixImg[7];
    static const char* const s_pNormalImg;
    static const char* const s_pWinkImg;
    static const char* const s_pBurnImg;
    static const char* const s_pFeatherImg;
    static const char* const s_pLock;
    static const char* const s_pBone;

    // Node tags a piece uses.
    static constexpr int TAG_ENTER_SHAKE = 10;
    static constexpr int TAG_EXPLODE_SHAKE = 205;
    static constexpr int TAG_LOCK = 300 + VARIANT_LOCK;

    // A new autoreleased piece: type 0, no frame until setType().
    static CPanda* create();
    // Scales the shake offsets once for the screen; the first piece built calls it.
    static void initialise();
    ~CPanda() override;

    // ---- set-up ----
    // Stores the type, shows its resting frame, adds the (hidden) effect sprite once and
    // starts the blink timer (every 0.05 s).
    void setType(Type type);
    Type getType() const { return m_type; }
    // Stores the variant: a lock overlay (tag 301) for VARIANT_LOCK, the variant's animation on
    // the effect sprite for LIGHT..BLACKHOLE; NONE only stores (a lock overlay stays).
    void setVariant(Variant variant);
    Variant getVariant() const { return m_variant; }
    void setStatus(Status status) { m_status = status; }
    Status getStatus() const { return m_status; }
    void setShakeDir(ShakeDir dir) { m_shakeDir = dir; }
    ShakeDir getShakeDir() const { return m_shakeDir; }
    // Points awarded when the piece explodes (0 awards nothing).
    void setScore(int score) { m_iScore = score; }
    int getScore() const { return m_iScore; }
    // Whether the piece holds one count of the board's block counter.
    bool isBlocking() const { return m_bBlocking; }
    bool isWinking() const { return m_bWinking; }
    // The child that plays the variant animation; null before setType().
    bamboo::Sprite* getEffectSprite() const { return m_pEffectSprite; }
    // Frame name of this piece's animal with the given suffix ("rabbit" + "_wink.png").
    std::string frameName(const char* suffix) const;

    // ---- touch feedback ----
    // The animal's sound and two feathers.
    void onTouch();
    // One feather near the piece, on the game layer at z 300.
    void genFeather();

    // ---- board motions (each returns at once when the status is already the motion's) ----
    // One cell down when the board moved the piece down in the grid; else back to NORMAL.
    void fall();
    // Up by rows cells in 0.3 s.
    void rise(int rows);
    // Slides down by the board's drop distance in 0.3 s; stays DROP until it enters.
    void drop();
    // Into the top row in 0.1 s, then NEEDFALL or NORMAL.
    void enter();
    // The waiting row's shake before it enters (tag 10, forever).
    void enterShake();
    // Stops the enter shake and rests.
    void endEnterShake();
    // The clear shake (tag 205, forever); the status is left alone.
    void explodeShake();
    // Stops the clear shake where it is.
    void endExplodeShake();

    // ---- clearing and effects ----
    // Feathers, score, then the variant's own ending; ignored while EXPLODE, FIRE or BLACKHOLE.
    void explode();
    // Floats the score over the piece and adds it to the game; nothing when the score is 0.
    void addScore();
    // Drops the lock overlay and plays the breaking lock; the piece becomes plain and at rest.
    void lockBreak();
    // The fire piece leaves its cell and travels down the column, burning what it passes.
    void fire();
    // Catches fire (explodes after 1 s); clears the board's dragged piece if it is this one.
    void burn();
    // Shows the bone and explodes after 0.5 s (a lock is broken first).
    void lightningStrike();
    // The blackhole goes off: 2.5 s of effect while the board pulls pieces in.
    void blackhole();
    // Spirals into the hole at (x, y), shrinking and turning, then goes.
    void enterBlackhole(float x, float y);

    // ---- timer and action callbacks ----
    // The blink logic, every 0.05 s.
    void update(float dt) override;
    void cfFall();
    void cfRise();
    void cfEnter();
    void cfBomb();
    void cfBurn(float dt);
    void cfLightningStrike(float dt);
    void cfBlackhole(float dt);
    void cfEnterBlackhole();
    // One frame of the fire piece's travel.
    void fireFall(float dt);
    // One frame of the shrink and spin while entering a blackhole.
    void doEnterBlackholeAction(float dt);

    // Fields, in the game's order; the board Parts read and write them by name.
    Type m_type = TYPE_PANDA;
    Status m_status = STATUS_NORMAL;
    Variant m_variant = VARIANT_NONE;
    ShakeDir m_shakeDir = SHAKE_LEFT;
    float m_fWinkTimer = 0;
    float m_fWinkInterval = 0;
    bool m_bWinking = false;
    float m_fShrinkTimer = 0;
    bamboo::Sprite* m_pEffectSprite = nullptr;
    int m_iScore = 0;
    bool m_bBlocking = false;

protected:
    CPanda();
    bool init() override;
    // Shows the named frame; a missing frame keeps the old one.
    void showFrame(const std::string& name);
    // The lock overlay and variant animations need the effect sprite even before setType().
    void ensureEffectSprite();
};

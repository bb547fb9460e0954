/*
 * Plays a short burst where a piece is cleared: an opening ring, a swelling copy of the piece and
 * flying dots, all children of one node that removes itself at the end. Everything needed from the
 * piece is read while the burst is built, so the piece may go right afterwards. A big burst also
 * shakes a given node. Bursts that shake the same node share one record of its resting place, so
 * overlapping shakes still bring it back to where it began.
 */
#include "Board/CClearPop.h"

#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

#include "App/CConstants.h"
#include "Board/CPanda.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/actions/CallFunc.h"
#include "bamboo/core/actions/DelayTime.h"
#include "bamboo/core/actions/EaseActions.h"
#include "bamboo/core/actions/FadeActions.h"
#include "bamboo/core/actions/InstantActions.h"
#include "bamboo/core/actions/MoveActions.h"
#include "bamboo/core/actions/ScaleActions.h"
#include "bamboo/core/actions/Sequence.h"
#include "bamboo/core/actions/Spawn.h"

namespace {

const char* const RING_FRAME = "pop_ring.png";
const char* const DOT_FRAME = "pop_dot.png";
constexpr float RING_SIZE = 96;  // pixels of the ring frame
constexpr int SHAKE_STEPS = 6;

// The scatter's own numbers, so that a burst never moves the board's sequence.
std::minstd_rand& scatter() {
    // A fixed starting seed makes the same order of bursts scatter the same way in every run.
    static std::minstd_rand generator(20240611u);
    return generator;
}
float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(scatter()); }

// The animals' vivid colours, as their leaves show them.
bamboo::Color3B vividOf(int type) {
    static const bamboo::Color3B colours[7] = {{0x4c, 0xc9, 0x2e}, {0xff, 0x7a, 0x2a}, {0xff, 0xc8, 0x00},
                                               {0x23, 0x8c, 0xff}, {0xb0, 0x7a, 0xff}, {0xb8, 0x62, 0x2c},
                                               {0xff, 0x5c, 0x96}};
    // A type outside 0..6 takes the first colour rather than reading past the table.
    return colours[type >= 0 && type < 7 ? type : 0];
}

bamboo::Color3B lighter(const bamboo::Color3B& c) {
    // Moves each channel three fifths of the way to white: 0x4c is 76, and 76 + 179 * 3 / 5 gives
    // 183. The result cannot pass 255.
    auto up = [](uint8_t v) { return static_cast<uint8_t>(v + (255 - v) * 3 / 5); };
    return {up(c.r), up(c.g), up(c.b)};
}

// Where each shaken node rests, and how many bursts shake it now.
struct Rest {
    int shakes = 0;
    bamboo::Vec2 at;
};
// Shared by all bursts. An entry lives from the first shake of a node until the last one on it
// ends.
std::unordered_map<bamboo::Node*, Rest>& rests() {
    static std::unordered_map<bamboo::Node*, Rest> map;
    return map;
}

bamboo::FiniteTimeAction* fadeAndGo(float duration) {
    return bamboo::Sequence::create(bamboo::FadeOut::create(duration), bamboo::RemoveSelf::create());
}

}  // namespace

void CClearPop::seedScatter(uint32_t seed) { scatter().seed(seed); }

// Returns null without a layer or piece, or when the burst cannot be built. The burst takes the
// piece's own position unchanged, so the layer must share the coordinate space of the piece's
// parent.
CClearPop* CClearPop::spawn(bamboo::Node* layer, const CPanda* piece, bool big, bamboo::Node* shaken) {
    if (!layer || !piece) return nullptr;
    auto* pop = new CClearPop();
    if (!pop->initFor(piece, big, shaken)) {
        delete pop;
        return nullptr;
    }
    pop->autorelease();
    layer->addChild(pop, Z_POP);
    return pop;
}

// Both failure returns come before any child is added or the shaken node is retained, so the
// caller can simply delete the burst. A missing ring or dot picture is no failure; that part is
// just left out.
bool CClearPop::initFor(const CPanda* piece, bool big, bamboo::Node* shaken) {
    if (!Node::init()) return false;
    bamboo::SpriteFrame* face = const_cast<CPanda*>(piece)->getDisplayFrame();
    if (!face) return false;
    m_bBig = big;
    setPosition(piece->getPosition());
    const float duration = big ? BIG_DURATION : DURATION;
    const float sx = piece->getScaleX(), sy = piece->getScaleY();
    const float cell = 67 * CConstants::SCALE_X;
    const bamboo::Color3B colour = vividOf(piece->getType());

    // The flash ring opens behind the swelling piece.
    bamboo::SpriteFrameCache* cache = bamboo::SpriteFrameCache::getInstance();
    if (bamboo::SpriteFrame* ringFrame = cache->getSpriteFrameByName(RING_FRAME)) {
        bamboo::Sprite* ring = bamboo::Sprite::createWithSpriteFrame(ringFrame);
        ring->setColor(colour);
        // Scales are worked out from the wanted width in cells: the ring opens from 0.6 of a cell
        // to two cells across, or three for a big burst, whatever the cell measures on screen.
        const float from = 0.6f * cell / RING_SIZE, to = (big ? 3.0f : 2.0f) * cell / RING_SIZE;
        ring->setScale(from);
        addChild(ring, 0);
        ring->runAction(bamboo::EaseOut::create(bamboo::ScaleTo::create(duration, to), 2.0f));
        ring->runAction(fadeAndGo(duration));
        if (big) {
            // A second, white ring a beat behind the first.
            bamboo::Sprite* flash = bamboo::Sprite::createWithSpriteFrame(ringFrame);
            flash->setScale(from);
            flash->setOpacity(0);
            addChild(flash, 0);
            // The ring stays invisible for the first fifth, then appears at once through a
            // zero-length fade. Growth and fade-out take the remaining 0.8, so it ends together
            // with the first ring.
            flash->runAction(bamboo::Sequence::create(
                bamboo::DelayTime::create(duration * 0.2f), bamboo::FadeTo::create(0, 230),
                bamboo::EaseOut::create(bamboo::ScaleTo::create(duration * 0.8f, to * 0.75f), 2.0f)));
            flash->runAction(bamboo::Sequence::create(bamboo::DelayTime::create(duration * 0.2f),
                                                      fadeAndGo(duration * 0.8f)));
        }
    }

    // The piece itself swells up and out as it goes.
    bamboo::Sprite* ghost = bamboo::Sprite::createWithSpriteFrame(face);
    // The copy starts with the piece's scale and rotation, so it covers the piece exactly, and
    // both axes grow by the same factor to keep any stretch.
    ghost->setScale(sx, sy);
    ghost->setRotation(piece->getRotation());
    addChild(ghost, 1);
    const float grow = big ? 1.6f : 1.3f;
    ghost->runAction(bamboo::EaseOut::create(bamboo::ScaleTo::create(duration, sx * grow, sy * grow), 2.0f));
    ghost->runAction(fadeAndGo(duration));

    // A few particles in the animal's colour fly out round it.
    if (bamboo::SpriteFrame* dotFrame = cache->getSpriteFrameByName(DOT_FRAME)) {
        const int count = big ? 14 : 6;
        const float turn = uniform(0, 6.2831853f);
        for (int i = 0; i < count; ++i) {
            // Each dot has an equal slice of the circle and strays at most 0.3 of it. With six
            // dots a slice is 60 degrees and the stray 18, so neighbours stay at least 24 degrees
            // apart.
            const float angle = turn + 6.2831853f * (i + uniform(-0.3f, 0.3f)) / count;
            const float reach = cell * (big ? uniform(1.2f, 2.2f) : uniform(0.55f, 0.85f));
            const float size = uniform(0.8f, 1.15f) * (big ? 1.25f : 1.0f);
            bamboo::Sprite* dot = bamboo::Sprite::createWithSpriteFrame(dotFrame);
            dot->setColor(i % 3 == 2 ? lighter(colour) : colour);
            dot->setScale(size * CConstants::SCALE_X);
            addChild(dot, 2);
            const bamboo::Vec2 to(std::cos(angle) * reach, std::sin(angle) * reach);
            dot->runAction(bamboo::EaseOut::create(bamboo::MoveBy::create(duration, to), 2.0f));
            dot->runAction(bamboo::ScaleTo::create(duration, size * 0.35f * CConstants::SCALE_X));
            dot->runAction(fadeAndGo(duration));
        }
    }

    std::vector<bamboo::FiniteTimeAction*> steps;
    if (big && shaken) {
        m_pShaken = shaken;
        // Retained because the pointer is both the key in the shared map and used by later steps;
        // endShake gives the reference back.
        m_pShaken->retain();
        Rest& rest = rests()[m_pShaken];
        // Only the first burst on a node records its position. A later one would find it already
        // displaced and make that offset permanent.
        if (rest.shakes++ == 0) rest.at = m_pShaken->getPosition();
        const float interval = SHAKE_TIME / SHAKE_STEPS;
        for (int k = 0; k < SHAKE_STEPS; ++k) {
            steps.push_back(bamboo::CallFunc::create([this, k] { shakeStep(k); }));
            steps.push_back(bamboo::DelayTime::create(interval));
        }
        steps.push_back(bamboo::CallFunc::create([this] { endShake(); }));
    }
    // The burst goes once its last piece has.
    steps.push_back(bamboo::DelayTime::create(duration + 0.02f));
    steps.push_back(bamboo::RemoveSelf::create());
    runAction(bamboo::Sequence::create(steps));
    return true;
}

void CClearPop::shakeStep(int step) {
    if (!m_pShaken) return;
    // The swing weakens step by step, from full distance at step 0 to a sixth of it at step 5.
    const float fade = 1.0f - static_cast<float>(step) / SHAKE_STEPS;
    const float angle = uniform(0, 6.2831853f);
    const float d = SHAKE_DISTANCE * fade * CConstants::SCALE_X;
    // Each step swings to the other side, a little off straight.
    const float side = step % 2 ? -1.0f : 1.0f;
    // The offset is added to the resting place, not to the current position, so steps never add up
    // to a drift. A quarter of the angle stays within 90 degrees, which keeps the cosine from
    // going negative and leaves the left or right choice to side.
    m_pShaken->setPosition(rests()[m_pShaken].at +
                           bamboo::Vec2(side * d * std::cos(angle * 0.25f), d * 0.6f * std::sin(angle)));
}

void CClearPop::endShake() {
    if (!m_pShaken) return;
    auto it = rests().find(m_pShaken);
    // The node goes back to rest only when the last burst shaking it ends; an earlier one just
    // lowers the count.
    if (it != rests().end() && --it->second.shakes <= 0) {
        m_pShaken->setPosition(it->second.at);
        rests().erase(it);
    }
    m_pShaken->release();
    // Clearing the pointer makes a second call do nothing, so the sequence and the destructor can
    // both end the shake.
    m_pShaken = nullptr;
}

// Covers a burst destroyed in mid-shake, which would otherwise leave the node displaced, retained
// and still counted.
CClearPop::~CClearPop() { endShake(); }

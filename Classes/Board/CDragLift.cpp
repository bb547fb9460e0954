#include "Board/CDragLift.h"

#include <algorithm>

#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"

namespace {
const char* const SHADOW_FRAME = "lift_shadow.png";
// Frame pixels the shadow falls below and beside the piece, fully lifted.
constexpr float SHADOW_DX = 3, SHADOW_DY = -7;
// z of the shadow among the piece's children: under the piece and its overlays.
constexpr int Z_SHADOW = -2;
// z of the watcher on the game layer (it draws nothing).
constexpr int Z_WATCHER = 298;

// The lift currently shown on each layer: one piece is held at a time.
CDragLift*& current() {
    static CDragLift* lift = nullptr;
    return lift;
}
}  // namespace

CDragLift* CDragLift::lift(CGameLayer* layer, CPanda* piece) {
    if (!layer || !piece) return nullptr;
    if (CDragLift* old = current()) {
        if (old->m_pPiece == piece && old->m_pLayer == layer) return old;
        old->settle();
    }
    auto* lift = new CDragLift();
    if (!lift->initWith(layer, piece)) {
        delete lift;
        return nullptr;
    }
    lift->autorelease();
    layer->addChild(lift, Z_WATCHER);
    current() = lift;
    return lift;
}

bool CDragLift::initWith(CGameLayer* layer, CPanda* piece) {
    if (!Node::init()) return false;
    m_pLayer = layer;
    m_pPiece = piece;
    m_pPiece->retain();
    if (bamboo::SpriteFrame* frame =
            bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName(SHADOW_FRAME)) {
        bamboo::Sprite* shadow = bamboo::Sprite::createWithSpriteFrame(frame);
        shadow->setOpacity(0);
        shadow->setPosition(piece->getContentSize().width * 0.5f, piece->getContentSize().height * 0.5f);
        piece->addChild(shadow, Z_SHADOW, TAG_SHADOW);
        m_pShadow = shadow;
    }
    scheduleUpdate();
    return true;
}

void CDragLift::update(float dt) {
    if (!m_pPiece) return;
    if (m_pLayer->m_pDragPanda != m_pPiece || m_pPiece->getStatus() != CPanda::STATUS_DRAG ||
        !m_pPiece->getParent()) {
        settle();
        return;
    }
    if (m_fProgress < 1) apply(std::min(1.0f, m_fProgress + dt / LIFT_TIME));
}

void CDragLift::apply(float progress) {
    m_fProgress = progress;
    // Ease out: most of the lift comes at once, under the finger.
    const float eased = 1 - (1 - progress) * (1 - progress);
    const float factor = 1 + (LIFT_SCALE - 1) * eased;
    // Scale by the change only, so whatever else set the piece's scale is kept.
    m_pPiece->setScale(m_pPiece->getScaleX() * factor / m_fShownScale,
                       m_pPiece->getScaleY() * factor / m_fShownScale);
    m_fShownScale = factor;
    if (m_pShadow) {
        m_pShadow->setOpacity(static_cast<uint8_t>(255 * eased));
        const bamboo::Size& size = m_pPiece->getContentSize();
        m_pShadow->setPosition(size.width * 0.5f + SHADOW_DX * eased, size.height * 0.5f + SHADOW_DY * eased);
    }
}

void CDragLift::settle() {
    if (current() == this) current() = nullptr;
    if (!m_pPiece) return;
    unscheduleUpdate();
    CPanda* piece = m_pPiece;
    m_pPiece = nullptr;
    piece->setScale(piece->getScaleX() / m_fShownScale, piece->getScaleY() / m_fShownScale);
    m_fShownScale = 1;
    if (m_pShadow) piece->removeChild(m_pShadow, true);
    m_pShadow = nullptr;
    piece->release();
    if (getParent()) {
        // Called from this node's own update too: it goes at the end of the frame, not now.
        retain();
        autorelease();
        removeFromParent();
    }
}

CDragLift::~CDragLift() { settle(); }

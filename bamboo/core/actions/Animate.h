#pragma once
// Plays an Animation on a sprite: frame i of n shows from i/n of each loop, and the last frame
// stays at the end (or the original frame comes back, when the animation asks for it). On a node
// that is not a sprite it does nothing but take its time.
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class Animation;
class Sprite;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    // Null (logged) when animation is null. The animation is retained and shared by clones.
    static Animate* create(Animation* animation);
    ~Animate() override;
    Animate* clone() const override;
    // The frames in reverse order.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Animation* getAnimation() const { return m_animation; }

protected:
    Animate() = default;
    bool initWithAnimation(Animation* animation);

    Animation* m_animation = nullptr;        // retained
    Sprite* m_sprite = nullptr;              // the target, when it is a sprite
    SpriteFrame* m_originalFrame = nullptr;  // retained while running, when it is to come back
    long m_lastUnit = -1;                    // loop * frames + frame index last shown
};

}  // namespace bamboo

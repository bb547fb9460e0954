#pragma once
// Opacity over time, from the node's opacity when the action starts; the end value is exact.
#include <cstdint>

#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;
    bool initWithDuration(float duration, uint8_t opacity);
    uint8_t m_to = 255;
    uint8_t m_from = 255;
};

// Fades to fully opaque; its reverse is a FadeOut of the same duration.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;

protected:
    FadeIn() = default;
};

// Fades to fully transparent; its reverse is a FadeIn of the same duration.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;

protected:
    FadeOut() = default;
};

}  // namespace bamboo

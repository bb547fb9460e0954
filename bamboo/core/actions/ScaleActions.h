#pragma once
// Scale over time, x and y on their own. Both land exactly on their end scale.
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;
    bool initWithDuration(float duration, float sx, float sy);
    float m_endX = 1, m_endY = 1;
    float m_startX = 1, m_startY = 1;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float duration, float factor);
    static ScaleBy* create(float duration, float factorX, float factorY);
    ScaleBy* clone() const override;
    // Scales by the inverse factors; null (logged) when a factor is 0.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleBy() = default;
    bool initWithDuration(float duration, float fx, float fy);
    float m_factorX = 1, m_factorY = 1;
    float m_startX = 1, m_startY = 1;
};

}  // namespace bamboo

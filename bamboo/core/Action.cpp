/*
 * Starting sets both pointers; stopping clears only m_target, keeping the original.
 */
#include "bamboo/core/Action.h"

namespace bamboo {

void Action::startWithTarget(Node* target) { m_originalTarget = m_target = target; }

void Action::stop() { m_target = nullptr; }

}  // namespace bamboo

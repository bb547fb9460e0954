#pragma once
// The root of one screen. It fills the design resolution and sits at the origin.
#include <string>

#include "bamboo/core/Node.h"

namespace bamboo {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    // A short snake-case name for the harness summary ("game", "main_menu"); empty if unnamed.
    void setSceneName(const std::string& n) { m_sceneName = n; }
    const std::string& getSceneName() const { return m_sceneName; }

protected:
    Scene() = default;
    std::string m_sceneName;
};

}  // namespace bamboo

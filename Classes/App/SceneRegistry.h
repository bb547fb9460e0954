#pragma once
// The scenes a host can open by name ("loading", "game", later "main_menu"...),
// so the desktop harness and tests can start on any screen.
#include <string>
#include <vector>

namespace bamboo {
class Scene;
}

class SceneRegistry {
public:
    // The scene the game starts on when no name is given.
    static const char* defaultSceneName();
    static bool has(const std::string& name);
    // A new autoreleased scene; null for an unknown name or when the scene fails to build.
    static bamboo::Scene* create(const std::string& name);
    // Every known name, sorted.
    static std::vector<std::string> names();

    SceneRegistry() = delete;
};

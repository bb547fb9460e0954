#pragma once
// Where one screen opens another that is built elsewhere: the help, rank and versus scenes by
// their registry names, and the overlays of the settings, the coin shop and the name entry.
// Each returns null while that screen does not exist yet, and its caller then does nothing.
#include "bamboo/base/Color.h"

namespace bamboo {
class Layer;
class Scene;
}  // namespace bamboo

class CScreenLinks {
public:
    // A new scene of the registry's `name` ("help", "rank", "versus_lobby"); null when the
    // registry has none of that name.
    static bamboo::Scene* newScene(const char* name);
    // The settings overlay the main menu opens, with its dimming colour.
    static bamboo::Layer* newSettingsLayer(const bamboo::Color4B& colour);
    // The coin shop a lobby opens, with its dimming colour; the lobby adds it with tag 100.
    static bamboo::Layer* newShopLayer(const bamboo::Color4B& colour);
    // The name entry layer of the name-required prompt.
    static bamboo::Layer* newNameInputLayer();

    // Runs `scene` in place of the running one and drops every scene below, so that the stack
    // holds only what the player can go back to. Null is ignored.
    static void startOver(bamboo::Scene* scene);

    CScreenLinks() = delete;
};

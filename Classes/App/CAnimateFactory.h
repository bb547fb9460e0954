#pragma once
// Frame animations by short name ("fire", "rocket", "mainmenu_grass") from a fixed table. Each
// animation is built once per director, from sheets loaded the first time one of their frames
// is needed, and every request gets its own fresh, unstarted copy.
#include <map>
#include <string>

#include "App/CAniConfig.h"

namespace bamboo {
class ActionInterval;
class Animate;
}  // namespace bamboo

class CAnimateFactory {
public:
    // The table by name; filled by load(). Both maps live as long as the process (never torn
    // down at exit, so what they hold stays reachable to the end).
    static std::map<std::string, CAniConfig*>& m_aniConfig;
    // The built animations by name, retained until the director shuts down.
    static std::map<std::string, bamboo::Animate*>& m_animates;

    // Fills the table (once) and builds every animation in it, in name order.
    static void load();
    // Starts decoding the pictures of the table's sheets that are not held yet in the background,
    // so that load() mostly finds them done.
    static void prefetch();
    // Starts getting the pictures of animation `name` ready again in the background, for an
    // animation that will run in a moment (its sheet may have given its pixels back).
    static void warmUp(const std::string& name);
    // A new autoreleased action for name, wrapped in a repeat-forever action when the table says
    // so (the table is filled first if load() has not run); null (logged) for a name the table
    // does not hold.
    static bamboo::ActionInterval* getAnimateByName(const std::string& name);
    // A new copy of the animation cached under name; built first (and cached) when there is
    // none. Frames still missing after their sheet was added are left out.
    static bamboo::Animate* createAnimateByPlist(const std::string& name, const std::string& texture,
                                                 const std::string& plist, const std::string& framePrefix,
                                                 int startIndex, int endIndex, float delay = 0.04f,
                                                 bool zeroPadded = false);
    // A new copy of the animation cached under name, or null when it was never built.
    static bamboo::Animate* createAnimate(const std::string& name);
    // Releases the built animations, and through them their sheets' textures; later requests
    // build them again. Runs by itself when the director shuts down.
    static void purgeAnimates();

    CAnimateFactory() = delete;

private:
    static void fillConfig();
    // Has the running director purge the cache when it shuts down (once per director).
    static void purgeAtShutdown();
    static bool s_purgeHooked;
};

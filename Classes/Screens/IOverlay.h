#pragma once
// An overlay a screen shows over itself (a dialog, the waiting spinner, the pause panel...).
// It carries a short snake-case name so the harness can list what is on screen; an overlay
// class names itself by deriving from this.
class IOverlay {
public:
    virtual ~IOverlay() = default;
    // "dialog", "waiting", "pause", "game_over", "settings", "shop", ...
    virtual const char* overlayName() const = 0;
};

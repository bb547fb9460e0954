#pragma once
// What the Back key (Esc on the desktop) does on a screen or overlay: it presses the button that
// leaves or closes it, exactly as a tap would, and only while a tap could (the button and its
// menu answering and on show), so a screen that has switched its buttons off for an overlay or a
// slide is not left twice.
namespace bamboo {
class MenuItem;
}

class CBackKey {
public:
    // Presses `item` when a tap on it would work now; false when it would not (or item is null).
    static bool press(bamboo::MenuItem* item);

    CBackKey() = delete;
};

#pragma once
// How one named frame animation is built: its sheet, how its frames are named and numbered,
// how long each frame shows and whether it repeats forever.

struct CAniConfig {
    // The animation's name and key in the factory's table.
    const char* name = nullptr;
    // The sheet's texture ("<sheet>.png") and frame list ("<sheet>.plist").
    const char* texture = nullptr;
    const char* plist = nullptr;
    // Text in front of the frame number.
    const char* framePrefix = nullptr;
    // First and last frame number, inclusive.
    int startIndex = 1;
    int endIndex = 1;
    // Seconds each frame shows.
    float delay = 0.04f;
    // Frame numbers written "%04d" instead of "%d".
    bool zeroPadded = false;
    // Handed out wrapped in a repeat-forever action.
    bool repeatForever = false;

    CAniConfig() = default;
    CAniConfig(const char* name, const char* texture, const char* plist, const char* framePrefix,
               int startIndex, int endIndex, float delay, bool zeroPadded, bool repeatForever)
        : name(name),
          texture(texture),
          plist(plist),
          framePrefix(framePrefix),
          startIndex(startIndex),
          endIndex(endIndex),
          delay(delay),
          zeroPadded(zeroPadded),
          repeatForever(repeatForever) {}
};

#pragma once
// Plays the game for a while in a frame of another size than the device's: a game recorded on
// another screen was laid out for its own frame and replays the same only there. The director
// draws that frame scaled into the device's, the layout statics follow it, and the sheets are
// loaded again at its scale (and again at the device's on the way back). Screens built before
// keep the pictures they hold and look as they did.
class CPlayedFrame {
public:
    // From now on the game lays out and draws in a width x height frame.
    static void playAt(int width, int height);
    // Back to the device's own frame; nothing when it was never left.
    static void restore();
    static bool isAway();

    CPlayedFrame() = delete;
};

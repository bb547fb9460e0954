#pragma once
// Plays the background track and sound effects. Files are full paths.
#include <string>

namespace bamboo {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void preloadMusic(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void preloadEffect(const std::string& path) = 0;
    // Returns an id for the playing effect, 0 when it could not play.
    virtual unsigned playEffect(const std::string& path, bool loop) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setMusicVolume(float v) = 0;
    virtual void setEffectsVolume(float v) = 0;
};

}  // namespace bamboo

#pragma once
// The game's audio player: one background track and any number of short effects. Names are
// resolved through FileUtils; the sound itself goes to the backend's AudioDevice. Without a
// device nothing plays; a missing file is logged once and skipped. Main thread only.
#include <string>

namespace bamboo {

class AudioDevice;

class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Forgets the volumes and the files already reported missing.
    static void destroyInstance();

    // Loads a track ahead of its first play so starting it does not stall a frame.
    void preloadBackgroundMusic(const std::string& file);
    // Starts a track, replacing the one playing; loop repeats it until stopped.
    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // True while a track plays (not paused, not stopped, not run out).
    bool isBackgroundMusicPlaying();

    void preloadEffect(const std::string& file);
    // Plays an effect over whatever else plays; returns its id, 0 when it could not play.
    unsigned playEffect(const std::string& file, bool loop = false);
    void stopAllEffects();

    // Volumes from 0 (silent) to 1 (full); values outside are clamped.
    float getBackgroundMusicVolume() const { return m_musicVolume; }
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume() const { return m_effectsVolume; }
    void setEffectsVolume(float volume);

private:
    AudioEngine() = default;
    // The current backend's device (volumes pushed when it changed); null when there is none.
    AudioDevice* device();
    // Full path of an existing file, or empty after logging (once per name) that it is missing.
    std::string resolve(const std::string& file);

    AudioDevice* m_lastDevice = nullptr;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
};

}  // namespace bamboo

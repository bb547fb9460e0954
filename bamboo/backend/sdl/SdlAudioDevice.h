#pragma once
// Audio on SDL2_mixer: one music stream and a pool of effect channels that grows when every
// channel is busy. Decoded files are cached by path; a file that fails to decode is logged once
// and not tried again. When no audio device can be opened, every call does nothing.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "bamboo/backend/AudioDevice.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;  // NOLINT(bugprone-reserved-identifier): SDL_mixer's own name

namespace bamboo {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;

    // False when the device could not be opened (everything then plays nothing).
    bool isOpen() const { return m_open; }

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void preloadEffect(const std::string& path) override;
    unsigned playEffect(const std::string& path, bool loop) override;
    void stopAllEffects() override;
    void setMusicVolume(float v) override;
    void setEffectsVolume(float v) override;

private:
    Mix_Music* music(const std::string& path);
    Mix_Chunk* chunk(const std::string& path);
    // Logs a decode failure the first time a path fails.
    void failed(const std::string& path, const char* what);

    bool m_open = false;
    bool m_subsystem = false;
    int m_mixFlags = 0;
    int m_channels = 0;
    int m_effectsVolume = 128;
    unsigned m_nextEffectId = 1;
    std::map<std::string, Mix_Music*> m_music;
    std::map<std::string, Mix_Chunk*> m_chunks;
    std::set<std::string> m_failed;  // "track:<path>" and "effect:<path>"
};

// The device for the windowed backend; one that plays nothing when audio cannot start.
std::unique_ptr<AudioDevice> createSdlAudioDevice();

}  // namespace bamboo

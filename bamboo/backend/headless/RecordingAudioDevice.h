#pragma once
// The headless audio device: plays nothing, keeps the music state a real device would report
// and records every call with the frame it happened in, so tests can check what was played.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bamboo/backend/AudioDevice.h"

namespace bamboo {

class Backend;

class RecordingAudioDevice : public AudioDevice {
public:
    enum class Op {
        PreloadMusic,
        PlayMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        PreloadEffect,
        PlayEffect,
        StopAllEffects,
        SetMusicVolume,
        SetEffectsVolume,
    };
    struct Call {
        Op op;
        std::string path;  // full path, empty for calls without a file
        bool loop = false;
        float volume = 0;    // for the volume calls
        uint64_t frame = 0;  // the engine's frame count (its frame clock) when called
        double time = 0;     // seconds of frames stepped (sum of dt) when called
        unsigned id = 0;     // the effect id handed out by PlayEffect
    };

    // The recorder inside a backend, or null when its device is another kind (or none).
    static RecordingAudioDevice* from(Backend* backend);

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

    // Everything recorded so far, oldest first.
    std::vector<Call> calls() const;
    // Only the calls of one kind, oldest first.
    std::vector<Call> calls(Op op) const;
    void clear();
    // The track started last and not stopped since (empty when none); a paused one counts.
    std::string currentMusic() const;
    bool isMusicPaused() const;

private:
    void record(Call c);

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::string m_music;
    bool m_musicOn = false;
    bool m_paused = false;
    unsigned m_nextId = 1;
};

std::unique_ptr<AudioDevice> createRecordingAudioDevice();

}  // namespace bamboo

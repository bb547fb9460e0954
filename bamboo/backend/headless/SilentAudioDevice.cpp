/*
 * Answers like a working sound device while making no sound. The music calls set two flags that
 * isMusicPlaying() combines, and playEffect hands out rising ids starting at 1, since 0 would mean
 * failure. The other calls do nothing.
 */
#include "bamboo/backend/headless/SilentAudioDevice.h"

#include <atomic>

namespace bamboo {

namespace {

class SilentAudioDevice : public AudioDevice {
public:
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string&, bool) override {
        m_musicOn = true;
        m_paused = false;
    }
    void stopMusic() override {
        m_musicOn = false;
        m_paused = false;
    }
    void pauseMusic() override {
        if (m_musicOn) m_paused = true;
    }
    void resumeMusic() override { m_paused = false; }
    bool isMusicPlaying() const override { return m_musicOn && !m_paused; }
    void preloadEffect(const std::string&) override {}
    unsigned playEffect(const std::string&, bool) override { return m_nextId++; }
    void stopAllEffects() override {}
    void setMusicVolume(float) override {}
    void setEffectsVolume(float) override {}

private:
    // Atomic because no lock guards them; each is consistent by itself, not the two flags as a
    // pair.
    std::atomic<bool> m_musicOn{false};
    std::atomic<bool> m_paused{false};
    std::atomic<unsigned> m_nextId{1};
};

}  // namespace

std::unique_ptr<AudioDevice> createSilentAudioDevice() { return std::make_unique<SilentAudioDevice>(); }

}  // namespace bamboo

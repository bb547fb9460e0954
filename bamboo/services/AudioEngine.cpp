/*
 * Passes music and effect requests to the audio device of the running backend, while the two
 * volumes are kept here so that they outlast a change of device. A call that plays or preloads
 * asks device() first, then turns the name into a path with resolve(), and stops there if either
 * gives nothing. The volume setters store the clamped value before they look for a device, so a
 * volume set while there is none still reaches the next one.
 */
#include "bamboo/services/AudioEngine.h"

#include <algorithm>

#include "bamboo/backend/AudioDevice.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"

namespace bamboo {

namespace {
// Null until the first getInstance() and again after destroyInstance(), so a later call builds a
// new engine with both volumes back at 1.
AudioEngine* g_instance = nullptr;

// NaN counts as silent.
float clampVolume(float v) { return v >= 0.f ? std::min(v, 1.f) : 0.f; }
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (!g_instance) g_instance = new AudioEngine();
    return g_instance;
}

void AudioEngine::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

AudioDevice* AudioEngine::device() {
    // Calls made while the game shuts down must not bring the director back.
    Director* director = Director::getInstanceIfAlive();
    Backend* backend = director ? director->getBackend() : nullptr;
    AudioDevice* dev = backend ? backend->audioDevice() : nullptr;
    // Null is remembered too, so a device that comes back after a gap counts as new and gets both
    // volumes before its first sound.
    if (dev && dev != m_lastDevice) {
        dev->setMusicVolume(m_musicVolume);
        dev->setEffectsVolume(m_effectsVolume);
    }
    m_lastDevice = dev;
    return dev;
}

std::string AudioEngine::resolve(const std::string& file) {
    if (file.empty()) {
        logOnce("audio-empty-name", "audio: asked to play a file with an empty name");
        return std::string();
    }
    FileUtils* fu = FileUtils::getInstance();
    std::string path = fu->fullPathForFilename(file);
    if (!fu->isFileExist(path)) {
        logOnce(("audio-missing:" + file).c_str(), "audio: '%s' not found; it will not play", file.c_str());
        return std::string();
    }
    return path;
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    AudioDevice* dev = device();
    if (!dev) return;
    std::string path = resolve(file);
    if (!path.empty()) dev->preloadMusic(path);
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    AudioDevice* dev = device();
    if (!dev) return;
    std::string path = resolve(file);
    if (!path.empty()) dev->playMusic(path, loop);
}

void AudioEngine::stopBackgroundMusic() {
    if (AudioDevice* dev = device()) dev->stopMusic();
}

void AudioEngine::pauseBackgroundMusic() {
    if (AudioDevice* dev = device()) dev->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    if (AudioDevice* dev = device()) dev->resumeMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() {
    AudioDevice* dev = device();
    return dev && dev->isMusicPlaying();
}

void AudioEngine::preloadEffect(const std::string& file) {
    AudioDevice* dev = device();
    if (!dev) return;
    std::string path = resolve(file);
    if (!path.empty()) dev->preloadEffect(path);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop) {
    AudioDevice* dev = device();
    if (!dev) return 0;
    std::string path = resolve(file);
    // An id of 0 stands for no device, an empty name and a missing file alike.
    return path.empty() ? 0 : dev->playEffect(path, loop);
}

void AudioEngine::stopAllEffects() {
    if (AudioDevice* dev = device()) dev->stopAllEffects();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // 1.5 is stored as 1 and -0.2 as 0. Storing must come first: if device() meets a new device,
    // it pushes the stored value itself.
    m_musicVolume = clampVolume(volume);
    if (AudioDevice* dev = device()) dev->setMusicVolume(m_musicVolume);
}

void AudioEngine::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume);
    if (AudioDevice* dev = device()) dev->setEffectsVolume(m_effectsVolume);
}

}  // namespace bamboo

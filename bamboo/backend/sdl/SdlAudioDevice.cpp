/*
 * Plays music and effects through SDL_mixer. The constructor brings up the audio subsystem, the
 * MP3 decoder and the device in turn and notes each success, so the destructor undoes just those.
 * Without an open device the calls do nothing and playEffect returns 0. Files are loaded on first
 * use, or ahead of it by the preload calls, and stay cached by path until destruction.
 */
#include "bamboo/backend/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "bamboo/base/Log.h"

namespace bamboo {

namespace {
constexpr int kFirstChannels = 16;
constexpr int kMaxChannels = 64;

// MIX_MAX_VOLUME is 128, so 0.5 gives 64; values outside 0 to 1 are clamped first.
int toMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }
}  // namespace

SdlAudioDevice::SdlAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        BBLOG("audio: no audio subsystem (%s); sound is off", SDL_GetError());
        return;
    }
    m_subsystem = true;
    m_mixFlags = Mix_Init(MIX_INIT_MP3);
    // Not fatal: the device is still opened, and files that need the decoder fail one by one when
    // loaded.
    if (!(m_mixFlags & MIX_INIT_MP3)) BBLOG("audio: MP3 decoding unavailable (%s)", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        BBLOG("audio: cannot open the audio device (%s); sound is off", Mix_GetError());
        return;
    }
    m_open = true;
    m_channels = Mix_AllocateChannels(kFirstChannels);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (m_open) {
        // Nothing may still be playing from the buffers freed below.
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        for (auto& m : m_music) Mix_FreeMusic(m.second);
        for (auto& c : m_chunks) Mix_FreeChunk(c.second);
        Mix_CloseAudio();
    }
    if (m_mixFlags) Mix_Quit();
    if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The key, such as "track:" plus the path, is what music() and chunk() look up before loading, so
// the words passed here must match theirs. A listed path is neither tried nor logged again.
void SdlAudioDevice::failed(const std::string& path, const char* what) {
    if (m_failed.insert(what + (":" + path)).second)
        BBLOG("audio: cannot decode %s '%s' (%s)", what, path.c_str(), Mix_GetError());
}

Mix_Music* SdlAudioDevice::music(const std::string& path) {
    if (!m_open || m_failed.count("track:" + path)) return nullptr;
    auto it = m_music.find(path);
    if (it != m_music.end()) return it->second;
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) {
        failed(path, "track");
        return nullptr;
    }
    m_music[path] = m;
    return m;
}

Mix_Chunk* SdlAudioDevice::chunk(const std::string& path) {
    if (!m_open || m_failed.count("effect:" + path)) return nullptr;
    auto it = m_chunks.find(path);
    if (it != m_chunks.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) {
        failed(path, "effect");
        return nullptr;
    }
    m_chunks[path] = c;
    return c;
}

void SdlAudioDevice::preloadMusic(const std::string& path) { music(path); }

void SdlAudioDevice::playMusic(const std::string& path, bool loop) {
    Mix_Music* m = music(path);
    if (!m) return;
    // loops: -1 repeats for ever; 1 plays the track once.
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0)
        BBLOG("audio: cannot play '%s' (%s)", path.c_str(), Mix_GetError());
}

void SdlAudioDevice::stopMusic() {
    if (m_open) Mix_HaltMusic();
}

void SdlAudioDevice::pauseMusic() {
    if (m_open) Mix_PauseMusic();
}

void SdlAudioDevice::resumeMusic() {
    if (m_open) Mix_ResumeMusic();
}

bool SdlAudioDevice::isMusicPlaying() const { return m_open && Mix_PlayingMusic() && !Mix_PausedMusic(); }

void SdlAudioDevice::preloadEffect(const std::string& path) { chunk(path); }

unsigned SdlAudioDevice::playEffect(const std::string& path, bool loop) {
    Mix_Chunk* c = chunk(path);
    if (!c) return 0;
    // Channel -1 takes any free one. The last argument counts extra repeats, so 0 plays the effect
    // once.
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // Doubling goes from 16 to 32 to 64 and then stops.
    if (channel < 0 && m_channels < kMaxChannels) {
        // Every channel busy: a burst of effects, so widen the pool rather than drop one.
        m_channels = Mix_AllocateChannels(std::min(m_channels * 2, kMaxChannels));
        // New channels start at full volume, so the current one is set again on all of them.
        Mix_Volume(-1, m_effectsVolume);
        channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (channel < 0) {
        logOnce("audio-channels", "audio: all %d effect channels busy; effects are being dropped",
                m_channels);
        return 0;
    }
    // A running count, not the mixer's channel number, which is reused once an effect ends.
    return m_nextEffectId++;
}

void SdlAudioDevice::stopAllEffects() {
    if (m_open) Mix_HaltChannel(-1);
}

void SdlAudioDevice::setMusicVolume(float v) {
    if (m_open) Mix_VolumeMusic(toMixVolume(v));
}

void SdlAudioDevice::setEffectsVolume(float v) {
    // Kept as well as applied, because playEffect needs it when it widens the pool.
    m_effectsVolume = toMixVolume(v);
    if (m_open) Mix_Volume(-1, m_effectsVolume);
}

std::unique_ptr<AudioDevice> createSdlAudioDevice() { return std::make_unique<SdlAudioDevice>(); }

}  // namespace bamboo

/*
 * Stands in for a sound device by keeping the music state and a list of calls. Each playback or
 * volume call updates what it must and appends to m_calls through record() under one lock, so
 * state and list agree; the queries take the same lock. Paths are first checked for an MP3 start,
 * outside that lock, and a failed check is only logged: the call is recorded all the same.
 */
#include "bamboo/backend/headless/RecordingAudioDevice.h"

#include <fstream>
#include <mutex>
#include <set>

#include "bamboo/backend/Backend.h"
#include "bamboo/base/FrameClock.h"
#include "bamboo/base/Log.h"

namespace bamboo {

namespace {
// This device decodes nothing, so a broken file would pass unnoticed where a real device
// refuses it. An MP3 starts with MPEG frame sync, or with an ID3 tag followed by it.
bool looksLikeMp3(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[10] = {0};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    std::streamoff at = 0;
    // The size leaves out the tag's own ten-byte header, hence the 10 added: size bytes 0, 0, 2, 1
    // give 2 * 128 + 1 = 257, so the audio is looked for at 267.
    if (h[0] == 'I' && h[1] == 'D' && h[2] == '3') {
        // The tag's size is four 7-bit bytes.
        at = 10 + ((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F));
        if (!in.seekg(at) || !in.read(reinterpret_cast<char*>(h), 2)) return false;
    }
    // The sync is eleven set bits, the whole first byte and the top three of the second: FF FB
    // passes, FF 1B does not.
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0;
}

void checkDecodable(const std::string& path) {
    // Only names ending in lower-case .mp3 are checked; others pass without being opened.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".mp3") != 0) return;
    static std::mutex seenMutex;
    static std::set<std::string> seen;
    {
        // Held just for the set, so no thread waits while another reads a file. The set is shared
        // by the whole process, and a path is marked before its check, so each is opened at most
        // once.
        std::lock_guard<std::mutex> lock(seenMutex);
        if (!seen.insert(path).second) return;
    }
    if (!looksLikeMp3(path))
        logOnce(("audio-undecodable:" + path).c_str(), "audio: cannot decode '%s' (not an MP3)",
                quoteForLog(path).c_str());
}
}  // namespace

RecordingAudioDevice* RecordingAudioDevice::from(Backend* backend) {
    return backend ? dynamic_cast<RecordingAudioDevice*>(backend->audioDevice()) : nullptr;
}

// The caller must hold m_mutex: it is not recursive, so locking here as well would deadlock. Frame
// and time are stamped here, over whatever the caller put in them.
void RecordingAudioDevice::record(Call c) {
    const FrameStamp at = currentFrameStamp();
    c.frame = at.frame;
    c.time = at.time;
    m_calls.push_back(std::move(c));
}

void RecordingAudioDevice::preloadMusic(const std::string& path) {
    checkDecodable(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    record({Op::PreloadMusic, path});
}

void RecordingAudioDevice::playMusic(const std::string& path, bool loop) {
    checkDecodable(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_music = path;
    m_musicOn = true;
    m_paused = false;
    record({Op::PlayMusic, path, loop});
}

void RecordingAudioDevice::stopMusic() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_musicOn = false;
    m_paused = false;
    record({Op::StopMusic, ""});
}

void RecordingAudioDevice::pauseMusic() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A pause with no track on changes no state, but is still recorded.
    if (m_musicOn) m_paused = true;
    record({Op::PauseMusic, ""});
}

void RecordingAudioDevice::resumeMusic() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = false;
    record({Op::ResumeMusic, ""});
}

bool RecordingAudioDevice::isMusicPlaying() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_musicOn && !m_paused;
}

void RecordingAudioDevice::preloadEffect(const std::string& path) {
    checkDecodable(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    record({Op::PreloadEffect, path});
}

unsigned RecordingAudioDevice::playEffect(const std::string& path, bool loop) {
    checkDecodable(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids start at 1, as 0 means the effect could not play. record() takes a copy, so the id is
    // set before it and c stays usable after.
    Call c{Op::PlayEffect, path, loop};
    c.id = m_nextId++;
    record(c);
    return c.id;
}

void RecordingAudioDevice::stopAllEffects() {
    std::lock_guard<std::mutex> lock(m_mutex);
    record({Op::StopAllEffects, ""});
}

void RecordingAudioDevice::setMusicVolume(float v) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Call c{Op::SetMusicVolume, ""};
    c.volume = v;
    record(c);
}

void RecordingAudioDevice::setEffectsVolume(float v) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Call c{Op::SetEffectsVolume, ""};
    c.volume = v;
    record(c);
}

std::vector<RecordingAudioDevice::Call> RecordingAudioDevice::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy, so the caller can go through it without the lock while new calls are added.
    return m_calls;
}

std::vector<RecordingAudioDevice::Call> RecordingAudioDevice::calls(Op op) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Call> out;
    for (const auto& c : m_calls)
        if (c.op == op) out.push_back(c);
    return out;
}

void RecordingAudioDevice::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the list is emptied: the music state stays, and effect ids go on from where they were.
    m_calls.clear();
}

std::string RecordingAudioDevice::currentMusic() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_musicOn ? m_music : std::string();
}

bool RecordingAudioDevice::isMusicPaused() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paused;
}

std::unique_ptr<AudioDevice> createRecordingAudioDevice() { return std::make_unique<RecordingAudioDevice>(); }

}  // namespace bamboo

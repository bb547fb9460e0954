// The audio player: names resolved through the search paths, missing files skipped, and the
// device asked for exactly what the game played; the SDL device really decodes and plays MP3
// (under the dummy audio driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/backend/sdl/SdlAudioDevice.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/services/AudioEngine.h"

using namespace bamboo;
using Op = RecordingAudioDevice::Op;

namespace {

// The trailing slash lets a test append a file name directly. The same string is the fixture's
// only search path, so a bare name that resolves can be compared with kAudioDir plus that name.
const std::string kAudioDir = std::string(MOSSBELL_TEST_DATA_DIR) + "/audio/";

// Gives each test a fresh engine and a single search path. No backend is installed here: a test
// picks its device through useDevice() or useRecorder(), or runs with none at all.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment; dummy is only the
        // default.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        m_savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({kAudioDir});
        // The engine is a singleton that remembers volumes, so it is dropped here; otherwise
        // values set by earlier code in the same process would reach this test's device.
        AudioEngine::destroyInstance();
    }
    // Order matters: the director was given a bare pointer to m_backend, so the director and the
    // engine go first and the backend, which owns the device, after them. The search paths are
    // process-wide and are put back for other tests.
    void TearDown() override {
        Director::destroyInstance();
        AudioEngine::destroyInstance();
        m_backend.reset();
        FileUtils::getInstance()->setSearchPaths(m_savedPaths);
    }
    // A headless backend with the given device, driving the director.
    void useDevice(std::unique_ptr<AudioDevice> device) {
        // The backend takes ownership of the device, while the director only borrows the backend.
        // m_backend therefore has to live as long as the director can use it.
        m_backend = std::make_unique<HeadlessBackend>(64, 64, false);
        m_backend->setAudioDevice(std::move(device));
        Director::getInstance()->setBackend(m_backend.get());
    }
    // Fetches the recorder back from the backend, since ownership was already handed over. The
    // returned pointer is borrowed and dies with m_backend.
    RecordingAudioDevice* useRecorder() {
        useDevice(createRecordingAudioDevice());
        return RecordingAudioDevice::from(m_backend.get());
    }

    std::unique_ptr<HeadlessBackend> m_backend;
    std::vector<std::string> m_savedPaths;
};

TEST_F(AudioTest, TheDeviceSeesExactlyThePlaysAskedFor) {
    RecordingAudioDevice* rec = useRecorder();
    ASSERT_NE(rec, nullptr);
    AudioEngine* audio = AudioEngine::getInstance();
    const std::string tone = kAudioDir + "sine440.mp3";

    audio->preloadBackgroundMusic("sine440.mp3");
    audio->playBackgroundMusic("sine440.mp3", true);
    // Music starts before any step and so is logged at frame 0. These three steps put the first
    // effect at frame 3, at 3/60 = 0.05 s.
    for (int i = 0; i < 3; ++i) Director::getInstance()->step(1 / 60.f);
    unsigned first = audio->playEffect("sine440.mp3");
    unsigned missing = audio->playEffect("no_such_sound.mp3");
    unsigned second = audio->playEffect("sine440.mp3", true);
    audio->preloadEffect("no_such_sound.mp3");
    audio->playBackgroundMusic("no_such_track.mp3", true);

    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    // Zero is the id for "nothing played", so real plays must return nonzero ids, and two plays of
    // one file must still get different ones.
    EXPECT_EQ(missing, 0u);

    auto music = rec->calls(Op::PlayMusic);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].path, tone);
    EXPECT_TRUE(music[0].loop);
    EXPECT_EQ(music[0].frame, 0u);
    auto effects = rec->calls(Op::PlayEffect);
    // Three effects were asked for, but the one with the missing file is turned away before the
    // device, which leaves two records.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].path, tone);
    EXPECT_FALSE(effects[0].loop);
    EXPECT_TRUE(effects[1].loop);
    EXPECT_EQ(effects[0].frame, 3u);
    EXPECT_NEAR(effects[0].time, 3 / 60.0, 1e-6);
    // The single record is the explicit preload; playing the track afterwards adds no second one.
    // The effect preload named a missing file, so the device never hears of it.
    EXPECT_EQ(rec->calls(Op::PreloadMusic).size(), 1u);
    EXPECT_TRUE(rec->calls(Op::PreloadEffect).empty());
    // The missing track did not replace the one playing.
    EXPECT_EQ(rec->currentMusic(), tone);
}

TEST_F(AudioTest, MusicStateFollowsPauseResumeAndStop) {
    RecordingAudioDevice* rec = useRecorder();
    AudioEngine* audio = AudioEngine::getInstance();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("sine440.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->stopAllEffects();
    std::vector<Op> ops;
    // Volume calls are left out because the engine also sends them by itself when it first uses a
    // device, as the next test shows. What remains is the exact order of the player's own calls.
    for (const auto& c : rec->calls())
        if (c.op != Op::SetMusicVolume && c.op != Op::SetEffectsVolume) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<Op>{Op::PlayMusic, Op::PauseMusic, Op::ResumeMusic, Op::StopMusic,
                                    Op::StopAllEffects}));
}

TEST_F(AudioTest, VolumesAreClampedAndReachANewDevice) {
    AudioEngine* audio = AudioEngine::getInstance();
    // No device exists yet, so the engine has to hold these values itself. Effects go 3 to 1 and
    // then -1 to 0, the limits being 0 and 1.
    audio->setBackgroundMusicVolume(0.5f);
    audio->setEffectsVolume(3.f);
    EXPECT_EQ(audio->getEffectsVolume(), 1.f);
    audio->setEffectsVolume(-1.f);
    EXPECT_EQ(audio->getEffectsVolume(), 0.f);

    // The device arrives after the volumes were set: its first use gets them.
    RecordingAudioDevice* rec = useRecorder();
    audio->playEffect("sine440.mp3");
    auto music = rec->calls(Op::SetMusicVolume);
    auto fx = rec->calls(Op::SetEffectsVolume);
    // One call per volume: only the latest values are handed over, not each earlier change. The
    // music volume arrives too, although the first use was an effect.
    ASSERT_EQ(music.size(), 1u);
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(music[0].volume, 0.5f);
    EXPECT_EQ(fx[0].volume, 0.f);
}

TEST_F(AudioTest, WithoutADeviceNothingPlaysAndNothingBreaks) {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->preloadBackgroundMusic("sine440.mp3");
    audio->playBackgroundMusic("sine440.mp3", true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->playEffect("sine440.mp3"), 0u);
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    audio->stopAllEffects();

    // After the director is gone the calls must not bring it back.
    Director::destroyInstance();
    // The engine outlives the director here, so it has to cope with having none. The check below
    // uses getInstanceIfAlive() because asking through getInstance() could itself create a
    // director.
    EXPECT_EQ(audio->playEffect("sine440.mp3"), 0u);
    EXPECT_EQ(Director::getInstanceIfAlive(), nullptr);
}

TEST_F(AudioTest, TheSdlDevicePlaysMp3) {
    auto device = std::make_unique<SdlAudioDevice>();
    ASSERT_TRUE(device->isOpen()) << "the dummy audio driver should always open";
    // Taken before the move: ownership passes to the backend but the object stays where it is, so
    // this pointer remains good until TearDown resets m_backend.
    SdlAudioDevice* sdl = device.get();
    useDevice(std::move(device));
    AudioEngine* audio = AudioEngine::getInstance();

    audio->preloadBackgroundMusic("sine440.mp3");
    audio->playBackgroundMusic("sine440.mp3", true);
    EXPECT_TRUE(sdl->isMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(sdl->isMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(sdl->isMusicPlaying());

    // More effects at once than the first channel pool holds: none is dropped.
    audio->preloadEffect("sine440.mp3");
    // No frame is stepped between the plays, so the 24 requests arrive back to back. A zero id
    // would mean that one was dropped.
    for (int i = 0; i < 24; ++i) EXPECT_NE(audio->playEffect("sine440.mp3"), 0u) << "effect " << i;
    audio->stopAllEffects();
    audio->stopBackgroundMusic();
    EXPECT_FALSE(sdl->isMusicPlaying());
}

TEST_F(AudioTest, TheSdlDeviceSkipsFilesItCannotDecode) {
    // A writable array, because mkdtemp replaces the X characters in place with the name of the
    // directory it made.
    char tmpl[] = "/tmp/audio_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string bad = std::string(tmpl) + "/garbage.mp3";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the device reads it.
    std::ofstream(bad) << "this is not an mp3 file, only text pretending to be one";

    SdlAudioDevice device;
    ASSERT_TRUE(device.isOpen());
    // The device is called directly with a full path, so neither the engine nor the search paths
    // take part. The effect is tried twice after the preload, to see that a failed load is not
    // taken for a usable sound on a later try.
    device.preloadEffect(bad);
    EXPECT_EQ(device.playEffect(bad, false), 0u);
    EXPECT_EQ(device.playEffect(bad, false), 0u);
    device.playMusic(bad, true);
    EXPECT_FALSE(device.isMusicPlaying());
    // A good file still plays after a bad one.
    EXPECT_NE(device.playEffect(kAudioDir + "sine440.mp3", false), 0u);
    // The file goes first, since a directory can only be removed once it is empty.
    std::remove(bad.c_str());
    std::remove(tmpl);
}

}  // namespace

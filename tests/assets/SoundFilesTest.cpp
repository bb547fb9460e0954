// Every sound decodes as the audio player will load it, runs the expected length, and was rendered
// without clipping.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>

#include "AssetFiles.h"
#include "Sounds.h"

using namespace assettest;

namespace assetgen {
// Names the parameter in test output instead of dumping its bytes.
void PrintTo(const SoundSpec& s, std::ostream* os) { *os << s.file; }
}  // namespace assetgen

namespace {

class SoundTest : public ::testing::TestWithParam<assetgen::SoundSpec> {
protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        s_ready = SDL_Init(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    }
    static void TearDownTestSuite() {
        if (s_ready) Mix_CloseAudio();
        SDL_Quit();
    }
    static bool s_ready;
};
bool SoundTest::s_ready = false;

TEST_P(SoundTest, DecodesWithTheExpectedLength) {
    ASSERT_TRUE(s_ready) << Mix_GetError();
    const auto& s = GetParam();
    std::string path = resourcesDir() + "/" + s.file;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    ASSERT_NE(chunk, nullptr) << s.file << ": " << Mix_GetError();
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    double seconds = double(chunk->alen) / (freq * channels * (SDL_AUDIO_BITSIZE(format) / 8));
    Mix_FreeChunk(chunk);
    if (s.music) {
        EXPECT_GE(seconds, 30.0) << s.file;
        EXPECT_LE(seconds, 90.0) << s.file;
        Mix_Music* m = Mix_LoadMUS(path.c_str());
        EXPECT_NE(m, nullptr) << s.file << ": " << Mix_GetError();
        if (m) Mix_FreeMusic(m);
    } else {
        EXPECT_GE(seconds, 0.05) << s.file;
        EXPECT_LE(seconds, 3.0) << s.file;
    }
}

TEST_P(SoundTest, RendersLoudEnoughWithoutClipping) {
    const auto& s = GetParam();
    assetgen::synth::Pcm pcm = s.render();
    ASSERT_FALSE(pcm.empty());
    double peak = 0;
    for (float v : pcm) {
        ASSERT_TRUE(std::isfinite(v)) << s.file;
        peak = std::max(peak, double(std::abs(v)));
    }
    EXPECT_LE(peak, assetgen::kSoundPeak + 1e-6) << s.file;
    EXPECT_GT(peak, 0.5) << s.file << " is nearly silent";
    if (s.music) {
        // A loop's end must run into its start no more abruptly than any two samples inside it.
        double steepest = 0;
        for (size_t i = 1; i < pcm.size(); ++i) steepest = std::max(steepest, double(std::abs(pcm[i] - pcm[i - 1])));
        EXPECT_LE(std::abs(pcm.back() - pcm.front()), steepest) << s.file;
        EXPECT_LT(std::abs(pcm.back() - pcm.front()), 0.08) << s.file;
    } else {
        EXPECT_LT(std::abs(pcm.front()), 0.01) << s.file << " starts with a click";
        EXPECT_LT(std::abs(pcm.back()), 0.01) << s.file << " ends with a click";
    }
}

std::string soundName(const ::testing::TestParamInfo<assetgen::SoundSpec>& info) {
    std::string n = info.param.file;
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Sounds, SoundTest, ::testing::ValuesIn(assetgen::allSounds()), soundName);

TEST(SoundTable, HasTheGamesTwentyFourEffectsAndThreeTracksInOrder) {
    const char* order[] = {"bird1.mp3", "bird2.mp3", "bird3.mp3", "bird4.mp3", "bird5.mp3", "bird6.mp3",
                           "bird7.mp3", "bomb.mp3", "click_classic.mp3", "drop_crash.mp3", "drop.mp3",
                           "five_fire.mp3", "four_merge.mp3", "lightning_bomb.mp3", "lose_point.mp3", "lose.mp3",
                           "pause.mp3", "point_bomb.mp3", "six_merge.mp3", "strom.mp3", "three_bomb.mp3",
                           "three_merge.mp3", "unlock.mp3", "warning_die.mp3", "bgm_menu.mp3", "bgm_game.mp3",
                           "bgm_fight.mp3"};
    auto sounds = assetgen::allSounds();
    ASSERT_EQ(sounds.size(), std::size(order));
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].file, order[i]);
        EXPECT_EQ(sounds[i].music, i >= 24) << order[i];
    }
}

}  // namespace

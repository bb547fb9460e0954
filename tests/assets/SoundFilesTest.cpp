// Every sound decodes as the audio player will load it, runs the expected length, and was rendered
// without clipping; the decoded files are measured for level, headroom and seamless loops.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "AssetFiles.h"
#include "Sounds.h"

using namespace assettest;

namespace assetgen {
// Names the parameter in test output instead of dumping its bytes.
void PrintTo(const SoundSpec& s, std::ostream* os) { *os << s.file; }
}  // namespace assetgen

namespace {

// Measures the game's sounds in two forms: the samples rendered from each SoundSpec, and the
// shipped files as SDL_mixer decodes them. SoundTest opens a dummy audio device for its suite and
// records the outcome in s_ready, which its tests check before they decode. decode feeds the
// level, fade and loop checks. PhoneSpeaker measures every file once through the weighting and
// band filters further down, and its tests only read the stored results. The audio device must be
// open whenever a file is decoded.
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

// One channel of a file as the mixer decodes it (the game's own decoder), in [-1, 1].
std::vector<double> decode(const std::string& file, std::string& error) {
    // Stays empty when the file can't be loaded or the format is unexpected; error then holds the
    // reason.
    std::vector<double> out;
    Mix_Chunk* chunk = Mix_LoadWAV((resourcesDir() + "/" + file).c_str());
    if (!chunk) {
        error = Mix_GetError();
        return out;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Asks for the format the device really has, since the mixer converts each chunk to that and
    // not to the file's own.
    Mix_QuerySpec(&freq, &format, &channels);
    if (format != AUDIO_S16SYS || channels < 1) {
        error = "unexpected mixer format";
    } else {
        const auto* s = reinterpret_cast<const Sint16*>(chunk->abuf);
        // alen counts bytes, with 2 for each sample of each channel. In stereo, 17640 bytes are
        // 4410 frames, or 100 ms at 44.1 kHz.
        size_t frames = chunk->alen / (2 * size_t(channels));
        out.resize(frames);
        // Takes the first channel only. Dividing by 32768 maps the lowest sample to exactly -1.
        for (size_t i = 0; i < frames; ++i) out[i] = s[i * size_t(channels)] / 32768.0;
    }
    Mix_FreeChunk(chunk);
    return out;
}

// The floor keeps the logarithm finite: silence reads as -180 dB.
double dbOf(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9)); }

double rmsOf(const std::vector<double>& p, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < p.size(); ++i) sum += p[i] * p[i];
    // Divides by the count asked for, so a window that runs past the end counts the missing part
    // as silence.
    return std::sqrt(sum / double(std::max<size_t>(count, 1)));
}

// The RMS of the loudest 100 ms (the level a player hears from a short effect).
double loudnessOf(const std::vector<double>& p) {
    // 4410 samples are 100 ms at 44.1 kHz, moved on by 10 ms at a time. A shorter sound is
    // measured as one window of its own length.
    size_t w = std::min(p.size(), size_t(4410));
    double best = 0;
    for (size_t i = 0; i + w <= p.size(); i += 441) best = std::max(best, rmsOf(p, i, w));
    return best;
}

constexpr double kTargetDb = -15;  // every effect within +-3 dB of this
constexpr double kCeilingDb = -1;

TEST_P(SoundTest, DecodesWithTheExpectedLength) {
    ASSERT_TRUE(s_ready) << Mix_GetError();
    const auto& s = GetParam();
    std::string path = resourcesDir() + "/" + s.file;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    ASSERT_NE(chunk, nullptr) << s.file << ": " << Mix_GetError();
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // Bytes divided by bytes per second: 16-bit stereo at 44.1 kHz takes 176400 a second, so 88200
    // bytes last 0.5 s.
    double seconds = double(chunk->alen) / (freq * channels * (SDL_AUDIO_BITSIZE(format) / 8));
    Mix_FreeChunk(chunk);
    if (s.music) {
        EXPECT_GE(seconds, 30.0) << s.file;
        EXPECT_LE(seconds, 90.0) << s.file;
        // Music has its own loader in the mixer, so decoding as a chunk does not prove that it
        // opens as a track.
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
    // Effects are levelled by loudness, not by peak, so "not silent" is a loudness too.
    EXPECT_GT(assetgen::synth::loudness(pcm), std::pow(10.0, -24 / 20.0)) << s.file << " is nearly silent";
    if (s.music) {
        // A loop's end must run into its start no more abruptly than any two samples inside it.
        double steepest = 0;
        for (size_t i = 1; i < pcm.size(); ++i)
            steepest = std::max(steepest, double(std::abs(pcm[i] - pcm[i - 1])));
        EXPECT_LE(std::abs(pcm.back() - pcm.front()), steepest) << s.file;
        // A fixed limit as well, because one sharp attack inside the track would make the relative
        // limit above very loose.
        EXPECT_LT(std::abs(pcm.back() - pcm.front()), 0.08) << s.file;
    } else {
        EXPECT_LT(std::abs(pcm.front()), 0.01) << s.file << " starts with a click";
        EXPECT_LT(std::abs(pcm.back()), 0.01) << s.file << " ends with a click";
    }
}

TEST_P(SoundTest, DecodedFileKeepsHeadroomAndStartsAtOnce) {
    ASSERT_TRUE(s_ready) << Mix_GetError();
    const auto& s = GetParam();
    std::string error;
    std::vector<double> pcm = decode(s.file, error);
    ASSERT_FALSE(pcm.empty()) << s.file << ": " << error;
    double peak = 0;
    size_t fullScale = 0;
    for (double v : pcm) {
        peak = std::max(peak, std::abs(v));
        // 32767 is the highest 16-bit value; the comparison also catches -32767 and -32768.
        if (std::abs(v) >= 32767.0 / 32768.0) ++fullScale;
    }
    EXPECT_LE(dbOf(peak), kCeilingDb) << s.file;
    EXPECT_EQ(fullScale, 0u) << s.file << " has full-scale samples";
    // No encoder silence in front: the first 5 ms already carry the sound (music) or its very
    // start (an effect's 4 ms fade-in).
    size_t firstSound = 0;
    while (firstSound < pcm.size() && std::abs(pcm[firstSound]) < 1e-4) ++firstSound;
    // 220 samples are about 5 ms. A file with no sound at all fails too, as the count then reaches
    // its full length.
    EXPECT_LT(firstSound, 220u) << s.file << " starts with " << firstSound << " silent samples";
}

TEST(SoundLevels, EffectsShareOneLevelWithRewardsOnTop) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    std::map<std::string, double> level;
    // Both starting values lie outside what can be measured: an RMS can't pass 0 dB, and dbOf
    // never goes below -180.
    double quietestReward = 0, loudestOther = -200;
    for (const auto& s : assetgen::allSounds()) {
        if (s.music) continue;
        std::string error;
        std::vector<double> pcm = decode(s.file, error);
        ASSERT_FALSE(pcm.empty()) << s.file << ": " << error;
        double db = dbOf(loudnessOf(pcm));
        level[s.file] = db;
        std::printf("%-20s %6.1f dB%s\n", s.file.c_str(), db, s.reward ? "  reward" : "");
        EXPECT_NEAR(db, kTargetDb, 3.0) << s.file;
        if (s.reward)
            quietestReward = std::min(quietestReward, db);
        else
            loudestOther = std::max(loudestOther, db);
    }
    // Compares the extremes, so every reward must be louder than every other effect, not just
    // louder on average.
    EXPECT_GT(quietestReward, loudestOther) << "a reward is quieter than an ordinary effect";
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(SoundLevels, LoseFadesToSilence) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    std::string error;
    std::vector<double> pcm = decode("lose.mp3", error);
    // Closed before the assertions, so that a failing one does not leave the device open.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // More than a second of sound also keeps the subtractions from the size below from wrapping
    // round.
    ASSERT_GT(pcm.size(), size_t(44100)) << error;
    // Each of the last five tenths of a second is quieter than the one before, down to silence.
    const size_t tenth = 4410;
    double before = 1e9;
    for (int k = 5; k >= 1; --k) {
        // k counts back from the end: 5 starts half a second before it, 1 is the last tenth.
        double db = dbOf(rmsOf(pcm, pcm.size() - size_t(k) * tenth, tenth));
        // Half a decibel of slack lets a tenth stay level with the one before. The first always
        // passes, against 1e9.
        EXPECT_LT(db, before + 0.5) << "tenth " << 6 - k << " of the tail grows louder";
        before = db;
    }
    EXPECT_LT(before, -60) << "the last tenth of a second is still audible";
    EXPECT_LT(dbOf(rmsOf(pcm, pcm.size() - 441, 441)), -70);
}

// ---- how the sounds carry on a phone ----

// A second-order IIR section (direct form I), the building block of the weighting filters.
struct Biquad {
    // With these defaults the section passes its input through unchanged. The coefficients are
    // already divided by a0, which is why there is no a0 field.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    std::vector<double> run(const std::vector<double>& in) const {
        std::vector<double> out(in.size());
        // The delay line is local, so each run starts from silence and one filter can serve
        // several signals.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            double y = b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value must be moved before the newer one is overwritten, here and for the
            // outputs.
            x2 = x1;
            x1 = in[i];
            y2 = y1;
            y1 = y;
            out[i] = y;
        }
        return out;
    }
};

constexpr double kRate = 44100;

// The RBJ cookbook's high- and low-pass at f0 with quality q.
Biquad pass(double f0, double q, bool high) {
    double w = 2 * M_PI * f0 / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    Biquad f;
    // For a low-pass the three b values add up to the same as 1 + a1 + a2, so a constant signal
    // passes unchanged. For a high-pass they add up to 0, which removes it.
    f.b0 = (high ? (1 + c) : (1 - c)) / 2 / a0;
    f.b1 = (high ? -(1 + c) : (1 - c)) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// A fourth-order Butterworth high- or low-pass: two sections.
std::vector<double> butterworth4(const std::vector<double>& in, double f0, bool high) {
    // Each section's gain at f0 equals its q, and the two multiply to 0.7071, so the pair is 3 dB
    // down at f0.
    return pass(f0, 1.30656, high).run(pass(f0, 0.541196, high).run(in));
}

// ITU-R BS.1770 K-weighting at 44.1 kHz: the head's high shelf, then the RLB high-pass.
std::vector<double> kWeighted(const std::vector<double>& in) {
    Biquad shelf;
    {
        const double g = 3.999843853973347, q = 0.7071752369554196, f0 = 1681.974450955533;
        // The tangent corrects for the bilinear transform's frequency warping, so the shelf stays
        // in place at this sample rate. vh is the gain well above f0: about 4 dB, or a factor of
        // 1.585.
        double k = std::tan(M_PI * f0 / kRate), vh = std::pow(10.0, g / 20),
               vb = std::pow(vh, 0.4996667741545416);
        double a0 = 1 + k / q + k * k;
        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2 * (k * k - 1) / a0;
        shelf.a2 = (1 - k / q + k * k) / a0;
    }
    Biquad rlb;
    {
        const double q = 0.5003270373238773, f0 = 38.13547087602444;
        double k = std::tan(M_PI * f0 / kRate), a0 = 1 + k / q + k * k;
        // These add up to 0, so a constant offset adds nothing to the loudness.
        rlb.b0 = 1;
        rlb.b1 = -2;
        rlb.b2 = 1;
        rlb.a1 = 2 * (k * k - 1) / a0;
        rlb.a2 = (1 - k / q + k * k) / a0;
    }
    return rlb.run(shelf.run(in));
}

// Momentary-maximum loudness (LUFS, mono): the K-weighted mean square of the loudest 400 ms
// window (hop 10 ms); a sound shorter than the window counts as padded with silence.
double momentaryMaxLufs(const std::vector<double>& pcm) {
    std::vector<double> k = kWeighted(pcm);
    const size_t w = size_t(0.4 * kRate), hop = size_t(0.01 * kRate);
    double best = 0;
    // The test for i == 0 lets a sound shorter than the window through once; without it such a
    // sound would have no window at all.
    for (size_t i = 0; i == 0 || i + w <= k.size(); i += hop) {
        double sum = 0;
        for (size_t j = i; j < i + w && j < k.size(); ++j) sum += k[j] * k[j];
        // Divides by the full window even when the sound ends earlier: a steady 200 ms tone fills
        // half of it and reads about 3 dB lower than a long one.
        best = std::max(best, sum / double(w));
    }
    // -0.691 is the offset of the BS.1770 loudness formula. The floor makes silence read as about
    // -120.7 instead of minus infinity.
    return -0.691 + 10 * std::log10(std::max(best, 1e-12));
}

// Integrated loudness (LUFS, mono) of a track, gated as BS.1770-4 gates.
double integratedLufs(const std::vector<double>& pcm) {
    std::vector<double> k = kWeighted(pcm);
    // Each block starts a quarter window after the last, so neighbours overlap by 75 %.
    const size_t w = size_t(0.4 * kRate), hop = w / 4;
    std::vector<double> blocks;
    for (size_t i = 0; i + w <= k.size(); i += hop) {
        double sum = 0;
        for (size_t j = i; j < i + w; ++j) sum += k[j] * k[j];
        blocks.push_back(sum / double(w));
    }
    // Averages the energies of the blocks above the gate, not their decibel values. When no block
    // passes, it returns a tiny energy rather than dividing by zero.
    auto gatedMean = [&blocks](double gateLufs) {
        double sum = 0;
        size_t n = 0;
        for (double b : blocks)
            if (-0.691 + 10 * std::log10(std::max(b, 1e-12)) > gateLufs) sum += b, ++n;
        return n ? sum / double(n) : 1e-12;
    };
    // The first pass drops blocks at or below -70 LUFS and sets the second gate 10 LU under the
    // loudness of the rest: a first result of -16 gives a gate of -26. Quiet passages then don't
    // pull the final figure down.
    double relative = -0.691 + 10 * std::log10(gatedMean(-70)) - 10;
    return -0.691 + 10 * std::log10(gatedMean(relative));
}

// Share of the energy between f0 and f1.
double bandShare(const std::vector<double>& pcm, double f0, double f1) {
    // A high-pass at f0 followed by a low-pass at f1. The slopes are not vertical, so sound just
    // outside the band still counts a little.
    std::vector<double> band = butterworth4(butterworth4(pcm, f0, true), f1, false);
    double all = 0, in = 0;
    for (size_t i = 0; i < pcm.size(); ++i) all += pcm[i] * pcm[i], in += band[i] * band[i];
    return all > 0 ? in / all : 0;
}

class PhoneSpeaker : public ::testing::Test {
protected:
    // Runs once before the tests of this suite, as decoding and filtering every sound for each
    // test would repeat the same work.
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        for (const auto& s : assetgen::allSounds()) {
            std::string error;
            std::vector<double> pcm = decode(s.file, error);
            ASSERT_FALSE(pcm.empty()) << s.file << ": " << error;
            Measure m;
            m.music = s.music;
            // A track is judged over its whole length, an effect by its loudest moment.
            m.full = s.music ? integratedLufs(pcm) : momentaryMaxLufs(pcm);
            // Cutting below 400 Hz imitates a small speaker that gives little bass.
            std::vector<double> phone = butterworth4(pcm, 400, true);
            m.phone = s.music ? integratedLufs(phone) : momentaryMaxLufs(phone);
            m.body = bandShare(pcm, 300, 3000);
            // What is left outside 150 Hz to 20 kHz, which is nearly all bass.
            m.low = 1 - bandShare(pcm, 150, 20000);
            s_measures[s.file] = m;
            std::printf("%-20s %6.1f LUFS  phone %6.1f LUFS  300 Hz-3 kHz %5.1f %%  below 150 Hz %5.1f %%\n",
                        s.file.c_str(), m.full, m.phone, 100 * m.body, 100 * m.low);
        }
        // The device can close here because the tests read s_measures and decode nothing.
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    struct Measure {
        bool music = false;
        double full = 0, phone = 0, body = 0, low = 0;
    };
    static std::map<std::string, Measure> s_measures;
};
std::map<std::string, PhoneSpeaker::Measure> PhoneSpeaker::s_measures;

TEST_F(PhoneSpeaker, EveryEffectHasBodyAPhoneCanPlay) {
    for (const auto& [file, m] : s_measures) {
        if (m.music) continue;
        EXPECT_GE(m.body, 0.3) << file << ": too little between 300 Hz and 3 kHz";
        EXPECT_LE(m.low, 0.5) << file << ": mostly below what a phone speaker plays";
    }
}

TEST_F(PhoneSpeaker, EffectsShareATenLuBandThroughAPhoneSpeaker) {
    // Both start beyond any real loudness, so the first effect sets lo and hi together.
    double lo = 1e9, hi = -1e9;
    std::string quietest, loudest;
    for (const auto& [file, m] : s_measures) {
        if (m.music) continue;
        if (m.phone < lo) lo = m.phone, quietest = file;
        if (m.phone > hi) hi = m.phone, loudest = file;
    }
    EXPECT_LE(hi - lo, 10.0) << quietest << " (" << lo << " LUFS) against " << loudest << " (" << hi << ")";
}

TEST_F(PhoneSpeaker, TheTouchCallsSitWithinTwoLuOfEachOther) {
    double sum = 0;
    // operator[] adds a zeroed entry for a name not in the map, so a missing file would count as 0
    // LUFS in the mean.
    for (int k = 1; k <= 7; ++k) sum += s_measures["bird" + std::to_string(k) + ".mp3"].full;
    const double mean = sum / 7;
    for (int k = 1; k <= 7; ++k) {
        const std::string file = "bird" + std::to_string(k) + ".mp3";
        EXPECT_NEAR(s_measures[file].full, mean, 2.0) << file;
    }
}

TEST_F(PhoneSpeaker, TheMusicSitsAboutSixLuUnderTheEffects) {
    std::vector<double> effects;
    for (const auto& [file, m] : s_measures)
        if (!m.music) effects.push_back(m.full);
    // nth_element puts only the middle element in its final place, which is all the median needs.
    // With 24 effects that is index 12, the upper of the two middle ones.
    std::nth_element(effects.begin(), effects.begin() + long(effects.size() / 2), effects.end());
    const double median = effects[effects.size() / 2];
    for (const auto& [file, m] : s_measures) {
        if (!m.music) continue;
        // Each track must lie 4 to 8 LU below the median effect.
        EXPECT_NEAR(median - m.full, 6.0, 2.0) << file << " at " << m.full << " LUFS, effects at " << median;
    }
}

// A suite of its own, so that it can be instantiated with the music tracks alone while sharing the
// device setup of SoundTest.
class MusicLoopTest : public SoundTest {};

TEST_P(MusicLoopTest, DecodedEndRunsIntoDecodedStart) {
    ASSERT_TRUE(s_ready) << Mix_GetError();
    const auto& s = GetParam();
    std::string error;
    std::vector<double> pcm = decode(s.file, error);
    ASSERT_GT(pcm.size(), size_t(44100)) << s.file << ": " << error;
    // Exactly the rendered loop: neither the encoder's delay and padding nor the wrap-round
    // context it was encoded with.
    EXPECT_EQ(pcm.size(), s.render().size()) << s.file;
    std::vector<double> steps;
    for (size_t i = 1; i < pcm.size(); ++i) steps.push_back(std::abs(pcm[i] - pcm[i - 1]));
    // Finds the step that 95 % of the neighbouring samples do not exceed. The largest step would
    // be too lenient, as a single sharp attack could hide an audible click at the seam.
    std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 0.95), steps.end());
    double typical = steps[size_t(steps.size() * 0.95)];
    double seam = std::abs(pcm.front() - pcm.back());
    EXPECT_LE(seam, typical) << s.file << ": the wrap jumps by " << seam << ", typical step " << typical;
    // No step in level either: the last and the first quarter second sound alike.
    const size_t w = 11025;
    // Each window is 11025 samples, a quarter of a second at 44.1 kHz.
    double endDb = dbOf(rmsOf(pcm, pcm.size() - w, w)), startDb = dbOf(rmsOf(pcm, 0, w));
    std::printf("%s: start %.1f dB, end %.1f dB, seam %.4f, typical step %.4f\n", s.file.c_str(), startDb,
                endDb, seam, typical);
    EXPECT_NEAR(endDb, startDb, 4.0) << s.file;
    EXPECT_GT(startDb, -40) << s.file << " starts silent";
}

std::vector<assetgen::SoundSpec> musicTracks() {
    std::vector<assetgen::SoundSpec> out;
    for (auto& s : assetgen::allSounds())
        if (s.music) out.push_back(s);
    return out;
}

// Turns a file name into a valid test name: "bird1.mp3" becomes "bird1_mp3". The cast matters
// because isalnum is undefined for negative char values.
std::string soundName(const ::testing::TestParamInfo<assetgen::SoundSpec>& info) {
    std::string n = info.param.file;
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Sounds, SoundTest, ::testing::ValuesIn(assetgen::allSounds()), soundName);
INSTANTIATE_TEST_SUITE_P(Music, MusicLoopTest, ::testing::ValuesIn(musicTracks()), soundName);

TEST(SoundTable, HasTheGamesTwentyFourEffectsAndThreeTracksInOrder) {
    const char* order[] = {"bird1.mp3",         "bird2.mp3",          "bird3.mp3",      "bird4.mp3",
                           "bird5.mp3",         "bird6.mp3",          "bird7.mp3",      "bomb.mp3",
                           "click_classic.mp3", "drop_crash.mp3",     "drop.mp3",       "five_fire.mp3",
                           "four_merge.mp3",    "lightning_bomb.mp3", "lose_point.mp3", "lose.mp3",
                           "pause.mp3",         "point_bomb.mp3",     "six_merge.mp3",  "strom.mp3",
                           "three_bomb.mp3",    "three_merge.mp3",    "unlock.mp3",     "warning_die.mp3",
                           "bgm_menu.mp3",      "bgm_game.mp3",       "bgm_fight.mp3"};
    auto sounds = assetgen::allSounds();
    // Must be fatal, since the loop below indexes order by the position in sounds.
    ASSERT_EQ(sounds.size(), std::size(order));
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(sounds[i].file, order[i]);
        // The effects fill positions 0 to 23, and the three tracks follow from 24.
        EXPECT_EQ(sounds[i].music, i >= 24) << order[i];
    }
}

}  // namespace

#pragma once
#include <cstdint>
#include <vector>

// Small building blocks for the sound effects and music: oscillators, envelopes, noise and filters
// writing into mono float buffers at kRate.
namespace assetgen::synth {

constexpr int kRate = 44100;
using Pcm = std::vector<float>;

enum class Wave { Sine, Triangle, Square, Saw };

// One tone: frequency glides exponentially from f0 to f1, with attack and release in seconds and an
// optional vibrato (depth as a frequency ratio, rate in Hz). Samples past the end of `out` wrap round
// when `wrap` is set (for loops), else they are dropped.
struct Tone {
    double start = 0, dur = 0.2, f0 = 440, f1 = 440, amp = 0.5;
    double attack = 0.005, release = 0.05;
    Wave wave = Wave::Sine;
    double vibDepth = 0, vibRate = 5;
    double harmonics = 0;  // adds 2nd and 3rd partials for a brighter sine
};
void addTone(Pcm& out, const Tone& t, bool wrap = false);

// A bell: a few inharmonic partials with a long exponential decay.
void addBell(Pcm& out, double start, double freq, double dur, double amp, bool wrap = false);
// A plucked string (Karplus-Strong) with a deterministic seed.
void addPluck(Pcm& out, double start, double freq, double dur, double amp, uint32_t seed, bool wrap = false);
// Filtered noise with an attack/decay envelope; `cutoff0`..`cutoff1` glide the one-pole low-pass.
void addNoise(Pcm& out, double start, double dur, double amp, double cutoff0, double cutoff1, double attack,
              double release, uint32_t seed, bool wrap = false);
// A soft flute voice: sine with breath noise and delayed vibrato.
void addFlute(Pcm& out, double start, double freq, double dur, double amp, uint32_t seed, bool wrap = false);

// Scales the buffer so its largest magnitude is `peak`.
void normalize(Pcm& p, double peak);
// Largest magnitude in the buffer.
double peakOf(const Pcm& p);
// A cheap room: feedback combs and an allpass. With `loop` the buffer is treated as periodic so the
// tail of the end flows into the start and the loop point stays seamless.
void reverb(Pcm& p, double mix, bool loop);
// Short fades at both ends so one-shot effects never click.
void fadeEnds(Pcm& p, double seconds);
// A smooth fade to silence over the last `seconds` of the buffer.
void fadeOut(Pcm& p, double seconds);
// How loud a sound is heard: the RMS of its loudest window of kLoudnessWindow seconds (all of it
// when shorter), as a linear amplitude.
constexpr double kLoudnessWindow = 0.1;
double loudness(const Pcm& p);
// A look-ahead peak limiter: the gain dips smoothly around every sample that would pass
// `ceiling`, so transients are tamed without clipping or a change to the quiet parts.
void limit(Pcm& p, double ceiling);
// Scales to the loudness `target`, then limits peaks to `ceiling`; repeats a few times so the
// limiter's loss of level is made up.
void levelTo(Pcm& p, double target, double ceiling);
// How loud a sound is heard the way a loudness meter hears it: the K-weighted (ITU-R BS.1770)
// RMS of its loudest 400 ms (a shorter sound counts as padded with silence), as a linear
// amplitude; 20 log10 of it, less 0.691, is its momentary-maximum loudness in LUFS.
double weightedLoudness(const Pcm& p);
// As levelTo, by weightedLoudness.
void levelWeightedTo(Pcm& p, double target, double ceiling);
// Frequency of a MIDI note number.
double midi(double note);

}  // namespace assetgen::synth

/*
 * Builds sounds from tones, bells, plucks and noise in a float buffer, then shapes and levels the
 * result. The add functions mix onto what the buffer already holds, and the caller must size it
 * first, because put drops samples outside it or, with wrap, folds them round for a loop. Reverb
 * and fades work in place and change the level, so levelling belongs after them. No state is kept
 * between calls and noise comes from seeds, so equal inputs give equal sounds.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace assetgen::synth {

namespace {
constexpr double kTau = 2 * M_PI;

// A xorshift generator giving values from -1 up to just under 1. The seed is scrambled first, so
// neighbours such as 40 and 41 start far apart.
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed) : s(seed * 747796405u + 2891336453u) {}
    double next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s & 0xffffff) / double(0x800000) - 1.0;
    }
};

// Outside the buffer a sample is dropped, or with wrap folded round: in 100 samples, 205 lands on
// 5 and -1 on 99. Adding n before the second % is needed because % keeps the sign of a negative i.
void put(Pcm& out, long i, double v, bool wrap) {
    long n = long(out.size());
    if (n == 0) return;
    if (i >= 0 && i < n) {
        out[size_t(i)] += float(v);
    } else if (wrap) {
        out[size_t(((i % n) + n) % n)] += float(v);
    }
}

double envAt(double t, double dur, double attack, double release) {
    if (t < 0 || t > dur) return 0;
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    double r = release > 0 ? std::min(1.0, (dur - t) / release) : 1.0;
    return a * r;
}

// The phase counts turns, not radians, and only its fraction matters. The triangle runs from -1 at
// 0 to 1 at 0.5 and back.
double osc(Wave w, double phase) {
    double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return std::sin(kTau * p);
        case Wave::Triangle: return 1 - 4 * std::abs(p - 0.5);
        case Wave::Square: return p < 0.5 ? 0.7 : -0.7;
        case Wave::Saw: return 2 * p - 1;
    }
    return 0;
}
}  // namespace

double midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The pitch glides by ratio, so f0 and f1 must both be above zero: 440 to 880 passes 622 halfway,
// not 660.
void addTone(Pcm& out, const Tone& t, bool wrap) {
    long s0 = long(t.start * kRate), n = long(t.dur * kRate);
    double phase = 0;
    double ratio = t.f1 / t.f0;
    for (long i = 0; i < n; ++i) {
        double tt = double(i) / kRate;
        double u = double(i) / std::max(1L, n);
        double f = t.f0 * std::pow(ratio, u);
        if (t.vibDepth > 0) f *= 1 + t.vibDepth * std::sin(kTau * t.vibRate * tt) * std::min(1.0, tt / 0.15);
        // Summing the phase step by step keeps the wave unbroken while f changes; f times the
        // elapsed time would give the wrong pitch during a glide.
        phase += f / kRate;
        double v = osc(t.wave, phase);
        // The added partials reach at most 0.75 times harmonics, so the divisor keeps the sum
        // between -1 and 1.
        if (t.harmonics > 0)
            v = (v + t.harmonics * (0.5 * std::sin(kTau * 2 * phase) + 0.25 * std::sin(kTau * 3 * phase))) /
                (1 + 0.75 * t.harmonics);
        put(out, s0 + i, v * t.amp * envAt(tt, t.dur, t.attack, t.release), wrap);
    }
}

// Partials off the whole-number series give the metallic ring, and higher ones die sooner. Over
// dur the lowest falls by exp(-4.5), to about 1%, and the 20 ms closing ramp takes that remainder
// to silence without a click.
void addBell(Pcm& out, double start, double freq, double dur, double amp, bool wrap) {
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.45}, {2.76, 0.3}, {5.4, 0.12}, {8.9, 0.05}};
    long s0 = long(start * kRate), n = long(dur * kRate);
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double v = 0;
        for (const auto& p : partials)
            v += p[1] * std::sin(kTau * freq * p[0] * t) * std::exp(-t * (3.0 + p[0] * 1.5) / dur);
        double a = std::min(1.0, t / 0.002) * std::min(1.0, (dur - t) / 0.02);
        put(out, s0 + i, v * amp * a * 0.6, wrap);
    }
}

// A plucked string by the Karplus-Strong method: a ring of noise one period long is read round and
// round, and averaging neighbours on each pass wears the noise down to a mellow note. The period
// is a whole number of samples, so high notes are tuned more coarsely.
void addPluck(Pcm& out, double start, double freq, double dur, double amp, uint32_t seed, bool wrap) {
    int period = std::max(2, int(std::lround(kRate / freq)));
    std::vector<double> buf(static_cast<size_t>(period), 0.0);
    Noise nz(seed);
    for (auto& b : buf) b = nz.next();
    long s0 = long(start * kRate), n = long(dur * kRate);
    double prev = 0;
    for (long i = 0; i < n; ++i) {
        size_t k = size_t(i % period);
        double v = buf[k];
        double nxt = 0.5 * (v + buf[(k + 1) % size_t(period)]) * 0.996;
        buf[k] = nxt;
        // A gentle low-pass keeps the pluck mellow like a zither.
        prev += 0.5 * (v - prev);
        double t = double(i) / kRate;
        // A 2 ms attack keeps the onset from clicking, also across a loop point.
        put(out, s0 + i, prev * amp * std::min(1.0, t / 0.002) * std::min(1.0, (dur - t) / 0.05), wrap);
    }
}

// White noise through a one-pole low-pass whose cutoff glides by ratio from c0 to c1, both above
// zero: 600 to 2400 passes 1200 halfway.
void addNoise(Pcm& out, double start, double dur, double amp, double c0, double c1, double attack,
              double release, uint32_t seed, bool wrap) {
    Noise nz(seed);
    long s0 = long(start * kRate), n = long(dur * kRate);
    double lp = 0;
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate, u = double(i) / std::max(1L, n);
        double cutoff = c0 * std::pow(c1 / c0, u);
        double k = 1 - std::exp(-kTau * cutoff / kRate);
        lp += k * (nz.next() - lp);
        // A decaying tail sounds more natural than a straight release.
        double e = envAt(t, dur, attack, release) * std::exp(-2.0 * u);
        put(out, s0 + i, lp * amp * e * 1.6, wrap);
    }
}

void addFlute(Pcm& out, double start, double freq, double dur, double amp, uint32_t seed, bool wrap) {
    Tone t;
    t.start = start;
    t.dur = dur;
    t.f0 = t.f1 = freq;
    t.amp = amp;
    t.attack = 0.06;
    // A 0.3 s note gets a 0.12 s release, and from 0.5 s up the full 0.2 s. Down to 0.1 s, attack
    // and release do not overlap.
    t.release = std::min(0.2, dur * 0.4);
    t.vibDepth = 0.006;
    t.vibRate = 5.2;
    t.harmonics = 0.25;
    addTone(out, t, wrap);
    addNoise(out, start, std::min(dur, 0.25), amp * 0.12, 2500, 1500, 0.02, 0.1, seed, wrap);
}

void normalize(Pcm& p, double peak) {
    double m = peakOf(p);
    if (m <= 0) return;
    float k = float(peak / m);
    for (auto& v : p) v *= k;
}

double peakOf(const Pcm& p) {
    double m = 0;
    for (float v : p) m = std::max(m, double(std::abs(v)));
    return m;
}

// Four damped echo lines of different lengths run side by side, then an all-pass smears their sum.
// Feedback below 1 makes the echoes die away. The buffer does not grow, so without loop a tail
// past its end is lost.
void reverb(Pcm& p, double mix, bool loop) {
    if (p.empty()) return;
    const int combs[] = {1557, 1617, 1491, 1422};
    const double fb = 0.78;
    const size_t n = p.size();
    // For loops run two periods and keep the second, whose tail came from the first.
    const size_t passes = loop ? 2 : 1;
    std::vector<float> wet(n, 0.f);
    for (int d : combs) {
        std::vector<double> line(size_t(d), 0.0);
        size_t pos = 0;
        double damp = 0;
        for (size_t pass = 0; pass < passes; ++pass) {
            for (size_t i = 0; i < n; ++i) {
                double y = line[pos];
                damp += 0.3 * (y - damp);
                line[pos] = p[i] + damp * fb;
                pos = (pos + 1) % size_t(d);
                if (pass + 1 == passes) wet[i] += float(y * 0.25);
            }
        }
    }
    std::vector<double> ap(556, 0.0);
    size_t apos = 0;
    // The first pass of a loop only fills the delay line; wet is the input of both passes, so it
    // must not be overwritten before the last.
    for (size_t pass = 0; pass < passes; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            double in = wet[i];
            double buf = ap[apos];
            double out = -in + buf;
            ap[apos] = in + buf * 0.5;
            apos = (apos + 1) % ap.size();
            if (pass + 1 == passes) wet[i] = float(out);
        }
    }
    for (size_t i = 0; i < n; ++i) p[i] = float(p[i] * (1 - mix) + wet[i] * mix);
}

void fadeEnds(Pcm& p, double seconds) {
    // At most half the buffer, so the two ramps never overlap.
    size_t n = std::min(p.size() / 2, size_t(seconds * kRate));
    for (size_t i = 0; i < n; ++i) {
        float k = float(i) / float(n);
        p[i] *= k;
        p[p.size() - 1 - i] *= k;
    }
}

void fadeOut(Pcm& p, double seconds) {
    size_t n = std::min(p.size(), size_t(seconds * kRate));
    size_t first = p.size() - n;
    for (size_t i = 0; i < n; ++i) {
        // A raised-cosine curve ends in true silence with no corner at either end.
        double k = 0.5 + 0.5 * std::cos(M_PI * double(i + 1) / double(n));
        p[first + i] *= float(k);
    }
}

// The highest RMS of any window, as a linear amplitude and not in dB; a steady 0.5 gives 0.5. A
// buffer shorter than the window is measured over its own length. Each step adds the newest square
// and drops the oldest.
double loudness(const Pcm& p) {
    if (p.empty()) return 0;
    size_t w = std::min(p.size(), size_t(kLoudnessWindow * kRate));
    double sum = 0;
    for (size_t i = 0; i < w; ++i) sum += double(p[i]) * p[i];
    double best = sum;
    for (size_t i = w; i < p.size(); ++i) {
        sum += double(p[i]) * p[i] - double(p[i - w]) * p[i - w];
        best = std::max(best, sum);
    }
    return std::sqrt(std::max(0.0, best) / double(w));
}

void limit(Pcm& p, double ceiling) {
    if (p.empty()) return;
    const size_t n = p.size();
    const long half = long(0.003 * kRate);
    std::vector<double> need(n), low(n);
    for (size_t i = 0; i < n; ++i) {
        double a = std::abs(double(p[i]));
        // With a ceiling of 0.75, a sample of 1.5 needs a gain of 0.5.
        need[i] = a > ceiling ? ceiling / a : 1.0;
    }
    // The least gain within +-half of every sample, then a moving average of the same width:
    // every averaged window holds the sample itself, so the result never exceeds its own need.
    for (size_t i = 0; i < n; ++i) {
        double m = 1.0;
        for (long j = std::max(0L, long(i) - half); j <= std::min(long(n) - 1, long(i) + half); ++j)
            m = std::min(m, need[size_t(j)]);
        low[i] = m;
    }
    for (size_t i = 0; i < n; ++i) {
        long a = long(i) - half, b = long(i) + half;
        double sum = 0;
        for (long j = a; j <= b; ++j) sum += (j < 0 || j >= long(n)) ? 1.0 : low[size_t(j)];
        // Places beyond the buffer count as gain 1, which near the ends can lift the average above
        // what the sample needs; the min holds it to the ceiling there.
        double g = std::min(sum / double(b - a + 1), need[i]);
        p[i] = float(p[i] * g);
    }
}

// Limiting takes back some of the loudness the gain added, so the pair is repeated to close in on
// target. The limiter runs last, so the ceiling holds even when target is not reached. Silence is
// left as it is.
void levelTo(Pcm& p, double target, double ceiling) {
    for (int round = 0; round < 4; ++round) {
        double l = loudness(p);
        if (l <= 0) return;
        float k = float(target / l);
        for (auto& v : p) v *= k;
        limit(p, ceiling);
    }
}

namespace {
// One second-order section, run over a buffer in place.
void biquad(std::vector<double>& x, double b0, double b1, double b2, double a1, double a2) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
        double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values move first, and v is saved before the output overwrites it in the
        // buffer.
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}
}  // namespace

// Works on a filtered copy, so p is unchanged. Unlike loudness, the window stays 0.4 s for short
// sounds: 0.2 s at a steady filtered 0.4 gives about 0.28, because the rest counts as silence.
double weightedLoudness(const Pcm& p) {
    if (p.empty()) return 0;
    std::vector<double> x(p.begin(), p.end());
    // The head's high shelf, then the revised low-frequency B high-pass, at kRate.
    {
        const double g = 3.999843853973347, q = 0.7071752369554196, f0 = 1681.974450955533;
        double k = std::tan(M_PI * f0 / kRate), vh = std::pow(10.0, g / 20),
               vb = std::pow(vh, 0.4996667741545416);
        double a0 = 1 + k / q + k * k;
        biquad(x, (vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
               2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0);
    }
    {
        const double q = 0.5003270373238773, f0 = 38.13547087602444;
        double k = std::tan(M_PI * f0 / kRate), a0 = 1 + k / q + k * k;
        biquad(x, 1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0);
    }
    const size_t w = size_t(0.4 * kRate);
    double sum = 0;
    for (size_t i = 0; i < w && i < x.size(); ++i) sum += x[i] * x[i];
    double best = sum;
    for (size_t i = w; i < x.size(); ++i) {
        sum += x[i] * x[i] - x[i - w] * x[i - w];
        best = std::max(best, sum);
    }
    return std::sqrt(std::max(0.0, best) / double(w));
}

// The same rounds as levelTo, measured by weightedLoudness, so target must be a linear amplitude
// on that scale.
void levelWeightedTo(Pcm& p, double target, double ceiling) {
    for (int round = 0; round < 4; ++round) {
        double l = weightedLoudness(p);
        if (l <= 0) return;
        float k = float(target / l);
        for (auto& v : p) v *= k;
        limit(p, ceiling);
    }
}

}  // namespace assetgen::synth

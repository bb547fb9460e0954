#include "Sounds.h"

#include <cmath>

namespace assetgen {

using namespace assetgen::synth;

namespace {

// Notes mixed in without wrap lose whatever runs past this length, so the duration has to cover
// the end of the last note.
Pcm buffer(double seconds) { return Pcm(size_t(seconds * kRate), 0.f); }

// Amplitude, not power, hence the 20: -16.5 dB gives about 0.150 and -13.5 dB about 0.211.
double dbToAmp(double db) { return std::pow(10.0, db / 20); }

// Every effect leaves here at the same loudness, so no sound jumps out of the mix.
Pcm finish(Pcm p) {
    // Fading comes first so that levelTo() measures the sound as it will be heard; its limiter
    // runs last and settles the peak.
    fadeEnds(p, 0.004);
    levelTo(p, dbToAmp(kEffectLoudnessDb), kSoundPeak);
    return p;
}

// The animals' calls answer every touch, one after another: they are levelled as a loudness
// meter hears them, so none stands out from the others.
Pcm finishCall(Pcm p) {
    fadeEnds(p, 0.004);
    levelWeightedTo(p, dbToAmp(kCallLoudnessDb), kSoundPeak);
    return p;
}

// A gentle one-pole high-pass: takes out rumble a phone's speaker cannot play anyway.
void highPass(Pcm& p, double hz) {
    const double a = std::exp(-2 * M_PI * hz / kRate);
    double low = 0;
    for (auto& v : p) {
        low = a * low + (1 - a) * v;
        v = float(v - low);
    }
}

Tone tone(double start, double dur, double f0, double f1, double amp, Wave w = Wave::Sine) {
    Tone t;
    t.start = start;
    t.dur = dur;
    t.f0 = f0;
    t.f1 = f1;
    t.amp = amp;
    t.wave = w;
    return t;
}

// --- touch calls, one voice per animal ---

Pcm pandaCall() {  // a soft hum-bleat, high enough for a phone's speaker
    Pcm p = buffer(0.32);
    Tone t = tone(0, 0.3, 440, 370, 0.6, Wave::Triangle);
    t.harmonics = 0.5;
    t.vibDepth = 0.03;
    t.vibRate = 9;
    t.release = 0.12;
    addTone(p, t);
    return finishCall(p);
}

Pcm monkeyCall() {  // two quick rising "ook"s
    Pcm p = buffer(0.34);
    for (int k = 0; k < 2; ++k) {
        Tone t = tone(k * 0.15, 0.13, 480, 820, 0.6, Wave::Triangle);
        t.harmonics = 0.6;
        t.release = 0.05;
        addTone(p, t);
    }
    return finishCall(p);
}

Pcm catCall() {  // a small meow: up, then down
    Pcm p = buffer(0.42);
    Tone a = tone(0, 0.16, 560, 880, 0.5, Wave::Saw);
    a.attack = 0.03;
    a.release = 0.01;
    Tone b = tone(0.16, 0.24, 880, 520, 0.5, Wave::Saw);
    b.attack = 0.005;
    b.release = 0.12;
    addTone(p, a);
    addTone(p, b);
    // The saw is bright; a gentle low-pass by averaging keeps it cute.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = p.size() - 1; i > 0; --i) p[i] = 0.5f * (p[i] + p[i - 1]);
    return finishCall(p);
}

Pcm birdCall() {  // three fast high chirps
    Pcm p = buffer(0.3);
    for (int k = 0; k < 3; ++k) {
        Tone t = tone(k * 0.085, 0.06, 1700 + k * 150, 2500 + k * 150, 0.5);
        t.release = 0.02;
        addTone(p, t);
    }
    return finishCall(p);
}

Pcm rabbitCall() {  // a squeak and a soft thump
    Pcm p = buffer(0.26);
    Tone t = tone(0, 0.1, 1400, 1900, 0.6);
    t.release = 0.03;
    addTone(p, t);
    // The thump is a knock a phone can play, not a sub-bass one.
    Tone thump = tone(0.1, 0.12, 420, 220, 0.45, Wave::Triangle);
    thump.release = 0.06;
    addTone(p, thump);
    return finishCall(p);
}

Pcm bearCall() {  // a low friendly growl
    Pcm p = buffer(0.45);
    Tone t = tone(0, 0.42, 210, 165, 0.6, Wave::Saw);
    t.vibDepth = 0.05;
    t.vibRate = 28;
    t.attack = 0.04;
    t.release = 0.15;
    addTone(p, t);
    addNoise(p, 0, 0.4, 0.3, 900, 500, 0.03, 0.15, 61);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = p.size() - 1; i > 0; --i) p[i] = 0.5f * (p[i] + p[i - 1]);
    return finishCall(p);
}

Pcm pigCall() {  // a nasal oink
    Pcm p = buffer(0.3);
    Tone t = tone(0, 0.26, 330, 270, 0.6, Wave::Square);
    t.vibDepth = 0.08;
    t.vibRate = 35;
    t.attack = 0.01;
    t.release = 0.08;
    addTone(p, t);
    for (size_t i = p.size() - 1; i > 0; --i) p[i] = 0.5f * (p[i] + p[i - 1]);
    return finishCall(p);
}

// --- board and menu effects ---

Pcm explosion(double seconds, double body, uint32_t seed) {
    Pcm p = buffer(seconds);
    addNoise(p, 0, seconds, 0.9, 3000, 450, 0.002, seconds * 0.6, seed);
    addTone(p, tone(0, seconds * 0.6, body, body * 0.45, 0.35));
    // The crack a phone's speaker carries: the boom alone is below what it plays.
    Tone crack = tone(0, seconds * 0.35, 620, 260, 0.6, Wave::Triangle);
    crack.harmonics = 0.5;
    crack.release = seconds * 0.25;
    addTone(p, crack);
    return finish(p);
}

Pcm click() {
    Pcm p = buffer(0.4);
    addNoise(p, 0, 0.03, 0.6, 6000, 3000, 0.001, 0.02, 3);
    addBell(p, 0.02, midi(79), 0.3, 0.5);
    addBell(p, 0.1, midi(84), 0.3, 0.5);
    return finish(p);
}

Pcm dropCrash() {
    Pcm p = buffer(0.28);
    addTone(p, tone(0, 0.22, 110, 50, 0.2));
    // A wooden knock on top of the thud, so it lands on a phone too.
    Tone knock = tone(0, 0.18, 700, 430, 0.9, Wave::Triangle);
    knock.harmonics = 0.4;
    knock.release = 0.1;
    addTone(p, knock);
    addNoise(p, 0, 0.12, 0.6, 2500, 600, 0.001, 0.08, 9);
    return finish(p);
}

Pcm dropWhoosh() {
    Pcm p = buffer(0.32);
    addNoise(p, 0, 0.3, 0.7, 600, 3500, 0.08, 0.12, 10);
    Tone t = tone(0, 0.3, 820, 320, 0.25);
    t.attack = 0.05;
    addTone(p, t);
    return finish(p);
}

Pcm fireWhoosh() {
    Pcm p = buffer(0.9);
    addNoise(p, 0, 0.85, 0.9, 300, 2500, 0.15, 0.4, 12);
    // Crackles.
    for (int k = 0; k < 9; ++k) addNoise(p, 0.08 + k * 0.085, 0.015, 0.5, 5000, 4000, 0.001, 0.01, 100 + k);
    return finish(p);
}

// Chimes rise with the size of the group: more notes, higher.
Pcm chime(const std::vector<int>& notes, double step, double ring) {
    // One step per note plus the ring leaves a short silence behind the last bell: four notes at
    // 0.07 s with a 0.45 s ring make 0.78 s, and the last bell, starting at 0.21 s, ends at 0.66
    // s.
    Pcm p = buffer(step * notes.size() + ring + 0.05);
    for (size_t k = 0; k < notes.size(); ++k) addBell(p, k * step, midi(notes[k]), ring, 0.5);
    return finish(p);
}

Pcm zap() {
    Pcm p = buffer(0.75);
    Tone t = tone(0, 0.6, 2200, 90, 0.5, Wave::Saw);
    t.vibDepth = 0.2;
    t.vibRate = 60;
    t.release = 0.2;
    addTone(p, t);
    addNoise(p, 0, 0.7, 0.6, 8000, 800, 0.001, 0.4, 13);
    return finish(p);
}

Pcm losePoint() {
    Pcm p = buffer(0.5);
    addTone(p, tone(0, 0.18, midi(79), midi(79), 0.5, Wave::Triangle));
    addTone(p, tone(0.2, 0.28, midi(74), midi(72), 0.5, Wave::Triangle));
    return finish(p);
}

Pcm loseJingle() {
    // A descending little tune that ends low and slow.
    Pcm p = buffer(2.8);
    const int notes[] = {72, 71, 69, 67, 64, 60};
    double t = 0;
    for (int k = 0; k < 6; ++k) {
        double d = k < 5 ? 0.2 : 0.8;
        addPluck(p, t, midi(notes[k]), d + 0.25, 0.6, 40 + k);
        addTone(p, tone(t, d, midi(notes[k] - 12), midi(notes[k] - 12), 0.12, Wave::Triangle));
        t += d + 0.03;
    }
    reverb(p, 0.25, false);
    // The last note and its echo die away to silence rather than stop.
    fadeOut(p, 1.0);
    return finish(p);
}

Pcm pauseBlip() {
    Pcm p = buffer(0.24);
    addTone(p, tone(0, 0.09, midi(76), midi(76), 0.5, Wave::Triangle));
    addTone(p, tone(0.11, 0.11, midi(71), midi(71), 0.5, Wave::Triangle));
    return finish(p);
}

Pcm pop(double seconds, double f) {
    Pcm p = buffer(seconds);
    Tone t = tone(0, seconds * 0.7, f, f * 0.6, 0.8, Wave::Triangle);
    t.harmonics = 0.6;
    t.release = seconds * 0.5;
    addTone(p, t);
    addNoise(p, 0, seconds * 0.5, 0.4, 4000, 800, 0.001, seconds * 0.3, uint32_t(f));
    return finish(p);
}

Pcm stormSound() {
    Pcm p = buffer(2.4);
    // Wind in the band a phone plays, over a faint rumble.
    addNoise(p, 0, 2.4, 0.8, 600, 1600, 0.4, 0.8, 14);
    addNoise(p, 0.3, 1.9, 0.5, 1800, 700, 0.5, 0.8, 15);
    addTone(p, tone(0, 2.3, 55, 40, 0.1));
    // Slow gusts.
    for (size_t i = 0; i < p.size(); ++i) p[i] *= float(0.7 + 0.3 * std::sin(2 * M_PI * 1.3 * i / kRate));
    highPass(p, 250);
    return finish(p);
}

Pcm unlockSound() {
    Pcm p = buffer(0.5);
    addNoise(p, 0, 0.02, 0.7, 7000, 5000, 0.001, 0.01, 16);
    addNoise(p, 0.06, 0.02, 0.6, 6000, 4000, 0.001, 0.01, 17);
    addBell(p, 0.08, midi(84), 0.35, 0.45);
    addBell(p, 0.16, midi(91), 0.3, 0.35);
    return finish(p);
}

Pcm warningBeep() {
    Pcm p = buffer(0.62);
    for (int k = 0; k < 2; ++k) {
        Tone t = tone(k * 0.3, 0.2, 880, 880, 0.5, Wave::Square);
        t.release = 0.02;
        addTone(p, t);
    }
    return finish(p);
}

// --- music ---

struct Song {
    double bpm;
    int bars;
    int root;                 // MIDI note of the key
    // At least one entry is needed, as renderSong() takes the bar number modulo the size.
    std::vector<int> chords;  // scale-degree roots, one per bar, repeating
    bool minor;
    // Must not be zero: the generator in renderSong() only shifts and XORs this value, and zero
    // would stay zero.
    uint32_t seed;
    double drive;  // 0 calm .. 1 busy
};

int scaleNote(int root, int degree, bool minor) {
    // Pentatonic scales keep any melody note consonant with the chords.
    static const int major[] = {0, 2, 4, 7, 9};
    static const int minorP[] = {0, 3, 5, 7, 10};
    const int* s = minor ? minorP : major;
    // Rounds the octave down for negative degrees too, so idx stays within 0 to 4. Degree 7 gives
    // octave 1, index 2; degree -1 gives octave -1, index 4, which in major is the root minus 3
    // semitones.
    int oct = degree >= 0 ? degree / 5 : -((-degree + 4) / 5);
    int idx = degree - oct * 5;
    return root + oct * 12 + s[idx];
}

Pcm renderSong(const Song& song) {
    const double beat = 60.0 / song.bpm;
    const double barLen = 4 * beat;
    const double total = song.bars * barLen;
    Pcm p(size_t(std::lround(total * kRate)), 0.f);
    uint32_t rs = song.seed;
    auto rnd = [&rs]() {
        rs ^= rs << 13;
        rs ^= rs >> 17;
        rs ^= rs << 5;
        return (rs & 0xffff) / 65536.0;
    };
    // A two-bar motif, varied on repeats, gives the tune a shape.
    std::vector<std::pair<int, double>> motif;
    double acc = 0;
    int deg = 5;
    while (acc < 8 - 1e-9) {
        double len = rnd() < 0.3 + 0.3 * song.drive ? 0.5 : (rnd() < 0.7 ? 1.0 : 1.5);
        len = std::min(len, 8 - acc);
        deg = std::max(2, std::min(9, deg + int(std::lround((rnd() - 0.5) * 4))));
        motif.emplace_back(deg, len);
        acc += len;
    }
    for (int bar = 0; bar < song.bars; ++bar) {
        double t0 = bar * barLen;
        int chordDeg = song.chords[size_t(bar) % song.chords.size()];
        int chordRoot = scaleNote(song.root, chordDeg, song.minor);
        // Bass on beats 1 and 3.
        for (int b : {0, 2}) {
            Tone t = tone(t0 + b * beat, beat * 1.6, midi(chordRoot - 24), midi(chordRoot - 24), 0.32,
                          Wave::Triangle);
            t.release = beat * 0.6;
            addTone(p, t, true);
        }
        // Zither arpeggio in eighths.
        for (int e = 0; e < 8; ++e) {
            if (song.drive < 0.5 && e % 2 == 1 && rnd() < 0.5) continue;
            int note = scaleNote(chordRoot - 12 + 0, (e * 2) % 6, song.minor);
            addPluck(p, t0 + e * beat / 2, midi(note + 12), beat * 1.5, 0.2, song.seed + bar * 8 + e, true);
        }
        // Melody: the motif in even bar pairs, a variation in odd ones, rests in every fourth pair.
        // The last pair never rests, so the loop's end leads back into its start at full voice.
        if ((bar / 2) % 4 != 3 || song.drive > 0.7 || bar >= song.bars - 2) {
            double mt = 0;
            int half = bar % 2;
            for (const auto& [d, len] : motif) {
                if (mt >= half * 4 && mt < half * 4 + 4) {
                    int dd = d + (((bar / 2) % 2) ? (rnd() < 0.5 ? 1 : -1) : 0);
                    double start = t0 + (mt - half * 4) * beat;
                    addFlute(p, start, midi(scaleNote(song.root + 12, dd, song.minor)), len * beat * 0.95,
                             0.28, song.seed + uint32_t(bar * 31 + int(mt * 2)), true);
                }
                mt += len;
            }
        }
        // Wood-block percussion.
        for (int e = 0; e < 8; ++e) {
            bool on = (e % 2 == 0) || (song.drive > 0.4 && rnd() < song.drive * 0.6);
            if (!on) continue;
            double amp = e % 4 == 0 ? 0.28 : 0.16;
            addTone(p, tone(t0 + e * beat / 2, 0.05, e % 4 == 0 ? 820 : 1150, e % 4 == 0 ? 700 : 1000, amp),
                    true);
            if (song.drive > 0.3)
                addNoise(p, t0 + e * beat / 2 + beat / 4, 0.04, 0.06 + 0.05 * song.drive, 9000, 7000, 0.002,
                         0.03, song.seed + 900 + bar * 8 + e, true);
        }
    }
    // A pick-up into the top of the loop: a flute note on the last off-beat that holds across
    // the wrap, and the bass walking up to the root, so the end flows into the start.
    addFlute(p, total - beat / 2, midi(scaleNote(song.root + 12, 5, song.minor)), beat * 0.9, 0.24,
             song.seed + 7, true);
    Tone walk = tone(total - beat, beat * 1.2, midi(scaleNote(song.root - 24, -1, song.minor)),
                     midi(song.root - 24), 0.3, Wave::Triangle);
    walk.release = beat * 0.5;
    addTone(p, walk, true);
    reverb(p, 0.22, true);
    normalize(p, kSoundPeak);
    // The music sits well under the effects, so every move is heard over it.
    levelWeightedTo(p, dbToAmp(kMusicLoudnessDb), kSoundPeak);
    return p;
}

// A reward effect: a little louder than the rest.
SoundSpec reward(const char* file, const std::function<Pcm()>& render) {
    return {file, false,
            [render] {
                Pcm p = render();
                levelTo(p, dbToAmp(kRewardLoudnessDb), kSoundPeak);
                return p;
            },
            true};
}

}  // namespace

std::vector<SoundSpec> allSounds() {
    return {
        {"bird1.mp3", false, pandaCall},
        {"bird2.mp3", false, monkeyCall},
        {"bird3.mp3", false, catCall},
        {"bird4.mp3", false, birdCall},
        {"bird5.mp3", false, rabbitCall},
        {"bird6.mp3", false, bearCall},
        {"bird7.mp3", false, pigCall},
        {"bomb.mp3", false, [] { return explosion(1.0, 70, 1); }},
        {"click_classic.mp3", false, click},
        {"drop_crash.mp3", false, dropCrash},
        {"drop.mp3", false, dropWhoosh},
        reward("five_fire.mp3", fireWhoosh),
        reward("four_merge.mp3",
               [] {
                   return chime({72, 76, 79, 84}, 0.07, 0.45);
               }),
        {"lightning_bomb.mp3", false, zap},
        {"lose_point.mp3", false, losePoint},
        {"lose.mp3", false, loseJingle},
        {"pause.mp3", false, pauseBlip},
        {"point_bomb.mp3", false, [] { return pop(0.22, 820); }},
        reward("six_merge.mp3",
               [] {
                   return chime({72, 76, 79, 84, 88, 91, 96}, 0.06, 0.55);
               }),
        {"strom.mp3", false, stormSound},
        {"three_bomb.mp3", false, [] { return pop(0.32, 640); }},
        reward("three_merge.mp3",
               [] {
                   return chime({67, 72, 76}, 0.08, 0.4);
               }),
        reward("unlock.mp3", unlockSound),
        {"warning_die.mp3", false, warningBeep},
        {"bgm_menu.mp3", true,
         [] {
             return renderSong({84, 16, 62, {0, 3, 4, 0, 5, 3, 1, 4}, false, 101, 0.2});
         }},
        {"bgm_game.mp3", true,
         [] {
             return renderSong({112, 24, 65, {0, 0, 3, 4, 0, 5, 3, 4}, false, 202, 0.55});
         }},
        {"bgm_fight.mp3", true,
         [] {
             return renderSong({132, 32, 57, {0, 3, 4, 2}, true, 303, 0.85});
         }},
    };
}

}  // namespace assetgen

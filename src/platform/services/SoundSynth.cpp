/*
 * Computes sound samples from formulas instead of loading recordings. Effect picks a function of
 * time by name and hands it to Render, which samples it, fades its edges and scales it to a set
 * peak; the melodic effects build that function from Notes. The music comes from a score built
 * once, and RenderMusic fills any stretch of the loop without keeping state between calls, so it
 * can be rendered in pieces. An unknown effect name or a sample rate out of range yields no
 * samples.
 */
#include "platform/services/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/constants.hpp>

namespace cellkeep::platform {

namespace {

constexpr float TAU = glm::two_pi<float>();
constexpr float EDGE_SECONDS = 0.003f; // fade in and out so that no sound starts or ends with a click

// A small deterministic noise source (the same sound every run).
class Noise {
public:
    // A 64-bit linear congruential generator that wraps modulo 2^64. The upper 32 bits are used
    // because the low bits of such a generator repeat quickly; dividing by 2^31 brings them to -1
    // to 1.
    float Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return float(int32_t(state >> 32)) / 2147483648.0f;
    }

private:
    uint64_t state = 0x9E3779B97F4A7C15ull;
};

// Phases here count cycles, not radians, and must not be negative: 2.25 has the fraction 0.25 and
// gives 1, while 2.75 gives -1.
float Square(float phase) {
    return std::fmod(phase, 1.0f) < 0.5f ? 1.0f : -1.0f;
}
// Starts at its peak: 1 at phase 0, 0 at 0.25 and -1 at 0.5.
float Triangle(float phase) {
    const float p = std::fmod(phase, 1.0f);
    return 4.0f * std::abs(p - 0.5f) - 1.0f;
}
float Saw(float phase) {
    return 2.0f * std::fmod(phase, 1.0f) - 1.0f;
}

// Renders seconds of sound from a function of (time, duration) into samples, with edge fades, then
// scales it so that its peak is peak. The functions are templates, not std::function: a sound
// evaluates them for every sample.
template <class F> std::vector<float> Render(int rate, float seconds, float peak, F&& f) {
    const size_t n = size_t(seconds * float(rate));
    std::vector<float> out(n);
    float highest = 0.0f;
    // f runs once per sample in time order; functions that hold noise or the tesla gate keep state
    // between calls and rely on this.
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(rate);
        // The gain is 0 at the first sample, one half after 1.5 ms and 1 from 3 ms on, and falls
        // the same way towards the end.
        const float edge = std::min({1.0f, t / EDGE_SECONDS, (seconds - t) / EDGE_SECONDS});
        out[i] = f(t, seconds) * std::max(edge, 0.0f);
        highest = std::max(highest, std::abs(out[i]));
    }
    // Silence stays silence; scaling it would divide by zero.
    if (highest > 0.0f) {
        for (float& s : out) {
            s *= peak / highest;
        }
    }
    return out;
}

float Decay(float t, float rate) {
    return std::exp(-t * rate);
}

// A tone whose pitch slides exponentially from f0 to f1 over the duration; phase integrated exactly.
float SlidePhase(float t, float duration, float f0, float f1) {
    // Pitch is f0 * e^(k * t), so both frequencies must be positive. From 950 to 260 Hz in 0.12 s,
    // k is about -10.8 and the phase ends near 63.9 cycles. With equal frequencies k is 0 and the
    // quotient would be 0 / 0, hence the plain f0 * t.
    const float k = std::log(f1 / f0) / duration;
    return std::abs(k) < 1e-6f ? f0 * t : f0 * (std::exp(k * t) - 1.0f) / k;
}

// Notes one after another: each (frequency, start, length) played with voice(phase, time in note).
struct Note {
    float Frequency, Start, Length;
};
template <class Voice> float Notes(const Note* notes, size_t count, float t, Voice&& voice) {
    float s = 0.0f;
    for (const Note* it = notes; it != notes + count; ++it) {
        const Note& n = *it;
        // A note includes its start but not its end, and notes that overlap are added together.
        if (t >= n.Start && t < n.Start + n.Length) {
            const float local = t - n.Start;
            // Fades the last 10 ms, so a note cut off in mid-wave does not click.
            const float fade = std::min(1.0f, (n.Start + n.Length - t) / 0.01f);
            s += voice(n.Frequency * local, local) * fade;
        }
    }
    return s;
}

template <class Voice> float Notes(const std::vector<Note>& notes, float t, Voice&& voice) {
    return Notes(notes.data(), notes.size(), t, voice);
}

// Equal temperament around note 69 at 440 Hz, where 12 steps double the frequency: 81 gives 880 Hz
// and 57 gives 220 Hz.
float Midi(int note) {
    return 440.0f * std::exp2(float(note - 69) / 12.0f);
}

} // namespace

const std::vector<std::string>& SoundSynth::Names() {
    static const std::vector<std::string> names = {
        "shot",       "hit", "slow_zap", "tesla", "buy",       "merge",        "coin",
        "heart_lost", "win", "lose",     "click", "countdown", "countdown_go", "boss_warning"};
    return names;
}

std::vector<float> SoundSynth::Effect(std::string_view name, int rate) {
    if (rate < MIN_SAMPLE_RATE || rate > MAX_SAMPLE_RATE) {
        return {};
    }
    // Starts from the same state on each call, so an effect comes out identical every time.
    Noise noise;
    if (name == "shot") {
        return Render(rate, 0.12f, 0.5f, [&](float t, float d) {
            return (0.6f * Square(SlidePhase(t, d, 950.0f, 260.0f)) + 0.4f * noise.Next()) * Decay(t, 30.0f);
        });
    }
    if (name == "hit") {
        return Render(rate, 0.14f, 0.6f, [&](float t, float d) {
            const float body = std::sin(TAU * SlidePhase(t, d, 200.0f, 55.0f)) * Decay(t, 22.0f);
            return body + 0.5f * noise.Next() * Decay(t, 90.0f);
        });
    }
    if (name == "slow_zap") {
        return Render(rate, 0.4f, 0.45f, [&](float t, float) {
            const float wobble = 700.0f + 120.0f * std::sin(TAU * 18.0f * t);
            const float shimmer = std::sin(TAU * wobble * t) + 0.3f * std::sin(TAU * 2.01f * wobble * t);
            return shimmer * Decay(t, 7.0f);
        });
    }
    if (name == "tesla") {
        float gate = 0.0f;
        return Render(rate, 0.32f, 0.5f, [&](float t, float) {
            // Noise exceeds 0.995 about once in 400 samples. The gate then loses 0.15% per sample
            // and halves in roughly 460, which leaves separate bursts over the hum.
            if (noise.Next() > 0.995f) {
                gate = 1.0f; // a new crackle
            }
            gate *= 0.9985f;
            return (0.5f * Saw(110.0f * t) * Decay(t, 5.0f) + gate * noise.Next()) * Decay(t, 4.0f);
        });
    }
    if (name == "buy") {
        return Render(rate, 0.2f, 0.45f, [&](float t, float) {
            // The second note begins 10 ms before the first ends, so it covers the first one's
            // fade and no gap is heard.
            return Notes({{Midi(76), 0.0f, 0.08f}, {Midi(81), 0.07f, 0.13f}}, t,
                         [](float p, float l) { return Triangle(p) * Decay(l, 14.0f); });
        });
    }
    if (name == "merge") {
        return Render(rate, 0.42f, 0.5f, [&](float t, float) {
            return Notes(
                {{Midi(72), 0.0f, 0.1f},
                 {Midi(76), 0.08f, 0.1f},
                 {Midi(79), 0.16f, 0.1f},
                 {Midi(84), 0.24f, 0.18f}},
                t, [](float p, float l) { return (0.7f * Triangle(p) + 0.3f * Square(p)) * Decay(l, 9.0f); });
        });
    }
    if (name == "coin") {
        return Render(rate, 0.32f, 0.4f, [&](float t, float) {
            return Notes({{987.8f, 0.0f, 0.06f}, {1318.5f, 0.06f, 0.26f}}, t,
                         [](float p, float l) { return Square(p) * Decay(l, 11.0f); });
        });
    }
    if (name == "heart_lost") {
        return Render(rate, 0.45f, 0.55f, [&](float t, float d) {
            // Both waves share one phase, which keeps them in step during the slide.
            const float p = SlidePhase(t, d, 440.0f, 180.0f);
            return (0.6f * Square(p) + 0.4f * std::sin(TAU * p)) * Decay(t, 5.0f);
        });
    }
    if (name == "win") {
        return Render(rate, 1.0f, 0.55f, [&](float t, float) {
            // The last two notes start together as a chord and ring until the sound ends at 1 s
            // (0.42 + 0.58).
            return Notes({{Midi(72), 0.0f, 0.15f},
                          {Midi(76), 0.14f, 0.15f},
                          {Midi(79), 0.28f, 0.15f},
                          {Midi(84), 0.42f, 0.58f},
                          {Midi(76), 0.42f, 0.58f}},
                         t, [](float p, float l) { return Triangle(p) * Decay(l, 3.5f); });
        });
    }
    if (name == "lose") {
        return Render(rate, 1.0f, 0.5f, [&](float t, float) {
            return Notes({{Midi(67), 0.0f, 0.22f}, {Midi(63), 0.22f, 0.22f}, {Midi(60), 0.44f, 0.56f}}, t,
                         [](float p, float l) {
                             return (0.6f * Triangle(p) + 0.4f * Square(p) * 0.5f) * Decay(l, 3.0f);
                         });
        });
    }
    if (name == "countdown") {
        // Note 69 is 440 Hz, an octave below the 880 Hz of countdown_go.
        return Render(rate, 0.16f, 0.45f,
                      [&](float t, float) { return std::sin(TAU * Midi(69) * t) * Decay(t, 18.0f); });
    }
    if (name == "countdown_go") {
        return Render(rate, 0.4f, 0.5f, [&](float t, float) {
            return (0.7f * std::sin(TAU * Midi(81) * t) + 0.3f * Triangle(Midi(81) * t)) * Decay(t, 6.0f);
        });
    }
    if (name == "boss_warning") {
        // Two low horn blasts.
        return Render(rate, 0.9f, 0.55f, [&](float t, float) {
            // Both blasts are at 110 Hz (note 45), with 70 ms of silence between 0.38 s and 0.45
            // s.
            return Notes({{Midi(45), 0.0f, 0.38f}, {Midi(45), 0.45f, 0.42f}}, t, [](float p, float l) {
                return (0.6f * Saw(p) + 0.4f * Square(p)) * Decay(l, 2.5f);
            });
        });
    }
    if (name == "click") {
        return Render(rate, 0.035f, 0.35f, [&](float t, float) {
            // The steep decay leaves about 1.5% of the level after 35 ms.
            return (std::sin(TAU * 1800.0f * t) + 0.3f * noise.Next()) * Decay(t, 120.0f);
        });
    }
    return {};
}

namespace {

// Four bars of C, A minor, F, G at 96 beats per minute: a soft triangle arpeggio over a sine bass.
constexpr float MUSIC_BEAT = 60.0f / 96.0f;
// 16 beats of 0.625 s make a loop of 10 s.
constexpr float MUSIC_SECONDS = 16.0f * MUSIC_BEAT;

struct MusicScore {
    std::vector<Note> Arpeggio, Bass;
};

// Built on the first call and shared by later ones; the language runs a function static's
// initialiser once, even with several threads.
const MusicScore& Score() {
    static const MusicScore score = [] {
        MusicScore m;
        // One row per bar with the chord's root first, which the bass relies on.
        const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
        for (int bar = 0; bar < 4; ++bar) {
            const float barStart = float(bar) * 4.0f * MUSIC_BEAT;
            // One note per bar, two octaves below the root.
            m.Bass.push_back({Midi(chords[bar][0] - 24), barStart, 4.0f * MUSIC_BEAT});
            for (int step = 0; step < 8; ++step) {
                const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
                // In the second half of a bar the chord's top tone rises an octave. In the first
                // bar step 2 gives 67 and step 6 gives 79; the 12 added below makes them 79 and
                // 91.
                int note = chords[bar][pattern[step]] + (step >= 4 && pattern[step] == 2 ? 12 : 0);
                m.Arpeggio.push_back(
                    {Midi(note + 12), barStart + float(step) * 0.5f * MUSIC_BEAT, 0.5f * MUSIC_BEAT});
            }
        }
        return m;
    }();
    return score;
}

// The notes that sound at some time in [from, to] seconds, in score order.
void NotesBetween(const std::vector<Note>& notes, float from, float to, std::vector<Note>& out) {
    out.clear();
    for (const Note& n : notes) {
        // Both ends are inclusive, so a note that only touches the stretch is kept too. That costs
        // a little time but adds no sound, since Notes tests each sample's time again.
        if (n.Start <= to && n.Start + n.Length >= from) {
            out.push_back(n);
        }
    }
}

} // namespace

size_t SoundSynth::MusicLoopLength(int rate) {
    if (rate < MIN_SAMPLE_RATE || rate > MAX_SAMPLE_RATE) {
        return 0;
    }
    return size_t(std::lround(MUSIC_SECONDS * float(rate)));
}

void SoundSynth::RenderMusic(int rate, size_t first, std::span<float> out) {
    const size_t length = MusicLoopLength(rate);
    // A bad rate or a start past the loop leaves out untouched.
    if (length == 0 || first >= length) {
        return;
    }
    // Stops at the loop's end without wrapping: with 100 samples left and room for 256, only 100
    // are written, and the caller has to go on from 0.
    const size_t count = std::min(out.size(), length - first);
    if (count == 0) {
        return;
    }
    const MusicScore& score = Score();
    // Only the notes that sound inside this stretch are evaluated per sample; the others would add
    // nothing, so a stretch gives the very samples of the whole loop.
    std::vector<Note> arpeggio, bass;
    const float from = float(first) / float(rate), to = float(first + count) / float(rate);
    NotesBetween(score.Arpeggio, from, to, arpeggio);
    NotesBetween(score.Bass, from, to, bass);
    for (size_t k = 0; k < count; ++k) {
        // Time comes from the position in the loop, not in out, so stretches rendered separately
        // join without a seam.
        const float t = float(first + k) / float(rate);
        // The triangle starts at its peak, so the 4 ms rise is what keeps each note from clicking.
        const float a = Notes(arpeggio, t, [](float p, float l) {
            return Triangle(p) * Decay(l, 6.0f) * std::min(1.0f, l / 0.004f);
        });
        // The level settles towards 60% instead of dying away, which carries the bass through the
        // whole bar.
        const float b = Notes(bass, t, [](float p, float l) {
            return std::sin(TAU * p) * (0.6f + 0.4f * Decay(l, 1.5f)) * std::min(1.0f, l / 0.02f);
        });
        // Fixed gains, because a single stretch cannot know the peak of the whole loop. With one
        // note per part at a time, the sum stays within about 0.52.
        out[k] = 0.22f * a + 0.3f * b;
    }
}

std::vector<float> SoundSynth::MusicLoop(int rate) {
    std::vector<float> out(MusicLoopLength(rate));
    RenderMusic(rate, 0, out);
    return out;
}

} // namespace cellkeep::platform

/*
 * Checks synthesised sounds by measuring their samples, since no reference recordings are
 * involved. Effects are tested for length, loudness, quiet ends and being distinct from one
 * another. The music loop is tested for a smooth seam, and for giving identical samples whether it
 * is rendered whole or in pieces. Unknown names and unsupported rates must give empty results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "platform/services/SoundSynth.h"

using namespace cellkeep::platform;

TEST(SoundSynthTest, EveryEffectIsAudibleBoundedAndStartsAndEndsSilent) {
    for (int rate : {22050, 44100, 48000}) {
        for (const std::string& name : SoundSynth::Names()) {
            const std::vector<float> s = SoundSynth::Effect(name, rate);
            // Sample counts are tied to the rate: an effect lasts more than a hundredth of a
            // second and less than two seconds.
            ASSERT_GT(s.size(), size_t(rate) / 100) << name << " at " << rate;
            EXPECT_LT(s.size(), size_t(rate) * 2) << name;
            float peak = 0.0f;
            double energy = 0.0;
            for (float v : s) {
                ASSERT_TRUE(std::isfinite(v)) << name;
                peak = std::max(peak, std::abs(v));
                energy += double(v) * v;
            }
            EXPECT_LE(peak, 1.0f) << name;
            EXPECT_GT(peak, 0.2f) << name;
            // The root mean square covers the whole sound; the peak alone would accept a single
            // spike in silence.
            EXPECT_GT(std::sqrt(energy / double(s.size())), 0.01) << name << ": barely audible";
            EXPECT_LT(std::abs(s.front()), 0.01f) << name << " starts with a click";
            EXPECT_LT(std::abs(s.back()), 0.01f) << name << " ends with a click";
        }
    }
}

TEST(SoundSynthTest, SameNameSameSamplesAndDistinctSounds) {
    // Exact equality rules out noise drawn from a generator that keeps running between calls.
    EXPECT_EQ(SoundSynth::Effect("tesla", 44100), SoundSynth::Effect("tesla", 44100));
    for (size_t i = 0; i < SoundSynth::Names().size(); ++i) {
        for (size_t j = i + 1; j < SoundSynth::Names().size(); ++j) {
            EXPECT_NE(SoundSynth::Effect(SoundSynth::Names()[i], 22050),
                      SoundSynth::Effect(SoundSynth::Names()[j], 22050))
                << SoundSynth::Names()[i] << " and " << SoundSynth::Names()[j];
        }
    }
}

TEST(SoundSynthTest, UnknownNamesAndRatesGiveNothing) {
    EXPECT_TRUE(SoundSynth::Effect("kazoo", 44100).empty());
    EXPECT_TRUE(SoundSynth::Effect("shot", SoundSynth::MIN_SAMPLE_RATE - 1).empty());
    EXPECT_TRUE(SoundSynth::Effect("shot", SoundSynth::MAX_SAMPLE_RATE + 1).empty());
    EXPECT_TRUE(SoundSynth::MusicLoop(0).empty());
}

TEST(SoundSynthTest, MusicLoopRepeatsWithoutAJump) {
    const int rate = 22050;
    const std::vector<float> music = SoundSynth::MusicLoop(rate);
    ASSERT_GT(music.size(), size_t(rate) * 4);
    float peak = 0.0f, largestStep = 0.0f;
    for (size_t i = 0; i < music.size(); ++i) {
        peak = std::max(peak, std::abs(music[i]));
        // The modulo pairs the last sample with the first, as playback does when the loop repeats.
        largestStep = std::max(largestStep, std::abs(music[(i + 1) % music.size()] - music[i]));
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.1f);
    // The seam from the last sample back to the first is no larger than the steps inside the loop.
    EXPECT_LE(std::abs(music.front() - music.back()), largestStep);
    EXPECT_LT(std::abs(music.front() - music.back()), 0.05f);
}

// A player synthesises the loop a stretch at a time, as it plays: any cut gives the same samples.
TEST(SoundSynthTest, MusicInStretchesMatchesTheWholeLoop) {
    for (int rate : {SoundSynth::MIN_SAMPLE_RATE, 44100}) {
        const std::vector<float> whole = SoundSynth::MusicLoop(rate);
        ASSERT_EQ(whole.size(), SoundSynth::MusicLoopLength(rate));
        // The sizes run from a few samples to large blocks. 10007 is prime, so its cuts are
        // unlikely to fall in step with any regular pattern in the music.
        for (size_t stretch : {size_t(7), size_t(4096), size_t(10007)}) {
            // The filler lies far outside the range of audio samples, so a sample left unwritten
            // can't pass for a rendered one.
            std::vector<float> pieces(whole.size(), -5.0f);
            for (size_t first = 0; first < pieces.size(); first += stretch) {
                // The last stretch is cut short so that the span never reaches beyond the buffer.
                const size_t n = std::min(stretch, pieces.size() - first);
                SoundSynth::RenderMusic(rate, first, std::span<float>(pieces.data() + first, n));
            }
            // An exact match requires each sample to depend on its position alone, not on where a
            // stretch began.
            EXPECT_EQ(pieces, whole) << rate << " Hz in stretches of " << stretch;
        }
    }
    // Past the end nothing is written; a bad rate has no loop.
    std::vector<float> past(4, -5.0f);
    // The loop's length is the first position past its end. Nothing wraps round to the start
    // there, so a player has to do that itself.
    SoundSynth::RenderMusic(44100, SoundSynth::MusicLoopLength(44100), past);
    EXPECT_EQ(past, std::vector<float>(4, -5.0f));
    EXPECT_EQ(SoundSynth::MusicLoopLength(SoundSynth::MAX_SAMPLE_RATE + 1), 0u);
}

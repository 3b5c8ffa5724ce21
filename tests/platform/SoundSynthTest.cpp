#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/SoundSynth.h"

using namespace cellkeep::platform;

TEST(SoundSynthTest, EveryEffectIsAudibleBoundedAndStartsAndEndsSilent) {
    for (int rate : {22050, 44100, 48000}) {
        for (const std::string& name : SoundSynth::Names()) {
            const std::vector<float> s = SoundSynth::Effect(name, rate);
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
            EXPECT_GT(std::sqrt(energy / double(s.size())), 0.01) << name << ": barely audible";
            EXPECT_LT(std::abs(s.front()), 0.01f) << name << " starts with a click";
            EXPECT_LT(std::abs(s.back()), 0.01f) << name << " ends with a click";
        }
    }
}

TEST(SoundSynthTest, SameNameSameSamplesAndDistinctSounds) {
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
        largestStep = std::max(largestStep, std::abs(music[(i + 1) % music.size()] - music[i]));
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.1f);
    // The seam from the last sample back to the first is no larger than the steps inside the loop.
    EXPECT_LE(std::abs(music.front() - music.back()), largestStep);
    EXPECT_LT(std::abs(music.front() - music.back()), 0.05f);
}

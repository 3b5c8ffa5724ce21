/*
 * Checks a set of emission settings and describes what is wrong in readable messages. Problems
 * goes through the fields in order and appends to one list, with small helpers for the checks that
 * several fields share. Nothing is changed or thrown here; the caller decides what a non-empty
 * list means.
 */
#include "platform/motion/ParticleEmission.h"

#include <cmath>
#include <sstream>

namespace cellkeep::platform {

namespace {

// A stream prints the short form, 2 where std::to_string would give 2.000000.
std::string Describe(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

void CheckNonNegative(std::vector<std::string>& problems, const char* field, float value) {
    // NaN compares false with everything, so value < 0 alone would let it through; isfinite
    // catches it along with the infinities.
    if (!std::isfinite(value) || value < 0.0f) {
        problems.push_back(std::string(field) + ": expected a finite value >= 0, found " + Describe(value));
    }
}

void CheckRange(std::vector<std::string>& problems, const char* field, const FloatRange& range) {
    // The order of the bounds is compared only if neither was reported, so one bad bound does not
    // produce a second message. Min 2 with Max 1 passes both single checks and is reported here.
    const size_t before = problems.size();
    // The joined name is a temporary that lives until the call returns, long enough because the
    // helper copies it into its message.
    CheckNonNegative(problems, (std::string(field) + ".Min").c_str(), range.Min);
    CheckNonNegative(problems, (std::string(field) + ".Max").c_str(), range.Max);
    if (problems.size() == before && range.Min > range.Max) {
        problems.push_back(std::string(field) + ": Min " + Describe(range.Min) + " is above Max " +
                           Describe(range.Max));
    }
}

} // namespace

std::vector<std::string> ParticleEmission::Problems() const {
    std::vector<std::string> problems;
    // Zero is refused here, unlike in the other lengths of time: a cycle must take some time.
    if (!std::isfinite(Duration) || Duration <= 0.0f) {
        problems.push_back("Duration: expected seconds > 0, found " + Describe(Duration));
    }
    if (BurstCount < 0) {
        problems.push_back("BurstCount: expected >= 0, found " + std::to_string(BurstCount));
    }
    CheckNonNegative(problems, "RateOverTime", RateOverTime);
    if (MaxParticles < 0) {
        problems.push_back("MaxParticles: expected >= 0, found " + std::to_string(MaxParticles));
    }
    CheckRange(problems, "StartLifetime", StartLifetime);
    CheckRange(problems, "StartSpeed", StartSpeed);
    CheckRange(problems, "StartSize", StartSize);
    // Only the keys' values are checked, not their order, since keys may be given unsorted.
    for (size_t i = 0; i < ColorOverLife.size(); ++i) {
        const ColorKey& key = ColorOverLife[i];
        const std::string where = "ColorOverLife[" + std::to_string(i) + "]";
        // Written as a negated "inside the range" so that NaN, which fails both comparisons, is
        // reported too.
        if (!(key.Time >= 0.0f && key.Time <= 1.0f)) {
            problems.push_back(where + ".Time: expected a fraction in [0, 1], found " + Describe(key.Time));
        }
        for (int c = 0; c < 4; ++c) {
            if (!(key.Color[c] >= 0.0f && key.Color[c] <= 1.0f)) {
                problems.push_back(where + ".Color: expected channels in [0, 1], found " +
                                   Describe(key.Color[c]));
                // One message per key is enough, even if several channels are out of range.
                break;
            }
        }
    }
    CheckNonNegative(problems, "SizeOverLifeStart", SizeOverLifeStart);
    CheckNonNegative(problems, "SizeOverLifeEnd", SizeOverLifeEnd);
    for (int c = 0; c < 3; ++c) {
        if (!std::isfinite(Gravity[c])) {
            problems.push_back("Gravity: expected finite components, found " + Describe(Gravity[c]));
            break;
        }
    }
    CheckNonNegative(problems, "ShapeRadius", ShapeRadius);
    if (!(ConeAngle >= 0.0f && ConeAngle <= 90.0f)) {
        problems.push_back("ConeAngle: expected degrees in [0, 90], found " + Describe(ConeAngle));
    }
    // As with Gravity, the first bad component stands for the whole field.
    for (int c = 0; c < 3; ++c) {
        if (!std::isfinite(BoxExtents[c]) || BoxExtents[c] < 0.0f) {
            problems.push_back("BoxExtents: expected finite half sizes >= 0, found " +
                               Describe(BoxExtents[c]));
            break;
        }
    }
    return problems;
}

} // namespace cellkeep::platform

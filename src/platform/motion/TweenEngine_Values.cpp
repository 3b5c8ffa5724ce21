// Sections: timelines (tweens, sequences, completion) · start and end values · writing values · shakes.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/motion/TweenEngine.h"

namespace cellkeep::platform {

namespace {

// Tolerance on every time comparison, so that sums of float frame deltas land on their boundaries.
constexpr double EPSILON = 1e-6;

uint64_t SplitMix(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in [0, 1).
float Uniform(uint64_t& state) {
    return float(SplitMix(state) >> 40) / float(1u << 24);
}

glm::quat ToQuat(const glm::vec4& v) {
    return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 FromQuat(const glm::quat& q) {
    return glm::vec4(q.x, q.y, q.z, q.w);
}

} // namespace

// --- Timelines ---

// Brings a tween to `time` seconds since it was created (or since its step began). True when its last cycle
// has completed; the end value is written then.
bool TweenEngine::UpdateTween(Node& n, double time) {
    double u = time - double(n.delay);
    if (u < -EPSILON) {
        return false;
    }
    u = std::max(u, 0.0);
    if (!n.begun) {
        Begin(n);
    }
    const double d = double(n.duration);
    // A tween of zero length plays once even when asked to repeat forever.
    if (d <= 0.0 || (n.loops > 0 && u + EPSILON >= d * double(n.loops))) {
        Apply(n, 1.0f);
        return true;
    }
    const double cycles = std::floor((u + EPSILON) / d);
    const double progress = std::clamp((u - cycles * d) / d, 0.0, 1.0);
    Apply(n, Evaluate(n.ease, float(progress)));
    return false;
}

// Brings a sequence to `time` seconds since its creation. True when its last cycle has completed; false
// also when it died in a callback on the way.
bool TweenEngine::UpdateSequence(uint32_t index, double time) {
    Node& s = nodes[index];
    const uint32_t generation = s.generation;
    const double u = std::max(time - double(s.delay), -1.0);
    if (u < -EPSILON) {
        return false;
    }
    s.begun = true;
    const double length = s.length;
    if (length <= 0.0 || (s.loops > 0 && u + EPSILON >= length * double(s.loops))) {
        return UpdateSteps(index, generation, length + 1.0);
    }
    const int64_t cycle = int64_t(std::floor((u + EPSILON) / length));
    if (cycle > s.cycle) {
        // Finish the cycle that ran (its steps' callbacks fire), then go back to the first cycle's start
        // values. Whole cycles skipped by one long Advance only pass through their end state.
        if (!UpdateSteps(index, generation, length + 1.0)) {
            return false;
        }
        Rewind(s);
        s.cycle = cycle;
    }
    UpdateSteps(index, generation, u - double(cycle) * length);
    return false;
}

bool TweenEngine::UpdateSteps(uint32_t index, uint32_t generation, double localTime) {
    Node& s = nodes[index];
    // Steps cannot be added once the sequence plays, so the step list is stable during callbacks.
    for (size_t i = 0; i < s.steps.size(); ++i) {
        const Step step = s.steps[i];
        Node& child = nodes[step.node];
        if (child.stepDone || !UpdateTween(child, localTime - step.at)) {
            continue;
        }
        child.stepDone = true;
        if (child.onComplete) {
            RunCallback(step.node, true);
            if (s.generation != generation || s.state != State::Running) {
                return false;
            }
        }
    }
    return true;
}

void TweenEngine::Rewind(Node& sequence) {
    // Last step first, so the earliest step that animates a property decides its value at the cycle start.
    for (size_t i = sequence.steps.size(); i-- > 0;) {
        Node& child = nodes[sequence.steps[i].node];
        if (child.begun) {
            Apply(child, 0.0f);
        }
        child.stepDone = false;
    }
}

void TweenEngine::Complete(uint32_t index) {
    Node& n = nodes[index];
    if (n.completing) {
        MarkDead(n); // a callback of the completion asked again: end without a second completion
        return;
    }
    n.completing = true;
    if (n.kind == Kind::Sequence) {
        n.begun = true;
        if (!UpdateSteps(index, n.generation, n.length + 1.0)) {
            return;
        }
    } else {
        if (!n.begun) {
            Begin(n);
        }
        Apply(n, 1.0f);
    }
    FinishRoot(index);
}

void TweenEngine::FinishRoot(uint32_t index) {
    MarkDead(nodes[index]);
    RunCallback(index, false);
}

void TweenEngine::RunCallback(uint32_t index, bool keep) {
    Node& n = nodes[index];
    if (!n.onComplete) {
        return;
    }
    // Moved out while it runs: the callback may replace the node's callback or end the node.
    std::function<void()> callback = std::move(n.onComplete);
    n.onComplete = nullptr;
    const uint32_t generation = n.generation;
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{callbackDepth};
    ++callbackDepth;
    callback();
    if (keep && n.generation == generation && n.state == State::Running && !n.onComplete) {
        n.onComplete = std::move(callback);
    }
}

// --- Start and end values ---

void TweenEngine::Begin(Node& n) {
    switch (n.kind) {
    case Kind::Move:
        n.start = glm::vec4(n.target.position->GetPosition(), 0.0f);
        break;
    case Kind::LocalMove:
        n.start = glm::vec4(n.target.localPosition->GetLocalPosition(), 0.0f);
        break;
    case Kind::AnchoredMove:
        n.start = glm::vec4(n.target.anchored->GetAnchoredPosition(), 0.0f, 0.0f);
        break;
    case Kind::Scale:
    case Kind::ShakeScale:
        n.start = glm::vec4(n.target.scale->GetLocalScale(), 0.0f);
        break;
    case Kind::Rotate:
    case Kind::RotateBy:
    case Kind::ShakeRotation:
        n.start = FromQuat(n.target.rotation->GetLocalRotation());
        break;
    case Kind::Fade:
        n.start = glm::vec4(n.target.alpha->GetAlpha(), 0.0f, 0.0f, 0.0f);
        break;
    case Kind::Sequence:
        break;
    }
    n.begun = true;
    ComputeEnd(n);
}

void TweenEngine::ComputeEnd(Node& n) {
    switch (n.kind) {
    case Kind::Rotate: {
        const glm::quat start = ToQuat(n.start);
        glm::quat end = n.relative ? start * ToQuat(n.given) : ToQuat(n.given);
        if (glm::dot(start, end) < 0.0f) {
            end = -end; // the same rotation, reached along the shorter arc
        }
        n.end = FromQuat(end);
        break;
    }
    case Kind::RotateBy:
    case Kind::ShakeScale:
    case Kind::ShakeRotation:
    case Kind::Sequence:
        n.end = n.start;
        break;
    default:
        n.end = n.relative ? n.start + n.given : n.given;
        break;
    }
}

// --- Writing values ---

void TweenEngine::Apply(Node& n, float eased) {
    const glm::vec4 v = glm::mix(n.start, n.end, eased);
    switch (n.kind) {
    case Kind::Move: {
        glm::vec3 p(v);
        if (n.axes != ALL_AXES) {
            const glm::vec3 current = n.target.position->GetPosition();
            for (int i = 0; i < 3; ++i) {
                p[i] = n.axes & (1 << i) ? p[i] : current[i];
            }
        }
        n.target.position->SetPosition(p);
        break;
    }
    case Kind::LocalMove: {
        glm::vec3 p(v);
        if (n.axes != ALL_AXES) {
            const glm::vec3 current = n.target.localPosition->GetLocalPosition();
            for (int i = 0; i < 3; ++i) {
                p[i] = n.axes & (1 << i) ? p[i] : current[i];
            }
        }
        n.target.localPosition->SetLocalPosition(p);
        break;
    }
    case Kind::AnchoredMove:
        n.target.anchored->SetAnchoredPosition(glm::vec2(v));
        break;
    case Kind::Scale:
        n.target.scale->SetLocalScale(glm::vec3(v));
        break;
    case Kind::Fade:
        n.target.alpha->SetAlpha(std::clamp(v.x, 0.0f, 1.0f));
        break;
    case Kind::Rotate: {
        glm::quat q = eased <= 0.0f   ? ToQuat(n.start)
                      : eased >= 1.0f ? ToQuat(n.end)
                                      : glm::slerp(ToQuat(n.start), ToQuat(n.end), eased);
        n.target.rotation->SetLocalRotation(q);
        break;
    }
    case Kind::RotateBy: {
        const glm::vec3 axis(n.given);
        const glm::quat turn = glm::angleAxis(glm::radians(n.given.w * eased), axis);
        n.target.rotation->SetLocalRotation(eased == 0.0f ? ToQuat(n.start) : ToQuat(n.start) * turn);
        break;
    }
    case Kind::ShakeScale:
        n.target.scale->SetLocalScale(glm::vec3(n.start) + ShakeOffset(n, eased));
        break;
    case Kind::ShakeRotation: {
        const glm::vec3 offset = ShakeOffset(n, eased);
        const glm::quat start = ToQuat(n.start);
        // The rest rotation itself at both ends, not start * identity, so a shake ends exactly where it
        // began.
        const bool atRest = offset == glm::vec3(0.0f);
        n.target.rotation->SetLocalRotation(atRest ? start : start * glm::quat(glm::radians(offset)));
        break;
    }
    case Kind::Sequence:
        break;
    }
}

// --- Shakes ---

glm::vec3 TweenEngine::ShakeOffset(Node& n, float eased) const {
    if (!(eased > 0.0f) || eased >= 1.0f) {
        return glm::vec3(0.0f);
    }
    const float s = eased * float(n.segments);
    const uint32_t k = std::min(uint32_t(s), n.segments - 1);
    if (k != n.shakeK) {
        // Points are pure functions of the seed, so caching the current pair changes nothing but the cost.
        n.shakeFrom = ShakePoint(n, k);
        n.shakeTo = ShakePoint(n, k + 1);
        n.shakeK = k;
    }
    return glm::mix(n.shakeFrom, n.shakeTo, s - float(k));
}

// Offset of the k-th turning point of a shake: 0 at both ends, alternating around the shake's base direction
// in between, each point drawn from the shake's own seed so any frame can be evaluated alone.
glm::vec3 TweenEngine::ShakePoint(const Node& n, uint32_t k) const {
    if (k == 0 || k >= n.segments) {
        return glm::vec3(0.0f);
    }
    uint64_t state = n.seed ^ (uint64_t(k) * 0xD1B54A32D192ED03ull);
    const float z = 2.0f * Uniform(state) - 1.0f;
    const float phi = 6.2831853f * Uniform(state);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const glm::vec3 other(r * std::cos(phi), r * std::sin(phi), z);
    glm::vec3 axis = glm::cross(n.shakeBase, other);
    const float axisLength = glm::length(axis);
    axis = axisLength > 1e-4f ? axis / axisLength : glm::vec3(-n.shakeBase.y, n.shakeBase.x, 0.0f);
    if (glm::length(axis) < 1e-4f) {
        axis = glm::vec3(0.0f, 1.0f, 0.0f);
    }
    const float angle = glm::radians((2.0f * Uniform(state) - 1.0f) * n.randomness);
    glm::vec3 direction = glm::angleAxis(angle, glm::normalize(axis)) * n.shakeBase;
    if (k % 2 == 0) {
        direction = -direction;
    }
    const float decay = n.fadeOut ? float(n.segments - k) / float(n.segments) : 1.0f;
    return direction * n.strength * decay;
}

uint64_t TweenEngine::NextRandom() {
    return SplitMix(randomState);
}

} // namespace cellkeep::platform

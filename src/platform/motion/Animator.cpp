/*
 * Plays keyframed clips in game time. OnStart, Play and SetTrigger pick a clip and go through
 * Start, which notes the clock time and applies the clip at once; OnFrame then applies it again.
 * Evaluate first moves past clips that have ended, then samples each track at ClipTime and writes
 * the result to its target. The position comes from the clock minus clipStart, not from summed
 * frame steps. Sample needs sorted keys, which OnStart provides.
 */
#include "platform/motion/Animator.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/Engine.h"
#include "platform/core/TweenTargets.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_RECORD(AnimationTrack) {
    type.Field("Target", &AnimationTrack::Target);
    type.Field("Property", &AnimationTrack::Property);
    type.Field("Ease", &AnimationTrack::Ease);
    type.Field("Keys", &AnimationTrack::Keys);
}

CELLKEEP_DEFINE_RECORD(AnimationClip) {
    type.Field("Name", &AnimationClip::Name);
    type.Field("Duration", &AnimationClip::Duration);
    type.Field("Loop", &AnimationClip::Loop);
    type.Field("Trigger", &AnimationClip::Trigger);
    type.Field("Next", &AnimationClip::Next);
    type.Field("TimeOffset", &AnimationClip::TimeOffset);
    type.Field("Tracks", &AnimationClip::Tracks);
}

CELLKEEP_DEFINE_COMPONENT(Animator, Component) {
    type.Field("Clips", &Animator::Clips);
    type.Field("DefaultClip", &Animator::DefaultClip);
}

// --- Data ---

void FieldCodec<AnimationKey>::Read(const Json& j, AnimationKey& value, LoadContext& c) {
    if (!j.is_object() || !j.contains("Time") || !j.contains("Value") || j.size() != 2) {
        c.Expected("a key {\"Time\": seconds, \"Value\": [x, y, z] or a number}", j);
    }
    {
        PathScope scope(c, "Time");
        FieldCodec<float>::Read(j["Time"], value.Time, c);
        if (!std::isfinite(value.Time) || value.Time < 0) {
            c.Expected("seconds >= 0", j["Time"]);
        }
    }
    PathScope scope(c, "Value");
    if (j["Value"].is_number()) {
        // A single number fills all three components: 2 becomes (2, 2, 2), which suits a uniform
        // scale as well as alpha, where only x is read.
        value.Value = glm::vec3(j["Value"].get<float>());
    } else {
        FieldCodec<glm::vec3>::Read(j["Value"], value.Value, c);
    }
}

Json FieldCodec<AnimationKey>::Write(const AnimationKey& value, SaveContext&) {
    return Json{{"Time", value.Time}, {"Value", Json::array({value.Value.x, value.Value.y, value.Value.z})}};
}

// --- Evaluation ---

namespace {

// Maps progress t in [0, 1] within a segment to the eased fraction. In-out curves join two
// mirrored halves at 0.5: InOutQuad gives 0.125 at 0.25 and 0.875 at 0.75.
float Ease(AnimationEase e, float t) {
    const float pi = glm::pi<float>();
    switch (e) {
    case AnimationEase::Linear:
        return t;
    case AnimationEase::InQuad:
        return t * t;
    case AnimationEase::OutQuad:
        return t * (2 - t);
    case AnimationEase::InOutQuad:
        return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case AnimationEase::InCubic:
        return t * t * t;
    case AnimationEase::OutCubic:
        return 1 - (1 - t) * (1 - t) * (1 - t);
    case AnimationEase::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    case AnimationEase::InSine:
        return 1 - std::cos(t * pi / 2);
    case AnimationEase::OutSine:
        return std::sin(t * pi / 2);
    case AnimationEase::InOutSine:
        return 0.5f * (1 - std::cos(t * pi));
    }
    return t;
}

// Needs at least one key, sorted by time. Times outside the keyed range hold the first or last
// value, which also guarantees the search below a key on both sides.
glm::vec3 Sample(const AnimationTrack& track, float time) {
    const auto& keys = track.Keys;
    if (time <= keys.front().Time) {
        return keys.front().Value;
    }
    if (time >= keys.back().Time) {
        return keys.back().Value;
    }
    // Finds the first key later than time, so of several keys at one time the last begins the next
    // segment: with keys at 0, 1, 1 and 2, time 1 shows the third key.
    auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                  [](float t, const AnimationKey& k) { return t < k.Time; });
    auto before = after - 1;
    const float span = after->Time - before->Time;
    const float f = span > 0 ? (time - before->Time) / span : 1.0f;
    return glm::mix(before->Value, after->Value, Ease(track.Ease, f));
}

} // namespace

void Animator::OnStart() {
    for (auto& clip : Clips) {
        clip.Duration = std::max(clip.Duration, 1e-4f);
        for (auto& track : clip.Tracks) {
            // Stable, so keys sharing a time keep their data order and can form a jump.
            std::stable_sort(track.Keys.begin(), track.Keys.end(),
                             [](const AnimationKey& a, const AnimationKey& b) { return a.Time < b.Time; });
        }
    }
    // A clip already started through Play or SetTrigger is kept.
    if (current < 0 && !DefaultClip.empty()) {
        Play(DefaultClip);
    }
}

void Animator::OnFrame() {
    Evaluate();
}

void Animator::SetTrigger(const std::string& name) {
    for (size_t i = 0; i < Clips.size(); ++i) {
        // Clips without a trigger are skipped, so an empty name starts nothing; the first match in
        // list order wins and restarts even if it is running.
        if (!Clips[i].Trigger.empty() && Clips[i].Trigger == name) {
            Start(int(i));
            return;
        }
    }
}

void Animator::SetFloat(const std::string& name, float value) {
    floats[name] = value;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = floats.find(name);
    return it == floats.end() ? 0.0f : it->second;
}

bool Animator::Play(const std::string& clipName) {
    for (size_t i = 0; i < Clips.size(); ++i) {
        if (Clips[i].Name == clipName) {
            Start(int(i));
            return true;
        }
    }
    return false;
}

void Animator::Start(int clip) {
    current = clip;
    clipStart = GetEngine().GetClock().Time();
    Evaluate();
}

std::string Animator::CurrentClip() const {
    return current >= 0 ? Clips[size_t(current)].Name : std::string();
}

float Animator::ClipTime() const {
    if (current < 0) {
        return 0.0f;
    }
    const AnimationClip& clip = Clips[size_t(current)];
    const float duration = std::max(clip.Duration, 1e-4f);
    double t = GetEngine().GetClock().Time() - clipStart;
    if (!clip.TimeOffset.empty()) {
        // The parameter is a fraction of the clip: 0.25 in a 2 second clip adds 0.5 seconds.
        t += double(GetFloat(clip.TimeOffset)) * duration;
    }
    if (clip.Loop) {
        // fmod keeps the sign of t, so a negative time needs one duration added: -0.5 in a 2
        // second clip becomes 1.5.
        t = std::fmod(t, double(duration));
        return float(t < 0 ? t + duration : t);
    }
    return float(std::clamp(t, 0.0, double(duration)));
}

Ref<SceneObject> Animator::ResolveTarget(const std::string& path) {
    auto it = targets.find(path);
    // A cached reference counts only while it tests true; otherwise the path is searched again, so
    // a target that appears later can be picked up.
    if (it != targets.end() && it->second) {
        return it->second;
    }
    Ref<SceneObject> found(path.empty() ? &Object() : Object().Find(path));
    targets[path] = found;
    return found;
}

void Animator::Evaluate() {
    if (current < 0) {
        return;
    }
    // A clip that has run out moves on to its next clip, carrying over the time past its end.
    for (int hops = 0; hops < 8; ++hops) {
        const AnimationClip& clip = Clips[size_t(current)];
        const double elapsed = GetEngine().GetClock().Time() - clipStart;
        if (clip.Loop || clip.Next.empty() || elapsed < double(clip.Duration)) {
            break;
        }
        auto next = std::find_if(Clips.begin(), Clips.end(),
                                 [&](const AnimationClip& c) { return c.Name == clip.Next; });
        if (next == Clips.end()) {
            break;
        }
        // Advancing by the duration keeps the overshoot: 0.7 seconds into a 0.5 second clip, the
        // next one starts at 0.2. The limit of eight hops bounds the work when clips name each
        // other in a circle.
        clipStart += double(clip.Duration);
        current = int(next - Clips.begin());
    }
    const AnimationClip& clip = Clips[size_t(current)];
    const float time = ClipTime();
    for (const AnimationTrack& track : clip.Tracks) {
        if (track.Keys.empty()) {
            continue;
        }
        SceneObject* target = ResolveTarget(track.Target).Get();
        if (!target) {
            continue;
        }
        const glm::vec3 v = Sample(track, time);
        Transform& t = target->GetTransform();
        switch (track.Property) {
        case AnimatedProperty::LocalPosition:
            t.SetLocalPosition(v);
            break;
        case AnimatedProperty::LocalScale:
            t.SetLocalScale(v);
            break;
        // Angles are mixed one by one, so keys at 350 and 10 degrees turn back through 180 instead
        // of crossing 0.
        case AnimatedProperty::LocalRotation:
            t.SetLocalRotation(detail::EulerDegrees(v));
            break;
        case AnimatedProperty::Alpha:
            for (auto& c : target->Components()) {
                if (auto* a = dynamic_cast<AlphaTarget*>(c.get())) {
                    a->SetAlpha(v.x);
                    break;
                }
            }
            break;
        }
    }
}

} // namespace cellkeep::platform

#pragma once
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace cellkeep::platform {

// What an animation track drives on its target object.
enum class AnimatedProperty {
    LocalPosition, // [x, y, z]
    LocalScale,    // [x, y, z]
    LocalRotation, // Euler angles [x, y, z] in degrees, interpolated per angle
    Alpha,         // a number: the alpha of the first image, text or canvas group on the target
};

// Easing of each segment between two keys.
enum class AnimationEase {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine
};

// A key: the value at Time seconds into the clip. In data {"Time": 0.5, "Value": [x, y, z] or a number}.
struct AnimationKey {
    float Time = 0.0f;
    glm::vec3 Value{0.0f};
};

// One property of one object, keyed over the clip. Target is a path below the animator's object
// ("" = that object itself, "Body/Leg"), resolved when the clip first plays.
struct AnimationTrack {
    CELLKEEP_RECORD(AnimationTrack);
    std::string Target;
    AnimatedProperty Property = AnimatedProperty::LocalPosition;
    AnimationEase Ease = AnimationEase::Linear;
    std::vector<AnimationKey> Keys; // sorted by time at load
};

// A clip: Duration seconds of tracks. Trigger names the trigger that starts it (empty: none); Loop
// repeats it; Next names the clip that follows when it ends (empty: it holds its last values).
// TimeOffset names a float parameter whose value, times Duration, is added to the clip time (a walk
// cycle offset per creature).
struct AnimationClip {
    CELLKEEP_RECORD(AnimationClip);
    std::string Name;
    float Duration = 1.0f;
    bool Loop = false;
    std::string Trigger;
    std::string Next;
    std::string TimeOffset;
    std::vector<AnimationTrack> Tracks;
};

// Plays small data-defined clips on an object and its children, in game time, every frame (hidden
// objects included in the count of time, but only shown animators apply values). DefaultClip starts
// at start. SetTrigger starts the clip of that trigger from its beginning and applies its first values
// at once; a trigger no clip answers does nothing. Float parameters are named values that clips read.
class Animator : public Component {
    CELLKEEP_REFLECTED(Animator);

public:
    std::vector<AnimationClip> Clips;
    std::string DefaultClip;

    void OnStart() override;
    void OnFrame() override;

    void SetTrigger(const std::string& name);
    void SetFloat(const std::string& name, float value);
    // 0 for a parameter never set.
    float GetFloat(const std::string& name) const;
    // Starts the named clip from its beginning; false when there is no such clip.
    bool Play(const std::string& clipName);
    // The running clip's name, empty when none.
    std::string CurrentClip() const;
    // Seconds into the running clip (offset included, wrapped when looping, held at the end otherwise).
    float ClipTime() const;
    // Applies the running clip's values at the current game time.
    void Evaluate();

private:
    void Start(int clip);
    Ref<SceneObject> ResolveTarget(const std::string& path);
    std::map<std::string, float> floats;
    std::map<std::string, Ref<SceneObject>> targets;
    int current = -1;
    double clipStart = 0.0;
};

template <> struct FieldCodec<AnimationKey> : CopyByAssign<AnimationKey> {
    static void Read(const Json& j, AnimationKey& value, LoadContext& c);
    static Json Write(const AnimationKey& value, SaveContext&);
};

} // namespace cellkeep::platform

CELLKEEP_ENUM_NAMES(cellkeep::platform::AnimatedProperty,
                    {cellkeep::platform::AnimatedProperty::LocalPosition, "LocalPosition"},
                    {cellkeep::platform::AnimatedProperty::LocalScale, "LocalScale"},
                    {cellkeep::platform::AnimatedProperty::LocalRotation, "LocalRotation"},
                    {cellkeep::platform::AnimatedProperty::Alpha, "Alpha"});
CELLKEEP_ENUM_NAMES(cellkeep::platform::AnimationEase, {cellkeep::platform::AnimationEase::Linear, "Linear"},
                    {cellkeep::platform::AnimationEase::InQuad, "InQuad"},
                    {cellkeep::platform::AnimationEase::OutQuad, "OutQuad"},
                    {cellkeep::platform::AnimationEase::InOutQuad, "InOutQuad"},
                    {cellkeep::platform::AnimationEase::InCubic, "InCubic"},
                    {cellkeep::platform::AnimationEase::OutCubic, "OutCubic"},
                    {cellkeep::platform::AnimationEase::InOutCubic, "InOutCubic"},
                    {cellkeep::platform::AnimationEase::InSine, "InSine"},
                    {cellkeep::platform::AnimationEase::OutSine, "OutSine"},
                    {cellkeep::platform::AnimationEase::InOutSine, "InOutSine"});

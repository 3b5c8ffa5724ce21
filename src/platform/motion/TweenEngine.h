#pragma once
// Sections: creating tweens · sequences · advancing · ending · internals.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/TweenTargets.h"
#include "platform/motion/Ease.h"
#include "platform/motion/SequenceHandle.h"
#include "platform/motion/TweenHandle.h"

namespace cellkeep::platform {

// The run's tween engine: animates the small property interfaces of TweenTargets.h over game time.
// One engine per run, advanced once per frame with the frame's game-time delta, after the routines.
//
// Time. Each tween counts its own elapsed time in double precision from the Advance after its creation;
// a tween created before an Advance receives that Advance's whole delta. A step ends at the first Advance
// that brings it within 1 µs of its end, so 60 frames of 1/60 s complete a 1 s tween on the 60th frame.
// A tween or sequence created during Advance (in a callback) first advances on the next Advance.
//
// Start values. A tween reads its start value when it begins: at creation for a tween without delay, when
// its delay has elapsed otherwise, and for a step of a sequence when the sequence reaches the step (not when
// the sequence is built). A repeating tween or sequence keeps the values of its first cycle.
// Several tweens on one property each write it every frame in creation order, so the latest one wins.
//
// Ownership and lifetime. A tween belongs to the object of its target; a sequence to the owner it is
// created with. The scene calls KillObject(id) when it removes an object, before freeing it: every tween
// and sequence owned by the object or animating it ends without completing and without callbacks, and the
// engine never touches its targets again. Until then targets must stay valid.
//
// Callbacks run inside Advance (or inside a completing Kill) and may create, configure and kill tweens and
// sequences, including the one that called them. They must not call Advance (std::logic_error).
//
// Shakes draw their random directions from the engine's own generator (seeded in the constructor or by
// Seed), one draw per shake at its creation, so a run with the same seed and the same calls repeats exactly.
class TweenEngine {
public:
    explicit TweenEngine(uint64_t seed = 1);
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    // Restarts the shake generator.
    void Seed(uint64_t seed);

    // --- Creating tweens (durations in seconds; a negative or NaN duration reads as 0) ---

    // World position to `end`.
    TweenHandle Move(PositionTarget& target, const glm::vec3& end, float duration);
    // One axis of the world position; the other axes stay free for other tweens.
    TweenHandle MoveX(PositionTarget& target, float end, float duration);
    TweenHandle MoveY(PositionTarget& target, float end, float duration);
    TweenHandle MoveZ(PositionTarget& target, float end, float duration);
    // Position relative to the parent, all axes or one.
    TweenHandle LocalMove(LocalPositionTarget& target, const glm::vec3& end, float duration);
    TweenHandle LocalMoveX(LocalPositionTarget& target, float end, float duration);
    TweenHandle LocalMoveY(LocalPositionTarget& target, float end, float duration);
    TweenHandle LocalMoveZ(LocalPositionTarget& target, float end, float duration);
    // Anchored position of an interface rectangle, in reference-canvas units.
    TweenHandle AnchoredMove(AnchoredPositionTarget& target, const glm::vec2& end, float duration);
    // Local scale, uniform or per axis.
    TweenHandle Scale(ScaleTarget& target, float end, float duration);
    TweenHandle Scale(ScaleTarget& target, const glm::vec3& end, float duration);
    // Local rotation to `end` along the shorter arc.
    TweenHandle Rotate(RotationTarget& target, const glm::quat& end, float duration);
    // Local rotation turned by `degrees` about `axis` of the target's own frame (end = start * turn). The
    // angle is interpolated, so turns beyond 180° go the long way as asked. A zero axis turns nothing.
    TweenHandle RotateBy(RotationTarget& target, const glm::vec3& axis, float degrees, float duration);
    // Opacity to `end`, clamped to [0, 1]; the target keeps its colour.
    TweenHandle Fade(AlphaTarget& target, float end, float duration);

    // Shakes: `vibrato` shakes per second (at least 2 in all), each toward a direction that turns by up to
    // `randomness` degrees (0 to 180) from the reverse of the previous one, scaled per axis by `strength`,
    // shrinking linearly to nothing when `fadeOut`. A shake ends exactly at its start value. Default ease
    // Linear.
    TweenHandle ShakeScale(ScaleTarget& target, float duration, const glm::vec3& strength, int vibrato = 10,
                           float randomness = 90.0f, bool fadeOut = true);
    TweenHandle ShakeScale(ScaleTarget& target, float duration, float strength, int vibrato = 10,
                           float randomness = 90.0f, bool fadeOut = true);
    // Rotation shake; `strengthDegrees` are Euler offsets (x, y, z) in degrees applied in the target's frame.
    TweenHandle ShakeRotation(RotationTarget& target, float duration, const glm::vec3& strengthDegrees,
                              int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    TweenHandle ShakeRotation(RotationTarget& target, float duration, float strengthDegrees, int vibrato = 10,
                              float randomness = 90.0f, bool fadeOut = true);

    // --- Sequences ---

    // An empty sequence belonging to `owner` (0: to no object). Fill it before the next Advance.
    SequenceHandle Sequence(ObjectId owner);

    // --- Advancing ---

    // Moves every running tween and sequence on by `seconds` of game time (negative or NaN reads as 0),
    // in creation order, running completion callbacks as they happen. Throws std::logic_error when called
    // from a tween callback.
    void Advance(float seconds);

    // --- Ending ---

    // Kills every tween whose target belongs to `object` and every sequence owned by it or with a step
    // animating it, completing them or not as TweenHandle::Kill. Returns how many were killed.
    size_t KillTweensOf(ObjectId object, bool complete = false);
    // The scene's removal hook: ends everything owned by or animating `object`, without completing and
    // without callbacks. Safe at any time, also from a callback; 0 does nothing.
    void KillObject(ObjectId object);
    // Tweens and sequences running (steps of sequences not counted separately).
    size_t RunningCount() const;

private:
    friend class TweenHandle;
    friend class SequenceHandle;

    enum class Kind : uint8_t {
        Move,
        LocalMove,
        AnchoredMove,
        Scale,
        Rotate,
        RotateBy,
        Fade,
        ShakeScale,
        ShakeRotation,
        Sequence,
    };
    enum class State : uint8_t { Free, Running, Dead };

    static constexpr uint32_t NONE = UINT32_MAX;
    static constexpr uint8_t ALL_AXES = 0b111;

    struct Step {
        uint32_t node;
        double at; // seconds from the start of the sequence's cycle
    };

    union Target {
        PositionTarget* position;
        LocalPositionTarget* localPosition;
        AnchoredPositionTarget* anchored;
        ScaleTarget* scale;
        RotationTarget* rotation;
        AlphaTarget* alpha;
    };

    struct Node {
        Kind kind = Kind::Move;
        State state = State::Free;
        Ease ease = Ease::OutQuad;
        uint8_t axes = ALL_AXES; // moves: which components are written
        bool relative = false;
        bool begun = false;    // start value read (tween) or first advance done (sequence)
        bool advanced = false; // went through an Advance as a root
        bool stepDone = false; // a step that completed in the current cycle of its sequence
        bool completing = false;
        bool fadeOut = true;
        int32_t loops = 1; // negative: forever
        uint32_t generation = 1;
        uint32_t parent = NONE;
        float duration = 0.0f;
        float delay = 0.0f;
        double elapsed = 0.0; // roots: seconds since creation
        Target target{};
        ObjectId owner = 0;
        ObjectId targetId = 0;
        // Values: vectors in xyz (xy, x), quaternions as (x, y, z, w); RotateBy keeps (axis, degrees) in
        // given.
        glm::vec4 given{0.0f};
        glm::vec4 start{0.0f};
        glm::vec4 end{0.0f};
        // Shakes.
        glm::vec3 strength{0.0f};
        glm::vec3 shakeBase{1.0f, 0.0f, 0.0f};
        float randomness = 0.0f;
        uint32_t segments = 2;
        uint64_t seed = 0;
        uint32_t shakeK = UINT32_MAX; // segment whose end points are cached below
        glm::vec3 shakeFrom{0.0f};
        glm::vec3 shakeTo{0.0f};
        // Sequences.
        std::vector<Step> steps;
        double length = 0.0;     // one cycle
        double lastStepAt = 0.0; // where Join places a step
        int64_t cycle = 0;
        std::function<void()> onComplete;
    };

    // --- Internals: nodes and index (TweenEngine.cpp) ---
    uint32_t NewNode(Kind kind);
    TweenHandle NewTween(Kind kind, Target target, ObjectId targetId, const glm::vec4& given, float duration);
    TweenHandle NewShake(Kind kind, Target target, ObjectId targetId, float duration,
                         const glm::vec3& strength, int vibrato, float randomness, bool fadeOut);
    Node* Live(uint32_t index, uint32_t generation);
    const Node* Live(uint32_t index, uint32_t generation) const;
    void MarkDead(Node& node);
    void FreeRoot(uint32_t index);
    void FreeSlot(uint32_t index);
    void Compact();
    void IndexAdd(ObjectId object, uint32_t index);
    void IndexRemove(ObjectId object, uint32_t index);
    template <typename Visit> void ForEachRootOf(ObjectId object, Visit visit);

    // --- Internals: handle operations (TweenEngine.cpp) ---
    void HandleSetEase(uint32_t index, uint32_t generation, Ease ease);
    void HandleSetDelay(uint32_t index, uint32_t generation, float seconds);
    void HandleSetLoops(uint32_t index, uint32_t generation, int count);
    void HandleSetRelative(uint32_t index, uint32_t generation, bool relative);
    void HandleOnComplete(uint32_t index, uint32_t generation, std::function<void()> callback);
    void HandleKill(uint32_t index, uint32_t generation, bool complete);
    void HandleAddStep(uint32_t sequence, uint32_t sequenceGeneration, TweenHandle tween, bool join);
    void HandleAppendInterval(uint32_t sequence, uint32_t sequenceGeneration, float seconds);
    float HandleDuration(uint32_t sequence, uint32_t sequenceGeneration) const;

    // --- Internals: time and values (TweenEngine_Values.cpp) ---
    bool UpdateTween(Node& node, double time);
    bool UpdateSequence(uint32_t index, double time);
    bool UpdateSteps(uint32_t index, uint32_t generation, double localTime);
    void Rewind(Node& sequence);
    void Complete(uint32_t index);
    void FinishRoot(uint32_t index);
    void RunCallback(uint32_t index, bool keep);
    void Begin(Node& node);
    void ComputeEnd(Node& node);
    void Apply(Node& node, float eased);
    glm::vec3 ShakeOffset(Node& node, float eased) const;
    glm::vec3 ShakePoint(const Node& node, uint32_t k) const;
    uint64_t NextRandom();

    std::deque<Node> nodes;       // stable addresses: callbacks may add nodes while one is being updated
    std::vector<uint32_t> active; // roots in creation order, plus stale entries dropped by Compact
    std::vector<uint32_t> freeSlots;
    std::unordered_multimap<ObjectId, uint32_t> byObject; // object -> roots owning or animating it
    uint64_t randomState = 0;
    bool advancing = false;
    int callbackDepth = 0;
};

} // namespace cellkeep::platform

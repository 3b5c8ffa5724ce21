// Sections: construction · creating tweens · sequences · advancing and compaction · ending · index ·
// handle operations. Time and values live in TweenEngine_Values.cpp.
#include "platform/motion/TweenEngine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace cellkeep::platform {

namespace {

// Keeps tweens and sequences as nodes in a slot pool and drives them through their life: creation,
// an optional move into a sequence, advancing, death and reuse of the slot. Handles name a node by
// index and generation, and handle operations go through Live, which rejects a pair whose node has
// died. NewNode lists each node in `active`; Advance walks that list, and killed nodes stay in
// place as Dead until the Compact at its end frees them. `byObject` maps an object to the roots
// that own or animate it, so adding a step to a sequence moves the step's entry to the sequence.
// Delay, loops and steps have to be set up before the Advance that first plays the root or, for a
// step's delay and loops, before it is appended.
float NonNegative(float seconds) {
    return seconds > 0.0f ? seconds : 0.0f;
}

// Keeps 0 out of the cycle: nodes start at generation 1, and UINT32_MAX wraps to 1. NewNode does
// not touch the generation, so this step at death is what makes old handles to a reused slot fail
// in Live.
uint32_t NextGeneration(uint32_t generation) {
    return generation == UINT32_MAX ? 1 : generation + 1;
}

} // namespace

// --- Construction ---

TweenEngine::TweenEngine(uint64_t seed) {
    Seed(seed);
}

// Affects only shakes created afterwards, since a shake stores its own seed when it is created.
void TweenEngine::Seed(uint64_t seed) {
    randomState = seed;
}

// --- Creating tweens ---

uint32_t TweenEngine::NewNode(Kind kind) {
    uint32_t index;
    // A slot enters freeSlots only during Compact, which also drops its entry from `active`. A
    // reused index therefore cannot be listed there twice.
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = uint32_t(nodes.size());
        nodes.emplace_back();
    }
    Node& n = nodes[index];
    // Reset field by field: the steps vector keeps its capacity for the next sequence in this slot.
    n.kind = kind;
    n.state = State::Running;
    n.ease = kind == Kind::ShakeScale || kind == Kind::ShakeRotation ? Ease::Linear : Ease::OutQuad;
    n.axes = ALL_AXES;
    n.relative = false;
    n.begun = false;
    n.advanced = false;
    n.stepDone = false;
    n.completing = false;
    n.fadeOut = true;
    n.loops = 1;
    n.parent = NONE;
    n.duration = 0.0f;
    n.delay = 0.0f;
    n.elapsed = 0.0;
    n.target = Target{};
    n.owner = 0;
    n.targetId = 0;
    n.given = n.start = n.end = glm::vec4(0.0f);
    n.steps.clear();
    n.length = 0.0;
    n.lastStepAt = 0.0;
    n.cycle = 0;
    n.onComplete = nullptr;
    // Every node starts as a root, even one that will become a step. Appending at the back keeps
    // `active` in creation order, which decides which of several tweens on one property writes
    // last.
    active.push_back(index);
    return index;
}

TweenHandle TweenEngine::NewTween(Kind kind, Target target, ObjectId targetId, const glm::vec4& given,
                                  float duration) {
    const uint32_t index = NewNode(kind);
    Node& n = nodes[index];
    n.target = target;
    n.targetId = targetId;
    n.owner = targetId;
    n.given = given;
    n.duration = NonNegative(duration);
    // An object id of 0 is not indexed, so KillTweensOf and KillObject cannot find such a tween;
    // its handle still can.
    IndexAdd(targetId, index);
    // Without delay a tween begins now: it starts from the value the caller sees at this moment.
    Begin(n);
    return TweenHandle(this, index, n.generation);
}

TweenHandle TweenEngine::NewShake(Kind kind, Target target, ObjectId targetId, float duration,
                                  const glm::vec3& strength, int vibrato, float randomness, bool fadeOut) {
    // NewTween has already begun the tween when the shake fields are filled in below, so Begin
    // must not depend on them.
    TweenHandle handle = NewTween(kind, target, targetId, glm::vec4(0.0f), duration);
    Node& n = nodes[handle.index];
    n.strength = strength;
    // The NaN test has to come first, because std::clamp returns NaN unchanged.
    n.randomness = std::clamp(std::isnan(randomness) ? 0.0f : randomness, 0.0f, 180.0f);
    n.fadeOut = fadeOut;
    const double shakes = double(std::max(vibrato, 0)) * double(n.duration);
    // The small addend stops float rounding from losing a shake: 10 per second over 0.7f seconds
    // gives about 6.9999999, which would truncate to 6 but becomes 7 with it. Short or slow shakes
    // are raised to 2 segments, for example 10 per second over 0.05 s.
    n.segments = uint32_t(std::clamp(shakes + 1e-4, 2.0, 100000.0));
    n.seed = NextRandom();
    // UINT32_MAX marks the segment cache as empty. The slot may still hold end points from an
    // earlier shake, which must not be taken for this one's.
    n.shakeK = UINT32_MAX;
    // The base direction is the first draw of the shake's own stream.
    uint64_t s = n.seed;
    // Works on a copy, so n.seed stays as the start of the stream. The top 24 bits divided by 2^24
    // fit a float exactly and give a value from 0 up to but not including 1.
    auto uniform = [&s] {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return float((z ^ (z >> 31)) >> 40) / float(1u << 24);
    };
    // A uniform height z with a uniform angle phi gives directions spread evenly over the unit
    // sphere. r is the radius of the circle at that height, so the vector has length 1; z = 0.6
    // gives r = 0.8.
    const float z = 2.0f * uniform() - 1.0f;
    const float phi = 6.2831853f * uniform();
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    n.shakeBase = glm::vec3(r * std::cos(phi), r * std::sin(phi), z);
    return handle;
}

TweenHandle TweenEngine::Move(PositionTarget& target, const glm::vec3& end, float duration) {
    Target t;
    t.position = &target;
    return NewTween(Kind::Move, t, target.TweenObjectId(), glm::vec4(end, 0.0f), duration);
}

TweenHandle TweenEngine::MoveX(PositionTarget& target, float end, float duration) {
    TweenHandle h = Move(target, glm::vec3(end, 0.0f, 0.0f), duration);
    // Bit 0 is x, bit 1 is y and bit 2 is z. The zeros passed for the other components are only
    // padding, and the mask keeps them from being written to the target. It is set after NewTween
    // has begun the tween, so Begin still sees all axes.
    nodes[h.index].axes = 0b001;
    return h;
}

TweenHandle TweenEngine::MoveY(PositionTarget& target, float end, float duration) {
    TweenHandle h = Move(target, glm::vec3(0.0f, end, 0.0f), duration);
    nodes[h.index].axes = 0b010;
    return h;
}

TweenHandle TweenEngine::MoveZ(PositionTarget& target, float end, float duration) {
    TweenHandle h = Move(target, glm::vec3(0.0f, 0.0f, end), duration);
    nodes[h.index].axes = 0b100;
    return h;
}

TweenHandle TweenEngine::LocalMove(LocalPositionTarget& target, const glm::vec3& end, float duration) {
    Target t;
    t.localPosition = &target;
    return NewTween(Kind::LocalMove, t, target.TweenObjectId(), glm::vec4(end, 0.0f), duration);
}

TweenHandle TweenEngine::LocalMoveX(LocalPositionTarget& target, float end, float duration) {
    TweenHandle h = LocalMove(target, glm::vec3(end, 0.0f, 0.0f), duration);
    nodes[h.index].axes = 0b001;
    return h;
}

TweenHandle TweenEngine::LocalMoveY(LocalPositionTarget& target, float end, float duration) {
    TweenHandle h = LocalMove(target, glm::vec3(0.0f, end, 0.0f), duration);
    nodes[h.index].axes = 0b010;
    return h;
}

TweenHandle TweenEngine::LocalMoveZ(LocalPositionTarget& target, float end, float duration) {
    TweenHandle h = LocalMove(target, glm::vec3(0.0f, 0.0f, end), duration);
    nodes[h.index].axes = 0b100;
    return h;
}

TweenHandle TweenEngine::AnchoredMove(AnchoredPositionTarget& target, const glm::vec2& end, float duration) {
    Target t;
    t.anchored = &target;
    return NewTween(Kind::AnchoredMove, t, target.TweenObjectId(), glm::vec4(end, 0.0f, 0.0f), duration);
}

TweenHandle TweenEngine::Scale(ScaleTarget& target, float end, float duration) {
    return Scale(target, glm::vec3(end), duration);
}

TweenHandle TweenEngine::Scale(ScaleTarget& target, const glm::vec3& end, float duration) {
    Target t;
    t.scale = &target;
    return NewTween(Kind::Scale, t, target.TweenObjectId(), glm::vec4(end, 0.0f), duration);
}

TweenHandle TweenEngine::Rotate(RotationTarget& target, const glm::quat& end, float duration) {
    Target t;
    t.rotation = &target;
    return NewTween(Kind::Rotate, t, target.TweenObjectId(), glm::vec4(end.x, end.y, end.z, end.w), duration);
}

TweenHandle TweenEngine::RotateBy(RotationTarget& target, const glm::vec3& axis, float degrees,
                                  float duration) {
    Target t;
    t.rotation = &target;
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // A NaN in the axis makes the length NaN, which fails the first comparison. Any unusable input
    // becomes a turn of 0 degrees about z, so the tween still runs its duration and completes. A
    // usable axis is normalised: (0, 0, 2) with 90 degrees is stored as (0, 0, 1, 90).
    const bool usable = length > 1e-6f && std::isfinite(length) && std::isfinite(degrees);
    const glm::vec3 unit = usable ? axis / length : glm::vec3(0.0f, 0.0f, 1.0f);
    TweenHandle h = NewTween(Kind::RotateBy, t, target.TweenObjectId(),
                             glm::vec4(unit, usable ? degrees : 0.0f), duration);
    nodes[h.index].relative = true;
    return h;
}

TweenHandle TweenEngine::Fade(AlphaTarget& target, float end, float duration) {
    Target t;
    t.alpha = &target;
    return NewTween(Kind::Fade, t, target.TweenObjectId(), glm::vec4(end, 0.0f, 0.0f, 0.0f), duration);
}

TweenHandle TweenEngine::ShakeScale(ScaleTarget& target, float duration, const glm::vec3& strength,
                                    int vibrato, float randomness, bool fadeOut) {
    Target t;
    t.scale = &target;
    return NewShake(Kind::ShakeScale, t, target.TweenObjectId(), duration, strength, vibrato, randomness,
                    fadeOut);
}

TweenHandle TweenEngine::ShakeScale(ScaleTarget& target, float duration, float strength, int vibrato,
                                    float randomness, bool fadeOut) {
    return ShakeScale(target, duration, glm::vec3(strength), vibrato, randomness, fadeOut);
}

TweenHandle TweenEngine::ShakeRotation(RotationTarget& target, float duration,
                                       const glm::vec3& strengthDegrees, int vibrato, float randomness,
                                       bool fadeOut) {
    Target t;
    t.rotation = &target;
    return NewShake(Kind::ShakeRotation, t, target.TweenObjectId(), duration, strengthDegrees, vibrato,
                    randomness, fadeOut);
}

TweenHandle TweenEngine::ShakeRotation(RotationTarget& target, float duration, float strengthDegrees,
                                       int vibrato, float randomness, bool fadeOut) {
    return ShakeRotation(target, duration, glm::vec3(strengthDegrees), vibrato, randomness, fadeOut);
}

// --- Sequences ---

SequenceHandle TweenEngine::Sequence(ObjectId owner) {
    const uint32_t index = NewNode(Kind::Sequence);
    Node& n = nodes[index];
    n.owner = owner;
    // NewNode gave it OutQuad. HandleSetEase ignores sequences, so handles cannot change this
    // value.
    n.ease = Ease::Linear;
    IndexAdd(owner, index);
    return SequenceHandle(this, index, n.generation);
}

// --- Advancing and compaction ---

void TweenEngine::Advance(float seconds) {
    // callbackDepth covers callbacks run by a completing kill outside Advance, when `advancing` is
    // false.
    if (advancing || callbackDepth > 0) {
        throw std::logic_error(
            "TweenEngine::Advance: called from a tween callback; tweens advance once per frame");
    }
    // Infinity also reads as 0; added to `elapsed`, it could never be undone by later frames.
    const double dt = seconds > 0.0f && std::isfinite(seconds) ? double(seconds) : 0.0;
    // Clears the flag even when a callback throws. Otherwise each later Advance would be refused
    // as a nested call.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{advancing};
    advancing = true;
    // Roots created by callbacks during this pass are appended beyond `count` and wait for the next Advance.
    const size_t count = active.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = active[i];
        // The reference outlives callbacks that create tweens, because growing a deque at its end
        // does not move its elements. `active` is a vector and may reallocate, so its entry is
        // copied as an index.
        Node& n = nodes[index];
        if (n.state != State::Running || n.parent != NONE) {
            continue;
        }
        // Set before the update, so a callback that runs during it already finds the delay and the
        // step list fixed.
        n.advanced = true;
        n.elapsed += dt;
        const uint32_t generation = n.generation;
        const bool finished =
            n.kind == Kind::Sequence ? UpdateSequence(index, n.elapsed) : UpdateTween(n, n.elapsed);
        // A callback inside the update may have killed this root. MarkDead changes both generation
        // and state, and such a root must not be finished as well.
        if (finished && n.generation == generation && n.state == State::Running) {
            FinishRoot(index);
        }
    }
    Compact();
}

void TweenEngine::Compact() {
    // Freeing happens only here, outside every callback, so a callback never sees its own node reused.
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        const uint32_t index = active[i];
        Node& n = nodes[index];
        if (n.state == State::Free || n.parent != NONE) {
            continue; // a step adopted by a sequence, or already freed with its sequence
        }
        if (n.state == State::Dead) {
            FreeRoot(index);
            continue;
        }
        // Survivors move forward in place, which preserves creation order.
        active[kept++] = index;
    }
    active.resize(kept);
}

void TweenEngine::FreeRoot(uint32_t index) {
    // Expects a dead root. Index entries of steps are stored under the sequence's index, not the
    // step's own, so they are removed with `index`. Repeated removals, such as owner and targetId
    // being the same object, find nothing and do no harm.
    Node& n = nodes[index];
    IndexRemove(n.owner, index);
    IndexRemove(n.targetId, index);
    for (const Step& step : n.steps) {
        IndexRemove(nodes[step.node].targetId, index);
        FreeSlot(step.node);
    }
    FreeSlot(index);
}

void TweenEngine::FreeSlot(uint32_t index) {
    Node& n = nodes[index];
    n.state = State::Free;
    n.parent = NONE;
    n.onComplete = nullptr;
    n.steps.clear();
    freeSlots.push_back(index);
}

size_t TweenEngine::RunningCount() const {
    size_t count = 0;
    for (uint32_t index : active) {
        const Node& n = nodes[index];
        // The parent test is needed because an adopted step stays in `active` until the next
        // Compact.
        count += n.state == State::Running && n.parent == NONE;
    }
    return count;
}

// --- Ending ---

TweenEngine::Node* TweenEngine::Live(uint32_t index, uint32_t generation) {
    if (index >= nodes.size()) {
        return nullptr;
    }
    Node& n = nodes[index];
    // A step of a running sequence is live too, so operations that are meant for roots only check
    // `parent` themselves.
    return n.generation == generation && n.state == State::Running ? &n : nullptr;
}

const TweenEngine::Node* TweenEngine::Live(uint32_t index, uint32_t generation) const {
    // The cast is harmless because the other overload only looks the node up and changes nothing.
    return const_cast<TweenEngine*>(this)->Live(index, generation);
}

// Runs no callback and frees nothing. The step list stays intact because FreeRoot needs it later
// to release the steps' slots. Handles to the steps become stale together with the sequence's own.
void TweenEngine::MarkDead(Node& node) {
    node.state = State::Dead;
    node.generation = NextGeneration(node.generation);
    for (const Step& step : node.steps) {
        Node& child = nodes[step.node];
        child.state = State::Dead;
        child.generation = NextGeneration(child.generation);
    }
}

template <typename Visit> void TweenEngine::ForEachRootOf(ObjectId object, Visit visit) {
    if (object == 0) {
        return;
    }
    // Collect first: a completing kill runs callbacks that may change the index.
    std::vector<std::pair<uint32_t, uint32_t>> roots;
    auto range = byObject.equal_range(object);
    for (auto it = range.first; it != range.second; ++it) {
        const Node& n = nodes[it->second];
        if (n.state != State::Running || n.parent != NONE) {
            continue;
        }
        // A sequence has no target of its own, so one owned by object 5 with a step on object 7 is
        // matched for 7 only by scanning its steps.
        bool related = n.owner == object || n.targetId == object;
        for (size_t i = 0; !related && i < n.steps.size(); ++i) {
            related = nodes[n.steps[i].node].targetId == object;
        }
        if (related) {
            roots.emplace_back(it->second, n.generation);
        }
    }
    for (auto [index, generation] : roots) {
        if (Live(index, generation)) {
            visit(index);
        }
    }
}

size_t TweenEngine::KillTweensOf(ObjectId object, bool complete) {
    size_t killed = 0;
    ForEachRootOf(object, [&](uint32_t index) {
        ++killed;
        if (complete) {
            Complete(index);
        } else {
            MarkDead(nodes[index]);
        }
    });
    return killed;
}

// A sequence ends as a whole, including steps that animate other objects.
void TweenEngine::KillObject(ObjectId object) {
    ForEachRootOf(object, [&](uint32_t index) { MarkDead(nodes[index]); });
}

// --- Index ---

void TweenEngine::IndexAdd(ObjectId object, uint32_t index) {
    if (object == 0) {
        return;
    }
    auto range = byObject.equal_range(object);
    // One entry per pair, even when a sequence has several steps on the same object or also
    // belongs to it. A single IndexRemove is then enough to take the root out.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == index) {
            return;
        }
    }
    byObject.emplace(object, index);
}

void TweenEngine::IndexRemove(ObjectId object, uint32_t index) {
    if (object == 0) {
        return;
    }
    auto range = byObject.equal_range(object);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == index) {
            byObject.erase(it);
            // Must leave the loop at once, since erase invalidates `it`.
            return;
        }
    }
}

// --- Handle operations ---

void TweenEngine::HandleSetEase(uint32_t index, uint32_t generation, Ease ease) {
    if (Node* n = Live(index, generation); n && n->kind != Kind::Sequence) {
        n->ease = ease;
    }
}

void TweenEngine::HandleSetDelay(uint32_t index, uint32_t generation, float seconds) {
    Node* n = Live(index, generation);
    if (!n) {
        return;
    }
    // HandleAddStep has already used the delay and loop count to compute the step's length and the
    // sequence's. A later change would leave those figures out of date.
    if (n->parent != NONE) {
        throw std::logic_error(
            "TweenHandle::SetDelay: the tween is a step of a sequence; set its delay before "
            "appending it");
    }
    if (n->advanced) {
        return; // already playing: its timeline is fixed
    }
    n->delay = NonNegative(seconds);
    if (n->kind != Kind::Sequence) {
        // A delayed tween reads its start value when the delay has elapsed, not at creation.
        n->begun = n->delay <= 0.0f;
        if (n->begun) {
            Begin(*n);
        }
    }
}

void TweenEngine::HandleSetLoops(uint32_t index, uint32_t generation, int count) {
    Node* n = Live(index, generation);
    if (!n) {
        return;
    }
    if (n->parent != NONE) {
        throw std::logic_error(
            "TweenHandle::SetLoops: the tween is a step of a sequence; set its loops before "
            "appending it");
    }
    // 0 becomes 1, and any negative count becomes -1 for endless. Unlike the delay, the count may
    // still change while the root is playing.
    n->loops = count < 0 ? -1 : std::max(count, 1);
}

void TweenEngine::HandleSetRelative(uint32_t index, uint32_t generation, bool relative) {
    Node* n = Live(index, generation);
    if (!n || n->kind == Kind::Sequence || n->kind == Kind::RotateBy || n->kind == Kind::ShakeScale ||
        n->kind == Kind::ShakeRotation) {
        return;
    }
    n->relative = relative;
    // The end value depends on the start value, which a delayed tween or a waiting step has not
    // read yet.
    if (n->begun) {
        ComputeEnd(*n);
    }
}

void TweenEngine::HandleOnComplete(uint32_t index, uint32_t generation, std::function<void()> callback) {
    if (Node* n = Live(index, generation)) {
        n->onComplete = std::move(callback);
    }
}

void TweenEngine::HandleKill(uint32_t index, uint32_t generation, bool complete) {
    Node* n = Live(index, generation);
    // A step cannot be killed on its own through its handle; it ends with its sequence.
    if (!n || n->parent != NONE) {
        return;
    }
    if (complete) {
        Complete(index);
    } else {
        MarkDead(*n);
    }
}

void TweenEngine::HandleAddStep(uint32_t sequence, uint32_t sequenceGeneration, TweenHandle tween,
                                bool join) {
    const char* what = join ? "SequenceHandle::Join" : "SequenceHandle::Append";
    Node* s = Live(sequence, sequenceGeneration);
    // All checks come before the first change, so a throw leaves both the sequence and the tween
    // as they were.
    if (!s) {
        return;
    }
    if (s->advanced) {
        throw std::logic_error(std::string(what) +
                               ": the sequence is already playing; build it before the next "
                               "Advance");
    }
    if (tween.engine != this) {
        throw std::invalid_argument(std::string(what) + ": the tween belongs to another engine");
    }
    Node* t = Live(tween.index, tween.generation);
    if (!t) {
        return; // ended already (killed with its object): nothing to add
    }
    if (t->parent != NONE) {
        throw std::invalid_argument(std::string(what) + ": the tween is already a step of a sequence");
    }
    if (t->advanced) {
        throw std::invalid_argument(std::string(what) +
                                    ": the tween has already played; a step must be created "
                                    "since the last Advance");
    }
    t->parent = sequence;
    t->begun = false; // a step reads its start value when the sequence reaches it
    // An endless step would never let the sequence reach what follows, and a count of -1 would
    // make the length below negative.
    if (t->loops < 0) {
        t->loops = 1;
    }
    // The delay counts once, before the first loop. Append a tween with delay 0.5, duration 1 and
    // 2 loops: it sits at 0 and the length becomes 2.5. Join one of duration 1: it also sits at 0
    // and the length stays 2.5. Append one of duration 0.5: it sits at 2.5 and the length becomes
    // 3.
    const double length = double(t->delay) + double(t->duration) * double(t->loops);
    const double at = join ? s->lastStepAt : s->length;
    s->lastStepAt = at;
    s->length = std::max(s->length, at + length);
    s->steps.push_back(Step{tween.index, at});
    // The step is no longer a root, so a search by its object must now lead to the sequence. Its
    // stale entry in `active` is left for Compact.
    IndexRemove(t->targetId, tween.index);
    IndexAdd(t->targetId, sequence);
}

void TweenEngine::HandleAppendInterval(uint32_t sequence, uint32_t sequenceGeneration, float seconds) {
    Node* s = Live(sequence, sequenceGeneration);
    if (!s) {
        return;
    }
    if (s->advanced) {
        throw std::logic_error(
            "SequenceHandle::AppendInterval: the sequence is already playing; build it before "
            "the next Advance");
    }
    // A Join after an interval starts together with the interval, an Append after it. With length
    // 3 and an interval of 2, Join places a step at 3 and Append at 5.
    s->lastStepAt = s->length;
    s->length += double(NonNegative(seconds));
}

float TweenEngine::HandleDuration(uint32_t sequence, uint32_t sequenceGeneration) const {
    const Node* s = Live(sequence, sequenceGeneration);
    // Covers one cycle, without the sequence's own delay or loops. A stale handle gives 0, the
    // same as an empty sequence.
    return s ? float(s->length) : 0.0f;
}

} // namespace cellkeep::platform

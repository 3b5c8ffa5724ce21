#pragma once
#include <cstdint>
#include <functional>

#include "platform/motion/TweenHandle.h"

namespace cellkeep::platform {

class TweenEngine;

// A value handle to one tween sequence: a timeline of tween steps. Harmless after the sequence ended, like
// TweenHandle. Build it in the call that creates it, before the next Advance:
//   auto seq = tweens.Sequence(owner);
//   seq.Append(tweens.Scale(label, 1.0f, 1.0f).SetEase(Ease::OutBack))
//       .Join(tweens.Fade(label, 0.0f, 1.0f).SetEase(Ease::InQuint))
//       .AppendInterval(0.5f)
//       .SetLoops(-1);
// Each step reads its start value when the sequence reaches it. A step's length is its delay plus its
// duration times its loops.
class SequenceHandle {
public:
    SequenceHandle() = default;

    // Adds the tween at the end of the timeline. The tween must be fresh (created since the last Advance, not
    // in another sequence); otherwise throws std::invalid_argument. An ended tween is ignored.
    SequenceHandle Append(TweenHandle tween) const;
    // Adds the tween at the start time of the previous Append, Join or AppendInterval, running with it.
    SequenceHandle Join(TweenHandle tween) const;
    // Adds an empty stretch of seconds at the end of the timeline; it repeats with the sequence.
    SequenceHandle AppendInterval(float seconds) const;
    // Seconds of game time before the sequence begins.
    SequenceHandle SetDelay(float seconds) const;
    // Number of cycles, as TweenHandle::SetLoops: -1 repeats forever, each cycle restarting from the values
    // of the first (every step is set back to its start value, last step first, before the next cycle).
    SequenceHandle SetLoops(int count) const;
    // Called once when the last cycle completes. Not called on a kill without completing.
    SequenceHandle OnComplete(std::function<void()> callback) const;
    // As TweenHandle::Kill: completing brings every step to its end, running the steps' callbacks, then the
    // sequence's callback.
    void Kill(bool complete = false) const;
    // True while the sequence runs.
    bool IsActive() const;
    // Length of one cycle in seconds, without the sequence's delay.
    float Duration() const;

    friend bool operator==(const SequenceHandle&, const SequenceHandle&) = default;

private:
    friend class TweenEngine;
    SequenceHandle(TweenEngine* engine, uint32_t index, uint32_t generation)
        : engine(engine), index(index), generation(generation) {}

    TweenEngine* engine = nullptr;
    uint32_t index = 0;
    uint32_t generation = 0;
};

} // namespace cellkeep::platform

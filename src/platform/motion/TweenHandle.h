#pragma once
#include <cstdint>
#include <functional>

#include "platform/motion/Ease.h"

namespace cellkeep::platform {

class TweenEngine;

// A value handle to one tween of a TweenEngine. Copies refer to the same tween. Every operation on a handle
// whose tween has ended (completed, killed, or never existed: a default handle) does nothing, so game code
// may keep one in a field and kill it at any time. A handle must not outlive its engine.
//
// Setters return a copy of the handle so calls chain:
//   tweens.Move(tower, p, 0.2f).SetEase(Ease::InCirc).OnComplete([=] { ... });
// Configure a tween in the call that creates it (before the next Advance). A tween that has been appended
// to a sequence is a step of it: its ease, relative flag and callback may still be set, its delay and loops
// not (they fixed its place in the sequence), and Kill on it does nothing (kill the sequence).
class TweenHandle {
public:
    TweenHandle() = default;

    // True while the tween runs (including its delay, and as a step of a running sequence).
    bool IsActive() const;
    // Easing curve of the tween's progress; the default is OutQuad (Linear for shakes).
    TweenHandle SetEase(Ease ease) const;
    // Seconds of game time before the tween begins; its start value is read when it begins.
    TweenHandle SetDelay(float seconds) const;
    // Number of cycles: 1 (also for 0) plays once, -1 (any negative) repeats forever. Each cycle restarts
    // from the start value read in the first cycle. Inside a sequence a step repeating forever plays once.
    TweenHandle SetLoops(int count) const;
    // End value taken relative to the start value: end = start + value (positions, scales, alpha) or
    // start * value (rotations). RotateBy is always relative.
    TweenHandle SetRelative(bool relative = true) const;
    // Called once when the tween completes (at each completion of its sequence's cycle for a step). Replaces
    // an earlier callback. Never called when the tween is killed without completing or with its object.
    TweenHandle OnComplete(std::function<void()> callback) const;
    // Ends the tween. Without completing, the animated value stays where it is and no callback runs; with
    // completing, the value jumps to its end (the end of the current cycle when it repeats forever) and the
    // callback runs. Does nothing on an ended tween or on a step of a sequence.
    void Kill(bool complete = false) const;

    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

private:
    friend class TweenEngine;
    friend class SequenceHandle;
    TweenHandle(TweenEngine* engine, uint32_t index, uint32_t generation)
        : engine(engine), index(index), generation(generation) {}

    TweenEngine* engine = nullptr;
    uint32_t index = 0;
    uint32_t generation = 0;
};

} // namespace cellkeep::platform

/*
 * Forwards each call on a sequence handle to the tween engine, which holds the sequence itself. A
 * handle is just an engine pointer with an index and a generation, passed along together so that
 * the engine can look up the sequence they refer to. A default-constructed handle has no engine:
 * its calls do nothing, and its queries report inactive and length 0.
 */
#include "platform/motion/SequenceHandle.h"

#include "platform/motion/TweenEngine.h"

namespace cellkeep::platform {

// Returns a copy of the handle so calls can be chained. The final flag is what separates Append,
// false, from Join, true.
SequenceHandle SequenceHandle::Append(TweenHandle tween) const {
    if (engine) {
        engine->HandleAddStep(index, generation, tween, false);
    }
    return *this;
}

SequenceHandle SequenceHandle::Join(TweenHandle tween) const {
    if (engine) {
        engine->HandleAddStep(index, generation, tween, true);
    }
    return *this;
}

SequenceHandle SequenceHandle::AppendInterval(float seconds) const {
    if (engine) {
        engine->HandleAppendInterval(index, generation, seconds);
    }
    return *this;
}

SequenceHandle SequenceHandle::SetDelay(float seconds) const {
    if (engine) {
        engine->HandleSetDelay(index, generation, seconds);
    }
    return *this;
}

SequenceHandle SequenceHandle::SetLoops(int count) const {
    if (engine) {
        engine->HandleSetLoops(index, generation, count);
    }
    return *this;
}

SequenceHandle SequenceHandle::OnComplete(std::function<void()> callback) const {
    if (engine) {
        // The callback is moved on; without an engine it is dropped and never called.
        engine->HandleOnComplete(index, generation, std::move(callback));
    }
    return *this;
}

void SequenceHandle::Kill(bool complete) const {
    if (engine) {
        engine->HandleKill(index, generation, complete);
    }
}

bool SequenceHandle::IsActive() const {
    return engine && engine->Live(index, generation) != nullptr;
}

float SequenceHandle::Duration() const {
    return engine ? engine->HandleDuration(index, generation) : 0.0f;
}

} // namespace cellkeep::platform

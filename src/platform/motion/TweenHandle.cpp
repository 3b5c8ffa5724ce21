/*
 * Passes each call to the engine with the handle's index and generation, which together identify
 * the tween, so no tween state is kept here. A default handle has a null engine, and its calls do
 * nothing. Setters return a copy of the handle even then, so a chain never breaks.
 */
#include "platform/motion/TweenHandle.h"

#include "platform/motion/TweenEngine.h"

namespace cellkeep::platform {

bool TweenHandle::IsActive() const {
    // The null test must come first, since a default handle has no engine to ask.
    return engine && engine->Live(index, generation) != nullptr;
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (engine) {
        engine->HandleSetEase(index, generation, ease);
    }
    return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
    if (engine) {
        engine->HandleSetDelay(index, generation, seconds);
    }
    return *this;
}

TweenHandle TweenHandle::SetLoops(int count) const {
    if (engine) {
        engine->HandleSetLoops(index, generation, count);
    }
    return *this;
}

TweenHandle TweenHandle::SetRelative(bool relative) const {
    if (engine) {
        engine->HandleSetRelative(index, generation, relative);
    }
    return *this;
}

TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
    if (engine) {
        engine->HandleOnComplete(index, generation, std::move(callback));
    }
    return *this;
}

void TweenHandle::Kill(bool complete) const {
    if (engine) {
        engine->HandleKill(index, generation, complete);
    }
}

} // namespace cellkeep::platform

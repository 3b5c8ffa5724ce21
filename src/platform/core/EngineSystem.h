#pragma once
#include <cstdint>

#include "platform/core/TweenTargets.h" // ObjectId

namespace cellkeep::platform {

class Engine;

// A per-engine service of a part above the core (the physics world, the agents, the sprites, the tweens,
// the event system). The engine owns its systems, makes each on first use (Engine::System), and calls these
// hooks at the frame steps named after them; a system overrides the steps it runs in. The hooks are called on
// every system in the order the systems were made; each step has one system, so that order never
// changes a result.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;

    // 1. Input: the pointer's edges of this frame, before anything else of the frame runs.
    virtual void OnInputStep() {}
    // 2. After each fixed step's component hooks (physics shapes follow their transforms).
    virtual void OnAfterFixedStep() {}
    // 4. After the frame hooks, with the frame's game seconds (navigation agents walk).
    virtual void OnAgentsStep(float) {}
    // 7. After routines and observations, with the frame's game seconds (tweens advance).
    virtual void OnTweensStep(float) {}
    // An object is about to be freed: let go of everything that refers to it. Runs before the engine's
    // OnObjectRemoved event.
    virtual void OnObjectRemoved(ObjectId) {}
};

} // namespace cellkeep::platform

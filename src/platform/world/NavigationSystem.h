#pragma once
#include "platform/core/EngineSystem.h"
#include "platform/core/RegistrationList.h"

namespace cellkeep::platform {

class Engine;
class NavAgent;

// The engine's navigation agents: they register at creation and walk once per frame, after the frame
// hooks, in registration order.
class NavigationSystem : public EngineSystem {
public:
    explicit NavigationSystem(Engine&) {}

    void RegisterAgent(NavAgent* agent);
    void UnregisterAgent(NavAgent* agent);

    void OnAgentsStep(float seconds) override;

private:
    RegistrationList<NavAgent> agents;
};

} // namespace cellkeep::platform

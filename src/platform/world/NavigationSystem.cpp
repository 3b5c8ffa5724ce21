/*
 * Keeps the list of registered agents and moves each one per step.
 */
#include "platform/world/NavigationSystem.h"

#include "platform/core/Engine.h"
#include "platform/world/NavAgent.h"

namespace cellkeep::platform {

void NavigationSystem::RegisterAgent(NavAgent* agent) {
    agents.Add(agent);
}

void NavigationSystem::UnregisterAgent(NavAgent* agent) {
    agents.Remove(agent);
}

void NavigationSystem::OnAgentsStep(float seconds) {
    agents.CompactIfSparse();
    // Indexing with a fresh size each pass holds no iterator across Move; null slots are skipped.
    for (size_t i = 0; i < agents.Items().size(); ++i) {
        if (NavAgent* agent = agents.Items()[i]) {
            agent->Move(seconds);
        }
    }
}

} // namespace cellkeep::platform

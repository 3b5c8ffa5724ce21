/*
 * Measures a navigation path by adding up its straight segments.
 */
#include "combat/ExtensionMethods.h"

#include <glm/geometric.hpp>

#include "platform/world/NavAgent.h"

namespace cellkeep::combat {

float ExtensionMethods::GetPathRemainingDistance(const platform::NavAgent& agent) {
    const auto corners = agent.Corners();
    if (agent.PathPending() || agent.PathStatus() == platform::NavPathStatus::Invalid || corners.empty()) {
        return -1.0f;
    }
    float total = 0.0f;
    // A single corner forms no segment and gives 0, not -1. Corners (0,0,0), (3,0,0), (3,0,4) give
    // 3 + 4 = 7.
    for (size_t i = 1; i < corners.size(); ++i) {
        total += glm::distance(corners[i - 1], corners[i]);
    }
    return total;
}

} // namespace cellkeep::combat

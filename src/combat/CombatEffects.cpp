/*
 * Keeps three lists of timestamped records; each add prunes all three, then appends at the engine
 * clock's time. Between adds expired records stay listed, so a reader has to compare Time with
 * Now().
 */
#include "combat/CombatEffects.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace cellkeep::combat {

using namespace platform;

CombatEffects& Effects(Engine& engine) {
    return engine.System<CombatEffects>();
}

double CombatEffects::Now() const {
    return engine.GetClock().Time();
}

void CombatEffects::Prune() {
    // A clock that went back (a new run in the same engine) drops everything recorded after it.
    const double now = Now();
    // At now = 10, times from 9 to 11 stay; one of 50 goes, or it would linger until the clock
    // passed 51.
    const auto old = [now](const auto& r) { return r.Time < now - LIFETIME || r.Time > now + LIFETIME; };
    std::erase_if(beams, old);
    std::erase_if(chains, old);
    std::erase_if(pops, old);
}

void CombatEffects::AddBeam(const glm::vec3& from, const glm::vec3& to) {
    Prune();
    beams.push_back({from, to, Now()});
}

void CombatEffects::AddChain(std::vector<glm::vec3> points) {
    Prune();
    chains.push_back({std::move(points), Now()});
}

void CombatEffects::AddPop(PopKind kind, const glm::vec3& position, float size, const Color& tint,
                           float strength) {
    Prune();
    // A strength of 5 is stored as 3.
    pops.push_back({kind, position, size, tint, std::clamp(strength, 0.0f, 3.0f), Now()});
}

} // namespace cellkeep::combat

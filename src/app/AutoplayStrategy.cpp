#include "app/AutoplayStrategy.h"

namespace cellkeep::app {

namespace {
const AutoplayStrategy STRATEGIES[] = {
    // A player who buys and merges but never moves a tower off the cell the shop chose, and spends the
    // stored money on the upgrades in turn.
    {"naive",
     false,
     false,
     {1.0f, 1.0f, 1.0f},
     {AutoplayStrategy::Upgrade::Damage, AutoplayStrategy::Upgrade::Luck, AutoplayStrategy::Upgrade::Income}},
    // A player who keeps the best towers where they see the most road and favours damage, then income.
    {"good", true, true, {1.0f, 0.45f, 0.7f}, {}},
};
} // namespace

const AutoplayStrategy* AutoplayStrategy::Find(const std::string& name) {
    for (const auto& strategy : STRATEGIES) {
        if (strategy.Name == name) {
            return &strategy;
        }
    }
    return nullptr;
}

std::string AutoplayStrategy::Names() {
    std::string names;
    for (const auto& strategy : STRATEGIES) {
        names += (names.empty() ? "" : ", ") + strategy.Name;
    }
    return names;
}

} // namespace cellkeep::app

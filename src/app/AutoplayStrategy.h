#pragma once
#include <array>
#include <string>
#include <vector>

namespace cellkeep::app {

// How the autoplay bot plays: a few switches over the same moves a player has (buy, merge, move,
// swap, start, buy upgrades). Both strategies buy a tower whenever the level money covers its price
// and merge two towers of one kind whenever they can.
struct AutoplayStrategy {
    enum class Upgrade { Damage, Luck, Income };

    std::string Name;
    // Moves the strongest towers onto the cells that see the most road, merging onto the better cell;
    // otherwise towers stay where the shop puts them and a merge drops the newer onto the older.
    bool ArrangeTowers = false;
    // Menu purchases. Weighted: buy the upgrade with the lowest price / weight, waiting for it when
    // it is out of reach. Unweighted: buy in the given order round and round while affordable.
    bool WeightedUpgrades = false;
    std::array<float, 3> UpgradeWeights{1.0f, 1.0f, 1.0f}; // Damage, Luck, Income
    std::vector<Upgrade> UpgradeOrder;

    // The strategy of that name, or null.
    static const AutoplayStrategy* Find(const std::string& name);
    // "naive, good": for messages.
    static std::string Names();
};

} // namespace cellkeep::app

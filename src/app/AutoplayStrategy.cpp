#include "app/AutoplayStrategy.h"

#include <deque>
#include <map>

namespace cellkeep::app {

namespace {
using Upgrade = AutoplayStrategy::Upgrade;

std::vector<AutoplayStrategy> MakeStrategies() {
    const std::vector<Upgrade> inTurn = {Upgrade::Damage, Upgrade::Luck, Upgrade::Income};
    std::vector<AutoplayStrategy> all(5);
    // A player who starts the level and watches: never buys a tower or an upgrade.
    all[0].Name = "idle";
    all[0].Buys = false;
    all[0].Merges = false;
    // A player who presses the buy button whenever it lights up and never touches a tower, and spends
    // the stored money on the upgrades in turn.
    all[1].Name = "buyer";
    all[1].Merges = false;
    all[1].UpgradeOrder = inTurn;
    // Buys and merges but never moves a tower off the cell the shop chose; upgrades in turn.
    all[2].Name = "naive";
    all[2].UpgradeOrder = inTurn;
    // Buys and merges where the towers stand, and now and then moves its best tower to an empty cell
    // that sees more road; upgrades in turn.
    all[3].Name = "casual";
    all[3].ArrangeTowers = true;
    all[3].ArrangeEverySeconds = 30.0;
    all[3].ArrangeSwaps = false;
    all[3].MergeOntoBetterCell = false;
    all[3].UpgradeOrder = inTurn;
    // Keeps the best towers where they see the most road; upgrades in turn (each upgrade is worth about
    // as much per coin, and together more than any one alone).
    all[4].Name = "good";
    all[4].ArrangeTowers = true;
    all[4].UpgradeOrder = inTurn;
    return all;
}

// From the weakest to the strongest: the balance report draws them in this order.
const std::vector<AutoplayStrategy>& Strategies() {
    static const std::vector<AutoplayStrategy> all = MakeStrategies();
    return all;
}
} // namespace

const AutoplayStrategy* AutoplayStrategy::Find(const std::string& name) {
    for (const auto& strategy : Strategies()) {
        if (strategy.Name == name) {
            return &strategy;
        }
    }
    // Made once per name and kept: the bot holds the strategy by reference for the whole run.
    static std::deque<AutoplayStrategy> variants;
    for (const auto& v : variants) {
        if (v.Name == name) {
            return &v;
        }
    }
    const std::string fastSuffix = "*2";
    if (name.size() > fastSuffix.size() && name.compare(name.size() - 2, 2, fastSuffix) == 0) {
        const AutoplayStrategy* base = Find(name.substr(0, name.size() - 2));
        if (!base || base->Fast) {
            return nullptr;
        }
        AutoplayStrategy& made = variants.emplace_back(*base);
        made.Name = name;
        made.Fast = true;
        return &made;
    }
    // "naive+damage": the strategy that buys only that upgrade in the menu ("+none": no upgrade).
    const size_t plus = name.find('+');
    if (plus == std::string::npos) {
        return nullptr;
    }
    const AutoplayStrategy* base = Find(name.substr(0, plus));
    const std::string only = name.substr(plus + 1);
    static const std::map<std::string, std::vector<Upgrade>> orders = {{"damage", {Upgrade::Damage}},
                                                                       {"luck", {Upgrade::Luck}},
                                                                       {"income", {Upgrade::Income}},
                                                                       {"none", {}}};
    const auto order = orders.find(only);
    if (!base || base->Name.find('+') != std::string::npos || order == orders.end()) {
        return nullptr;
    }
    AutoplayStrategy& made = variants.emplace_back(*base);
    made.Name = name;
    made.WeightedUpgrades = false;
    made.UpgradeOrder = order->second;
    return &made;
}

std::string AutoplayStrategy::Names() {
    std::string names;
    for (const auto& strategy : Strategies()) {
        names += (names.empty() ? "" : ", ") + strategy.Name;
    }
    return names;
}

} // namespace cellkeep::app

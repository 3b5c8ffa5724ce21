#pragma once
#include <array>
#include <string>
#include <vector>

namespace cellkeep::app {

// How the autoplay bot plays: a few switches over the same moves a player has (buy, merge, move,
// swap, start, buy upgrades). From the player who does nothing to the one who keeps the best towers
// where they see the most road.
struct AutoplayStrategy {
    enum class Upgrade { Damage, Luck, Income };

    std::string Name;
    // Buys a tower whenever the level money covers its price.
    bool Buys = true;
    // Merges two towers of one kind whenever it can.
    bool Merges = true;
    // Moves the strongest towers onto the cells that see the most road, merging onto the better cell.
    // Otherwise towers stay where the shop puts them and a merge drops the newer onto the older.
    bool ArrangeTowers = false;
    // Game seconds between two of those moves (0: whenever there is one to make). A merge is made
    // whenever it can be, whatever this says.
    double ArrangeEverySeconds = 0;
    // Whether arranging may swap a tower with a weaker one; otherwise it only moves to empty cells.
    bool ArrangeSwaps = true;
    // Whether a merge lands on the one of the two cells that sees more road (with ArrangeTowers).
    bool MergeOntoBetterCell = true;
    // Menu purchases. Weighted: buy the upgrade with the lowest price / weight, waiting for it when
    // it is out of reach. Unweighted: buy in turn while affordable, the upgrade with the fewest levels
    // first (the first in the order among equals; none when the order is empty).
    bool WeightedUpgrades = false;
    std::array<float, 3> UpgradeWeights{1.0f, 1.0f, 1.0f}; // Damage, Luck, Income
    std::vector<Upgrade> UpgradeOrder;
    // Plays every level at the speed button's fast setting (the game at 2x), the same game as at 1x
    // (AutoplayBot ends a frame where it looks next).
    bool Fast = false;

    // The strategy of that name, or null. "NAME+damage", "+luck", "+income" or "+none" is strategy NAME
    // buying only that upgrade in the menu (none: no upgrade at all); a name ending in "*2" plays at the
    // fast speed ("good*2", "naive+luck*2").
    static const AutoplayStrategy* Find(const std::string& name);
    // "idle, buyer, ...": for messages, from the weakest to the strongest.
    static std::string Names();
};

} // namespace cellkeep::app

#pragma once
#include <cstdint>
#include <vector>

#include "data/TowerData.h"
#include "platform/core/Asset.h"
#include "platform/core/Template.h"

namespace cellkeep::data {

// The tower catalogue: tower templates by tier, the tutorial's fixed sequence, the highest tier, and
// which types deserve the better cells.
class TowersManager : public platform::Asset {
    CELLKEEP_REFLECTED(TowersManager);

public:
    int32_t MaxTier() const { return maxTier; }
    const std::vector<platform::TemplateRef>& TutorialTowers() const { return tutorialTowers; }
    // A uniformly drawn template of the tier's list (the engine's generator); none for an empty list.
    platform::TemplateRef GetRandomTier1() const;
    platform::TemplateRef GetRandomTier2() const;
    platform::TemplateRef GetRandomTier3() const;
    // The first template of the tier's list whose identity has the type; none if no template has.
    platform::TemplateRef GetTier2(TowerType type) const;
    platform::TemplateRef GetTier3(TowerType type) const;
    // The tier's list (tier1Tower, tier2Tower, tier3Tower for 1 to 3), in catalogue order; empty for any
    // other tier.
    const std::vector<platform::TemplateRef>& TierTowers(int32_t tier) const;
    // How much a type deserves a cell that sees much road, among towers of one tier (higher deserves
    // more): the first type of cellPriority highest, down to 0 for the last; -1 for a type not listed.
    int32_t CellPriority(TowerType type) const;
    // The identity of a tower template (its root's tower component), or nullptr.
    static TowerData* DataOf(const platform::Template& towerTemplate);

    std::vector<platform::TemplateRef> tutorialTowers;
    std::vector<platform::TemplateRef> tier1Tower;
    std::vector<platform::TemplateRef> tier2Tower;
    std::vector<platform::TemplateRef> tier3Tower;
    int32_t maxTier = 3;
    // Tower types from the one that most deserves a cell seeing much road to the one that least does.
    std::vector<TowerType> cellPriority;
};

} // namespace cellkeep::data

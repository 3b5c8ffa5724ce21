#pragma once
#include <cstdint>
#include <vector>

#include "data/TowerData.h"
#include "platform/core/Asset.h"
#include "platform/core/Template.h"

namespace cellkeep::data {

// The tower catalogue: tower templates by tier, the tutorial's fixed sequence, and the highest tier.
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
    // The identity of a tower template (its root's tower component), or nullptr.
    static TowerData* DataOf(const platform::Template& towerTemplate);

    std::vector<platform::TemplateRef> tutorialTowers;
    std::vector<platform::TemplateRef> tier1Tower;
    std::vector<platform::TemplateRef> tier2Tower;
    std::vector<platform::TemplateRef> tier3Tower;
    int32_t maxTier = 3;
};

} // namespace cellkeep::data

/*
 * Answers the catalogue's lookups: random draws go through Pick, and searches by type go through
 * FirstOfType, which asks DataOf for the identity of each set template until one matches. A lookup
 * that finds nothing returns an unset TemplateRef, which callers must check before use.
 */
#include "data/TowersManager.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::data {

using platform::TemplateRef;

CELLKEEP_DEFINE_ASSET(TowersManager, platform::Asset) {
    type.Field("tutorialTowers", &TowersManager::tutorialTowers);
    type.Field("tier1Tower", &TowersManager::tier1Tower);
    type.Field("tier2Tower", &TowersManager::tier2Tower);
    type.Field("tier3Tower", &TowersManager::tier3Tower);
    type.Field("maxTier", &TowersManager::maxTier);
    type.Field("cellPriority", &TowersManager::cellPriority);
}

namespace {
TemplateRef Pick(const std::vector<TemplateRef>& list) {
    if (list.empty()) {
        return {};
    }
    platform::Engine* engine = platform::Engine::Current();
    // Without a current engine there is no generator, so the first template is taken.
    const int32_t r = engine ? engine->GetRandom().Range(0, int32_t(list.size())) : 0;
    return list[size_t(r)];
}

TemplateRef FirstOfType(const std::vector<TemplateRef>& list, TowerType type) {
    for (const auto& t : list) {
        // Unset entries and templates without tower data are skipped, since either would lead to a
        // null dereference.
        if (t) {
            if (TowerData* data = TowersManager::DataOf(*t.Value); data && data->Type == type) {
                return t;
            }
        }
    }
    return {};
}
} // namespace

TemplateRef TowersManager::GetRandomTier1() const {
    return Pick(tier1Tower);
}
TemplateRef TowersManager::GetRandomTier2() const {
    return Pick(tier2Tower);
}
TemplateRef TowersManager::GetRandomTier3() const {
    return Pick(tier3Tower);
}
TemplateRef TowersManager::GetTier2(TowerType type) const {
    return FirstOfType(tier2Tower, type);
}
TemplateRef TowersManager::GetTier3(TowerType type) const {
    return FirstOfType(tier3Tower, type);
}

const std::vector<TemplateRef>& TowersManager::TierTowers(int32_t tier) const {
    // Static, so the reference returned for an unknown tier stays valid after the call.
    static const std::vector<TemplateRef> none;
    switch (tier) {
    case 1:
        return tier1Tower;
    case 2:
        return tier2Tower;
    case 3:
        return tier3Tower;
    default:
        return none;
    }
}

int32_t TowersManager::CellPriority(TowerType type) const {
    for (size_t i = 0; i < cellPriority.size(); ++i) {
        if (cellPriority[i] == type) {
            // With White, Red, Blue listed, White gets 3 - 1 - 0 = 2 and Blue gets 0. A type
            // listed twice counts at its first place.
            return int32_t(cellPriority.size() - 1 - i);
        }
    }
    return -1;
}

TowerData* TowersManager::DataOf(const platform::Template& towerTemplate) {
    for (const auto& c : towerTemplate.Root->Components()) {
        // The first component that implements TowerIdentity decides, even when the data it returns
        // is null.
        if (auto* identity = dynamic_cast<const TowerIdentity*>(c.get())) {
            return identity->GetTowerData();
        }
    }
    return nullptr;
}

} // namespace cellkeep::data

/*
 * Loads the tower lists and compares each entry with the tier of the list it stands in and with
 * the list one tier up, then checks the tier limit and the lists that must be filled. Problems are
 * reported one by one, while a DataError ends the whole check with its own message.
 */
#include "app/DataCheck.h"
#include "data/TowerData.h"
#include "data/TowersManager.h"
#include "platform/core/Engine.h"

namespace cellkeep::app {

using namespace platform;

void DataCheck::CheckTowerLists(Content& content) {
    // Each list holds towers of its own tier (the shop and the merge take the list for the tier), and
    // every type that can merge has a tower of the next tier.
    try {
        auto& towers = content.Engine.Assets().Load<data::TowersManager>("data/towers");
        const std::string file = content.FileOf("data/towers.json");
        const std::vector<TemplateRef>* lists[] = {&towers.tier1Tower, &towers.tier2Tower,
                                                   &towers.tier3Tower};
        for (int tier = 1; tier <= 3; ++tier) {
            const auto& list = *lists[tier - 1];
            for (size_t i = 0; i < list.size(); ++i) {
                // An empty reference gives null here, so it shares one report with a template that
                // has no tower data.
                data::TowerData* kind = list[i] ? data::TowersManager::DataOf(*list[i].Value) : nullptr;
                const std::string where =
                    file + ": tier" + std::to_string(tier) + "Tower[" + std::to_string(i) + "]: ";
                if (!kind) {
                    content.Report(where + "not a tower template with a TowerData");
                    continue;
                }
                if (kind->Tier != tier) {
                    content.Report(where + "a tier " + std::to_string(kind->Tier) + " tower in the tier " +
                                   std::to_string(tier) + " list");
                }
                // Tier 3 has no list above it, and a tower already at MaxTier() needs no
                // successor: with a MaxTier() of 2, a tier 1 tower must find its type through
                // GetTier2, but a tier 2 tower is not asked for a tier 3 one.
                if (tier < 3 && kind->Tier < towers.MaxTier() &&
                    !(tier == 1 ? towers.GetTier2(kind->Type) : towers.GetTier3(kind->Type))) {
                    content.Report(file + ": tier" + std::to_string(tier + 1) + "Tower: no " +
                                   EnumName(kind->Type) + " tower to merge tier " + std::to_string(tier) +
                                   " into");
                }
            }
        }
        if (towers.MaxTier() < 1 || towers.MaxTier() > 3) {
            content.Report(file + ": maxTier: expected 1 to 3 (there are three tier lists), found " +
                           std::to_string(towers.MaxTier()));
        }
        // An empty tier3Tower is accepted, which suits a MaxTier() of 2.
        if (towers.tier1Tower.empty() || towers.tier2Tower.empty()) {
            content.Report(file + ": tier1Tower and tier2Tower must not be empty");
        }
    } catch (const DataError& e) {
        content.Report(e.what());
    }
}

} // namespace cellkeep::app

#pragma once
#include <cstdint>

#include "platform/core/Asset.h"

namespace cellkeep::data {

enum class TowerType : int32_t { Dark = 0, Red = 1, Blue = 2, Green = 3, White = 4 };

// The identity of one kind of tower: two towers are of one kind exactly when they refer to the same
// record (equal values in two records do not make them one kind).
class TowerData : public platform::Asset {
    CELLKEEP_REFLECTED(TowerData);

public:
    int32_t Tier = 1;
    TowerType Type = TowerType::Dark;
};

// Implemented by the tower component, so that the catalogue can read a template's identity.
class TowerIdentity {
public:
    virtual ~TowerIdentity() = default;
    virtual TowerData* GetTowerData() const = 0;
};

} // namespace cellkeep::data

CELLKEEP_ENUM_NAMES(cellkeep::data::TowerType, {cellkeep::data::TowerType::Dark, "Dark"},
                    {cellkeep::data::TowerType::Red, "Red"}, {cellkeep::data::TowerType::Blue, "Blue"},
                    {cellkeep::data::TowerType::Green, "Green"}, {cellkeep::data::TowerType::White, "White"});

#pragma once
#include <cstdint>

#include "platform/core/Asset.h"

namespace cellkeep::data {

// Holds the kinds of effect an enemy can suffer; no fields.
class EnemyStatus : public platform::Asset {
    CELLKEEP_REFLECTED(EnemyStatus);

public:
    enum class StatusType : int32_t { Poison = 0, Slow = 1 };
};

} // namespace cellkeep::data

CELLKEEP_ENUM_NAMES(cellkeep::data::EnemyStatus::StatusType,
                    {cellkeep::data::EnemyStatus::StatusType::Poison, "Poison"},
                    {cellkeep::data::EnemyStatus::StatusType::Slow, "Slow"});

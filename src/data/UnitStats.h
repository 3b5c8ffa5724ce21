#pragma once
#include "platform/core/Asset.h"

namespace cellkeep::data {

// Stats of one kind of enemy: navigation speed, full health, and whether the kind is a boss (spawning
// one shows the boss warning).
class UnitStats : public platform::Asset {
    CELLKEEP_REFLECTED(UnitStats);

public:
    float Speed = 0;
    float Hp = 0;
    bool IsBoss = false;
};

} // namespace cellkeep::data

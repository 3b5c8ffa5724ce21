#pragma once
#include "platform/core/Asset.h"

namespace cellkeep::data {

// Stats of one kind of enemy: navigation speed and full health.
class UnitStats : public platform::Asset {
    CELLKEEP_REFLECTED(UnitStats);

public:
    float Speed = 0;
    float Hp = 0;
};

} // namespace cellkeep::data

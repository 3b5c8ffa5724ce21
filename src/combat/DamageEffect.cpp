/*
 * Registers the label reference through which EnemyUnit::AddDamage writes the damage number.
 */
#include "combat/DamageEffect.h"

#include "platform/widgets/Text.h"

namespace cellkeep::combat {

CELLKEEP_DEFINE_COMPONENT(DamageEffect, platform::Component) {
    type.Field("text", &DamageEffect::text);
}

} // namespace cellkeep::combat

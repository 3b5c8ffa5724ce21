/*
 * Registers EnemyStatus as an asset type with no reflected fields.
 */
#include "data/EnemyStatus.h"

namespace cellkeep::data {

CELLKEEP_DEFINE_ASSET(EnemyStatus, platform::Asset) {}

} // namespace cellkeep::data

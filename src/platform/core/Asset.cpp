/*
 * Creates the description of the asset base type once, on first use.
 */
#include "platform/core/Asset.h"

namespace cellkeep::platform {

const TypeInfo& Asset::StaticType() {
    static TypeInfo& info = detail::DefineType<Asset, void>("Asset", TypeKind::Asset);
    return info;
}

} // namespace cellkeep::platform

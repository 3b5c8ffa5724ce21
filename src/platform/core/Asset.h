#pragma once
#include <string>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

// Base of data assets: plain records with described fields, loaded once per name and shared by every
// scene for the whole run (the same instance for the same name). Run-time fields survive scene changes.
class Asset : public Reflected {
public:
    static const TypeInfo& StaticType();
    static void Describe(TypeBuilder<Asset>&) {}
    // The name it was loaded under, e.g. "data/levels/level_01"; empty for assets made in code.
    const std::string& AssetName() const { return assetName; }

private:
    friend class AssetDatabase;
    std::string assetName;
};

template <class T>
Json FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>>::Write(T* const& value, SaveContext&) {
    if (!value) {
        return nullptr;
    }
    return Json{{"asset", value->AssetName()}};
}

} // namespace cellkeep::platform

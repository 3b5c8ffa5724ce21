// libFuzzer target: one input is written as a data asset and as a scene of an asset folder laid over
// the shipped assets, then loaded both ways. A DataError is the expected answer to bad input; any
// other exception, a crash, a sanitizer report, a hang or a runaway allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "data/GameSprites.h"
#include "platform/core/Asset.h"
#include "platform/core/AssetDatabase.h"
#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/graphics/SpriteSystem.h"

namespace {

namespace fs = std::filesystem;
using namespace cellkeep::platform;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("cellkeep-fuzz-assets-" + std::to_string(getpid()));
        fs::create_directories(f / "data");
        fs::create_directories(f / "scenes");
        return f;
    }();
    return folder;
}

void WriteFile(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFile(Folder() / "data" / "fuzz.json", data, size);
    WriteFile(Folder() / "scenes" / "fuzz.json", data, size);
    EngineOptions options;
    options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, Folder().string()};
    Engine engine(options);
    cellkeep::data::GameSprites::Register(Sprites(engine));
    try {
        engine.Assets().LoadAsset("data/fuzz", Asset::StaticType());
    } catch (const DataError&) {
    }
    try {
        Scene staging(&engine, false);
        engine.Assets().BuildScene("fuzz", staging);
    } catch (const DataError&) {
    }
    return 0;
}

// libFuzzer target: one input is the text of data/fuzz.json, templates/fuzz.json and scenes/fuzz.json
// (held in memory, in an asset folder of its own laid over the shipped assets) and is loaded the three
// ways, against one engine that keeps every shipped asset and template loaded: only what the input
// changes is read, its text is parsed once, and what its loading registered is taken back before the
// next input. A DataError is the expected answer to bad input; any other exception, a crash, a
// sanitizer report, a hang or a runaway allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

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

// The input's folder: it never exists on disk, it only names the input's files in messages.
const char* const INPUT_FOLDER = "fuzz-input";
const char* const INPUT_FILES[] = {"data/fuzz.json", "templates/fuzz.json", "scenes/fuzz.json"};

std::unique_ptr<Engine> MakeEngine() {
    EngineOptions options;
    options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, INPUT_FOLDER};
    auto engine = std::make_unique<Engine>(options);
    cellkeep::data::GameSprites::Register(Sprites(*engine));
    return engine;
}

// The engine of plain inputs, with every shipped data asset and template loaded once.
Engine& WarmEngine() {
    static std::unique_ptr<Engine> engine = [] {
        auto made = MakeEngine();
        // Shipped files are parsed once; an input's own files are forgotten after it.
        made->Assets().KeepParsedFiles(true);
        for (const char* folder : {"data", "templates"}) {
            const fs::path base = fs::path(CELLKEEP_SOURCE_ASSETS) / folder;
            for (const auto& entry : fs::recursive_directory_iterator(base)) {
                if (entry.path().extension() != ".json") {
                    continue;
                }
                std::string name = fs::relative(entry.path(), base).replace_extension().generic_string();
                try {
                    if (std::string(folder) == "data") {
                        made->Assets().LoadAsset("data/" + name, Asset::StaticType());
                    } else {
                        made->Assets().LoadTemplate(name);
                    }
                } catch (const DataError&) {
                }
            }
        }
        return made;
    }();
    return *engine;
}

void LoadPlain(const char* data, size_t size) {
    Engine& engine = WarmEngine();
    AssetDatabase& assets = engine.Assets();
    const auto text = std::make_shared<const std::string>(data, size);
    for (const char* file : INPUT_FILES) {
        assets.HoldText(file, text);
    }
    const AssetDatabase::LoadMark mark = assets.Mark();
    try {
        assets.LoadAsset("data/fuzz", Asset::StaticType());
    } catch (const DataError&) {
    }
    try {
        assets.LoadTemplate("fuzz");
    } catch (const DataError&) {
    }
    try {
        Scene staging(&engine, false);
        assets.BuildScene("fuzz", staging);
    } catch (const DataError&) {
    }
    assets.RollBack(mark);
    for (const char* file : INPUT_FILES) {
        assets.HoldText(file, nullptr);
        assets.Forget(file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadPlain(reinterpret_cast<const char*>(data), size);
    return 0;
}

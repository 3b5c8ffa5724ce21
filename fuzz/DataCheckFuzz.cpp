// libFuzzer target: one input replaces a shipped file (its text held in memory, in an asset folder of
// its own laid over the shipped assets), and the data check runs over the whole content as
// --check-data does (against one engine that keeps what the file does not change). The input is "#", the
// file's path and a line break, then its new text
// ("#data/enemies/basic.json\n{...}"); an input of another form, or naming no shipped data, template,
// scene or settings file, is passed over. Problems reported are the expected answer to bad input; an
// exception, a crash, a sanitizer report, a hang or a runaway allocation is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/DataCheck.h"
#include "data/GameSprites.h"
#include "platform/core/AssetDatabase.h"
#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/graphics/SpriteSystem.h"

namespace {

namespace fs = std::filesystem;
using namespace cellkeep::platform;

// The input's folder: it never exists on disk, it only names the input's file in messages.
const char* const INPUT_FOLDER = "fuzz-input";

// One engine over the shipped content and the overlay folder, checked once: every input's check
// loads again only what its file changes (what read the file, and what used that), and builds again
// only the scenes that read it. Never destroyed: the kept scenes point into the engine.
struct Checker {
    std::unique_ptr<Engine> Engine;
    cellkeep::app::DataCheck::KeptScenes Scenes;

    void Forget(const std::string& path) {
        Engine->Assets().Forget(path);
        Scenes.Forget(path);
    }
};
Checker& WarmChecker() {
    static Checker* checker = [] {
        auto* made = new Checker;
        EngineOptions options;
        options.AssetRoots = {CELLKEEP_SOURCE_ASSETS, INPUT_FOLDER};
        made->Engine = std::make_unique<Engine>(options);
        cellkeep::data::GameSprites::Register(Sprites(*made->Engine));
        made->Engine->Assets().KeepParsedFiles(true);
        cellkeep::app::DataCheck::Run(*made->Engine, &made->Scenes);
        return made;
    }();
    return *checker;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const char* end =
        size > 1 && text[0] == '#' ? static_cast<const char*>(std::memchr(text, '\n', size)) : nullptr;
    if (!end) {
        return 0;
    }
    const std::string path(text + 1, end);
    try {
        AssetDatabase::CheckName(path, "file");
    } catch (const DataError&) {
        return 0;
    }
    std::error_code ec;
    if (fs::path(path).extension() != ".json" ||
        !fs::is_regular_file(fs::path(CELLKEEP_SOURCE_ASSETS) / path, ec)) {
        return 0;
    }
    Checker& checker = WarmChecker();
    AssetDatabase& assets = checker.Engine->Assets();
    assets.HoldText(path, std::make_shared<const std::string>(end + 1, text + size));
    checker.Forget(path);
    cellkeep::app::DataCheck::Run(*checker.Engine, &checker.Scenes);
    assets.HoldText(path, nullptr);
    checker.Forget(path);
    return 0;
}

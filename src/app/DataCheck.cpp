#include "app/DataCheck.h"

#include <cstdio>
#include <filesystem>

#include "app/HeadlessRunner.h"
#include "platform/Engine.h"

namespace cellkeep::app {

using namespace platform;

namespace {

// Every .json below folder, as names relative to it without the extension.
std::set<std::string> JsonNames(const std::vector<std::string>& roots, const std::string& folder) {
    std::set<std::string> names;
    for (const auto& root : roots) {
        const std::filesystem::path base = std::filesystem::path(root) / folder;
        std::error_code ec;
        if (!std::filesystem::is_directory(base, ec)) {
            continue;
        }
        for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".json") {
                names.insert(
                    std::filesystem::relative(it->path(), base).replace_extension().generic_string());
            }
        }
    }
    return names;
}

} // namespace

std::vector<std::string> DataCheck::Run(Engine& engine) {
    Content content(engine);
    CheckEverythingLoads(content);
    if (!CheckLevelList(content)) {
        return content.Problems;
    }
    CheckLevelScenes(content);
    CheckLevels(content);
    CheckTowerLists(content);
    CheckShopCells(content);
    return content.Problems;
}

void DataCheck::CheckEverythingLoads(Content& content) {
    AssetDatabase& assets = content.Engine.Assets();
    const auto roots = assets.Roots();
    for (const auto& name : JsonNames(roots, "data")) {
        try {
            assets.LoadAsset("data/" + name, Asset::StaticType());
        } catch (const DataError& e) {
            content.Report(e.what());
        }
    }
    for (const auto& name : JsonNames(roots, "templates")) {
        try {
            assets.LoadTemplate(name);
        } catch (const DataError& e) {
            content.Report(e.what());
        }
    }
    content.Scenes = JsonNames(roots, "scenes");
    for (const auto& name : content.Scenes) {
        Scene staging(&content.Engine, false);
        try {
            assets.BuildScene(name, staging);
        } catch (const DataError& e) {
            content.Report(e.what());
        }
    }
}

int DataCheck::Main(const LaunchOptions& options) {
    std::unique_ptr<Engine> engine;
    try {
        engine = HeadlessRunner::MakeEngine(options, false);
    } catch (const DataError& e) {
        std::fprintf(stderr, "cellkeep: %s\n", e.what());
        return 2;
    }
    const auto problems = Run(*engine);
    for (const auto& p : problems) {
        std::printf("%s\n", p.c_str());
    }
    std::printf("%zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 2;
}

} // namespace cellkeep::app

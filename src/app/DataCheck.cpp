/*
 * Collects content problems as lines of text, turning each DataError caught here into an entry so
 * that one broken file does not end the run. Run passes one Content through the rules in a fixed
 * order: settings first, then a load of all data, templates and scenes, then the rules that
 * measure the loaded result. Two early rules can stop the run, since later ones depend on what
 * they fill in. Scene builds live in a KeptScenes, either the caller's or one local to the run,
 * and later rules look them up by name. The helpers at the top list files, locate a field in scene
 * JSON and measure chains of bases.
 */
#include "app/DataCheck.h"

#include <cstdio>
#include <filesystem>

#include "app/GameSettings.h"
#include "app/HeadlessRunner.h"
#include "platform/core/Engine.h"

namespace cellkeep::app {

using namespace platform;

namespace {

// Every .json below folder, as names relative to it without the extension.
std::set<std::string> JsonNames(const std::vector<std::string>& roots, const std::string& folder) {
    // A set, so a file present under several roots gives one name, and names come out sorted,
    // which keeps the order of problems stable between runs.
    std::set<std::string> names;
    for (const auto& root : roots) {
        const std::filesystem::path base = std::filesystem::path(root) / folder;
        std::error_code ec;
        // A root need not have every folder; the error_code overload turns a failed lookup into a
        // skip instead of an exception.
        if (!std::filesystem::is_directory(base, ec)) {
            continue;
        }
        for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".json") {
                names.insert(it->path().lexically_relative(base).replace_extension().generic_string());
            }
        }
    }
    return names;
}

// The JSON path, in the loader's notation, of the last place in one scene file's objects and
// overrides that sets field of a component of type; empty when the file sets none.
class FieldFinder {
public:
    // Keeps references to both strings, so the caller's component and field must outlive the
    // finder.
    FieldFinder(const std::string& component, const std::string& field)
        : component(component), field(field) {}

    std::string InScene(const Json& scene) {
        // One finder serves several files in turn, so the result of the previous file has to go
        // first.
        found.clear();
        if (scene.is_object() && scene.contains("objects") && scene["objects"].is_array()) {
            for (size_t i = 0; i < scene["objects"].size(); ++i) {
                InObject(scene["objects"][i], "objects[" + std::to_string(i) + "]");
            }
        }
        // Searched after the objects because each match overwrites found: a file that sets the
        // field in both places is reported at its override.
        if (scene.is_object() && scene.contains("overrides")) {
            InOverrides(scene["overrides"], "overrides");
        }
        return found;
    }

private:
    // Visits the object's own components, then its children, then its overrides, and the last
    // match wins. A match in the second component of the first object's first child reads
    // "objects[0].children[0].components[1].field".
    void InObject(const Json& node, const std::string& path) {
        if (!node.is_object()) {
            return;
        }
        if (node.contains("components") && node["components"].is_array()) {
            const Json& list = node["components"];
            for (size_t k = 0; k < list.size(); ++k) {
                if (list[k].is_object() && list[k].value("type", std::string()) == component &&
                    list[k].contains(field)) {
                    found = path + ".components[" + std::to_string(k) + "]." + field;
                }
            }
        }
        if (node.contains("children") && node["children"].is_array()) {
            for (size_t c = 0; c < node["children"].size(); ++c) {
                InObject(node["children"][c], path + ".children[" + std::to_string(c) + "]");
            }
        }
        if (node.contains("overrides")) {
            InOverrides(node["overrides"], path + ".overrides");
        }
    }

    // Overrides map a target's key to its changes, and their components are an object keyed by
    // type, not a list with "type" entries as in InObject. The key is quoted in the path to set it
    // apart from the dots around it.
    void InOverrides(const Json& overrides, const std::string& path) {
        if (!overrides.is_object()) {
            return;
        }
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const Json& node = it.value();
            if (node.is_object() && node.contains("components") && node["components"].is_object() &&
                node["components"].contains(component) && node["components"][component].is_object() &&
                node["components"][component].contains(field)) {
                found = path + ".\"" + it.key() + "\".components." + component + "." + field;
            }
        }
    }

    const std::string& component;
    const std::string& field;
    std::string found;
};

// The names among `names` (files folder/<name>.json) whose chain of "base"s is longer than the
// loader follows, each with the length of its chain in files, and which of them head a chain (no
// other file builds on them). Walked without recursion; a circle of bases is the loader's to report.
struct DeepChains {
    std::map<std::string, size_t> TooDeep;
    std::set<std::string> Heads;
};
DeepChains TooDeepBaseChains(AssetDatabase& assets, const std::set<std::string>& names,
                             const std::string& folder) {
    // Holds just the names that have a base, so a name missing here ends a chain.
    std::map<std::string, std::string> baseOf;
    std::set<std::string> bases;
    for (const auto& name : names) {
        try {
            const auto tree = assets.ReadParsed(folder + "/" + name + ".json");
            const Json& j = *tree;
            if (j.is_object() && j.contains("base") && j["base"].is_string()) {
                baseOf[name] = j["base"].get<std::string>();
                bases.insert(baseOf[name]);
            }
        } catch (const DataError&) {
            // reported when it loads
        }
    }
    std::map<std::string, size_t> length; // of the chain from a name to its last base, in files
    DeepChains deep;
    // Every name with a base starts a walk, but lengths already found are reused. With a on b and
    // b on c, the walk from a gives c 1, b 2 and a 3; a later z on b stops at b with below = 2 and
    // gets 3.
    for (const auto& [head, ignored] : baseOf) {
        std::vector<std::string> chain;
        std::set<std::string> onChain;
        std::string at = head;
        size_t below = 0;
        for (;;) {
            if (auto known = length.find(at); known != length.end()) {
                below = known->second;
                break;
            }
            if (!onChain.insert(at).second) {
                below = 0; // a circle
                break;
            }
            chain.push_back(at);
            auto next = baseOf.find(at);
            if (next == baseOf.end()) {
                break;
            }
            at = next->second;
        }
        // Runs from the far end back to the head, because each file's length is one more than that
        // of its base. below starts at 0 when the chain ran out, or at the known length where the
        // walk stopped.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            length[*it] = ++below;
        }
        for (const auto& name : chain) {
            if (length[name] > size_t(AssetDatabase::MAX_NESTED_LOADS)) {
                deep.TooDeep[name] = length[name];
            }
        }
        // A name that is some other file's base is left out, so a long chain is reported at the
        // file that starts it and not again at each file along it.
        if (deep.TooDeep.count(head) && !bases.count(head)) {
            deep.Heads.insert(head);
        }
    }
    return deep;
}

} // namespace

void DataCheck::Content::Report(const std::string& line) {
    if (reported.insert(line).second) {
        Problems.push_back(line);
    }
}

std::string DataCheck::Content::FileOf(const std::string& relativePath) const {
    return Engine.Assets().FindFile(relativePath).value_or(relativePath);
}

std::string DataCheck::Content::SceneFieldOrigin(const std::string& scene, const std::string& component,
                                                 const std::string& field) const {
    FieldFinder finder(component, field);
    std::set<std::string> seen; // a base cycle is reported by the loader; stop here
    // Goes from the scene towards its bases and stops at the first file that sets the field, so a
    // scene's own setting hides one in its base.
    for (std::string name = scene; !name.empty() && seen.insert(name).second;) {
        const std::string relative = "scenes/" + name + ".json";
        std::shared_ptr<const Json> tree;
        try {
            tree = Engine.Assets().ReadParsed(relative);
        } catch (const DataError&) {
            // An unreadable file ends the search; the answer then falls back to the scene's own
            // file with the plain component and field names.
            break;
        }
        const Json& j = *tree;
        if (const std::string path = finder.InScene(j); !path.empty()) {
            return FileOf(relative) + ": " + path;
        }
        name = j.is_object() && j.contains("base") && j["base"].is_string() ? j["base"].get<std::string>()
                                                                            : std::string();
    }
    return FileOf("scenes/" + scene + ".json") + ": " + component + "." + field;
}

// Defined here and not in the header, where Scene is just declared: destroying the unique_ptr in a
// Build needs the complete type.
DataCheck::KeptScenes::KeptScenes() = default;
DataCheck::KeptScenes::~KeptScenes() = default;

void DataCheck::KeptScenes::Forget(const std::string& relativePath) {
    // Failed builds go too, through the files they had recorded, so a repaired file gets its scene
    // built again.
    std::erase_if(builds, [&](const auto& entry) { return entry.second.Files.count(relativePath) > 0; });
}

const Scene* DataCheck::Content::Built(const std::string& scene) const {
    // Kept builds may hold scenes from an earlier run, so a name counts only if this run has taken
    // it up. Scenes skipped for a deep chain are not in the set and give null as well.
    if (!built.count(scene)) {
        return nullptr;
    }
    const auto found = Builds->builds.find(scene);
    return found == Builds->builds.end() ? nullptr : found->second.Staging.get();
}

std::vector<std::string> DataCheck::Run(Engine& engine, KeptScenes* kept) {
    AssetDatabase& assets = engine.Assets();
    const bool keptParsed = assets.KeepsParsedFiles();
    assets.KeepParsedFiles(true);
    // Puts the database's earlier setting back on every way out of Run, the early returns and
    // exceptions included.
    struct Restore {
        AssetDatabase& assets;
        bool keep;
        ~Restore() { assets.KeepParsedFiles(keep); }
    } restore{assets, keptParsed};
    // Declared before content, which points to it, so it outlives content. Without a caller's
    // store, the built scenes last until Run returns.
    KeptScenes local;
    Content content(engine);
    content.Builds = kept ? kept : &local;
    if (!CheckSettings(content)) {
        return content.Problems;
    }
    // Has to come before the rules that call Built, since it fills both the set of names and the
    // builds they look up.
    CheckEverythingLoads(content);
    if (!CheckLevelList(content)) {
        return content.Problems;
    }
    CheckLevelScenes(content);
    CheckLevels(content);
    CheckRoadVariety(content);
    CheckTowerLists(content);
    CheckShopCells(content);
    CheckCombatReach(content);
    CheckLevelBounds(content);
    return content.Problems;
}

bool DataCheck::CheckSettings(Content& content) {
    try {
        // Called for its exception alone: a DataError from the layer names is reported here and
        // ends the run before any template is loaded.
        content.Engine.Assets().LayerNames();
        content.LevelList = GameSettings::Read(content.Engine.Assets()).LevelList;
    } catch (const DataError& e) {
        content.Report(e.what());
        return false;
    }
    return true;
}

void DataCheck::CheckEverythingLoads(Content& content) {
    AssetDatabase& assets = content.Engine.Assets();
    const auto roots = assets.Roots();
    // A chain of bases too deep for the loader is one problem, at its first file; the files on it
    // would each fail the same way, so none of them is loaded.
    std::map<std::string, std::set<std::string>> skipped; // by folder
    for (const std::string folder : {"templates", "scenes"}) {
        const DeepChains deep = TooDeepBaseChains(assets, JsonNames(roots, folder), folder);
        for (const auto& head : deep.Heads) {
            content.Report(content.FileOf(folder + "/" + head + ".json") + ": base: a chain of " +
                           std::to_string(deep.TooDeep.at(head)) +
                           " files building on one another, more than the " +
                           std::to_string(AssetDatabase::MAX_NESTED_LOADS) + " the loader follows");
        }
        // Covers every file over the limit, not just the heads; files lower on the same chain that
        // are within the limit still load below.
        for (const auto& [name, files] : deep.TooDeep) {
            skipped[folder].insert(name);
        }
    }
    for (const auto& name : JsonNames(roots, "data")) {
        try {
            // The loaded asset is not used here; the call matters for the DataError it may throw.
            assets.LoadAsset("data/" + name, Asset::StaticType());
        } catch (const DataError& e) {
            content.Report(e.what());
        }
    }
    for (const auto& name : JsonNames(roots, "templates")) {
        if (skipped["templates"].count(name)) {
            continue;
        }
        try {
            assets.LoadTemplate(name);
        } catch (const DataError& e) {
            content.Report(e.what());
        }
    }
    content.Scenes = JsonNames(roots, "scenes");
    for (const auto& name : content.Scenes) {
        if (skipped["scenes"].count(name)) {
            continue;
        }
        // Recorded before the outcome is known, for kept, new and failed builds alike; Built tells
        // a failure by its null Staging.
        content.built.insert(name);
        auto& builds = content.Builds->builds;
        if (auto known = builds.find(name); known != builds.end()) {
            // A kept failure is reported again because each run starts with an empty problem list.
            if (!known->second.Staging) {
                content.Report(known->second.Problem);
            }
            continue;
        }
        KeptScenes::Build build;
        build.Staging = std::make_unique<Scene>(&content.Engine, false);
        try {
            assets.BuildScene(name, *build.Staging, build.Files);
        } catch (const DataError& e) {
            // Drops the partly built scene, so a null Staging always means failure and no rule
            // sees half a scene.
            build.Staging.reset();
            build.Problem = e.what();
            content.Report(build.Problem);
        }
        // Failures are stored as well, with their message and the files recorded so far, so the
        // next run can repeat the problem without building.
        builds[name] = std::move(build);
    }
}

int DataCheck::Main(const LaunchOptions& options) {
    std::unique_ptr<Engine> engine;
    try {
        engine = HeadlessRunner::MakeEngine(options, false);
    } catch (const DataError& e) {
        // An engine that cannot be made goes to stderr, while content problems go to stdout; both
        // end with status 2.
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

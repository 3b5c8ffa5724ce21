/*
 * Turns settings.json into a GameSettings value and refuses a file the game could not start from.
 * Read works inwards, from the shape of the whole document through its keys to the two names it
 * holds, and throws DataError at the first problem. Each name passes AssetDatabase::CheckName
 * before a file is looked up by it. CheckScene stands apart so that a scene named elsewhere meets
 * the same test, reported at the place its caller gives.
 */
#include "app/GameSettings.h"

#include "platform/core/AssetDatabase.h"
#include "platform/core/DataError.h"

namespace cellkeep::app {

using platform::AssetDatabase;
using platform::DataError;
using platform::Json;

GameSettings GameSettings::Read(AssetDatabase& assets) {
    // Used in messages only; when no folder has the file, the bare name stands in so that an error
    // can still name it.
    const std::string file = assets.FindFile("settings.json").value_or("settings.json");
    const Json j = assets.ReadJson("settings.json");
    if (!j.is_object()) {
        throw DataError(file, "", "expected a settings object, found " + j.dump().substr(0, 80));
    }
    // Unknown keys are errors, so a misspelt "levellist" cannot silently leave the default in
    // force.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "startScene" && it.key() != "levelList" && it.key() != "layers") {
            throw DataError(file, it.key(),
                            "unknown key '" + it.key() + "' (expected startScene, levelList, layers)");
        }
    }
    GameSettings settings;
    if (!j.contains("startScene") || !j["startScene"].is_string()) {
        throw DataError(file, "startScene",
                        "expected the name of the first scene, found " +
                            (j.contains("startScene") ? j["startScene"].dump().substr(0, 80) : "nothing"));
    }
    settings.StartScene = j["startScene"].get<std::string>();
    CheckScene(assets, settings.StartScene, file, "startScene");
    // Without this key the default from the header stays, and its file is not looked up here.
    if (j.contains("levelList")) {
        const Json& list = j["levelList"];
        if (!list.is_string()) {
            throw DataError(file, "levelList",
                            "expected the name of the level list, found " + list.dump().substr(0, 80));
        }
        settings.LevelList = list.get<std::string>();
        try {
            AssetDatabase::CheckName(settings.LevelList, "asset");
        } catch (const DataError& e) {
            throw DataError(file, "levelList", e.Message);
        }
        if (!assets.Exists(settings.LevelList + ".json")) {
            throw DataError(file, "levelList",
                            "no level list '" + settings.LevelList + "' (" + settings.LevelList +
                                ".json: no such file in the asset folders)");
        }
    }
    return settings;
}

void GameSettings::CheckScene(AssetDatabase& assets, const std::string& name, const std::string& file,
                              const std::string& path) {
    try {
        AssetDatabase::CheckName(name, "scene");
    } catch (const DataError& e) {
        throw DataError(file, path, e.Message);
    }
    if (!assets.Exists("scenes/" + name + ".json")) {
        throw DataError(file, path,
                        "no scene '" + name + "' (scenes/" + name +
                            ".json: no such file in the asset folders)");
    }
}

} // namespace cellkeep::app

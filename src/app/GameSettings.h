#pragma once
#include <string>

namespace cellkeep::platform {
class AssetDatabase;
}

namespace cellkeep::app {

// What assets/settings.json gives the game: the scene it starts in and the level list ("layers", the
// physics layer names, the asset database reads itself). The game and the data check read it here, so
// they refuse the same files.
struct GameSettings {
    std::string StartScene;
    std::string LevelList = "data/levels";

    // Reads and checks the settings file: a JSON object of the known keys, a start scene that names a
    // scene file, a level list that names a data file. Throws DataError at the file and key.
    static GameSettings Read(platform::AssetDatabase& assets);
    // Throws DataError at file and path (the option or field that names it) unless name is a scene
    // the asset folders hold.
    static void CheckScene(platform::AssetDatabase& assets, const std::string& name, const std::string& file,
                           const std::string& path);
};

} // namespace cellkeep::app

/*
 * Builds one JSON object by passing it through a shared list of registered callbacks, and
 * separately turns a reflected object's fields into JSON, with references to scene objects written
 * as paths.
 */
#include "platform/core/Snapshot.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

namespace {
class PathNames : public SaveContext {
public:
    std::string ObjectPath(const SceneObject* object) override { return object ? object->Path() : ""; }
};
} // namespace

std::vector<std::pair<std::string, Snapshot::Contributor>>& Snapshot::Contributors() {
    // Built on first use, so static initialisers in other source files can register whatever order
    // they run in.
    static std::vector<std::pair<std::string, Contributor>> contributors;
    return contributors;
}

bool Snapshot::Register(std::string name, Contributor contributor) {
    Contributors().emplace_back(std::move(name), std::move(contributor));
    return true;
}

Json Snapshot::Take(Engine& engine) {
    Json j = Json::object();
    j["scene"] = engine.SceneName();
    for (auto& [name, contributor] : Contributors()) {
        contributor(engine, j);
    }
    return j;
}

Json Snapshot::Fields(const Reflected& object) {
    PathNames names;
    return WriteFields(object.GetType(), &object, names);
}

} // namespace cellkeep::platform

#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

class AssetDatabase;
class Component;
class Scene;
class SceneObject;

// Reads object trees from JSON into a scene that does not run (templates, scene staging), and
// resolves the references met on the way. Object descriptions:
//   {"name": "Tower", "shown": true, "position": [x,y,z], "rotation": [x,y,z] (degrees), "scale": [x,y,z]
//    or s, "components": [{"type": "Tower", "field": value, ...}], "children": [node, ...]}
//   {"instance": "towers/red_1", "name": ..., "position": ..., "overrides": {...}}  (a template copy)
// "decoration": true makes an object described in place, and everything under it, decoration: drawn,
// never read by play, its ids from a range of their own (Scene::CreateObject), so that how much
// decoration a scene has leaves the play's ids in traces and recordings alone. "playIds": n (0 to
// MAX_HELD_PLAY_IDS) beside it uses up n ids of the play's sequence all the same, as n plain objects
// would: what the decoration stood for there when recordings were made. (A template first named inside
// decoration is loaded there, and its prototype takes the play's ids at that point, as anywhere.)
// A template file's root may build on another template: {"base": "towers/bases/red", "name": ...,
// "overrides": {...}} is a copy of that template with the changes that follow.
// Overrides map a path inside the object ("" for itself) to {"shown", "position", "rotation", "scale",
// "components": {"Type": {"field": value}, "Type[1]": {...}} (the first, or the n-th counted from 0, of
// the object's components of that type), "addComponents": [component, ...], "addChildren": [node, ...]}
// (appended after the object's own). A path, component or index that names nothing fails.
class ObjectTreeReader : public LoadContext {
public:
    static constexpr int64_t MAX_HELD_PLAY_IDS = 1000;

    ObjectTreeReader(AssetDatabase& assets, Scene& into, std::string file);

    // Reads one object description under parent (nullptr = root of the scene).
    SceneObject& ReadObject(const Json& node, SceneObject* parent);
    // Reads a template file's root object, which may name a "base" template.
    SceneObject& ReadTemplateRoot(const Json& node);
    // Applies overrides to objects under root (nullptr: paths from the scene's roots).
    void ApplyOverrides(const Json& overrides, SceneObject* root);
    // Resolves every object reference read so far, relative to root (nullptr: from the scene's roots).
    void ResolveReferences(SceneObject* root);

    Asset* ResolveAsset(const std::string& name, const TypeInfo& expected) override;
    const void* ResolveTemplate(const std::string& name) override;
    void ResolveObjectLater(const std::string& path, std::function<void(SceneObject*)> assign) override;
    uint32_t LayerBits(const std::string& layerName) override;
    Engine& GetEngine() const override;

private:
    struct Pending {
        std::string Path;
        std::string File;
        std::vector<std::string> JsonPath;
        std::function<void(SceneObject*)> Assign;
    };
    SceneObject& ReadNode(const Json& node, SceneObject* parent, bool templateRoot);
    void ReadTransform(const Json& node, SceneObject& object);
    void ReadDecoration(const Json& node, bool& decoration, uint32_t& playIds);
    void ReadComponents(const Json& list, SceneObject& object);
    void ReadChildren(const Json& list, SceneObject& object);
    Component& OverriddenComponent(SceneObject& target, const std::string& key);
    void ReadComponentFields(const Json& fields, Component& component);
    AssetDatabase& assets;
    Scene& into;
    std::vector<Pending> pending;
};

} // namespace cellkeep::platform

/*
 * Builds scene objects from JSON. ReadObject makes or copies an object, then applies its
 * transform, components, children (by recursion) and overrides. References to other objects may
 * point at parts not yet built, so ResolveObjectLater queues them and ResolveReferences binds them
 * once the tree is complete. PathScope tracks the place in the JSON for error messages. The code
 * counts on Fail and Expected not returning: what follows them uses the checked value without
 * another test.
 */
#include "platform/ObjectTreeReader.h"

#include <set>

#include "platform/AssetDatabase.h"
#include "platform/Component.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace cellkeep::platform {

ObjectTreeReader::ObjectTreeReader(AssetDatabase& assets, Scene& into, std::string file)
    : assets(assets), into(into) {
    File = std::move(file);
}

SceneObject& ObjectTreeReader::ReadObject(const Json& node, SceneObject* parent) {
    if (!node.is_object()) {
        Expected("an object description", node);
    }
    // Unknown keys are errors, so a misspelt "postion" stops the load instead of being ignored.
    static const std::set<std::string> keys = {"name",       "shown",    "position", "rotation", "scale",
                                               "components", "children", "instance", "overrides"};
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (!keys.count(it.key())) {
            PathScope scope(*this, it.key());
            Fail("unknown key '" + it.key() + "' of an object description");
        }
    }
    SceneObject* object;
    if (node.contains("instance")) {
        PathScope scope(*this, "instance");
        if (!node["instance"].is_string()) {
            Expected("a template name", node["instance"]);
        }
        // ResolveTemplate returns an untyped pointer, so this cast holds only while it hands out a
        // Template.
        const Template& source =
            *static_cast<const Template*>(ResolveTemplate(node["instance"].get<std::string>()));
        object = &into.Copy(*source.Root, parent, false);
    } else {
        // The name "Object" stays when the description gives none.
        object = &into.CreateObject("Object", parent);
    }
    if (node.contains("name")) {
        PathScope scope(*this, "name");
        std::string name;
        FieldCodec<std::string>::Read(node["name"], name, *this);
        // Find takes paths with '/' between names, and ApplyOverrides reads an empty path as the
        // root, so neither may occur in a name.
        if (name.empty() || name.find('/') != std::string::npos) {
            Expected("a name without '/'", node["name"]);
        }
        object->SetName(name);
    }
    // On an instance, keys that are left out keep what the copy brought along.
    ReadTransform(node, *object);
    if (node.contains("components")) {
        PathScope scope(*this, "components");
        const Json& list = node["components"];
        if (!list.is_array()) {
            Expected("an array of components", list);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            PathScope item(*this, "[" + std::to_string(i) + "]");
            const Json& c = list[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Expected("a component {\"type\": name, fields...}", c);
            }
            const std::string typeName = c["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
            if (!type || type->Kind != TypeKind::Component || !type->Create) {
                Fail("unknown component type '" + typeName + "'");
            }
            // Adds a component even on an instance; changing one that came with the template is
            // the job of "overrides".
            ReadComponentFields(c, object->AddComponent(*type));
        }
    }
    if (node.contains("children")) {
        PathScope scope(*this, "children");
        const Json& list = node["children"];
        if (!list.is_array()) {
            Expected("an array of object descriptions", list);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            PathScope item(*this, "[" + std::to_string(i) + "]");
            ReadObject(list[i], object);
        }
    }
    // Comes last, so that paths can reach the template's children as well as the components and
    // children added above.
    if (node.contains("overrides")) {
        PathScope scope(*this, "overrides");
        ApplyOverrides(node["overrides"], object);
    }
    return *object;
}

// Applies only the keys that are present, which lets ReadObject and ApplyOverrides share it: an
// override with just "position" leaves rotation, scale and visibility alone.
void ObjectTreeReader::ReadTransform(const Json& node, SceneObject& object) {
    Transform& t = object.GetTransform();
    if (node.contains("shown")) {
        PathScope scope(*this, "shown");
        bool shown = true;
        FieldCodec<bool>::Read(node["shown"], shown, *this);
        object.SetShown(shown);
    }
    if (node.contains("position")) {
        PathScope scope(*this, "position");
        glm::vec3 p;
        FieldCodec<glm::vec3>::Read(node["position"], p, *this);
        t.SetLocalPosition(p);
    }
    if (node.contains("rotation")) {
        PathScope scope(*this, "rotation");
        glm::quat q;
        FieldCodec<glm::quat>::Read(node["rotation"], q, *this);
        t.SetLocalRotation(q);
    }
    if (node.contains("scale")) {
        PathScope scope(*this, "scale");
        const Json& s = node["scale"];
        glm::vec3 v;
        // A single number scales all axes alike: 2 becomes (2, 2, 2).
        if (s.is_number()) {
            v = glm::vec3(s.get<float>());
        } else {
            FieldCodec<glm::vec3>::Read(s, v, *this);
        }
        t.SetLocalScale(v);
    }
}

void ObjectTreeReader::ReadComponentFields(const Json& fields, Component& component) {
    ReadFields(component.GetType(), &component, fields, *this);
}

// Changes objects that already exist. Each key is a path below root, or in the whole scene when
// root is null.
void ObjectTreeReader::ApplyOverrides(const Json& overrides, SceneObject* root) {
    if (!overrides.is_object()) {
        Expected("an object of overrides by path", overrides);
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        PathScope scope(*this, "\"" + it.key() + "\"");
        // With a root, "" means the root itself and "Arm/Hand" is searched below it.
        SceneObject* target = root ? (it.key().empty() ? root : root->Find(it.key())) : into.Find(it.key());
        if (!target) {
            Fail("no object at '" + it.key() + "' to override");
        }
        const Json& node = it.value();
        if (!node.is_object()) {
            Expected("an override {\"shown\", \"position\", \"components\": {...}}", node);
        }
        for (auto k = node.begin(); k != node.end(); ++k) {
            // Narrower than an object description: an override cannot rename an object, give it
            // children or make it an instance.
            if (k.key() != "shown" && k.key() != "position" && k.key() != "rotation" && k.key() != "scale" &&
                k.key() != "components") {
                PathScope keyScope(*this, k.key());
                Fail("unknown key '" + k.key() + "' of an override");
            }
        }
        ReadTransform(node, *target);
        if (node.contains("components")) {
            PathScope cs(*this, "components");
            const Json& comps = node["components"];
            if (!comps.is_object()) {
                Expected("an object of component fields by type name", comps);
            }
            for (auto c = comps.begin(); c != comps.end(); ++c) {
                PathScope one(*this, c.key());
                const TypeInfo* type = TypeRegistry::Instance().Find(c.key());
                // "components" is keyed by type name here, not an array. An unknown type and a
                // component the object lacks both end in the same error, since an override does
                // not add components.
                Component* component = type ? target->GetComponent(*type) : nullptr;
                if (!component) {
                    Fail("object '" + target->Path() + "' has no component " + c.key());
                }
                // Reads by the component's own type, not the named one, so the fields fit the
                // object actually found.
                ReadFields(component->GetType(), component, c.value(), *this);
            }
        }
    }
}

// Call it once all objects the queued paths name exist. A null root searches the whole scene;
// otherwise paths start at root, and an empty one means root itself.
void ObjectTreeReader::ResolveReferences(SceneObject* root) {
    // The queue is moved out first, so a reference queued by an Assign call lands in a fresh list
    // and does not disturb this loop.
    std::vector<Pending> list = std::move(pending);
    pending.clear();
    for (auto& p : list) {
        SceneObject* target = root ? (p.Path.empty() ? root : root->Find(p.Path)) : into.Find(p.Path);
        // Restores the place where the reference was read, so a failure points at that JSON entry.
        File = p.File;
        Path = p.JsonPath;
        if (!target) {
            Fail("no object at '" + p.Path + "'");
        }
        p.Assign(target);
    }
    Path.clear();
}

Asset* ObjectTreeReader::ResolveAsset(const std::string& name, const TypeInfo& expected) {
    return &assets.LoadReferencedAsset(name, expected, *this);
}

const void* ObjectTreeReader::ResolveTemplate(const std::string& name) {
    return &assets.LoadReferencedTemplate(name, *this);
}

void ObjectTreeReader::ResolveObjectLater(const std::string& path, std::function<void(SceneObject*)> assign) {
    // File and Path are stored with the request because both will have moved on by the time it is
    // resolved.
    pending.push_back(Pending{path, File, Path, std::move(assign)});
}

uint32_t ObjectTreeReader::LayerBits(const std::string& layerName) {
    return assets.ReferencedLayerBits(layerName, *this);
}

} // namespace cellkeep::platform

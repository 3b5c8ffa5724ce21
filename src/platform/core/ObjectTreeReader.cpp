/*
 * Builds scene objects from parsed JSON descriptions, checking each description's keys before the
 * object is made. ReadNode does the central work: it creates an object or copies a template, then
 * applies name, transform, components, children and overrides in that order, recursing through
 * ReadChildren. References from one object to another cannot be looked up while the tree is still
 * growing, so ResolveObjectLater queues them and ResolveReferences must be called once the objects
 * they name exist. File and Path hold the place being read, and error reports depend on them. The
 * code relies on Fail and Expected not returning: nothing after such a call handles the bad value.
 */
#include "platform/core/ObjectTreeReader.h"

#include <set>

#include "platform/core/AssetDatabase.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

ObjectTreeReader::ObjectTreeReader(AssetDatabase& assets, Scene& into, std::string file)
    : assets(assets), into(into) {
    File = std::move(file);
}

SceneObject& ObjectTreeReader::ReadObject(const Json& node, SceneObject* parent) {
    return ReadNode(node, parent, false);
}

SceneObject& ObjectTreeReader::ReadTemplateRoot(const Json& node) {
    return ReadNode(node, nullptr, true);
}

// Reads one description and whatever is nested in it. A nested object's own overrides are applied
// while its parent is still reading children, so an override written on the parent comes later and
// wins.
SceneObject& ObjectTreeReader::ReadNode(const Json& node, SceneObject* parent, bool templateRoot) {
    if (!node.is_object()) {
        Expected("an object description", node);
    }
    // "base" is left out of this set because the loop below admits it for a template's root only.
    // A child inside a template arrives through ReadObject, with templateRoot false, and is
    // refused if it has one.
    static const std::set<std::string> keys = {"name",      "shown",      "position", "rotation",
                                               "scale",     "components", "children", "instance",
                                               "overrides", "decoration", "playIds"};
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (!keys.count(it.key()) && !(templateRoot && it.key() == "base")) {
            PathScope scope(*this, it.key());
            Fail("unknown key '" + it.key() + "' of an object description");
        }
    }
    // A template's root builds on its base the way a placed instance builds on its template: a copy,
    // then this description's own changes.
    const char* copyKey = node.contains("base") ? "base" : "instance";
    if (node.contains("base") && node.contains("instance")) {
        PathScope scope(*this, "instance");
        Fail("a template builds on its \"base\" or is an \"instance\", not both");
    }
    bool decoration = false;
    uint32_t playIds = 0;
    // Read before the object exists because CreateObject takes both values as arguments.
    ReadDecoration(node, decoration, playIds);
    if (decoration && node.contains(copyKey)) {
        PathScope scope(*this, "decoration");
        Fail("only an object described in place is made decoration; put the copy of the template under one");
    }
    SceneObject* object;
    if (node.contains(copyKey)) {
        PathScope scope(*this, copyKey);
        if (!node[copyKey].is_string()) {
            Expected("a template name", node[copyKey]);
        }
        // ResolveTemplate hands back an untyped pointer, so this cast must name the very type that
        // LoadReferencedTemplate yields.
        const Template& source =
            *static_cast<const Template*>(ResolveTemplate(node[copyKey].get<std::string>()));
        object = &into.Copy(*source.Root, parent, false);
    } else {
        object = &into.CreateObject("Object", parent, decoration, playIds);
    }
    if (node.contains("name")) {
        PathScope scope(*this, "name");
        std::string name;
        FieldCodec<std::string>::Read(node["name"], name, *this);
        // Object paths such as "Panel/Button" use '/' between names, and an empty path means the
        // root itself, so a name that is empty or holds a slash could not be addressed.
        if (name.empty() || name.find('/') != std::string::npos) {
            Expected("a name without '/'", node["name"]);
        }
        object->SetName(name);
    }
    ReadTransform(node, *object);
    // On a copy, "components" and "children" add to what came from the template. Changing a
    // component the template already has takes "overrides", where the key "" stands for this
    // object.
    if (node.contains("components")) {
        PathScope scope(*this, "components");
        ReadComponents(node["components"], *object);
    }
    if (node.contains("children")) {
        PathScope scope(*this, "children");
        ReadChildren(node["children"], *object);
    }
    // Last, so that override paths can also reach the children added just above.
    if (node.contains("overrides")) {
        PathScope scope(*this, "overrides");
        ApplyOverrides(node["overrides"], object);
    }
    return *object;
}

void ObjectTreeReader::ReadDecoration(const Json& node, bool& decoration, uint32_t& playIds) {
    if (node.contains("decoration")) {
        PathScope scope(*this, "decoration");
        FieldCodec<bool>::Read(node["decoration"], decoration, *this);
    }
    if (node.contains("playIds")) {
        PathScope scope(*this, "playIds");
        // The mere presence of "playIds" is refused here, even with the value 0, when "decoration"
        // is missing or false.
        if (!decoration) {
            Fail("\"playIds\" belongs to a decoration object (\"decoration\": true)");
        }
        const Json& held = node["playIds"];
        // Read as a signed 64-bit number so that the range check sees the value as written;
        // narrowed first, -1 would turn into 4294967295.
        int64_t count = 0;
        FieldCodec<int64_t>::Read(held, count, *this);
        if (count < 0 || count > MAX_HELD_PLAY_IDS) {
            Expected("a whole number from 0 to " + std::to_string(MAX_HELD_PLAY_IDS), held);
        }
        playIds = uint32_t(count);
    }
}

void ObjectTreeReader::ReadComponents(const Json& list, SceneObject& object) {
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
        // A component type that is registered but has no Create function cannot be added from
        // data, and gets the same message as an unknown name.
        if (!type || type->Kind != TypeKind::Component || !type->Create) {
            Fail("unknown component type '" + typeName + "'");
        }
        ReadComponentFields(c, object.AddComponent(*type));
    }
}

// Recurses through ReadObject. Each generation uses two nesting levels, the array and the object
// in it, so text parsed by JsonText::Parse, with its limit of 128, gives a chain of at most 64
// objects.
void ObjectTreeReader::ReadChildren(const Json& list, SceneObject& object) {
    if (!list.is_array()) {
        Expected("an array of object descriptions", list);
    }
    for (size_t i = 0; i < list.size(); ++i) {
        PathScope item(*this, "[" + std::to_string(i) + "]");
        ReadObject(list[i], &object);
    }
}

// Touches only what the description mentions. That lets it serve new objects, copies and overrides
// alike: a missing key leaves the current value in place.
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
        // A single number scales all three axes alike: 2 becomes (2, 2, 2).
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

// With a root, keys are paths below it and "" is the root; with a null root they are looked up in
// the whole scene. Json keeps members in written order, so an override can name an object that an
// earlier one brought in through "addChildren".
void ObjectTreeReader::ApplyOverrides(const Json& overrides, SceneObject* root) {
    if (!overrides.is_object()) {
        Expected("an object of overrides by path", overrides);
    }
    static const std::set<std::string> keys = {"shown",      "position",      "rotation",   "scale",
                                               "components", "addComponents", "addChildren"};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        // The object path is quoted so that it reads as one step of the JSON path, slashes
        // included.
        PathScope scope(*this, "\"" + it.key() + "\"");
        SceneObject* target = root ? (it.key().empty() ? root : root->Find(it.key())) : into.Find(it.key());
        if (!target) {
            Fail("no object at '" + it.key() + "' to override");
        }
        const Json& node = it.value();
        if (!node.is_object()) {
            Expected("an override {\"shown\", \"position\", \"components\": {...}}", node);
        }
        for (auto k = node.begin(); k != node.end(); ++k) {
            if (!keys.count(k.key())) {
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
                Component& component = OverriddenComponent(*target, c.key());
                ReadFields(component.GetType(), &component, c.value(), *this);
            }
        }
        // Added after the edits above, so "components" only ever names what the object had before.
        if (node.contains("addComponents")) {
            PathScope scope(*this, "addComponents");
            ReadComponents(node["addComponents"], *target);
        }
        if (node.contains("addChildren")) {
            PathScope scope(*this, "addChildren");
            ReadChildren(node["addChildren"], *target);
        }
    }
}

Component& ObjectTreeReader::OverriddenComponent(SceneObject& target, const std::string& key) {
    // "Type" is the object's first component of that type, "Type[n]" the n-th, counted from 0.
    std::string typeName = key;
    size_t index = 0;
    const size_t open = key.find('[');
    if (open != std::string::npos) {
        // For a key that ends at the bracket, such as "Type[", the length wraps around to a huge
        // value, but substr then starts at the end of the key and gives an empty string, which the
        // check below refuses.
        const std::string digits = key.substr(open + 1, key.size() - open - 2);
        // At most four digits, so the index stops at 9999 and stoul cannot overflow.
        const bool wellFormed = key.back() == ']' && !digits.empty() && digits.size() <= 4 &&
                                digits.find_first_not_of("0123456789") == std::string::npos;
        if (!wellFormed) {
            Fail("'" + key + "' is not a component type name or Type[n]");
        }
        typeName = key.substr(0, open);
        index = size_t(std::stoul(digits));
    }
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    // Unlike ReadComponents this does not ask for Create, since the component already exists and
    // is only being named.
    if (!type || type->Kind != TypeKind::Component) {
        Fail("unknown component type '" + typeName + "'");
    }
    size_t seen = 0;
    for (const auto& c : target.Components()) {
        // Matching goes by IsA, not by equal type, so the index counts every component that passes
        // as the named type, in the object's component order.
        if (c->GetType().IsA(*type)) {
            if (seen == index) {
                return *c;
            }
            ++seen;
        }
    }
    if (seen == 0) {
        Fail("object '" + target.Path() + "' has no component " + typeName);
    }
    // Reached when there are matches but too few: "Type[2]" on an object with one match reports 1
    // component and no Type[2].
    Fail("object '" + target.Path() + "' has " + std::to_string(seen) + " " + typeName + " component" +
         (seen == 1 ? "" : "s") + ", no " + key);
}

void ObjectTreeReader::ResolveReferences(SceneObject* root) {
    // The queue is emptied before any Assign runs, so a reference queued during an assignment
    // waits for the next call instead of changing the list being walked.
    std::vector<Pending> list = std::move(pending);
    pending.clear();
    for (auto& p : list) {
        SceneObject* target = root ? (p.Path.empty() ? root : root->Find(p.Path)) : into.Find(p.Path);
        // Puts back the place where the reference was written, so a failure names that spot and
        // not wherever reading ended.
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
    // File and Path are copied now because both will have moved on by the time the reference is
    // resolved.
    pending.push_back(Pending{path, File, Path, std::move(assign)});
}

uint32_t ObjectTreeReader::LayerBits(const std::string& layerName) {
    return assets.ReferencedLayerBits(layerName, *this);
}

Engine& ObjectTreeReader::GetEngine() const {
    // Needs a database that has an engine, as the pointer is dereferenced without a check.
    return *assets.GetEngine();
}

} // namespace cellkeep::platform

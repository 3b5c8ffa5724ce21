#pragma once
#include <string>

#include "platform/core/Reflection.h"

namespace cellkeep::platform {

class SceneObject;

// A template: a tree of objects kept outside every running scene, copied by Scene::Create. Owned by
// the asset database for the whole run.
class Template {
public:
    Template(std::string name, SceneObject* root) : Name(std::move(name)), Root(root) {}
    const std::string Name;
    SceneObject* const Root;
};

// A field that names a template: {"template": "towers/red_1"} (under assets/templates/) or null.
struct TemplateRef {
    const Template* Value = nullptr;
    const Template* operator->() const { return Value; }
    explicit operator bool() const { return Value != nullptr; }
    bool operator==(const TemplateRef&) const = default;
};

template <> struct FieldCodec<TemplateRef> : CopyByAssign<TemplateRef> {
    static void Read(const Json& j, TemplateRef& value, LoadContext& c) {
        if (j.is_null()) {
            value.Value = nullptr;
            return;
        }
        if (!j.is_object() || !j.contains("template") || !j["template"].is_string() || j.size() != 1) {
            c.Expected("{\"template\": name} or null", j);
        }
        value.Value = static_cast<const Template*>(c.ResolveTemplate(j["template"].get<std::string>()));
    }
    static Json Write(const TemplateRef& value, SaveContext&) {
        return value.Value ? Json{{"template", value.Value->Name}} : Json(nullptr);
    }
};

} // namespace cellkeep::platform

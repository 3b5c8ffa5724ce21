/*
 * Ties a control to an operation named in scene data. Read checks the JSON shape at once but
 * leaves the target to a deferred step, where the operation is looked up for the first time.
 * Invoke repeats that lookup on each call, so no component pointer is kept between calls.
 */
#include "platform/widgets/ControlBinding.h"

namespace cellkeep::platform {

Component* FindOperationTarget(SceneObject& object, const std::string& componentName, const std::string& call,
                               const OperationInfo** operation) {
    for (auto& c : object.Components()) {
        // The name must match exactly. A component without the operation does not end the search,
        // so a later one can still supply it; operation is written only on success.
        if (!componentName.empty() && c->GetType().Name != componentName) {
            continue;
        }
        if (const OperationInfo* op = c->GetType().FindOperation(call)) {
            if (operation) {
                *operation = op;
            }
            return c.get();
        }
    }
    return nullptr;
}

bool ControlBinding::Invoke() const {
    return Invoke(Args);
}

bool ControlBinding::Invoke(const Json& args) const {
    SceneObject* object = Target.Get();
    if (!object) {
        return false;
    }
    const OperationInfo* op = nullptr;
    Component* component = FindOperationTarget(*object, ComponentName, Call, &op);
    if (!component) {
        return false;
    }
    // op is set whenever a component was found, so it needs no check of its own.
    op->Invoke(component, args);
    return true;
}

void InvokeAll(const std::vector<ControlBinding>& bindings) {
    // Results are ignored, so a binding whose target is gone does not stop the ones after it.
    for (const auto& b : bindings) {
        b.Invoke();
    }
}

void InvokeAll(const std::vector<ControlBinding>& bindings, const Json& args) {
    for (const auto& b : bindings) {
        b.Invoke(args);
    }
}

void FieldCodec<ControlBinding>::Read(const Json& j, ControlBinding& value, LoadContext& c) {
    if (!j.is_object() || !j.contains("object") || !j["object"].is_string() || !j.contains("call") ||
        !j["call"].is_string()) {
        c.Expected("a binding {\"object\": path, \"call\": operation}", j);
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Reports a misspelt key, such as "arg", instead of silently dropping it.
        if (it.key() != "object" && it.key() != "call" && it.key() != "component" && it.key() != "args") {
            c.Fail("unknown key '" + it.key() + "' of a binding");
        }
    }
    value.Call = j["call"].get<std::string>();
    value.ComponentName = j.contains("component") ? j["component"].get<std::string>() : std::string();
    value.Args = j.contains("args") ? j["args"] : Json::array();
    if (!value.Args.is_array()) {
        c.Expected("\"args\" as an array", value.Args);
    }
    const std::string path = j["object"].get<std::string>();
    ControlBinding* slot = &value;
    // The callback keeps the address of value and a reference to the context, so both must stay in
    // place until it runs; moving the binding before then would leave slot dangling.
    c.ResolveObjectLater(path, [slot, path, &c](SceneObject* o) {
        const OperationInfo* op = nullptr;
        if (!FindOperationTarget(*o, slot->ComponentName, slot->Call, &op)) {
            c.Fail("object '" + path + "' has no operation " + slot->Call);
        }
        // Too few arguments are an error, except for an operation taking one, which a control can
        // supply when it invokes. Arity 2 with [] fails, arity 1 with [] passes, and extra
        // arguments are accepted.
        if (op->Arity > int(slot->Args.size()) && op->Arity != 1) {
            c.Fail("operation " + slot->Call + " takes " + std::to_string(op->Arity) + " arguments");
        }
        slot->Target.Reset(o);
    });
}

Json FieldCodec<ControlBinding>::Write(const ControlBinding& value, SaveContext& s) {
    Json j = FieldCodec<Ref<SceneObject>>::Write(value.Target, s);
    if (j.is_null()) {
        j = Json::object();
    }
    // Empty component names and argument lists are left out; Read restores the same defaults.
    if (!value.ComponentName.empty()) {
        j["component"] = value.ComponentName;
    }
    j["call"] = value.Call;
    if (!value.Args.empty()) {
        j["args"] = value.Args;
    }
    return j;
}

void FieldCodec<ControlBinding>::Copy(ControlBinding& destination, const ControlBinding& source,
                                      CloneContext& c) {
    destination = source;
    // Must follow the assignment, which would otherwise overwrite the target chosen through the
    // clone context.
    FieldCodec<Ref<SceneObject>>::Copy(destination.Target, source.Target, c);
}

} // namespace cellkeep::platform

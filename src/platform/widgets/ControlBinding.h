#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace cellkeep::platform {

// A control's binding to a public operation, set in scene data:
//   {"object": "Level", "call": "BuyNewTower"}                  the first component that has it
//   {"object": "Level", "component": "LevelController", "call": "StartLevel", "args": [true]}
// The operation is checked when the scene loads: a binding to an operation that does not exist is
// bad data.
struct ControlBinding {
    Ref<SceneObject> Target;
    std::string ComponentName;
    std::string Call;
    Json Args = Json::array();

    // Calls the operation; a target that is gone does nothing. Returns whether it was called.
    bool Invoke() const;
    // Calls with explicit arguments (a toggle passes its state).
    bool Invoke(const Json& args) const;
};

// Invokes every binding of a list, in order.
void InvokeAll(const std::vector<ControlBinding>& bindings);
void InvokeAll(const std::vector<ControlBinding>& bindings, const Json& args);

// The component of object that offers the operation (of the named type when componentName is set).
Component* FindOperationTarget(SceneObject& object, const std::string& componentName, const std::string& call,
                               const OperationInfo** operation);

template <> struct FieldCodec<ControlBinding> {
    static void Read(const Json& j, ControlBinding& value, LoadContext& c);
    static Json Write(const ControlBinding& value, SaveContext& s);
    static void Copy(ControlBinding& destination, const ControlBinding& source, CloneContext& c);
};

} // namespace cellkeep::platform

/*
 * Forwards a component's requests to its scene and engine, reached through the object pointer;
 * that pointer starts null, so none of these calls work in a constructor.
 */
#include "platform/core/Component.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

const TypeInfo& Component::StaticType() {
    static TypeInfo& info = detail::DefineType<Component, void>("Component", TypeKind::Component);
    return info;
}

Transform& Component::GetTransform() const {
    return object->GetTransform();
}
Scene& Component::GetScene() const {
    return object->GetScene();
}
Engine& Component::GetEngine() const {
    return object->GetScene().GetEngine();
}

RoutineHandle Component::StartRoutine(TimedRoutine routine) {
    // Set before Start because the routine already runs up to its first wait inside that call.
    startedRoutines = true;
    return GetEngine().Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) {
    GetEngine().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    GetEngine().Routines().StopAll(this);
}

uint64_t Component::Observe(ObservableInt& holder, std::function<void(int32_t)> callback) {
    // The first delivery happens inside this call, so the callback cannot yet know the returned
    // id.
    return GetEngine().Observations().Observe(holder, lifetime, std::move(callback));
}

void Component::StopObserving(uint64_t observation) {
    GetEngine().Observations().Stop(observation);
}

} // namespace cellkeep::platform

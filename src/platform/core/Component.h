#pragma once
#include <cstdint>
#include <functional>

#include "platform/core/Event.h"
#include "platform/core/Lifetime.h"
#include "platform/core/ObjectPool.h"
#include "platform/core/ObservableInt.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflection.h"
#include "platform/core/TimedRoutine.h"

namespace cellkeep::platform {

class Engine;
class Scene;
class SceneObject;
class Transform;

// Base of every component. Hooks are optional; the scene calls them in this order of life:
// OnCreate (inside the call that creates the object, after every field of the whole copy is set),
// OnEnabled (whenever the object becomes shown in the hierarchy, at creation too when shown then),
// OnStart (before the component's first fixed step or frame, once the object is shown),
// OnFixedStep / OnFrame (while shown), OnDestroyed (once, at the end of the frame of the removal).
class Component : public Reflected {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // Components live in the object pool: the parts of one copy lie together in memory.
    static void* operator new(std::size_t size) { return ObjectPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { ObjectPool::Release(block, size); }

    static const TypeInfo& StaticType();
    static void Describe(TypeBuilder<Component>&) {}

    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnEnabled() {}
    virtual void OnDestroyed() {}
    // The base versions tell the scene the hook is not overridden, so it is not called again.
    virtual void OnFrame() { hooks &= ~FRAME_HOOK; }
    virtual void OnFixedStep() { hooks &= ~FIXED_STEP_HOOK; }

    SceneObject& Object() const { return *object; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    Engine& GetEngine() const;
    // Ends with the component: subscriptions, observations and watchers bound to it stop.
    const Lifetime& ComponentLifetime() const { return lifetime; }

    // Runs routine up to its first wait inside the call; it ends when this component is removed.
    RoutineHandle StartRoutine(TimedRoutine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Observes holder: delivers its value at once, then changes at the frame's poll; ends with this
    // component or the holder.
    uint64_t Observe(ObservableInt& holder, std::function<void(int32_t)> callback);
    void StopObserving(uint64_t observation);

    // Subscribes to an event for the lifetime of this component.
    template <class... Args>
    SubscriptionId Subscribe(Event<Args...>& event, std::function<void(Args...)> callback) {
        return event.Subscribe(lifetime, std::move(callback));
    }

private:
    friend class Scene;
    friend class SceneObject;
    static constexpr uint8_t FRAME_HOOK = 1;
    static constexpr uint8_t FIXED_STEP_HOOK = 2;
    SceneObject* object = nullptr;
    Lifetime lifetime;
    uint64_t serial = 0; // creation order in the scene
    uint8_t hooks = FRAME_HOOK | FIXED_STEP_HOOK;
    bool created = false;
    bool started = false;
    bool startPending = false;
    bool startedRoutines = false; // set by StartRoutine: only such components have routines to stop
};

// Object references in data: {"object": "Canvas/Game/BuyButton"} or, for a component other than the
// first of the field's type, {"object": "...", "component": "Button"}; or null. Paths are relative to
// the root of the scene or template being read; in a template copy they point to the copy's parts.
template <class T> struct FieldCodec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& value, LoadContext& c) {
        if (j.is_null()) {
            value = nullptr;
            return;
        }
        if (!j.is_object() || !j.contains("object") || !j["object"].is_string()) {
            c.Expected("{\"object\": path} or null", j);
        }
        std::string componentName = j.contains("component") && j["component"].is_string()
                                        ? j["component"].get<std::string>()
                                        : std::string();
        const std::string path = j["object"].get<std::string>();
        Ref<T>* slot = &value;
        c.ResolveObjectLater(path, [slot, componentName, &c, path](SceneObject* o) {
            if constexpr (std::is_same_v<T, SceneObject>) {
                static_cast<void>(c); // only the component lookup reports
                slot->Reset(o);
            } else {
                T* found = nullptr;
                for (auto& comp : o->Components()) {
                    auto* t = dynamic_cast<T*>(comp.get());
                    if (t && (componentName.empty() || comp->GetType().Name == componentName)) {
                        found = t;
                        break;
                    }
                }
                if (!found) {
                    c.Fail("object '" + path + "' has no component " +
                           (componentName.empty() ? std::string("of the field's type") : componentName));
                }
                slot->Reset(found);
            }
        });
    }
    static Json Write(const Ref<T>& value, SaveContext& s) {
        T* t = value.Get();
        if (!t) {
            return nullptr;
        }
        if constexpr (std::is_same_v<T, SceneObject>) {
            return Json{{"object", s.ObjectPath(t)}};
        } else {
            return Json{{"object", s.ObjectPath(&t->Object())}};
        }
    }
    static void Copy(Ref<T>& destination, const Ref<T>& source, CloneContext& c) {
        T* t = source.Get();
        if (!t) {
            destination = nullptr;
            return;
        }
        if constexpr (std::is_same_v<T, SceneObject>) {
            destination.Reset(c.Map(t));
        } else {
            SceneObject* mapped = c.Map(&t->Object());
            if (mapped == &t->Object()) {
                destination.Reset(t);
                return;
            }
            // The same component by position among the copy's components.
            const auto& from = t->Object().Components();
            const auto& to = mapped->Components();
            for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
                if (from[i].get() == t) {
                    destination.Reset(dynamic_cast<T*>(to[i].get()));
                    return;
                }
            }
            destination = nullptr;
        }
    }
};

} // namespace cellkeep::platform

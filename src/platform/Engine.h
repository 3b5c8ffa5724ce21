#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/AnalyticsService.h"
#include "platform/AssetDatabase.h"
#include "platform/AudioService.h"
#include "platform/DisplaySettings.h"
#include "platform/Event.h"
#include "platform/EventSystem.h"
#include "platform/GameClock.h"
#include "platform/HapticsService.h"
#include "platform/KeyValueStore.h"
#include "platform/ObservableInt.h"
#include "platform/PhysicsWorld.h"
#include "platform/PointerInput.h"
#include "platform/Random.h"
#include "platform/RegistrationList.h"
#include "platform/RoutineScheduler.h"
#include "platform/Scene.h"
#include "platform/SpriteRegistry.h"
#include "platform/Trace.h"
#include "platform/TweenEngine.h"

namespace cellkeep::platform {

class Collider;
class InputObserver;
class NavAgent;

struct EngineOptions {
    // Asset folders, earliest first; a later folder's file replaces the same relative path before it.
    std::vector<std::string> AssetRoots;
    uint64_t Seed = 1;
    // Screen size in pixels (headless: the runner's --screen).
    glm::ivec2 ScreenSize{1080, 1920};
};

// Owns one run: the asset database, the live scene, the clock, routines, observations and services.
// The host calls Frame once per rendered frame; it never blocks.
class Engine {
public:
    // store may be null: an in-memory store is used.
    explicit Engine(EngineOptions options, std::unique_ptr<KeyValueStore> store = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The most recently created engine that still exists: the one the game's static stores use.
    static Engine* Current();
    // A number no other engine of this run has had (from 1): tells engines apart where a new one may
    // take the address of one that is gone.
    uint64_t Serial() const { return serial; }

    AssetDatabase& Assets() { return *assets; }
    Scene& GetScene() { return *scene; }
    GameClock& GetClock() { return clock; }
    RoutineScheduler& Routines() { return routines; }
    ObservationPoller& Observations() { return observations; }
    Random& GetRandom() { return random; }
    KeyValueStore& Store() { return *store; }
    // Replaces the progress store (before the first scene loads).
    void SetStore(std::unique_ptr<KeyValueStore> backend) { store = std::move(backend); }
    Trace& GetTrace() { return trace; }
    TweenEngine& Tweens() { return tweens; }
    // Frame pacing asked by the game (target frame rate, vertical sync) and the display's refresh rate
    // reported by the front end. Global for the run: it outlives every scene.
    DisplaySettings& Display() { return display; }
    AnalyticsService& Analytics() { return *analytics; }
    HapticsService& Haptics() { return *haptics; }
    // Replace the recording analytics and the null haptics that a new engine has.
    void SetAnalytics(std::unique_ptr<AnalyticsService> service) { analytics = std::move(service); }
    void SetHaptics(std::unique_ptr<HapticsService> service) { haptics = std::move(service); }
    // Sounds and music; silent (NullAudio) until a front end with a sound device replaces it.
    AudioService& Audio() { return *audio; }
    // The code-drawn sprites this engine's data may name and its front end draws: the engine's own
    // interface shapes, plus what the game registers before it loads any data.
    SpriteRegistry& Sprites() { return sprites; }
    void SetAudio(std::unique_ptr<AudioService> service) { audio = std::move(service); }
    glm::ivec2 ScreenSize() const { return options.ScreenSize; }
    void SetScreenSize(glm::ivec2 size) { options.ScreenSize = size; }
    // The primary pointer: the front end or a scenario feeds it before a frame; edges clear after it.
    PointerInput& Pointer() { return pointer; }
    // Routes the pointer to the interface; processed at the input step, first in each frame.
    EventSystem& Events() { return events; }
    // Reports every pointer input, programmatic click and frame start to observer (null: none), as
    // InputObserver describes. Not owned: the caller detaches it (null) before it goes.
    void SetInputObserver(InputObserver* observer);
    // True where a front end draws particles: only then do particle effects simulate their particles
    // (headless runs keep play, stop and duration without simulating).
    bool DrawsParticles = false;

    // One frame of dt real seconds, in the engine's frame order: pointer input, starts and fixed steps,
    // frame hooks, agents, routines, observations, tweens, drawing (DrawHook), end-of-frame routines,
    // removals, then a requested scene load.
    void Frame(double dt);
    // Called at the drawing step of each frame; empty when headless.
    std::function<void()> DrawHook;

    // Loads a scene after the last step of the current frame (or of the next frame, between frames).
    void RequestScene(std::string name);
    // Loads a scene now, between frames: builds it aside first, so a scene that fails to load leaves
    // the running one in place. Returns the error message, or nothing on success.
    std::optional<std::string> LoadScene(const std::string& name);
    const std::string& SceneName() const { return sceneName; }
    // Raised when a scene has been built and is about to replace the running one, before any of its
    // creation hooks run (a front end restores its own time scale here).
    Event<const std::string&> OnSceneLoading;
    // Raised after a scene has been loaded and its creation hooks have run.
    Event<const std::string&> OnSceneLoaded;
    // Raised with the error message when a requested scene (RequestScene) fails to load; the running
    // scene stays (unless its creation hooks refused it). Hosts report it: nothing else would.
    Event<const std::string&> OnSceneLoadFailed;
    // The last failed load's message, for hosts that report it.
    const std::string& LastLoadError() const { return lastLoadError; }
    // Raised when the player asks for the recording of the run to be saved (a button of the game's). A
    // front end that can save it listens; where none does (headless) the request does nothing. Raised
    // inside a frame: a listener saves once the frame has ended, so the recording holds the whole frame.
    Event<> OnRecordingSaveRequested;

    PhysicsWorld& Physics() { return physics; }
    // Colliders follow their transforms after every fixed step.
    void RegisterCollider(Collider* collider);
    void UnregisterCollider(Collider* collider);
    // The collider component of a world handle, or nullptr once it is gone.
    Collider* ColliderOf(ColliderHandle handle) const;

    // Navigation agents, moved once per frame after the frame hooks, in registration order.
    void RegisterAgent(NavAgent* agent);
    void UnregisterAgent(NavAgent* agent);

    // Internal: the id of the next object made in any scene of this engine (live, staging, prototypes).
    // Counted per engine, so a run's object ids (in its trace) do not depend on what other engines the
    // process made before.
    ObjectId NextObjectId() { return ++lastObjectId; }
    // Internal: the scene tells the services that an object is going, before it is freed.
    void ObjectRemoved(ObjectId id);
    // Services that follow objects (tweens, physics) subscribe here.
    Event<ObjectId> OnObjectRemoved;

private:
    uint64_t serial = 0;
    EngineOptions options;
    std::unique_ptr<KeyValueStore> store;
    GameClock clock;
    Trace trace;
    Random random;
    PointerInput pointer;
    EventSystem events{*this};
    RoutineScheduler routines;
    ObservationPoller observations;
    TweenEngine tweens;
    DisplaySettings display;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<HapticsService> haptics;
    std::unique_ptr<AudioService> audio;
    SpriteRegistry sprites;
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<Scene> scene;
    RegistrationList<NavAgent> agents;
    PhysicsWorld physics;
    RegistrationList<Collider> colliders;
    std::vector<Collider*> colliderBySlot; // by world handle index
    InputObserver* inputObserver = nullptr;
    ObjectId lastObjectId = 0;
    std::optional<std::string> requestedScene;
    std::string sceneName;
    std::string lastLoadError;
};

} // namespace cellkeep::platform

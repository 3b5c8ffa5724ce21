#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/AssetDatabase.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Event.h"
#include "platform/core/GameClock.h"
#include "platform/core/ObservableInt.h"
#include "platform/core/PointerInput.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/Scene.h"
#include "platform/core/Trace.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AudioService.h"
#include "platform/services/DisplaySettings.h"
#include "platform/services/HapticsService.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/Random.h"

namespace cellkeep::platform {

class InputObserver;

struct EngineOptions {
    // Asset folders, earliest first; a later folder's file replaces the same relative path before it.
    std::vector<std::string> AssetRoots;
    uint64_t Seed = 1;
    // Screen size in pixels (headless: the runner's --screen).
    glm::ivec2 ScreenSize{1080, 1920};
};

// Owns one run: the asset database, the live scene, the clock, routines, observations and services,
// and the systems of the engine's other parts (physics world and colliders, navigation agents, tweens,
// the interface's event system), each made on first use and reached through its part's accessor
// (Physics(engine), Tweens(engine), Events(engine)). The host calls Frame once per rendered frame; it
// never blocks.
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
    void SetAudio(std::unique_ptr<AudioService> service) { audio = std::move(service); }
    // The run's seed (EngineOptions::Seed): the random source and the tweens' shakes start from it.
    uint64_t Seed() const { return options.Seed; }
    glm::ivec2 ScreenSize() const { return options.ScreenSize; }
    void SetScreenSize(glm::ivec2 size) { options.ScreenSize = size; }
    // The primary pointer: the front end or a scenario feeds it before a frame; edges clear after it.
    PointerInput& Pointer() { return pointer; }
    // Reports every pointer input, programmatic click and frame start to observer (null: none), as
    // InputObserver describes. Not owned: the caller detaches it (null) before it goes.
    void SetInputObserver(InputObserver* observer);
    InputObserver* GetInputObserver() const { return inputObserver; }
    // The screen size at the input step of the last frame ({-1, -1} before the first frame).
    glm::ivec2 InputStepScreenSize() const { return inputStepScreenSize; }
    // True where a front end draws particles: only then do particle effects simulate their particles
    // (headless runs keep play, stop and duration without simulating).
    bool DrawsParticles = false;

    // One frame of dt real seconds, in the engine's frame order: pointer input, then one step or, at a
    // whole time scale N, N steps of dt game seconds each (GameClock says when), each running starts
    // and fixed steps, frame hooks, agents, routines, observations, tweens, end-of-frame routines,
    // removals and a requested scene load; the drawing (DrawHook) comes once, in the last step, after
    // its tweens (or, when a change of the scale after that point ends the frame, after its removals).
    // A step after the first sees the pointer's state without this frame's edges.
    void Frame(double dt);
    // Called at the drawing point of each frame's last step; empty when headless.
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

    // The system T of this engine, made as T(*this) on first use; it lives until the engine goes
    // (after the scene and the assets). Instantiate it only where T is complete: in T's part.
    template <class T> T& System() {
        if (T* found = FindSystem<T>()) {
            return *found;
        }
        auto made = std::make_unique<T>(*this);
        T& system = *made;
        AddSystem(&SystemKey<T>::Key, std::move(made));
        return system;
    }
    // The system T, or nullptr when nothing has made it yet.
    template <class T> T* FindSystem() const { return static_cast<T*>(FindSystem(&SystemKey<T>::Key)); }

    // Internal: the id of the next object made in any scene of this engine (live, staging, prototypes).
    // Counted per engine, so a run's object ids (in its trace) do not depend on what other engines the
    // process made before.
    ObjectId NextObjectId() { return ++lastObjectId; }
    // Internal: uses up count ids of that sequence, as count objects made would.
    void SkipObjectIds(uint32_t count) { lastObjectId += count; }
    // Internal: the id of the next decoration object (drawn, never read by play: a location's trees and
    // rocks). Decoration counts in a range of its own (above FIRST_DECORATION_ID), so that how much of
    // it a scene has never moves the ids of the play's objects (in traces and recordings).
    ObjectId NextDecorationId() { return ++lastDecorationId; }
    // Internal: the scene tells the services that an object is going, before it is freed.
    void ObjectRemoved(ObjectId id);
    // Services that follow objects subscribe here; the systems' OnObjectRemoved hooks (tweens) ran
    // before it is raised.
    Event<ObjectId> OnObjectRemoved;

private:
    // One address per system type (an inline variable: the same in every library of the program), so
    // that finding a system compares pointers.
    template <class T> struct SystemKey {
        static inline char Key = 0; // not const: never folded with another key
    };
    struct SystemEntry {
        const void* Key;
        std::unique_ptr<EngineSystem> System;
    };
    EngineSystem* FindSystem(const void* key) const;
    // A new step of the frame: its number on the clock, the routines' frame and phase.
    void BeginStep();
    // Steps 2 to 11 of the frame order, the number-th step of the frame (from 1); dt is the frame's real
    // time. Returns whether it was the frame's last (and so drew).
    bool Step(double dt, int number);
    void AddSystem(const void* key, std::unique_ptr<EngineSystem> system);
    // Runs hook on every system, in the order they were made; a system made by a hook joins in.
    template <class Hook> void EachSystem(Hook&& hook) {
        for (size_t i = 0; i < systems.size(); ++i) {
            hook(*systems[i].System);
        }
    }

    uint64_t serial = 0;
    EngineOptions options;
    std::unique_ptr<KeyValueStore> store;
    GameClock clock;
    Trace trace;
    Random random;
    PointerInput pointer;
    RoutineScheduler routines;
    ObservationPoller observations;
    DisplaySettings display;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<HapticsService> haptics;
    std::unique_ptr<AudioService> audio;
    std::unique_ptr<AssetDatabase> assets;
    std::unique_ptr<Scene> scene;
    std::vector<SystemEntry> systems; // in the order they were made
    InputObserver* inputObserver = nullptr;
    glm::ivec2 inputStepScreenSize{-1, -1};
    ObjectId lastObjectId = 0;
    ObjectId lastDecorationId = FIRST_DECORATION_ID;
    std::optional<std::string> requestedScene;
    std::string sceneName;
    std::string lastLoadError;
};

} // namespace cellkeep::platform

#include "platform/core/Engine.h"

#include "platform/core/InputObserver.h"
#include "platform/services/MemoryStore.h"
#include "platform/services/NullAudio.h"
#include "platform/services/NullHaptics.h"
#include "platform/services/RecordingAnalytics.h"

namespace cellkeep::platform {

namespace {
Engine* current = nullptr;
} // namespace

Engine* Engine::Current() {
    return current;
}

Engine::Engine(EngineOptions opts, std::unique_ptr<KeyValueStore> storeBackend)
    : options(std::move(opts)), store(std::move(storeBackend)), trace(clock), random(options.Seed),
      analytics(std::make_unique<RecordingAnalytics>()), haptics(std::make_unique<NullHaptics>()),
      audio(std::make_unique<NullAudio>()) {
    if (!store) {
        store = std::make_unique<MemoryStore>();
    }
    if (options.AssetRoots.empty()) {
        options.AssetRoots.push_back(CELLKEEP_SOURCE_ASSETS);
    }
    assets = std::make_unique<AssetDatabase>(this, options.AssetRoots);
    scene = std::make_unique<Scene>(this, true);
    current = this;
    static uint64_t engines = 0;
    serial = ++engines;
}

Engine::~Engine() {
    if (current == this) {
        current = nullptr;
    }
    // The live scene goes first: its hooks may still reach assets, systems and services. The systems
    // go next, the last made first.
    scene.reset();
    assets.reset();
    while (!systems.empty()) {
        systems.pop_back();
    }
}

EngineSystem* Engine::FindSystem(const void* key) const {
    for (const SystemEntry& entry : systems) {
        if (entry.Key == key) {
            return entry.System.get();
        }
    }
    return nullptr;
}

void Engine::AddSystem(const void* key, std::unique_ptr<EngineSystem> system) {
    systems.push_back(SystemEntry{key, std::move(system)});
}

void Engine::Frame(double dt) {
    if (dt < 0) {
        dt = 0;
    }
    if (inputObserver) {
        inputObserver->FrameStarting(dt);
    }
    clock.realTime += dt;
    BeginStep();

    // 1. Input, once a frame: the pointer's edges of this frame become interface clicks (the event
    // system), at the previous step's time.
    EachSystem([](EngineSystem& s) { s.OnInputStep(); });
    inputStepScreenSize = options.ScreenSize;

    // 2.-11. as many steps as the time scale asks for (GameClock): the scale is read again at each
    // step, so a pause or a new scene's speed made inside a step ends the frame after it.
    for (int done = 1;; ++done) {
        const bool last = Step(dt, done);
        // The edges were the first step's; the steps after it see the pointer held or not, as a frame
        // with no new input does.
        pointer.EndFrame();
        if (last) {
            break;
        }
        BeginStep();
    }
}

void Engine::BeginStep() {
    ++clock.frame;
    routines.BeginFrame(clock.frame);
    routines.SetPhase(RoutineScheduler::Phase::Early);
}

bool Engine::Step(double dt, int number) {
    const double scale = clock.timeScale;
    const double scaled = GameClock::WholeSteps(scale) > 0 ? dt : dt * scale;
    const double frameEnd = clock.frameTime + scaled;

    // 2. Pending starts, then as many fixed steps as the accumulated game time allows.
    routines.SetClock(clock.frameTime);
    scene->RunPendingStarts();
    while (clock.fixedTime + GameClock::FIXED_STEP <= frameEnd + 1e-9) {
        clock.fixedTime += GameClock::FIXED_STEP;
        clock.inFixedStep = true;
        routines.SetClock(clock.fixedTime);
        scene->RunPendingStarts();
        scene->FixedStep();
        // Physics shapes follow their transforms (the world's physics system).
        EachSystem([](EngineSystem& s) { s.OnAfterFixedStep(); });
        clock.inFixedStep = false;
    }

    // 3. Frame hooks, at the step's time.
    clock.frameTime = frameEnd;
    clock.frameDelta = scaled;
    routines.SetClock(clock.frameTime);
    scene->RunPendingStarts();
    scene->FrameStep();

    // 4. Navigation agents walk (the world's navigation system).
    EachSystem([&](EngineSystem& s) { s.OnAgentsStep(float(scaled)); });

    // 5. Routines whose waits have ended. 6. Observations.
    routines.SetPhase(RoutineScheduler::Phase::Routines);
    routines.ResumeTimed();
    observations.Poll();

    // 7. Tweens, by the step's game time (the motion's tween system).
    EachSystem([&](EngineSystem& s) { s.OnTweensStep(float(scaled)); });

    haptics->Update(clock.realTime);

    // 8. Drawing, in the frame's last step: the one after which the scale as it is now asks for no more
    // (a scale that is not whole: always).
    auto noMoreSteps = [&] {
        const int wanted = GameClock::WholeSteps(clock.timeScale);
        return wanted == 0 || number >= wanted;
    };
    const bool drawn = noMoreSteps();
    if (drawn && DrawHook) {
        DrawHook();
    }
    // 9. End-of-step routines.
    routines.SetPhase(RoutineScheduler::Phase::FrameEnd);
    routines.ResumeFrameEnd();

    // 10. Removals. 11. A requested scene load.
    routines.SetPhase(RoutineScheduler::Phase::Late);
    scene->FlushRemovals(clock.frameTime);
    bool loaded = false;
    if (requestedScene) {
        std::string name = std::move(*requestedScene);
        requestedScene.reset();
        loaded = true;
        if (auto error = LoadScene(name)) {
            OnSceneLoadFailed.Raise(*error);
        }
    }
    if (drawn) {
        return true;
    }
    // A change of the scale after the drawing point (an end-of-frame routine, a removal's hook) ends the
    // frame here, drawn now. After a scene load the frame goes on instead (within the steps' limit, should
    // every step load one): the new scene is drawn once its starts and a step have run, as at 1x.
    if ((loaded && number < GameClock::MAX_STEPS_PER_FRAME) || !noMoreSteps()) {
        return false;
    }
    if (DrawHook) {
        DrawHook();
    }
    return true;
}

void Engine::SetInputObserver(InputObserver* observer) {
    inputObserver = observer;
    pointer.SetObserver(observer);
}

void Engine::RequestScene(std::string name) {
    requestedScene = std::move(name);
}

std::optional<std::string> Engine::LoadScene(const std::string& name) {
    Scene staging(this, false);
    try {
        assets->BuildScene(name, staging);
    } catch (const DataError& e) {
        lastLoadError = e.what();
        return lastLoadError;
    }
    OnSceneLoading.Raise(name);
    scene->Clear();
    sceneName = name;
    trace.Emit("scene", Json{{"name", name}});
    try {
        scene->CopyScene(staging);
    } catch (const DataError& e) {
        // A creation hook refused the scene: drop what was made rather than run half a scene.
        lastLoadError = e.what();
        scene->Clear();
        return lastLoadError;
    }
    OnSceneLoaded.Raise(name);
    return std::nullopt;
}

void Engine::ObjectRemoved(ObjectId id) {
    // Tweens first (their system's hook): they must never touch a target that is about to be freed.
    EachSystem([id](EngineSystem& s) { s.OnObjectRemoved(id); });
    OnObjectRemoved.Raise(id);
}

} // namespace cellkeep::platform

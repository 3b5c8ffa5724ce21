// The frame at a time scale: a whole scale N runs N steps of the frame's length, each a frame of the
// frame order but for the input (once, first) and the drawing (once, last); any other scale runs one
// step of the scaled length; a scale changed inside a step counts from the step after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/EngineSystem.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

std::vector<std::string> events;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

class InputProbe : public EngineSystem {
public:
    explicit InputProbe(Engine&) {}
    void OnInputStep() override { events.push_back("input"); }
};

// Writes each frame hook with the step's number, time and length, what the pointer shows in it, and
// each resumed one-frame wait and end-of-frame wait; may pause the game inside a chosen step.
class StepRecorder : public Component {
    CELLKEEP_REFLECTED(StepRecorder);

public:
    uint64_t PauseInStep = 0;
    uint64_t PauseAtEndOfStep = 0;
    void OnFrame() override {
        const GameClock& clock = GetEngine().GetClock();
        const PointerInput& pointer = GetEngine().Pointer();
        events.push_back("frame " + std::to_string(clock.Frame()) + " t=" + Number(clock.Time()) +
                         " dt=" + Number(clock.DeltaTime()) + (pointer.PressedThisFrame() ? " pressed" : "") +
                         (pointer.Held() ? " held" : ""));
        if (clock.Frame() == PauseInStep) {
            GetEngine().GetClock().SetTimeScale(0.0);
        }
    }
    TimedRoutine EveryStep() {
        for (;;) {
            co_await NextFrame{};
            events.push_back("next " + std::to_string(GetEngine().GetClock().Frame()));
        }
    }
    TimedRoutine EveryStepEnd() {
        for (;;) {
            co_await FrameEnd{};
            events.push_back("end " + std::to_string(GetEngine().GetClock().Frame()));
            if (GetEngine().GetClock().Frame() == PauseAtEndOfStep) {
                GetEngine().GetClock().SetTimeScale(0.0);
            }
        }
    }
};

CELLKEEP_DEFINE_COMPONENT(StepRecorder, Component) {}

class EngineFrameStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("scenes/steps.json",
                     R"({"objects": [{"name": "R", "components": [{"type": "StepRecorder"}]}]})");
        engine = assets.MakeEngine();
        engine->System<InputProbe>();
        ASSERT_FALSE(engine->LoadScene("steps").has_value());
        recorder = engine->GetScene().FindFirst<StepRecorder>();
        engine->DrawHook = [] { events.push_back("draw"); };
        engine->Frame(0.25); // the recorder's start; step 1 ends at 0.25 s
        events.clear();
    }
    TestAssets assets;
    std::unique_ptr<Engine> engine;
    StepRecorder* recorder = nullptr;
};

} // namespace

TEST_F(EngineFrameStepsTest, AWholeScaleRunsThatManyStepsOfTheFrameLengthAndDrawsOnce) {
    recorder->StartRoutine(recorder->EveryStep());
    recorder->StartRoutine(recorder->EveryStepEnd());
    engine->Pointer().Press({10, 10});
    engine->GetClock().SetTimeScale(3.0);
    engine->Frame(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "input",
                          "frame 2 t=0.5 dt=0.25 pressed held",
                          "next 2",
                          "end 2",
                          "frame 3 t=0.75 dt=0.25 held",
                          "next 3",
                          "end 3",
                          "frame 4 t=1 dt=0.25 held",
                          "next 4",
                          "draw",
                          "end 4",
                      }));
    EXPECT_EQ(engine->GetClock().Frame(), 4u);
    EXPECT_EQ(engine->GetClock().RealTime(), 0.5);
    EXPECT_FALSE(engine->Pointer().PressedThisFrame());
}

TEST_F(EngineFrameStepsTest, AScaleThatIsNotWholeRunsOneStepOfTheScaledLength) {
    struct Case {
        double Scale;
        std::string Frame;
    };
    const Case cases[] = {
        {0.5, "frame 2 t=0.375 dt=0.125"},
        {2.5, "frame 2 t=0.875 dt=0.625"},
        {0.0, "frame 2 t=0.25 dt=0"},                                    // paused
        {GameClock::MAX_STEPS_PER_FRAME + 1.0, "frame 2 t=4.5 dt=4.25"}, // beyond the steps' limit
    };
    for (const Case& c : cases) {
        SetUp();
        engine->GetClock().SetTimeScale(c.Scale);
        engine->Frame(0.25);
        EXPECT_EQ(events, (std::vector<std::string>{"input", c.Frame, "draw"})) << c.Scale;
    }
}

TEST_F(EngineFrameStepsTest, APauseInsideAStepEndsTheFrameAfterIt) {
    recorder->PauseInStep = 3;
    engine->GetClock().SetTimeScale(4.0);
    engine->Frame(0.25);
    EXPECT_EQ(events,
              (std::vector<std::string>{"input", "frame 2 t=0.5 dt=0.25", "frame 3 t=0.75 dt=0.25", "draw"}));
    events.clear();
    engine->Frame(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"input", "frame 4 t=0.75 dt=0", "draw"}));
}

TEST_F(EngineFrameStepsTest, APauseAfterTheDrawingPointEndsTheFrameAfterTheStepAndDrawsThen) {
    recorder->StartRoutine(recorder->EveryStepEnd());
    recorder->PauseAtEndOfStep = 2;
    engine->GetClock().SetTimeScale(3.0);
    engine->Frame(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"input", "frame 2 t=0.5 dt=0.25", "end 2", "draw"}));
}

TEST_F(EngineFrameStepsTest, ASceneLoadedInsideAFrameRunsItsFirstStepBeforeTheDrawing) {
    // As the front end does: every scene starts at 1x.
    engine->OnSceneLoading.Subscribe([&](const std::string&) { engine->GetClock().SetTimeScale(1.0); });
    engine->GetClock().SetTimeScale(2.0);
    const ObjectId before = recorder->Object().Id();
    engine->RequestScene("steps");
    engine->Frame(0.25);
    // The old scene's recorder in step 2, the new scene's (started) in step 3, then the picture.
    EXPECT_EQ(events,
              (std::vector<std::string>{"input", "frame 2 t=0.5 dt=0.25", "frame 3 t=0.75 dt=0.25", "draw"}));
    EXPECT_NE(engine->GetScene().FindFirst<StepRecorder>()->Object().Id(), before);
}

TEST_F(EngineFrameStepsTest, StepsAtTwoTimesAreTheFramesAtOneTime) {
    // The same hooks at the same game times and step numbers, whichever way the frames group them.
    auto run = [&](double scale, int frames) {
        SetUp();
        recorder->StartRoutine(recorder->EveryStep());
        engine->GetClock().SetTimeScale(scale);
        for (int i = 0; i < frames; ++i) {
            engine->Frame(1.0 / 60.0);
        }
        std::vector<std::string> steps;
        for (const std::string& e : events) {
            if (e != "input" && e != "draw") {
                steps.push_back(e);
            }
        }
        return steps;
    };
    const std::vector<std::string> once = run(1.0, 40);
    EXPECT_EQ(run(2.0, 20), once);
    EXPECT_EQ(run(4.0, 10), once);
}

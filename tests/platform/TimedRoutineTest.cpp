/*
 * Checks when routines resume, measured in frame numbers. The fixture puts a host component in a
 * scene and runs frame 1; a test then starts one of the host's coroutines, steps the engine by
 * sixtieths of a second and compares the recorded frames or step counts. A routine started between
 * frames runs its first step at once, in the frame already counted, so its first mark is that of
 * the last frame run. The later tests cover stopping, the owner's removal and a scaled clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// Hosts routines for the tests; each routine records the frames it ran in.
class RoutineHost : public Component {
    CELLKEEP_REFLECTED(RoutineHost);

public:
    // Frame numbers, in the order the routines reached their marking lines.
    std::vector<uint64_t> Marks;
    int Steps = 0;
    // Marks once before the wait and once after it, so the difference of the two marks is the
    // wait's length in frames.
    TimedRoutine WaitThenMark(double seconds) {
        Marks.push_back(GetEngine().GetClock().Frame());
        co_await WaitSeconds{seconds};
        Marks.push_back(GetEngine().GetClock().Frame());
    }
    TimedRoutine EveryFrameEnd(int count) {
        for (int i = 0; i < count; ++i) {
            co_await FrameEnd{};
            Marks.push_back(GetEngine().GetClock().Frame());
        }
    }
    // Has no end of its own: it runs until it is stopped or its owner goes.
    TimedRoutine EveryNextFrame() {
        for (;;) {
            ++Steps;
            co_await NextFrame{};
        }
    }
    TimedRoutine StopsItself() {
        ++Steps;
        co_await NextFrame{};
        ++Steps;
        // Stopping does not cut the coroutine off here: it runs on to the next co_await and is not
        // resumed from there.
        StopAllRoutines();
        co_await NextFrame{};
        ++Steps; // never reached
    }
    // Ends without suspending once; the co_return is what makes the function a coroutine at all.
    TimedRoutine Immediate() {
        ++Steps;
        co_return;
    }
    TimedRoutine MarkAtRoutinesStep() {
        co_await RoutinesStep{};
        Marks.push_back(GetEngine().GetClock().Frame());
    }
    // The coroutine keeps the reference across its suspensions, so the counter must outlive the
    // routine and must not move in memory.
    TimedRoutine CountEveryFrame(int& count) {
        for (;;) {
            ++count;
            co_await NextFrame{};
        }
    }
    // Set by a test: the frame hook starts MarkAtRoutinesStep once.
    bool StartInFrameHook = false;
    void OnFrame() override {
        if (StartInFrameHook) {
            // Cleared before the start, so later frames do not start a second routine.
            StartInFrameHook = false;
            StartRoutine(MarkAtRoutinesStep());
        }
    }
};

// Registers the type under its name, which lets the template below create it from data; it has no
// fields to describe.
CELLKEEP_DEFINE_COMPONENT(RoutineHost, Component) {}

class TimedRoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = assets.MakeEngine();
        SceneObject& o = engine->GetScene().CreateObject("Host");
        host = &o.AddComponent<RoutineHost>();
        // The clock now reads 1, which is the first mark the tests expect.
        engine->Frame(1.0 / 60.0); // frame 1: a running scene
    }
    TestAssets assets;
    std::unique_ptr<Engine> engine;
    // Borrowed from the scene; not to be used once its object has been removed.
    RoutineHost* host = nullptr;
};

TEST_F(TimedRoutineTest, StartRunsTheFirstStepInsideTheCall) {
    host->StartRoutine(host->Immediate());
    EXPECT_EQ(host->Steps, 1);
    host->StartRoutine(host->WaitThenMark(1));
    ASSERT_EQ(host->Marks.size(), 1u);
    EXPECT_EQ(host->Marks[0], 1u);
}

// Started in frame 1, the wait ends in frame 241. One sixtieth has no exact binary form, so
// summing 240 of them can land slightly beside 4.0; the count must be exact all the same.
TEST_F(TimedRoutineTest, FourSecondsOfSixtiethFramesIsExactly240Frames) {
    host->StartRoutine(host->WaitThenMark(4.0));
    for (int i = 0; i < 239; ++i) {
        engine->Frame(1.0 / 60.0);
    }
    EXPECT_EQ(host->Marks.size(), 1u) << "resumed one frame early";
    engine->Frame(1.0 / 60.0);
    ASSERT_EQ(host->Marks.size(), 2u);
    EXPECT_EQ(host->Marks[1] - host->Marks[0], 240u);
}

TEST_F(TimedRoutineTest, ZeroSecondWaitResumesNextFrameNotThisOne) {
    host->StartRoutine(host->WaitThenMark(0.0));
    EXPECT_EQ(host->Marks.size(), 1u);
    engine->Frame(1.0 / 60.0);
    ASSERT_EQ(host->Marks.size(), 2u);
    EXPECT_EQ(host->Marks[1], host->Marks[0] + 1);
}

// The loop starts after frame 1 has ended, so its first frame end is that of frame 2. The clock
// still shows the ending frame when the routine resumes.
TEST_F(TimedRoutineTest, FrameEndLoopAdvancesOncePerFrame) {
    host->StartRoutine(host->EveryFrameEnd(3));
    engine->Frame(1.0 / 60.0);
    engine->Frame(1.0 / 60.0);
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(host->Marks, (std::vector<uint64_t>{2, 3, 4}));
}

TEST_F(TimedRoutineTest, StopAndStopAllAreHarmlessWhenRepeated) {
    RoutineHandle h = host->StartRoutine(host->EveryNextFrame());
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(host->Steps, 2);
    host->StopRoutine(h);
    host->StopRoutine(h);
    // A default handle names no routine; stopping it must do nothing.
    host->StopRoutine(RoutineHandle{});
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(host->Steps, 2);
    EXPECT_FALSE(engine->Routines().IsRunning(h));
}

// A RoutinesStep wait begun in a frame hook resumes at that frame's routines' step; one begun after it
// (between frames) at the next frame's.
TEST_F(TimedRoutineTest, RoutinesStepResumesAtTheFirstRoutinesStepToCome) {
    // A copy of a template (an added component gets no frame hooks).
    assets.Write("templates/host.json", R"({"name": "Hooked", "components": [{"type": "RoutineHost"}]})");
    auto* hooked =
        engine->GetScene().Create(engine->Assets().LoadTemplate("host")).GetComponent<RoutineHost>();
    ASSERT_NE(hooked, nullptr);
    // In frame 2 the hook begins the wait before that frame's routines' step, so the mark is 2 and
    // not 3.
    hooked->StartInFrameHook = true;
    engine->Frame(1.0 / 60.0); // frame 2
    EXPECT_EQ(hooked->Marks, (std::vector<uint64_t>{2}));
    // Frame 2's step is over by now, so the wait holds until frame 3 and nothing is marked inside
    // the call.
    hooked->StartRoutine(hooked->MarkAtRoutinesStep());
    EXPECT_EQ(hooked->Marks.size(), 1u);
    engine->Frame(1.0 / 60.0); // frame 3
    EXPECT_EQ(hooked->Marks, (std::vector<uint64_t>{2, 3}));
}

// Stops among many routines (found by id, the stopped records swept later in bulk) end exactly the
// routines stopped, and the others keep running in their order.
TEST_F(TimedRoutineTest, ManyStopsEndExactlyTheStoppedRoutines) {
    constexpr int COUNT = 100;
    // Sized in full before the first start: the routines hold references to the elements, which
    // growing the vector would break.
    std::vector<int> counts(COUNT, 0);
    std::vector<RoutineHandle> handles;
    for (int i = 0; i < COUNT; ++i) {
        handles.push_back(host->StartRoutine(host->CountEveryFrame(counts[size_t(i)])));
    }
    for (int round = 0; round < 3; ++round) {
        // Round r stops the routines whose index is r mod 3, then runs a frame.
        for (int i = round; i < COUNT; i += 3) {
            host->StopRoutine(handles[size_t(i)]);
        }
        engine->Frame(1.0 / 60.0);
        for (int i = 0; i < COUNT; ++i) {
            // The remainders stopped so far are 0 to round, since round r stops remainder r before
            // its frame.
            const bool stopped = i % 3 <= round;
            EXPECT_EQ(engine->Routines().IsRunning(handles[size_t(i)]), !stopped) << "routine " << i;
            // One step at the start, then one per frame survived. Index 4 has remainder 1: it
            // reaches 2 in round 0, is stopped before the frame of round 1 and stays at 2, as 1 +
            // min(1, 2) gives.
            EXPECT_EQ(counts[size_t(i)], 1 + std::min(i % 3, round + 1))
                << "routine " << i << ", round " << round;
        }
    }
    EXPECT_EQ(engine->Routines().Count(), 0u);
    // With the whole list emptied, a new routine must still start and run: one step in the call,
    // one in the frame.
    const RoutineHandle later = host->StartRoutine(host->EveryNextFrame());
    engine->Frame(1.0 / 60.0);
    EXPECT_TRUE(engine->Routines().IsRunning(later));
    EXPECT_EQ(host->Steps, 2);
}

TEST_F(TimedRoutineTest, RoutineMayStopItself) {
    host->StartRoutine(host->StopsItself());
    for (int i = 0; i < 4; ++i) {
        engine->Frame(1.0 / 60.0);
    }
    // One step at the start and one in the first frame; the third increment lies behind the wait
    // the routine is never resumed from.
    EXPECT_EQ(host->Steps, 2);
    EXPECT_EQ(engine->Routines().Count(), 0u);
}

TEST_F(TimedRoutineTest, RoutinesEndWithTheirOwner) {
    host->StartRoutine(host->EveryNextFrame());
    engine->Frame(1.0 / 60.0);
    // Taken while the host still exists, as the plain pointer cannot tell afterwards whether it is
    // gone.
    Ref<RoutineHost> ref(host);
    engine->GetScene().Remove(host->Object());
    EXPECT_EQ(engine->Routines().Count(), 1u);
    engine->Frame(1.0 / 60.0); // the routine still runs in the frame of the removal, then ends
    EXPECT_EQ(engine->Routines().Count(), 0u);
    EXPECT_FALSE(ref);
}

// At half speed a frame advances the clock by 1/120 second, so a wait of one second takes 120
// frames instead of 60.
TEST_F(TimedRoutineTest, TimeScaleStretchesWaits) {
    engine->GetClock().SetTimeScale(0.5);
    host->StartRoutine(host->WaitThenMark(1.0));
    for (int i = 0; i < 119; ++i) {
        engine->Frame(1.0 / 60.0);
    }
    EXPECT_EQ(host->Marks.size(), 1u);
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(host->Marks.size(), 2u);
}

} // namespace

// The tween engine. Sections: helpers, time boundaries, loops, sequences, killing, rotations and
// shakes, callbacks during Advance, misuse and handles.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/motion/TweenEngine.h"

using namespace cellkeep::platform;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// One scene object with every tweenable property. Once `removed` is set, any access fails the test: the
// engine must not touch the target of a removed object.
class FakeObject : public PositionTarget,
                   public LocalPositionTarget,
                   public ScaleTarget,
                   public RotationTarget,
                   public AlphaTarget,
                   public AnchoredPositionTarget {
public:
    explicit FakeObject(ObjectId id) : id(id) {}
    ObjectId TweenObjectId() const override { return id; }

    glm::vec3 GetPosition() const override { return Read(position); }
    void SetPosition(const glm::vec3& v) override { Write(position, v); }
    glm::vec3 GetLocalPosition() const override { return Read(localPosition); }
    void SetLocalPosition(const glm::vec3& v) override { Write(localPosition, v); }
    glm::vec3 GetLocalScale() const override { return Read(scale); }
    void SetLocalScale(const glm::vec3& v) override { Write(scale, v); }
    glm::quat GetLocalRotation() const override { return Read(rotation); }
    void SetLocalRotation(const glm::quat& v) override { Write(rotation, v); }
    float GetAlpha() const override { return Read(alpha); }
    void SetAlpha(float v) override { Write(alpha, v); }
    glm::vec2 GetAnchoredPosition() const override { return Read(anchored); }
    void SetAnchoredPosition(const glm::vec2& v) override { Write(anchored, v); }

    ObjectId id;
    bool removed = false;
    // Counts setter calls on all properties together, including those that store an unchanged
    // value. Comparing it before and after an Advance shows whether the engine touched the object,
    // which the values alone could not.
    int writes = 0;
    // The fields are public so that a test can set up or inspect a value directly, without raising
    // the write count or tripping the removal check.
    glm::vec3 position{0.0f};
    glm::vec3 localPosition{0.0f};
    glm::vec3 scale{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
    glm::vec2 anchored{0.0f};

private:
    template <typename T> T Read(const T& field) const {
        // EXPECT does not return from the function, so a forbidden read is reported and still
        // yields a value.
        EXPECT_FALSE(removed) << "object " << id << " read after its removal";
        return field;
    }
    template <typename T> void Write(T& field, const T& value) {
        EXPECT_FALSE(removed) << "object " << id << " written after its removal";
        field = value;
        ++writes;
    }
};

// Makes count separate Advance calls instead of one long step, so that rounding adds up over the
// frames as it would in a running game.
void Frames(TweenEngine& tweens, int count, float dt = FRAME) {
    for (int i = 0; i < count; ++i) {
        tweens.Advance(dt);
    }
}

float AngleBetweenDegrees(const glm::quat& a, const glm::quat& b) {
    // The dot product of two unit quaternions is the cosine of half the angle between them: 60
    // degrees apart gives about 0.866, acos gives 30, doubled 60. The absolute value treats q and
    // -q as one rotation, and the cap at 1 keeps a rounding excess from turning acos into NaN.
    const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
    return glm::degrees(2.0f * std::acos(d));
}

// Same rotation (q and -q are one rotation), component-wise within `tolerance`.
bool SameRotation(const glm::quat& a, const glm::quat& b, float tolerance = 1e-5f) {
    auto near = [&](const glm::quat& q) {
        return std::abs(q.x - b.x) < tolerance && std::abs(q.y - b.y) < tolerance &&
               std::abs(q.z - b.z) < tolerance && std::abs(q.w - b.w) < tolerance;
    };
    return near(a) || near(-a);
}

} // namespace

// --- Time boundaries ---

TEST(TweenEngine, CompletesOnTheFrameThatReachesItsDuration) {
    struct Case {
        float duration;
        float dt;
        int frames;
    };
    // 1/60 as a float rounds up, 1/50 rounds down: both must land on their last frame.
    const Case cases[] = {{1.0f, 1.0f / 60.0f, 60}, {0.2f, 1.0f / 60.0f, 12}, {4.0f, 1.0f / 60.0f, 240},
                          {1.0f, 1.0f / 50.0f, 50}, {0.3f, 1.0f / 30.0f, 9},  {0.1f, 1.0f / 60.0f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("duration " + std::to_string(c.duration) + " dt " + std::to_string(c.dt));
        TweenEngine tweens;
        FakeObject object(1);
        int completions = 0;
        TweenHandle move = tweens.Move(object, glm::vec3(6.0f, 0.0f, 0.0f), c.duration)
                               .SetEase(Ease::Linear)
                               .OnComplete([&] { ++completions; });
        // Stops one frame short, where the tween must still be active and its callback must not
        // have run.
        Frames(tweens, c.frames - 1, c.dt);
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(move.IsActive());
        EXPECT_LT(object.position.x, 6.0f);
        // Bounds the lag to one and a half frames. With 60 frames the linear value after 59 is
        // 5.9, which must lie above 6 * (1 - 1.5 / 60) = 5.85.
        EXPECT_GT(object.position.x, 6.0f * (1.0f - 1.5f / float(c.frames)));
        tweens.Advance(c.dt);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(move.IsActive());
        // Compared exactly: the last write has to be the end value itself, not an interpolation
        // that comes close to it.
        EXPECT_EQ(object.position, glm::vec3(6.0f, 0.0f, 0.0f));
        // One more step shows that an ended tween neither completes a second time nor stays in the
        // running count.
        tweens.Advance(c.dt);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(tweens.RunningCount(), 0u);
    }
}

TEST(TweenEngine, DefaultEaseIsOutQuadAndEndsExactly) {
    TweenEngine tweens;
    FakeObject object(1);
    tweens.Scale(object, 3.0f, 1.0f);
    tweens.Advance(0.5f);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so a scale going from 1 to 3 stands at 2.5.
    EXPECT_FLOAT_EQ(object.scale.x, 1.0f + 2.0f * 0.75f);
    tweens.Advance(0.5f);
    EXPECT_EQ(object.scale, glm::vec3(3.0f));
}

TEST(TweenEngine, RelativeEndsAndSingleAxisMovesCombine) {
    TweenEngine tweens;
    FakeObject object(1);
    object.position = glm::vec3(2.0f, 3.0f, 4.0f);
    object.localPosition = glm::vec3(0.0f, 10.0f, 0.0f);
    object.alpha = 0.25f;
    // The X and Y moves run together on one position, so each must leave the other axes alone;
    // writing back a whole stored vector would undo the other move. With relative ends x goes from
    // 2 to 2.5 and y from 3 to 4, while z keeps its 4.
    tweens.MoveX(object, 0.5f, 1.0f).SetRelative();
    tweens.MoveY(object, 1.0f, 1.0f).SetRelative().SetEase(Ease::OutBounce);
    tweens.LocalMoveY(object, -50.0f, 1.0f).SetRelative();
    tweens.Fade(object, 0.5f, 1.0f).SetRelative();
    tweens.Advance(1.0f);
    EXPECT_EQ(object.position, glm::vec3(2.5f, 4.0f, 4.0f));
    EXPECT_EQ(object.localPosition, glm::vec3(0.0f, -40.0f, 0.0f));
    EXPECT_EQ(object.alpha, 0.75f);
}

TEST(TweenEngine, FadeStaysWithinZeroAndOne) {
    TweenEngine tweens;
    FakeObject object(1);
    object.alpha = 0.0f;
    // OutBack overshoots its end before settling, which would push alpha above 1 if the engine
    // passed the eased value through unclamped.
    tweens.Fade(object, 1.0f, 1.0f).SetEase(Ease::OutBack);
    for (int i = 0; i < 60; ++i) {
        tweens.Advance(FRAME);
        ASSERT_LE(object.alpha, 1.0f);
        ASSERT_GE(object.alpha, 0.0f);
    }
    EXPECT_EQ(object.alpha, 1.0f);
}

TEST(TweenEngine, DelayedTweenReadsItsStartWhenTheDelayEnds) {
    TweenEngine tweens;
    FakeObject object(1);
    tweens.Fade(object, 0.0f, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    tweens.Advance(0.25f);
    EXPECT_EQ(object.writes, 0);
    object.alpha = 0.5f; // changed by the game during the delay
    // This step ends the delay exactly, and the start value is read now as 0.5. Half of the fade
    // then gives 0.25; a start read at creation, 1.0, would give 0.5.
    tweens.Advance(0.25f);
    tweens.Advance(0.5f);
    EXPECT_FLOAT_EQ(object.alpha, 0.25f);
}

// --- Loops ---

TEST(TweenEngine, ForeverLoopRestartsFromItsFirstStartValue) {
    TweenEngine tweens;
    FakeObject object(1);
    // A loop count of -1 repeats without end. Half of the first cycle takes the scale from 1 to
    // 0.9.
    tweens.Scale(object, 0.8f, 0.5f).SetEase(Ease::Linear).SetLoops(-1);
    tweens.Advance(0.25f);
    EXPECT_FLOAT_EQ(object.scale.x, 0.9f);
    // The total is now 0.625 s, a quarter into the second cycle: 1 - 0.2 * 0.25 = 0.95. A cycle
    // that started from the value the previous one ended on would stay at 0.8.
    tweens.Advance(0.375f); // 0.125 s into the second cycle
    EXPECT_FLOAT_EQ(object.scale.x, 0.95f);
    // Twenty whole cycles bring the tween back to the same phase, so the value must not have
    // drifted.
    Frames(tweens, 20, 0.5f);
    EXPECT_FLOAT_EQ(object.scale.x, 0.95f);
    EXPECT_EQ(tweens.RunningCount(), 1u);
}

TEST(TweenEngine, FiniteLoopsCompleteOnceAfterTheLastCycle) {
    TweenEngine tweens;
    FakeObject object(1);
    int completions = 0;
    tweens.MoveX(object, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completions; });
    // Half-way through the third cycle. Two cycles have ended by now, and neither may run the
    // completion callback.
    Frames(tweens, 150); // 2.5 s
    EXPECT_NEAR(object.position.x, 0.5f, 1e-4f);
    EXPECT_EQ(completions, 0);
    // Frame 179, one short of the full 3 s; the next frame is the 180th and completes the tween.
    Frames(tweens, 29);
    EXPECT_EQ(completions, 0);
    Frames(tweens, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(object.position.x, 1.0f);
}

// --- Sequences ---

TEST(TweenEngine, SequenceJoinsAndIntervalsFollowTheTimeline) {
    TweenEngine tweens;
    FakeObject object(1);
    std::vector<std::string> calls;
    SequenceHandle seq = tweens.Sequence(object.id);
    seq.Append(tweens.MoveX(object, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
           calls.push_back("move");
       }))
        .Join(tweens.Fade(object, 0.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
            calls.push_back("fade");
        }))
        .AppendInterval(0.5f)
        .Append(tweens.Scale(object, 2.0f, 1.0f).SetEase(Ease::Linear))
        .OnComplete([&] { calls.push_back("sequence"); });
    // The move takes 0 to 1 s and the joined fade starts with it, so the fade adds no length. The
    // interval fills 1 to 1.5 s and the scale 1.5 to 2.5 s.
    EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);

    struct Check {
        int frame;
        float x, alpha, scale;
    };
    // Frame 75 is 1.25 s, inside the interval, where nothing moves. Frame 120 is 2 s, half-way
    // through the scale step.
    const Check checks[] = {
        {15, 0.25f, 0.5f, 1.0f}, {45, 0.75f, 0.0f, 1.0f}, {75, 1.0f, 0.0f, 1.0f}, {120, 1.0f, 0.0f, 1.5f}};
    int frame = 0;
    for (const Check& c : checks) {
        // The checks hold absolute frame numbers, so only the difference from the previous check
        // is played. They must stay in ascending order.
        Frames(tweens, c.frame - frame);
        frame = c.frame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_NEAR(object.position.x, c.x, 1e-4f);
        EXPECT_NEAR(object.alpha, c.alpha, 1e-4f);
        EXPECT_NEAR(object.scale.x, c.scale, 1e-4f);
    }
    // Callbacks run in order of ending, not of being added: the fade ends at 0.5 s and the move at
    // 1 s.
    EXPECT_EQ(calls, (std::vector<std::string>{"fade", "move"}));
    Frames(tweens, 149 - frame);
    EXPECT_TRUE(seq.IsActive());
    tweens.Advance(FRAME); // frame 150 = 2.5 s
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(object.scale, glm::vec3(2.0f));
    EXPECT_EQ(calls, (std::vector<std::string>{"fade", "move", "sequence"}));
}

TEST(TweenEngine, SequenceStepReadsItsStartValueWhenItBegins) {
    TweenEngine tweens;
    FakeObject object(1);
    tweens.Sequence(object.id)
        .Append(tweens.MoveX(object, 1.0f, 1.0f).SetEase(Ease::Linear))
        .Append(tweens.MoveX(object, 1.0f, 1.0f).SetEase(Ease::Linear).SetRelative())
        .Append(tweens.Fade(object, 0.0f, 1.0f).SetEase(Ease::Linear));
    // One step crosses the end of the first move at 1 s. That move must be finished before the
    // second reads its start, so the relative move runs from 1 to 2 and is half-way at 1.5.
    tweens.Advance(1.5f);
    EXPECT_FLOAT_EQ(object.position.x, 1.5f); // the relative step starts where the first one ended
    object.alpha = 0.5f;                      // changed before the fade step begins
    // At 2.5 s the second move has ended at 2 and the fade is half-way from the 0.5 set above to
    // 0.
    tweens.Advance(1.0f);
    EXPECT_FLOAT_EQ(object.position.x, 2.0f);
    EXPECT_FLOAT_EQ(object.alpha, 0.25f);
}

TEST(TweenEngine, RestartingSequenceReusesItsFirstCycleValues) {
    TweenEngine tweens;
    FakeObject glow(1), label(2);
    glow.alpha = 0.0f;
    // A blink with an empty lead that is part of every 1.1 s cycle.
    tweens.Sequence(glow.id)
        .AppendInterval(0.5f)
        .Append(tweens.Fade(glow, 1.0f, 0.3f).SetEase(Ease::Linear))
        .Append(tweens.Fade(glow, 0.0f, 0.3f).SetEase(Ease::Linear))
        .SetLoops(-1);
    // A relative drift: each cycle starts again from the first cycle's start, it does not accumulate.
    tweens.Sequence(label.id)
        .Append(tweens.MoveX(label, 1.0f, 1.0f).SetEase(Ease::Linear).SetRelative())
        .SetLoops(-1);

    struct Check {
        double time;
        float glowAlpha, labelX;
    };
    // The blink repeats every 1.1 s and the drift every 1 s. At 1.75 the blink is 0.65 s into its
    // cycle, 0.15 s into the 0.3 s fade in, so alpha is 0.5. The last step goes from 2.05 to 4.05
    // in one Advance and skips the whole third blink cycle: 4.05 - 3.3 = 0.75, which is 0.25 / 0.3
    // = 0.8333 of the fade in.
    const Check checks[] = {{0.25, 0.0f, 0.25f},      {0.65, 0.5f, 0.65f}, {0.95, 0.5f, 0.95f},
                            {1.35, 0.0f, 0.35f},      {1.75, 0.5f, 0.75f}, {2.05, 0.5f, 0.05f},
                            {4.05, 0.8333333f, 0.05f}};
    double now = 0.0;
    for (const Check& c : checks) {
        // Time is kept in double and narrowed only for each step, so the rounding of the steps
        // does not build up in the test's own clock.
        tweens.Advance(float(c.time - now));
        now = c.time;
        SCOPED_TRACE("time " + std::to_string(now));
        EXPECT_NEAR(glow.alpha, c.glowAlpha, 1e-4f);
        EXPECT_NEAR(label.position.x, c.labelX, 1e-4f);
    }
}

TEST(TweenEngine, EachCycleOfASequenceStartsFromTheFirstCycleStartValues) {
    TweenEngine tweens;
    FakeObject glow(1);
    tweens.Sequence(glow.id)
        .AppendInterval(0.5f)
        .Append(tweens.Fade(glow, 0.0f, 0.5f).SetEase(Ease::Linear))
        .SetLoops(-1);
    // The fade begins after the 0.5 s lead, so it is half done here.
    tweens.Advance(0.75f);
    EXPECT_FLOAT_EQ(glow.alpha, 0.5f);
    tweens.Advance(0.5f); // 0.25 s into the second cycle's lead: back at the start value
    EXPECT_FLOAT_EQ(glow.alpha, 1.0f);
}

TEST(TweenEngine, JoinedStepsOfAFiniteLoopSequenceRewindBeforeEachCycle) {
    TweenEngine tweens;
    FakeObject hand(1);
    // Counts the ends of the outward step, which come once per cycle of the sequence.
    int cycles = 0;
    // Out to (100, 50) and back, twice.
    tweens.Sequence(hand.id)
        .Append(
            tweens.AnchoredMove(hand, glm::vec2(100.0f, 50.0f), 1.0f).SetEase(Ease::Linear).OnComplete([&] {
                ++cycles;
            }))
        .Append(tweens.AnchoredMove(hand, glm::vec2(0.0f), 1.0f).SetEase(Ease::Linear))
        .SetLoops(2);
    // A cycle lasts 2 s, so this lands 0.5 s into the second one. The outward step runs from 0 to
    // 100 again and stands at 50, with only its first completion counted.
    tweens.Advance(2.5f); // half-way out in the second cycle, from the first cycle's start
    EXPECT_NEAR(hand.anchored.x, 50.0f, 1e-3f);
    EXPECT_EQ(cycles, 1);
    tweens.Advance(0.5f);
    EXPECT_EQ(cycles, 2);
    // The second cycle ends at 4 s, and the finished sequence leaves the engine.
    tweens.Advance(1.0f);
    EXPECT_EQ(hand.anchored, glm::vec2(0.0f));
    EXPECT_EQ(tweens.RunningCount(), 0u);
}

// --- Killing ---

TEST(TweenEngine, KillWithoutCompletingLeavesTheValueAndRunsNoCallback) {
    TweenEngine tweens;
    FakeObject object(1);
    int callbacks = 0;
    TweenHandle move =
        tweens.MoveX(object, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; });
    SequenceHandle seq =
        tweens.Sequence(object.id)
            .Append(tweens.Fade(object, 0.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; }))
            .OnComplete([&] { ++callbacks; });
    tweens.Advance(0.5f);
    move.Kill();
    seq.Kill();
    // Taken after the kills and compared after a step long enough to finish both, so even a write
    // of an unchanged value would show up.
    const int writes = object.writes;
    tweens.Advance(1.0f);
    EXPECT_FLOAT_EQ(object.position.x, 0.5f);
    EXPECT_FLOAT_EQ(object.alpha, 0.5f);
    EXPECT_EQ(object.writes, writes);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(seq.IsActive());
    move.Kill(true); // ended handles are harmless, even asking to complete
    // Calls on an ended sequence still return something to chain on, and the last one must not run
    // the completion callbacks late.
    seq.SetLoops(3).AppendInterval(1.0f).Kill(true);
    EXPECT_EQ(callbacks, 0);
}

TEST(TweenEngine, KillWithCompletingJumpsToTheEndAndRunsCallbacks) {
    TweenEngine tweens;
    FakeObject a(1), b(2);
    std::vector<std::string> calls;
    TweenHandle pulse =
        tweens.Scale(a, 0.8f, 0.5f).SetLoops(-1).OnComplete([&] { calls.push_back("pulse"); });
    SequenceHandle seq =
        tweens.Sequence(b.id)
            .Append(tweens.MoveX(b, 1.0f, 1.0f).OnComplete([&] { calls.push_back("step1"); }))
            .Append(tweens.MoveY(b, 2.0f, 1.0f).SetDelay(0.5f).OnComplete([&] { calls.push_back("step2"); }))
            .OnComplete([&] { calls.push_back("sequence"); });
    tweens.Advance(0.1f);
    // A tween that loops without end has no last cycle to wait for, so completing it means taking
    // the end value of a cycle, 0.8.
    pulse.Kill(true);
    // Only 0.1 s has passed: the first step is under way and the second has neither begun nor used
    // up its delay. Completing plays both to their ends in order, and the sequence's own callback
    // comes last.
    seq.Kill(true);
    EXPECT_EQ(a.scale, glm::vec3(0.8f));
    EXPECT_EQ(b.position, glm::vec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(calls, (std::vector<std::string>{"pulse", "step1", "step2", "sequence"}));
    tweens.Advance(5.0f);
    EXPECT_EQ(calls.size(), 4u);
}

TEST(TweenEngine, KillObjectEndsWhatItOwnsOrAnimatesWithoutCallbacks) {
    TweenEngine tweens;
    FakeObject a(1), b(2), c(3);
    std::vector<std::string> calls;
    // The inner lambda outlives the call to note, so it copies the pointer; the text behind it is
    // a string literal and stays valid. The list itself is captured by reference.
    auto note = [&](const char* what) { return [&calls, what] { calls.push_back(what); }; };
    tweens.MoveX(a, 1.0f, 1.0f).OnComplete(note("a-own"));
    // Owned by a but animating b, so it has to end through its owner.
    tweens.Sequence(a.id).Append(tweens.Fade(b, 0.0f, 1.0f)).OnComplete(note("a-owned-sequence"));
    tweens.Sequence(c.id)
        .Append(tweens.Scale(c, 2.0f, 0.5f))
        .Append(tweens.Scale(a, 2.0f, 0.5f)) // animates a: ends with it, though it has not begun
        .OnComplete(note("c-sequence-with-a"));
    tweens.MoveX(b, 1.0f, 1.0f).OnComplete(note("b"));
    tweens.Scale(c, 3.0f, 1.0f).SetDelay(0.5f).OnComplete(note("c"));
    tweens.Advance(0.25f);
    tweens.KillObject(a.id);
    // Set right after the kill: from here on FakeObject fails the test if the engine reads or
    // writes a.
    a.removed = true;
    // The move of b and the delayed scale of c remain. The sequence owned by c went as a whole,
    // because one of its steps animates a.
    EXPECT_EQ(tweens.RunningCount(), 2u);
    tweens.Advance(2.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(c.scale, glm::vec3(3.0f));
    tweens.KillObject(a.id); // twice, and for an object without tweens: nothing happens
    tweens.KillObject(0);
    tweens.KillObject(99);
}

TEST(TweenEngine, KillTweensOfTouchesOnlyThatObject) {
    TweenEngine tweens;
    FakeObject button(1), other(2);
    int callbacks = 0;
    tweens.Scale(button, 2.0f, 1.0f).OnComplete([&] { ++callbacks; });
    tweens.ShakeScale(button, 0.3f, 0.3f);
    // Owned by the other object but moving the button, so it counts as a tween of the button too.
    tweens.Sequence(other.id).Append(tweens.MoveX(button, 5.0f, 1.0f));
    TweenHandle survivor = tweens.Scale(other, 2.0f, 1.0f);
    tweens.Advance(0.1f);
    const glm::vec3 scaleAtKill = button.scale;
    // The scale, the shake and the sequence make three. The kill does not complete them, so the
    // scale stays at the value it had at that moment and no callback runs.
    EXPECT_EQ(tweens.KillTweensOf(button.id), 3u);
    tweens.Advance(0.1f);
    EXPECT_EQ(button.scale, scaleAtKill);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(survivor.IsActive());
    // Only the survivor is left for this object, since its sequence ended above. Killing with
    // completion puts the scale straight at 2.
    EXPECT_EQ(tweens.KillTweensOf(other.id, true), 1u);
    EXPECT_EQ(other.scale, glm::vec3(2.0f));
}

// --- Rotations and shakes ---

TEST(TweenEngine, RotateByTurnsAboutTheTargetsOwnAxis) {
    TweenEngine tweens;
    FakeObject heart(1);
    // A start tilted about X makes the object's own Z axis differ from the parent's, so a turn
    // about the wrong one would be noticed.
    const glm::quat start = glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    heart.rotation = start;
    // The axis has length 2 on purpose: it gives a direction only, and the angle must still come
    // out as 90 degrees.
    tweens.RotateBy(heart, glm::vec3(0.0f, 0.0f, 2.0f), 90.0f, 1.0f).SetEase(Ease::Linear);
    tweens.Advance(0.5f);
    // The turn is multiplied on the right of the start, which applies it about the object's own
    // axis. On the left it would turn about the parent's.
    const glm::quat half = start * glm::angleAxis(glm::radians(45.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(SameRotation(heart.rotation, half));
    tweens.Advance(0.5f);
    const glm::quat end = start * glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(SameRotation(heart.rotation, end));
}

TEST(TweenEngine, RotateTakesTheShorterArc) {
    TweenEngine tweens;
    FakeObject object(1);
    // The same 60° turn about Y written with a negative w: the long way round would pass 150°.
    const glm::quat end = -glm::angleAxis(glm::radians(60.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    tweens.Rotate(object, end, 1.0f).SetEase(Ease::Linear);
    tweens.Advance(0.5f);
    const glm::quat half = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // SameRotation accepts either sign, since the engine may flip one quaternion to take the
    // shorter way.
    EXPECT_TRUE(SameRotation(object.rotation, half));
    tweens.Advance(0.5f);
    EXPECT_TRUE(SameRotation(object.rotation, end));
}

TEST(TweenEngine, RotationShakeReturnsExactlyToRest) {
    TweenEngine tweens(5);
    FakeObject camera(1);
    const glm::quat rest = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1.0f, 2.0f, 3.0f)));
    camera.rotation = rest;
    tweens.ShakeRotation(camera, 0.5f, 10.0f, 20, 90.0f, true);
    float largest = 0.0f;
    // The shake lasts 30 frames. The first 29 are sampled for the largest deviation, and the last
    // must bring the rest pose back.
    for (int i = 0; i < 29; ++i) {
        tweens.Advance(FRAME);
        largest = std::max(largest, AngleBetweenDegrees(camera.rotation, rest));
    }
    EXPECT_GT(largest, 2.0f);
    // Three axes of up to 10 degrees each combine to at most about 17.3, with 0.1 of slack for
    // rounding.
    EXPECT_LT(largest, 10.0f * std::sqrt(3.0f) + 0.1f);
    tweens.Advance(FRAME);
    // Each component is compared exactly. A tolerance would hide a small leftover, which repeated
    // shakes could add up to a visible tilt.
    EXPECT_EQ(camera.rotation.x, rest.x);
    EXPECT_EQ(camera.rotation.y, rest.y);
    EXPECT_EQ(camera.rotation.z, rest.z);
    EXPECT_EQ(camera.rotation.w, rest.w);
    EXPECT_EQ(tweens.RunningCount(), 0u);
}

TEST(TweenEngine, ScaleShakeKeepsAZeroStrengthAxisAndEndsAtItsStart) {
    TweenEngine tweens(3);
    FakeObject enemy(1);
    tweens.ShakeScale(enemy, 0.1f, glm::vec3(0.1f, 0.0f, 0.1f), 10, 90.0f, true);
    bool moved = false;
    // Five of the six frames that make up 0.1 s; the sixth must restore the scale.
    for (int i = 0; i < 5; ++i) {
        tweens.Advance(FRAME);
        EXPECT_EQ(enemy.scale.y, 1.0f);
        // Only two axes have a strength, 0.1 each, so the offset is at most about 0.1414 long.
        EXPECT_LE(glm::length(enemy.scale - glm::vec3(1.0f)), 0.1f * std::sqrt(2.0f) + 1e-5f);
        // Collected over all five frames, because a single frame may happen to pass through the
        // rest value.
        moved |= enemy.scale != glm::vec3(1.0f);
    }
    EXPECT_TRUE(moved);
    tweens.Advance(FRAME);
    EXPECT_EQ(enemy.scale, glm::vec3(1.0f));
}

TEST(TweenEngine, ShakesRepeatExactlyWithTheSameSeed) {
    // Each run builds its own engine and object, so the seed is the only thing that can differ
    // between two traces.
    auto run = [](uint64_t seed) {
        TweenEngine tweens(seed);
        FakeObject object(1);
        std::vector<float> trace;
        tweens.ShakeScale(object, 0.3f, 0.3f);
        tweens.ShakeRotation(object, 0.3f, 5.0f);
        for (int i = 0; i < 18; ++i) {
            tweens.Advance(FRAME);
            trace.insert(trace.end(), {object.scale.x, object.scale.y, object.scale.z, object.rotation.x});
        }
        return trace;
    };
    // The traces are compared float for float, without a tolerance. The second check guards
    // against a seed that is ignored.
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

// --- Callbacks during Advance ---

TEST(TweenEngine, CallbacksMayCreateAndKillTweensDuringAdvance) {
    TweenEngine tweens;
    FakeObject a(1), created(2), victim(3), stepped(4);
    // Both handles are declared before the callback that captures them by reference. victimTween
    // is filled in after that callback is set, but before any Advance can run it.
    TweenHandle victimTween;
    TweenHandle spawned;
    tweens.MoveX(a, 1.0f, 0.5f).OnComplete([&] {
        spawned = tweens.MoveX(created, 1.0f, 1.0f).SetEase(Ease::Linear);
        victimTween.Kill();
    });
    victimTween = tweens.MoveX(victim, 1.0f, 2.0f);
    // A step whose callback kills its own sequence: the next step never begins.
    SequenceHandle seq = tweens.Sequence(stepped.id);
    bool sequenceCompleted = false;
    // The callback reaches the sequence through the captured handle and kills it while one of its
    // steps is being completed, so the engine must not go on to the next step afterwards.
    seq.Append(tweens.MoveX(stepped, 1.0f, 0.5f).OnComplete([&] { seq.Kill(); }))
        .Append(tweens.Fade(stepped, 0.0f, 0.5f))
        .OnComplete([&] { sequenceCompleted = true; });

    // Brings the half-second tweens to one frame before their end, so the write count below covers
    // just the frame with the callbacks.
    Frames(tweens, 29);
    const int victimWrites = victim.writes;
    tweens.Advance(FRAME); // 0.5 s: the callbacks run
    EXPECT_EQ(victim.writes, victimWrites) << "a tween killed earlier in the same Advance is not written";
    EXPECT_TRUE(spawned.IsActive());
    EXPECT_EQ(created.writes, 0) << "a tween created during Advance waits for the next one";
    EXPECT_FALSE(seq.IsActive());
    // The spawned tween has seen 0.25 s and stands at 0.25, so none of the time of the frame that
    // created it was counted.
    tweens.Advance(0.25f);
    EXPECT_FLOAT_EQ(created.position.x, 0.25f);
    tweens.Advance(2.0f);
    // An untouched alpha shows that the fade never began, even with enough time for it to finish.
    EXPECT_EQ(stepped.alpha, 1.0f);
    EXPECT_FALSE(sequenceCompleted);
}

TEST(TweenEngine, KillObjectFromACallbackStopsLaterTweensAtOnce) {
    TweenEngine tweens;
    FakeObject first(1), removedLater(2);
    tweens.MoveX(first, 1.0f, 0.5f).OnComplete([&] {
        tweens.KillObject(removedLater.id);
        // Set inside the callback, so a write later in this same Advance would already fail, not
        // just one in the next.
        removedLater.removed = true;
    });
    // The owner id is 0, so KillObject can find this sequence only through the object that its
    // step animates.
    tweens.Sequence(0).Append(tweens.Scale(removedLater, 2.0f, 1.0f));
    tweens.Advance(0.5f);
    tweens.Advance(0.5f);
    EXPECT_EQ(tweens.RunningCount(), 0u);
}

// --- Misuse and handles ---

TEST(TweenEngine, MisuseIsAClearErrorAndLeavesTheEngineWorking) {
    TweenEngine tweens;
    FakeObject object(1);
    TweenHandle played = tweens.MoveX(object, 1.0f, 1.0f);
    SequenceHandle seq = tweens.Sequence(object.id);
    seq.Append(tweens.Scale(object, 2.0f, 1.0f));
    tweens.Advance(FRAME);
    // The tween has already been advanced on its own, so it can no longer be placed on a timeline.
    EXPECT_THROW(tweens.Sequence(object.id).Append(played), std::invalid_argument);
    // A sequence that has begun to play accepts no further steps or intervals. The fade is created
    // before Append throws, and the final running count shows that it does not linger.
    EXPECT_THROW(seq.Append(tweens.Fade(object, 0.0f, 1.0f)), std::logic_error);
    EXPECT_THROW(seq.AppendInterval(1.0f), std::logic_error);

    TweenHandle step = tweens.Fade(object, 0.5f, 1.0f);
    tweens.Sequence(object.id).Append(step);
    // Once inside a sequence a step follows the timeline of the sequence: it can be given no loops
    // of its own and cannot belong to a second one.
    EXPECT_THROW(step.SetLoops(2), std::logic_error);
    EXPECT_THROW(tweens.Sequence(object.id).Append(step), std::invalid_argument);

    bool threw = false;
    tweens.MoveY(object, 1.0f, 0.1f).OnComplete([&] {
        try {
            // The outer Advance is still on the stack here. The exception is caught inside the
            // callback, so it does not travel through the engine, which has to carry on.
            tweens.Advance(FRAME);
        } catch (const std::logic_error& e) {
            threw = std::string(e.what()).find("callback") != std::string::npos;
        }
    });
    // Six frames make up the 0.1 s of the move, so its callback runs in the last of them.
    Frames(tweens, 6);
    EXPECT_TRUE(threw);
    tweens.Advance(2.0f);
    EXPECT_EQ(object.position.x, 1.0f);
    EXPECT_EQ(object.position.y, 1.0f);
    EXPECT_EQ(tweens.RunningCount(), 0u);
}

TEST(TweenEngine, EndedAndEmptyHandlesNeverReachANewTween) {
    TweenEngine tweens;
    FakeObject object(1);
    TweenHandle none;
    SequenceHandle noSequence;
    // A default handle refers to no tween; each setter must do nothing and still allow the next
    // call in the chain.
    none.SetEase(Ease::InBack).SetLoops(3).OnComplete([] {}).Kill(true);
    noSequence.Append(none).Join(none).AppendInterval(1.0f).Kill(true);
    EXPECT_FALSE(none.IsActive());
    EXPECT_EQ(noSequence.Duration(), 0.0f);

    TweenHandle old = tweens.MoveX(object, 1.0f, 0.0f);
    tweens.Advance(FRAME); // zero duration: ends on the first Advance, its slot is reused below
    EXPECT_EQ(object.position.x, 1.0f);
    TweenHandle fresh = tweens.MoveX(object, 2.0f, 1.0f);
    // If the old handle matched by slot alone, this would kill the new tween.
    old.Kill();
    // A delay of 5 s reaching the new tween would keep it from finishing in the single second
    // played below.
    old.SetDelay(5.0f);
    EXPECT_TRUE(fresh.IsActive());
    // NaN and negative steps must not change any tween's time. If the -1 were applied, the
    // following second would not be enough to reach the end.
    tweens.Advance(std::nanf(""));
    tweens.Advance(-1.0f);
    tweens.Advance(1.0f);
    EXPECT_EQ(object.position.x, 2.0f);
}

// Cost of one Advance with many running tweens: the budget is 10,000 tweens in at most 1 ms per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/motion/TweenEngine.h"

using namespace cellkeep::platform;

namespace {

class Body : public PositionTarget, public ScaleTarget, public RotationTarget, public AlphaTarget {
public:
    explicit Body(ObjectId id) : id(id) {}
    ObjectId TweenObjectId() const override { return id; }
    glm::vec3 GetPosition() const override { return position; }
    void SetPosition(const glm::vec3& v) override { position = v; }
    glm::vec3 GetLocalScale() const override { return scale; }
    void SetLocalScale(const glm::vec3& v) override { scale = v; }
    glm::quat GetLocalRotation() const override { return rotation; }
    void SetLocalRotation(const glm::quat& v) override { rotation = v; }
    float GetAlpha() const override { return alpha; }
    void SetAlpha(float v) override { alpha = v; }

    ObjectId id;
    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float alpha = 1.0f;
};

std::vector<std::unique_ptr<Body>> MakeBodies(int count) {
    std::vector<std::unique_ptr<Body>> bodies;
    for (int i = 0; i < count; ++i) {
        bodies.push_back(std::make_unique<Body>(ObjectId(i + 1)));
    }
    return bodies;
}

constexpr float FRAME = 1.0f / 60.0f;

// Plain moves, looping forever so every frame advances the same number.
void BM_AdvanceMoves(benchmark::State& state) {
    const int count = int(state.range(0));
    auto bodies = MakeBodies(count);
    TweenEngine tweens;
    for (auto& body : bodies) {
        tweens.Move(*body, glm::vec3(1.0f, 2.0f, 3.0f), 2.0f).SetLoops(-1);
    }
    for (auto _ : state) {
        tweens.Advance(FRAME);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AdvanceMoves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The game's mix: a quarter each of moves, fades, rotation shakes and three-step sequences.
// range(1): 4 mixes the four kinds; 0 to 3 uses one kind only.
void BM_AdvanceMixed(benchmark::State& state) {
    const int count = int(state.range(0));
    const int kind = int(state.range(1));
    auto bodies = MakeBodies(count);
    TweenEngine tweens;
    for (int i = 0; i < count; ++i) {
        Body& body = *bodies[size_t(i)];
        switch (kind == 4 ? i % 4 : kind) {
        case 0:
            tweens.Move(body, glm::vec3(1.0f), 1.0f).SetEase(Ease::InCirc).SetLoops(-1);
            break;
        case 1:
            tweens.Fade(body, 0.0f, 1.0f).SetEase(Ease::InQuint).SetLoops(-1);
            break;
        case 2:
            tweens.ShakeRotation(body, 1.0f, 5.0f, 20).SetLoops(-1);
            break;
        default:
            tweens.Sequence(body.id)
                .Append(tweens.MoveY(body, 1.0f, 1.0f).SetRelative().SetEase(Ease::OutBounce))
                .Join(tweens.Scale(body, 1.1f, 1.0f))
                .Join(tweens.Fade(body, 0.0f, 1.0f).SetEase(Ease::InQuart))
                .SetLoops(-1);
            break;
        }
    }
    for (auto _ : state) {
        tweens.Advance(FRAME);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AdvanceMixed)->ArgsProduct({{10000}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);

// Churn: each frame 100 short tweens end and 100 new ones start (damage numbers, placement moves).
void BM_AdvanceWithChurn(benchmark::State& state) {
    const int count = 10000;
    auto bodies = MakeBodies(count);
    TweenEngine tweens;
    for (int i = 0; i < count; ++i) {
        tweens.Move(*bodies[size_t(i)], glm::vec3(1.0f), FRAME * float(1 + i % 100));
    }
    int next = 0;
    for (auto _ : state) {
        tweens.Advance(FRAME);
        for (int i = 0; i < 100; ++i) {
            Body& body = *bodies[size_t(next++ % count)];
            tweens.Move(body, glm::vec3(2.0f), FRAME * 100.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AdvanceWithChurn)->Unit(benchmark::kMicrosecond);

// A frame that removes 100 of 10,000 animated objects (the scene's end-of-frame hook) and animates 100
// new ones, including the Advance that frees the ended tweens.
void BM_KillObjectsAndReplace(benchmark::State& state) {
    const int count = 10000;
    auto bodies = MakeBodies(count);
    TweenEngine tweens;
    int next = 0;
    for (auto& body : bodies) {
        tweens.Move(*body, glm::vec3(1.0f), 1000.0f);
    }
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            Body& body = *bodies[size_t(next++ % count)];
            tweens.KillObject(body.id);
            tweens.Move(body, glm::vec3(1.0f), 1000.0f);
        }
        tweens.Advance(FRAME);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_KillObjectsAndReplace)->Unit(benchmark::kMicrosecond);

} // namespace

/*
 * Creates one child picture per spark and starts three tweens on it (move, shrink, fade), then
 * schedules its removal after the same time. PlayAs only turns an effect's emission settings into
 * a Look and hands it to Play. Nothing is kept between calls, so bursts may overlap.
 */
#include "ui/InterfaceBurst.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/motion/ParticleEffect.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::ui {

using namespace platform;

namespace {
// Each spark's share of the full distance, in turn: a ragged ring rather than a circle.
constexpr float REACH[] = {1.0f, 0.7f, 0.9f, 0.6f, 0.85f};
constexpr float TWO_PI = 6.28318530718f;
} // namespace

void InterfaceBurst::Play(Engine& engine, SceneObject& parent, const Look& look) {
    Scene& scene = engine.GetScene();
    TweenEngine& tweens = Tweens(engine);
    for (int i = 0; i < look.Count; ++i) {
        SceneObject& spark = scene.CreateObject("Spark", nullptr);
        spark.GetTransform().SetParent(&parent, false);
        RectTransform& rect = spark.AddComponent<RectTransform>();
        rect.SizeDelta = glm::vec2(look.Size);
        Image& image = spark.AddComponent<Image>();
        image.SetSprite(look.Sprite);
        image.SetColor(look.Tint);
        image.PreserveAspect = true;
        image.RaycastTarget = false;
        // Odd sparks lead by a quarter step: with 12 sparks the angles run 0, 37.5, 60, 97.5
        // degrees. A Count of 0 never reaches this division.
        const float angle = TWO_PI * (float(i) + 0.25f * float(i % 2)) / float(look.Count);
        const float reach = look.Distance * REACH[size_t(i) % std::size(REACH)];
        const glm::vec2 to = reach * glm::vec2(std::cos(angle), std::sin(angle));
        tweens.AnchoredMove(rect, to, look.Seconds).SetEase(Ease::OutCubic);
        tweens.Scale(spark.GetTransform(), 0.3f, look.Seconds).SetEase(Ease::InQuad);
        tweens.Fade(image, 0.0f, look.Seconds).SetEase(Ease::InQuad);
        scene.Remove(spark, look.Seconds);
    }
}

void InterfaceBurst::PlayAs(Engine& engine, ParticleEffect& effect) {
    const ParticleEmission& e = effect.Emission;
    // The upper end of each range is used, so no random draw is needed; speed 200 for 0.5 s gives
    // a distance of 100.
    Play(engine, effect.Object(),
         Look{effect.Sprite, effect.Tint, e.BurstCount, e.StartSize.Max,
              e.StartSpeed.Max * e.StartLifetime.Max, e.StartLifetime.Max});
}

} // namespace cellkeep::ui

/*
 * Plays one warning as two tween sequences started together: an endless glow blink held in fade,
 * and a finite one whose completion calls Close. Close stops the blink and starts a third
 * sequence, which fades the parts out and then hides them. isAnimationPlaying spans all of this,
 * so ShowAnimation can run again only once the parts are hidden. OnStart has to run first, because
 * it stores the label position that each warning starts from.
 */
#include "ui/BossWarningAnimation.h"

#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/CanvasGroup.h"
#include "platform/widgets/Image.h"

namespace cellkeep::ui {

using namespace platform;

CELLKEEP_DEFINE_COMPONENT(BossWarningAnimation, level::BossWarningView) {
    type.Field("screenGlowImage", &BossWarningAnimation::screenGlowImage);
    type.Field("warningLabelGroup", &BossWarningAnimation::warningLabelGroup);
    type.Field("bossIconGroup", &BossWarningAnimation::bossIconGroup);
}

void BossWarningAnimation::OnStart() {
    ShowParts(false);
    if (CanvasGroup* label = warningLabelGroup.Get()) {
        startWarningLabelPosition = label->GetTransform().GetPosition();
    }
}

void BossWarningAnimation::ShowParts(bool shown) {
    if (Image* glow = screenGlowImage.Get()) {
        glow->Object().SetShown(shown);
    }
    if (CanvasGroup* label = warningLabelGroup.Get()) {
        label->Object().SetShown(shown);
    }
    if (CanvasGroup* icon = bossIconGroup.Get()) {
        icon->Object().SetShown(shown);
    }
}

void BossWarningAnimation::ShowAnimation() {
    Image* glow = screenGlowImage.Get();
    CanvasGroup* label = warningLabelGroup.Get();
    CanvasGroup* icon = bossIconGroup.Get();
    // With a part missing, the call ends before the flag is set, so it does not block later calls.
    if (isAnimationPlaying || !glow || !label || !icon) {
        return;
    }
    isAnimationPlaying = true;
    // Alphas go to 0 before the parts are shown, otherwise the first frame would draw them at the
    // alpha they had.
    glow->SetAlpha(0.0f);
    label->SetAlpha(0.0f);
    icon->SetAlpha(0.0f);
    ShowParts(true);
    // The previous warning left the label LABEL_DRIFT further along X.
    label->GetTransform().SetPosition(startWarningLabelPosition);

    TweenEngine& tweens = Tweens(GetEngine());
    // The lead is part of every cycle: 0.5 s dark, 0.3 s up, 0.3 s down.
    fade = tweens.Sequence(Object().Id())
               .AppendInterval(GLOW_LEAD_SECONDS)
               .Append(tweens.Fade(*glow, 1.0f, FADE_SECONDS))
               .Append(tweens.Fade(*glow, 0.0f, FADE_SECONDS))
               .SetLoops(-1);
    // The joined tweens start together, so the 4.0 s drift sets the length and Close runs at its
    // end. The glow cycle lasts 1.1 s: three cycles take 3.3 s, which leaves the glow 0.2 s into
    // its fourth rise when Close stops it.
    tweens.Sequence(Object().Id())
        .Append(tweens.Fade(*icon, 1.0f, FADE_SECONDS))
        .Join(tweens.Fade(*label, 1.0f, FADE_SECONDS))
        .Join(tweens.MoveX(label->GetTransform(), LABEL_DRIFT, MAIN_SECONDS).SetRelative())
        .OnComplete([this] { Close(); });
}

void BossWarningAnimation::Close() {
    // The glow keeps the alpha it had reached and fades from there with the rest.
    fade.Kill(false);
    Image* glow = screenGlowImage.Get();
    CanvasGroup* label = warningLabelGroup.Get();
    CanvasGroup* icon = bossIconGroup.Get();
    if (!glow || !label || !icon) {
        isAnimationPlaying = false;
        return;
    }
    TweenEngine& tweens = Tweens(GetEngine());
    tweens.Sequence(Object().Id())
        .Append(tweens.Fade(*glow, 0.0f, FADE_SECONDS))
        .Join(tweens.Fade(*icon, 0.0f, FADE_SECONDS))
        .Join(tweens.Fade(*label, 0.0f, FADE_SECONDS))
        .OnComplete([this] {
            // The flag falls last, so a call during the 0.3 s fade-out is still dropped.
            ShowParts(false);
            isAnimationPlaying = false;
        });
}

} // namespace cellkeep::ui

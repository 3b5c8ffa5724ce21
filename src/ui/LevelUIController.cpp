// The level interface. Sections: set-up and labels (state panels, money, price, wave, speed),
// hearts row, tip and start-wave button, win screen.
#include "ui/LevelUIController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "data/LevelData.h"
#include "data/LevelStoreManager.h"
#include "data/LevelsManager.h"
#include "data/SaveDataManager.h"
#include "platform/core/Engine.h"
#include "platform/motion/ParticleEffect.h"
#include "platform/motion/TweenSystem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/RectTransform.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/WidePlacement.h"
#include "ui/InterfaceBurst.h"

namespace cellkeep::ui {

using namespace platform;
using level::LevelController;

namespace {
constexpr float TIP_PULSE_SCALE = 0.8f;
constexpr float TIP_PULSE_SECONDS = 0.5f;
constexpr float WAVE_BUTTON_PULSE_SCALE = 1.05f;
constexpr float WAVE_BUTTON_PULSE_SECONDS = 0.5f;
constexpr float HEART_FALL_SECONDS = 1.0f;
// Added to the heart's own local Y, because the fall tween is relative.
constexpr float HEART_FALL_DISTANCE = -50.0f; // canvas units, local Y
constexpr float HEART_FALL_TURN_DEGREES = 90.0f;
constexpr double FIRST_STAR_DELAY = 0.5;
constexpr double STAR_INTERVAL = 0.5;
// Longer than STAR_INTERVAL, so a star is still growing when the next one starts: three stars
// start at 0.5, 1.0 and 1.5 s, and the last is full size at 2.3 s.
constexpr float STAR_GROW_SECONDS = 0.8f;
constexpr float BUY_SLIDE_SECONDS = 0.25f;

// An unset reference is skipped, so optional scene objects can be passed without a check.
void Show(const Ref<SceneObject>& object, bool shown) {
    if (SceneObject* o = object.Get()) {
        o->SetShown(shown);
    }
}
} // namespace

// Each string is paired with its member here, so a new scene-data member needs its own line as
// well as its declaration.
CELLKEEP_DEFINE_COMPONENT(LevelUIController, level::LevelView) {
    type.Field("levelController", &LevelUIController::levelController);
    type.Field("levelStoreManager", &LevelUIController::levelStoreManager);
    type.Field("menuContainer", &LevelUIController::menuContainer);
    type.Field("gameContainer", &LevelUIController::gameContainer);
    type.Field("winContainer", &LevelUIController::winContainer);
    type.Field("loseContainer", &LevelUIController::loseContainer);
    type.Field("currentMoneyText", &LevelUIController::currentMoneyText);
    type.Field("priceText", &LevelUIController::priceText);
    type.Field("buyButton", &LevelUIController::buyButton);
    type.Field("hearthSprite", &LevelUIController::hearthSprite);
    type.Field("heartsContainerTransform", &LevelUIController::heartsContainerTransform);
    type.Field("finishStars", &LevelUIController::finishStars);
    type.Field("finishStarsParticles", &LevelUIController::finishStarsParticles);
    type.Field("finishMoneyText", &LevelUIController::finishMoneyText);
    type.Field("prePlayTimerText", &LevelUIController::prePlayTimerText);
    type.Field("startWaveButtonTransform", &LevelUIController::startWaveButtonTransform);
    type.Field("tipBuyTransform", &LevelUIController::tipBuyTransform);
    type.Field("nextLevelButtonObject", &LevelUIController::nextLevelButtonObject);
    type.Field("pauseContainer", &LevelUIController::pauseContainer);
    type.Field("speedText", &LevelUIController::speedText);
    type.Field("levelText", &LevelUIController::levelText);
    type.Field("waveText", &LevelUIController::waveText);
    type.Field("heartSlotsTransform", &LevelUIController::heartSlotsTransform);
    type.Field("emptyHeartSprite", &LevelUIController::emptyHeartSprite);
    type.Field("campaignCompleteObject", &LevelUIController::campaignCompleteObject);
    type.Field("campaignPassText", &LevelUIController::campaignPassText);
    type.Field("loseWaveText", &LevelUIController::loseWaveText);
    type.Field("boardFullObject", &LevelUIController::boardFullObject);
    type.Field("buyPriceObject", &LevelUIController::buyPriceObject);
    type.Field("winMenuButtonTransform", &LevelUIController::winMenuButtonTransform);
    type.Operation("SaveReplay", &LevelUIController::SaveReplay);
}

// --- Set-up and labels ---

void LevelUIController::OnStart() {
    if (!levelController) {
        levelController.Reset(GetScene().FindFirst<LevelController>());
    }
    // Without a controller there is no state, price or event to follow, so start-up stops with an
    // error that names this object's path.
    LevelController* level = levelController.Get();
    if (!level) {
        throw DataError("scene " + GetEngine().SceneName(), Object().Path() + ".LevelUIController",
                        "the level interface needs the scene's LevelController");
    }
    // Must come after the controller is resolved, since the default store is the controller's own.
    if (!levelStoreManager) {
        levelStoreManager = level->levelStoreManager;
    }
    if (!levelStoreManager) {
        throw DataError("scene " + GetEngine().SceneName(), Object().Path() + ".LevelUIController",
                        "no level store: set levelStoreManager here or on the LevelController");
    }

    // The change to Init happened before this subscription: read the current state once.
    Subscribe(level->Fsm().OnChange,
              std::function<void(LevelState)>([this](LevelState s) { OnChangeState(s); }));
    // When the machine has no current state yet, the panels keep their scene settings until the
    // first change.
    if (auto state = level->Fsm().Current()) {
        OnChangeState(*state);
    }
    // Money, price and health follow one pattern: register the callback, then write the present
    // value once, so the display is right before anything changes.
    ObservableInt& money = levelStoreManager->Money();
    Observe(money, [this](int32_t value) { OnMoneyChanged(value); });
    SetMoneyText(money.Value());
    ObservableInt& price = *level->CurrentTowerPrice;
    Observe(price, [this](int32_t value) { SetPriceText(value); });
    SetPriceText(price.Value());
    ObservableInt& health = levelStoreManager->Health();
    Observe(health, [this](int32_t value) { SetHealthCount(value); });
    // The first call fills the empty rows: at health 3 it adds three empty slots and three hearts.
    SetHealthCount(health.Value());

    if (Text* timer = prePlayTimerText.Get()) {
        timer->Object().SetShown(false);
    }
    // Has to be hidden before the PlaceBuyButton call below, which reads its visibility to choose
    // Buy's first place.
    if (RectTransform* wave = startWaveButtonTransform.Get()) {
        wave->Object().SetShown(false);
    }
    // Hidden directly rather than through HideTipBuy, as no pulse has been started yet.
    Show(tipBuyTransform, false);

    // Above level 1 a purchase in Init shows the start-wave button, and on level 1 of the first pass the
    // tutorial does after its merge step. Level 1 of a later pass has neither, so a purchase there shows
    // it too: every level must be startable.
    Subscribe(level->OnBuyTower,
              std::function<void(combat::Tower*)>([this](combat::Tower*) { OnTowerBought(); }));
    // A purchase fills a cell and a merge frees one: the board-full look follows both at once.
    Subscribe(level->OnMergeTowers, std::function<void(combat::Tower*)>([this](combat::Tower*) {
                  RefreshBuyButton(levelStoreManager->Money().Value());
              }));
    // The X beside the start-wave button is read before anything here moves Buy. With a
    // WidePlacement its own position is asked for, because the rectangle may already hold the wide
    // screen's numbers.
    if (Button* button = buyButton.Get()) {
        if (const auto* wide = button->Object().GetComponent<WidePlacement>()) {
            buyBesideStartX = wide->OwnAnchoredPosition().x;
        } else if (auto* rect = button->Object().GetComponent<RectTransform>()) {
            buyBesideStartX = rect->GetAnchoredPosition().x;
        }
    }
    // Needs buyBesideStartX and the hidden start-wave button from above; on a narrow screen Buy is
    // put at X 0 without a slide.
    PlaceBuyButton();

    Subscribe(level->OnTimeControlChanged, std::function<void()>([this] { OnTimeControlChanged(); }));
    // Called once by hand so the pause screen and speed label match the controller before its
    // first change event.
    OnTimeControlChanged();
    if (Text* text = levelText.Get()) {
        const data::LevelData* levelData = level->CurrentLevelData();
        // Written only here, so the number stays as it was at start; without level data the label
        // reads "Level 0".
        text->SetText(LevelLabel(levelData ? levelData->Number : 0));
    }
    SetWaveText();
}

void LevelUIController::OnFrame() {
    // The wave index has no observable holder: it is read once a frame, and the label written only
    // when it changed.
    if (LevelController* level = levelController.Get();
        level && level->CurrentWaveIndex() != shownWaveIndex) {
        // Also stores the new index, which makes the test above false again on the next frame.
        SetWaveText();
    }
    // Polled each frame because it depends on two things that can change at any time, the
    // start-wave button's visibility and whether the wide placement is applied.
    PlaceBuyButton();
}

// Moves Buy only when its wanted place differs from the last one. buyPlaced says whether a
// narrow-screen place has been set, and buyCentred which of the two it was; X alone differs
// between them, Y is kept.
void LevelUIController::PlaceBuyButton() {
    Button* button = buyButton.Get();
    RectTransform* start = startWaveButtonTransform.Get();
    auto* rect = button ? button->Object().GetComponent<RectTransform>() : nullptr;
    if (!rect || !start) {
        return;
    }
    // Beside the board (a wide screen) the button keeps its own place in the column; back on a narrow
    // screen it is placed again at once.
    if (const auto* wide = button->Object().GetComponent<WidePlacement>(); wide && wide->Applied()) {
        // A slide begun on the narrow screen would go on moving the button by the narrow screen's
        // numbers inside the wide placement (across the board): it stops, and the button is put back.
        if (buySlide.IsActive()) {
            buySlide.Kill();
            rect->SetAnchoredPosition(wide->AnchoredPosition);
        }
        // Forgetting the placement makes the return to a narrow screen take the immediate branch
        // below instead of sliding from the wide position.
        buyPlaced = false;
        return;
    }
    const bool centre = !start->Object().IsShown();
    // The usual exit on most frames. Without it a new slide would start every frame and the move
    // would never finish as one tween.
    if (buyPlaced && centre == buyCentred) {
        return;
    }
    const glm::vec2 to(centre ? 0.0f : buyBesideStartX, rect->GetAnchoredPosition().y);
    // Recorded before the slide starts, so the next frame sees the place as already chosen even
    // though the button is still on its way.
    buyCentred = centre;
    // The first placement, at start, is at once; later ones slide.
    if (!buyPlaced) {
        buyPlaced = true;
        rect->SetAnchoredPosition(to);
        return;
    }
    // The handle is kept so that the wide branch above can stop this slide midway.
    buySlide = Tweens(GetEngine()).AnchoredMove(*rect, to, BUY_SLIDE_SECONDS).SetEase(Ease::OutCubic);
}

void LevelUIController::SetWaveText() {
    LevelController* level = levelController.Get();
    if (!level) {
        return;
    }
    // Stored even when waveText is unset; otherwise OnFrame would find a difference and call this
    // on every frame.
    shownWaveIndex = level->CurrentWaveIndex();
    if (Text* text = waveText.Get()) {
        const data::LevelData* levelData = level->CurrentLevelData();
        text->SetText(WaveLabel(shownWaveIndex, levelData ? int32_t(levelData->Waves.size()) : 0));
    }
}

// One handler serves both pause and speed: it reads both from the controller, so it need not know
// which of them changed.
void LevelUIController::OnTimeControlChanged() {
    LevelController* level = levelController.Get();
    if (!level) {
        return;
    }
    Show(pauseContainer, level->IsPaused());
    if (Text* text = speedText.Get()) {
        text->SetText(SpeedLabel(level->Speed()));
    }
}

void LevelUIController::SaveReplay() {
    GetEngine().OnRecordingSaveRequested.Raise();
}

std::string LevelUIController::LevelLabel(int32_t number) {
    return "Level " + std::to_string(number);
}

std::string LevelUIController::WaveLabel(int32_t waveIndex, int32_t waveCount) {
    // With 3 waves, index -1 (before play) gives 1, index 1 gives 2, and index 3 is held at 3. A
    // count of 0 is handled apart, since clamp needs its lower bound not above its upper one, and
    // gives "Wave 0/0".
    const int32_t shown = waveCount <= 0 ? 0 : std::clamp(waveIndex + 1, 1, waveCount);
    return "Wave " + std::to_string(shown) + "/" + std::to_string(std::max(waveCount, 0));
}

std::string LevelUIController::PassLabel(int32_t pass) {
    return "Pass " + std::to_string(pass);
}

std::string LevelUIController::SpeedLabel(float speed) {
    char buffer[32];
    // The tolerance absorbs float error, so 1.995 prints as 2 and 1.5 keeps its decimal. A speed
    // just outside it, such as 1.04, prints as 1.0. snprintf cuts an overlong number to the buffer
    // instead of writing past it.
    if (std::fabs(speed - std::round(speed)) < 0.01f) {
        std::snprintf(buffer, sizeof buffer, "%d\u00d7", int(std::lround(speed)));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f\u00d7", double(speed));
    }
    return buffer;
}

void LevelUIController::OnTowerBought() {
    // Runs before the state test, because a purchase during play can fill the last cell too.
    RefreshBuyButton(levelStoreManager->Money().Value());
    LevelController* level = levelController.Get();
    if (!level || !level->Fsm().Is(LevelState::Init)) {
        return;
    }
    const data::LevelData* levelData = level->CurrentLevelData();
    // The tutorial counts as running only on the first pass and only when the controller has one.
    // So level 1 shows the button here on pass 2, and also on pass 1 in a scene without a
    // tutorial.
    const bool tutorialRuns = data::SaveDataManager::LevelLoop() == 1 && level->tutorialController;
    if (levelData && levelData->Number == 1 && !tutorialRuns) {
        // Does nothing when the button is already shown, so a second purchase in Init does not
        // start another pulse.
        StartWaveButtonActive();
    }
}

// Every handled state sets all four panels, so the result does not depend on which state came
// before.
void LevelUIController::OnChangeState(LevelState levelState) {
    struct Panels {
        bool Menu, Game, Win, Lose;
    };
    Panels p{};
    switch (levelState) {
    case LevelState::Init:
        // Init is the one state with two panels: the menu is shown together with the game, so
        // towers can be bought before play.
        p = {true, true, false, false};
        break;
    case LevelState::PrePlay:
    case LevelState::Play:
        p = {false, true, false, false};
        break;
    case LevelState::Lose:
        p = {false, false, false, true};
        // Taken on entering Lose, so it shows the wave index the controller holds at that moment;
        // losing at index 1 of 3 reads "Wave 2/3".
        if (Text* text = loseWaveText.Get(); text && levelController) {
            const data::LevelData* levelData = levelController->CurrentLevelData();
            text->SetText(WaveLabel(levelController->CurrentWaveIndex(),
                                    levelData ? int32_t(levelData->Waves.size()) : 0));
        }
        break;
    case LevelState::Win:
        p = {false, false, true, false};
        break;
    default:
        // Any other state leaves the panels as they are.
        return;
    }
    Show(menuContainer, p.Menu);
    Show(gameContainer, p.Game);
    Show(winContainer, p.Win);
    Show(loseContainer, p.Lose);
}

void LevelUIController::OnMoneyChanged(int32_t newMoney) {
    RefreshBuyButton(newMoney);
    SetMoneyText(newMoney);
}

void LevelUIController::RefreshBuyButton(int32_t money) {
    // A purchase changes money and price in one frame, and the price read here is already the new
    // one. On a full board a purchase would do nothing: the button says so instead of the price.
    LevelController* level = levelController.Get();
    // Without a controller this is false, and the button is disabled by the level test below
    // instead.
    const bool full = level && !level->FreeCellForPurchase();
    if (Button* button = buyButton.Get()) {
        // Money equal to the price is enough: at price 10, 10 is usable and 9 is not.
        button->SetInteractable(level && !full && money >= level->CurrentTowerPrice->Value());
    }
    Show(boardFullObject, full);
    // The price is hidden only when there is a board-full object to stand in its place; without
    // one it stays visible on a disabled button.
    if (boardFullObject) {
        Show(buyPriceObject, !full);
    }
}

void LevelUIController::SetMoneyText(int32_t money) {
    if (Text* text = currentMoneyText.Get()) {
        text->SetText(std::to_string(money));
    }
}

void LevelUIController::SetPriceText(int32_t price) {
    if (Text* text = priceText.Get()) {
        text->SetText(std::to_string(price));
    }
}

// --- Hearts row ---

void LevelUIController::SetHealthCount(int32_t health) {
    SceneObject* row = heartsContainerTransform.Get();
    if (!row || health < 0) {
        return;
    }
    const auto hearts = int32_t(row->GetTransform().Children().size());
    if (hearts < health) {
        if (SceneObject* slots = heartSlotsTransform.Get()) {
            // Counts the slots' own children, not the hearts. After health goes 3, 1, 2 there are
            // still three slots, so none is added while one heart is.
            for (auto i = int32_t(slots->GetTransform().Children().size()); i < health; ++i) {
                AddHeart(*slots, emptyHeartSprite);
            }
        }
        for (int32_t i = hearts; i < health; ++i) {
            AddHeart(*row, hearthSprite);
        }
        return;
    }
    // Several points lost between two observations take out as many hearts, so that the row always
    // ends with exactly one heart per health point.
    for (int32_t i = health; i < hearts; ++i) {
        // DropHeart takes the heart out of the row at once, so the front child is a new one on
        // each turn. From 3 hearts to health 1 the loop runs for i = 2 and 1 fewer than 3, that is
        // twice.
        DropHeart(*row->GetTransform().Children().front());
    }
}

// Used for both full hearts and empty slots. No size or position is set here, as that is left to
// the row's layout, and the picture takes no pointer input.
void LevelUIController::AddHeart(SceneObject& row, const SpriteName& sprite) {
    SceneObject& heart = GetScene().CreateObject("Heart", nullptr);
    heart.GetTransform().SetParent(&row, false);
    heart.AddComponent<RectTransform>();
    Image& image = heart.AddComponent<Image>();
    image.SetSprite(sprite);
    image.PreserveAspect = true;
    image.RaycastTarget = false;
}

// The row must be set; SetHealthCount has checked it before calling.
void LevelUIController::DropHeart(SceneObject& heart) {
    SceneObject* row = heartsContainerTransform.Get();
    // It stays where it was drawn while the row closes up.
    heart.GetTransform().SetParent(row->GetTransform().Parent(), true);
    TweenEngine& tweens = Tweens(GetEngine());
    // Keyed by the heart's own id, so several hearts dropped together fall independently.
    SequenceHandle fall = tweens.Sequence(heart.Id());
    if (Image* image = heart.GetComponent<Image>()) {
        fall.Join(tweens.Fade(*image, 0.0f, HEART_FALL_SECONDS));
    }
    Transform& t = heart.GetTransform();
    // Joined tweens run side by side with the fade, all for one second. The move is relative, so
    // it starts from wherever the heart was drawn in the row.
    fall.Join(tweens.LocalMoveY(t, HEART_FALL_DISTANCE, HEART_FALL_SECONDS)
                  .SetRelative()
                  .SetEase(Ease::OutElastic))
        .Join(tweens.RotateBy(t, glm::vec3(0, 0, 1), HEART_FALL_TURN_DEGREES, HEART_FALL_SECONDS)
                  .SetEase(Ease::OutQuart));
}

// --- Tip and start-wave button ---

void LevelUIController::ShowTipBuy() {
    SceneObject* tip = tipBuyTransform.Get();
    if (!tip || tip->IsShown()) {
        return;
    }
    tip->SetShown(true);
    // Loops without end and is stopped only by HideTipBuy, which finds it by the tip's id. The
    // shown test above keeps a second endless pulse from being added.
    Tweens(GetEngine()).Scale(tip->GetTransform(), TIP_PULSE_SCALE, TIP_PULSE_SECONDS).SetLoops(-1);
}

void LevelUIController::HideTipBuy() {
    SceneObject* tip = tipBuyTransform.Get();
    if (!tip || !tip->IsShown()) {
        return;
    }
    // The scale stays where the pulse was stopped; the next pulse starts from there.
    Tweens(GetEngine()).KillTweensOf(tip->Id(), false);
    tip->SetShown(false);
}

void LevelUIController::StartWaveButtonActive() {
    RectTransform* button = startWaveButtonTransform.Get();
    if (!button || button->Object().IsShown()) {
        return;
    }
    // Showing it also makes PlaceBuyButton slide Buy aside on the next frame of a narrow screen.
    button->Object().SetShown(true);
    TweenEngine& tweens = Tweens(GetEngine());
    Transform& t = button->GetTransform();
    // Appended tweens run one after the other: 0.5 s up to 1.05, then 0.5 s back to 1, so a full
    // beat takes one second and each repeat starts at normal size.
    tweens.Sequence(button->Object().Id())
        .Append(tweens.Scale(t, WAVE_BUTTON_PULSE_SCALE, WAVE_BUTTON_PULSE_SECONDS).SetEase(Ease::OutBack))
        .Append(tweens.Scale(t, 1.0f, WAVE_BUTTON_PULSE_SECONDS).SetEase(Ease::OutCirc))
        .SetLoops(-1);
}

void LevelUIController::HideNextLevelButton() {
    SceneObject* next = nextLevelButtonObject.Get();
    RectTransform* menu = winMenuButtonTransform.Get();
    // Only a next-level button that is still shown gives up its place, so this test must come
    // before the hiding below. If it was hidden already, the menu button stays where it is.
    if (next && menu && next->IsShown()) {
        if (auto* slot = next->GetComponent<RectTransform>()) {
            menu->SetAnchoredPosition(slot->GetAnchoredPosition());
        }
    }
    Show(nextLevelButtonObject, false);
}

// --- Win screen ---

void LevelUIController::SetFinishScore(int32_t score, int32_t moneyPerScore) {
    for (auto& star : finishStars) {
        if (SceneObject* s = star.Get()) {
            // Shrunk to nothing at once, so no star is visible before ShowFinishStars grows it
            // back to scale 1.
            s->GetTransform().SetLocalScale(glm::vec3(0.0f));
        }
    }
    // Called before the win advances the stored level: the last level of the list ends the pass.
    LevelController* level = levelController.Get();
    // With 5 levels in the list, a stored level of 5 ends the pass and 4 does not.
    const bool passEnds = level && level->levelsManager &&
                          data::SaveDataManager::Level() >= int32_t(level->levelsManager->Levels.size());
    Show(campaignCompleteObject, passEnds);
    if (Text* text = campaignPassText.Get(); text && passEnds) {
        text->SetText(PassLabel(data::SaveDataManager::LevelLoop()));
    }
    // Stars and money count run side by side, and neither waits for the other. A score of 3 at 10
    // per point grows three stars and counts to 30.
    StartRoutine(ShowFinishStars(score));
    StartRoutine(ShowFinishScore(score * moneyPerScore));
}

TimedRoutine LevelUIController::ShowFinishStars(int32_t stars) {
    co_await WaitSeconds{FIRST_STAR_DELAY};
    // Scene data gives at least as many stars as the base health; more stars than objects show what
    // there is.
    for (int32_t i = 0; i < stars; ++i) {
        const auto index = size_t(i);
        // The two lists are checked separately, so either may be shorter or hold unset entries.
        if (index < finishStarsParticles.size()) {
            if (ParticleEffect* burst = finishStarsParticles[index].Get()) {
                burst->Play();
                // The effect plays as itself and again as interface sparks, because the effect
                // draws in the world and not on the canvas.
                InterfaceBurst::PlayAs(GetEngine(), *burst);
            }
        }
        if (index < finishStars.size()) {
            if (SceneObject* star = finishStars[index].Get()) {
                Tweens(GetEngine())
                    .Scale(star->GetTransform(), 1.0f, STAR_GROW_SECONDS)
                    .SetEase(Ease::OutBack);
            }
        }
        // Waited even when this index had nothing to show, which keeps the rhythm the same for
        // every score.
        co_await WaitSeconds{STAR_INTERVAL};
    }
}

TimedRoutine LevelUIController::ShowFinishScore(int32_t score) {
    for (int32_t i = 0; i < score; ++i) {
        // Fetched again after every wait rather than held across frames.
        if (Text* text = finishMoneyText.Get()) {
            text->SetText("+" + std::to_string(i));
        }
        // One step per frame, so the length depends on the frame rate: a reward of 30 takes 30
        // frames, about half a second at 60 frames per second.
        co_await FrameEnd{};
    }
    if (Text* text = finishMoneyText.Get()) {
        // The loop stops one short of the reward, and this writes the final amount. It also covers
        // a reward of 0, where the loop never runs and the label reads "+0".
        text->SetText("+" + std::to_string(score));
    }
}

} // namespace cellkeep::ui

// Interface costs per frame: the canvas refresh (rectangles and row layouts) and a pointer raycast,
// over a canvas of panels with rows of buttons.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/EventSystem.h"
#include "platform/widgets/HorizontalLayout.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"

using namespace cellkeep::platform;

namespace {

// panels × rows of 5 buttons, each with a label: 11 objects per row.
std::unique_ptr<Engine> MakeUi(int rows) {
    EngineOptions options;
    auto engine = std::make_unique<Engine>(options);
    Scene& scene = engine->GetScene();
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    for (int r = 0; r < rows; ++r) {
        SceneObject& row = scene.CreateObject("Row" + std::to_string(r), &canvas);
        auto& rect = row.AddComponent<RectTransform>();
        rect.SizeDelta = {1000, 80};
        // Rows are 80 high and 90 apart: row 0 is at -900 and row 19 at 810. Row 20 would start
        // again at -900, so up to 20 rows do not overlap.
        rect.SetAnchoredPosition({0, -900.0f + 90.0f * float(r % 20)});
        // Five buttons of 150 with four gaps of 10 take 790 of the row's 1000.
        row.AddComponent<HorizontalLayout>().Spacing = 10;
        for (int b = 0; b < 5; ++b) {
            SceneObject& button = scene.CreateObject("B" + std::to_string(b), &row);
            button.AddComponent<RectTransform>().SizeDelta = {150, 80};
            button.AddComponent<Image>();
            button.AddComponent<Button>();
            SceneObject& label = scene.CreateObject("Label", &button);
            label.AddComponent<RectTransform>();
            label.AddComponent<Text>().SetText("Buy");
        }
    }
    return engine;
}

void CanvasRefresh(benchmark::State& state) {
    auto engine = MakeUi(int(state.range(0)));
    for (auto _ : state) {
        // Nothing changes between iterations, so this is the cost of refreshing an interface that
        // stands still.
        Canvas::RefreshAll(engine->GetScene());
    }
    // The canvas object itself is left out: 20 rows count as 220 items.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 11);
}
BENCHMARK(CanvasRefresh)->Arg(4)->Arg(20);

void PointerRaycast(benchmark::State& state) {
    auto engine = MakeUi(int(state.range(0)));
    // Refreshed once before timing, so the raycasts meet a laid-out canvas and the layout cost
    // stays out of the result.
    Canvas::RefreshAll(engine->GetScene());
    float x = 0;
    for (auto _ : state) {
        // Steps through 37, 74 and so on up to 1110, the first value above 1080, then returns to
        // 0, so successive rays do not all test the same point.
        x = x > 1080 ? 0 : x + 37;
        benchmark::DoNotOptimize(Events(*engine).Raycast({x, 960}));
    }
}
BENCHMARK(PointerRaycast)->Arg(4)->Arg(20);

} // namespace

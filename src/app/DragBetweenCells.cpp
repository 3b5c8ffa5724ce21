#include "app/DragBetweenCells.h"

#include "combat/GridElement.h"
#include "combat/Tower.h"
#include "platform/core/Engine.h"
#include "platform/world/Camera.h"

namespace cellkeep::app {

using namespace platform;

bool DragBetweenCells(Engine& engine, combat::GridElement& from, combat::GridElement& to,
                      const std::function<void()>& frame) {
    Camera* camera = Camera::MainOf(engine.GetScene());
    if (!camera) {
        return false;
    }
    const glm::vec3 grabAt = from.CurrentTower() ? from.CurrentTower()->GetTransform().GetPosition()
                                                 : from.GetTransform().GetPosition();
    // Both points are read before the press: the frames below may move the tower and the cells' owners.
    const glm::vec2 grab = camera->WorldToScreenPoint(grabAt);
    // The finger moves by what takes the tower over the target cell: the level keeps the offset between
    // the finger and the tower from the press.
    const glm::vec3 lift = grabAt - from.GetTransform().GetPosition();
    const glm::vec2 drop = camera->WorldToScreenPoint(to.GetTransform().GetPosition() + lift);
    PointerInput& pointer = engine.Pointer();
    pointer.Press(grab);
    frame();
    pointer.Move(drop);
    frame();
    pointer.Release();
    frame();
    return true;
}

} // namespace cellkeep::app

/*
 * Lets the user move a parent control by dragging this one. Pressing stores the grabbed world
 * point in lastPosition, each move with the left button held shifts the parent by the distance
 * from that point and stores the new one, and releasing aligns the parent to pixels. A press must
 * therefore come before the moves, or the first shift starts from a stale point.
 */
#include "GuiKit/Controls/dfDragHandle.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Render/dfVectorExtensions.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {


namespace dfDragHandleLocal {
// The point where the ray meets the plane, at the reported distance whether the plane lies ahead or behind.
VelmoEngine::Vector3 PointOnPlane(const VelmoEngine::Plane& plane, const VelmoEngine::Ray& ray)
{
    // Raycast's return value is ignored and only the distance counts; a distance of 0 gives the
    // ray's origin.
    float distance = 0.0f;
    plane.Raycast(ray, distance);
    return ray.GetPoint(distance);
}
} // namespace dfDragHandleLocal

dfDragHandle::dfDragHandle() = default;

// Supplies a default size only when none is set. Under a parent 400 wide the handle becomes 400 by
// 30 at the parent's top left; without a parent it is 200 by 25.
void dfDragHandle::Start()
{
    // The base Start does nothing and is not called.
    if (get_Size().get_magnitude() > ControlMath::kEpsilon)
        return;
    if (managed::Ref<dfControl> owner = get_Parent())
    {
        set_Size(VelmoEngine::Vector2(owner->get_Width(), 30.0f));
        set_Anchor(static_cast<dfAnchorStyle>(static_cast<int32_t>(dfAnchorStyle::Top) |
                                              static_cast<int32_t>(dfAnchorStyle::Left) |
                                              static_cast<int32_t>(dfAnchorStyle::Right)));
        set_RelativePosition(VelmoEngine::Vector3(0.0f, 0.0f, 0.0f));
    }
    else
    {
        set_Size(VelmoEngine::Vector2(200.0f, 25.0f));
    }
}

void dfDragHandle::OnMouseDown(managed::Ref<dfMouseEventArgs> args)
{
    // Without a parent control there is nothing to move.
    managed::Ref<dfControl> owner = get_Parent();
    if (owner)
    {
        if (managed::Ref<dfControl> root = GetRootContainer())
            root->BringToFront();
        owner->BringToFront();
        if (args)
            args->Use();
        managed::Ref<VelmoEngine::Transform> ownerTransform = owner->get_transform();
        // This plane passes through the parent's position and faces along its local -z axis, so
        // the grabbed point lies on the parent's own surface.
        const VelmoEngine::Plane plane(ownerTransform->TransformDirection(VelmoEngine::Vector3(0.0f, 0.0f, -1.0f)),
                                       ownerTransform->get_position());
        if (args)
            lastPosition = dfDragHandleLocal::PointOnPlane(plane, args->Ray);
    }
    // Comes last because the move empties args, which the code above still reads.
    dfControl::OnMouseDown(std::move(args));
}

void dfDragHandle::OnMouseMove(managed::Ref<dfMouseEventArgs> args)
{
    using namespace ControlMath;
    if (args)
        args->Use();
    managed::Ref<dfControl> owner = get_Parent();
    // Buttons is a bit mask, so a drag continues while other buttons are held along with the left
    // one.
    if (owner && args &&
        (static_cast<int32_t>(args->Buttons) & static_cast<int32_t>(dfMouseButtons::Left)) != 0)
    {
        managed::Ref<VelmoEngine::Camera> camera = GetCamera();
        if (camera)
        {
            managed::Ref<VelmoEngine::Transform> cameraTransform = camera->get_transform();
            // Unlike on press, the plane faces the camera and passes through the last point, so
            // the parent shifts parallel to the view.
            const VelmoEngine::Plane plane(cameraTransform->TransformDirection(VelmoEngine::Vector3(0.0f, 0.0f, -1.0f)),
                                           lastPosition);
            const float step = owner->PixelsToUnits();
            const VelmoEngine::Vector3 hit = dfVectorExtensions::Quantize(dfDragHandleLocal::PointOnPlane(plane, args->Ray), step);
            managed::Ref<VelmoEngine::Transform> ownerTransform = owner->get_transform();
            // With lastPosition (1, 2, 0), hit (1.5, 2, 0) and the parent at (4, 4, 0), the sum
            // before snapping is (4.5, 4, 0).
            ownerTransform->set_position(
                dfVectorExtensions::Quantize(ownerTransform->get_position() + (hit - lastPosition), step));
            // Each shift is relative to the previous event. Without this store, two moves of 1
            // unit would shift the parent by 1 and then 2, 3 in total instead of 2.
            lastPosition = hit;
        }
    }
    dfControl::OnMouseMove(std::move(args));
}

void dfDragHandle::OnMouseUp(managed::Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseUp(std::move(args));
    // Runs after the base handler and on release of whichever button, even if nothing was dragged.
    if (managed::Ref<dfControl> owner = get_Parent())
        owner->MakePixelPerfect(true);
}

} // namespace GuiKit

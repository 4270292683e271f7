#include "GuiKit/Controls/dfDragHandle.h"

#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Render/dfVectorExtensions.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Camera.h"

namespace GuiKit {

using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;
using namespace ControlMath;

namespace {
// The point where the ray meets the plane, at the reported distance whether the plane lies ahead or behind.
Vector3 PointOnPlane(const VelmoEngine::Plane& plane, const VelmoEngine::Ray& ray)
{
    float distance = 0.0f;
    plane.Raycast(ray, distance);
    return ray.GetPoint(distance);
}
} // namespace

dfDragHandle::dfDragHandle() = default;

void dfDragHandle::Start()
{
    // The base Start does nothing and is not called.
    if (get_Size().get_magnitude() > kEpsilon)
        return;
    if (Ref<dfControl> owner = get_Parent())
    {
        set_Size(Vector2(owner->get_Width(), 30.0f));
        set_Anchor(static_cast<dfAnchorStyle>(static_cast<int32_t>(dfAnchorStyle::Top) |
                                              static_cast<int32_t>(dfAnchorStyle::Left) |
                                              static_cast<int32_t>(dfAnchorStyle::Right)));
        set_RelativePosition(Vector3(0.0f, 0.0f, 0.0f));
    }
    else
    {
        set_Size(Vector2(200.0f, 25.0f));
    }
}

void dfDragHandle::OnMouseDown(Ref<dfMouseEventArgs> args)
{
    // Without a parent control there is nothing to move.
    Ref<dfControl> owner = get_Parent();
    if (owner)
    {
        if (Ref<dfControl> root = GetRootContainer())
            root->BringToFront();
        owner->BringToFront();
        if (args)
            args->Use();
        Ref<VelmoEngine::Transform> ownerTransform = owner->get_transform();
        const VelmoEngine::Plane plane(ownerTransform->TransformDirection(Vector3(0.0f, 0.0f, -1.0f)),
                                       ownerTransform->get_position());
        if (args)
            lastPosition = PointOnPlane(plane, args->Ray);
    }
    dfControl::OnMouseDown(std::move(args));
}

void dfDragHandle::OnMouseMove(Ref<dfMouseEventArgs> args)
{
    if (args)
        args->Use();
    Ref<dfControl> owner = get_Parent();
    if (owner && args &&
        (static_cast<int32_t>(args->Buttons) & static_cast<int32_t>(dfMouseButtons::Left)) != 0)
    {
        Ref<VelmoEngine::Camera> camera = GetCamera();
        if (camera)
        {
            Ref<VelmoEngine::Transform> cameraTransform = camera->get_transform();
            const VelmoEngine::Plane plane(cameraTransform->TransformDirection(Vector3(0.0f, 0.0f, -1.0f)),
                                           lastPosition);
            const float step = owner->PixelsToUnits();
            const Vector3 hit = dfVectorExtensions::Quantize(PointOnPlane(plane, args->Ray), step);
            Ref<VelmoEngine::Transform> ownerTransform = owner->get_transform();
            ownerTransform->set_position(
                dfVectorExtensions::Quantize(ownerTransform->get_position() + (hit - lastPosition), step));
            lastPosition = hit;
        }
    }
    dfControl::OnMouseMove(std::move(args));
}

void dfDragHandle::OnMouseUp(Ref<dfMouseEventArgs> args)
{
    dfControl::OnMouseUp(std::move(args));
    if (Ref<dfControl> owner = get_Parent())
        owner->MakePixelPerfect(true);
}

void dfDragHandle::ScriptMembers(managed::ClassBuilder<dfDragHandle>& c)
{
    using D = dfDragHandle;
    c.Field<&D::lastPosition>("lastPosition", managed::kFieldNotSerialized);
}

} // namespace GuiKit

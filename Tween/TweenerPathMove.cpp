// The path move: a motion tween along a Catmull-Rom curve through the table's waypoints, from the object's own
// position unless it already stands on the first point (or "fromcurrent" is false). The eased progress is the
// curve's parameter; with "facealong" the object watches a point a little further along.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenMessages.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"

#include <span>

namespace Tween {

using managed::Ref;
using managed::String;
using VelmoEngine::Mathf;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// The points under "waypoints": a copy of a Vector3 array, else the world positions of a Transform array (another
// type raises InvalidCastException). Null, with an error, for a null or destroyed transform.
Ref<Tweener::Vector3Array> PathMoveSuppliedPoints(const Ref<managed::Object>& value)
{
    if (value && value->GetClass() == managed::ClassOf<Tweener::Vector3Array>())
    {
        const auto& points = static_cast<const Tweener::Vector3Array&>(*value);
        return Tweener::Vector3Array::Create(std::span<const Vector3>(points.AsSpan()));
    }
    Ref<Tweener::TransformArray> nodes = managed::Cast<Tweener::TransformArray>(value);
    const int32_t count = nodes ? nodes->GetLength() : 0;
    Ref<Tweener::Vector3Array> points = Tweener::Vector3Array::Create(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<Transform>& node = (*nodes)[i];
        if (!node)
        {
            VelmoEngine::Debug::LogError(Messages::kPathMoveMissingNode);
            return nullptr;
        }
        (*points)[i] = node->get_position();
    }
    return points;
}


} // namespace

void Tweener::PreparePathMove()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    Ref<Vector3Array> supplied = PathMoveSuppliedPoints(Table::Get(arguments, Params::kWaypoints));
    if (!supplied)
    {
        Dispose();
        return;
    }
    // No first point to start from, or no second to curve toward.
    const int32_t count = supplied->GetLength();
    if (count < 2)
    {
        VelmoEngine::Debug::LogError(Messages::kPathMoveTooFewPoints);
        Dispose();
        return;
    }
    const Vector3 here = transform->get_position();
    const bool fromHere = !Vector3::op_Equality(here, (*supplied)[0]) &&
                          Table::ReadOr<bool>(arguments, Params::kFromCurrent, true);

    // The points the curve passes through, with one control point added before and after.
    const int32_t first = fromHere ? 2 : 1;
    vectorValues = Vector3Array::Create(count + first + 1);
    Vector3Array& control = *vectorValues;
    const int32_t last = control.GetLength() - 1;
    if (fromHere)
        control[1] = here;
    for (int32_t i = 0; i < count; ++i)
        control[first + i] = (*supplied)[i];
    control[0] = Vector3::op_Addition(control[1], Vector3::op_Subtraction(control[1], control[2]));
    control[last] =
        Vector3::op_Addition(control[last - 1], Vector3::op_Subtraction(control[last - 1], control[last - 2]));
    // A path back to its start: the points across the join, so that the curve runs through it smoothly.
    if (Vector3::op_Equality(control[1], control[last - 1]))
    {
        control[0] = control[last - 2];
        control[last] = control[2];
    }
    spline = managed::New<CRSpline>(vectorValues);
    // Measured over the control points, which the measure pads once more: the length runs a little past both
    // ends of the path.
    if (Table::Has(arguments, Params::kPace))
        tweenDuration = MeasurePath(vectorValues) / Table::Read<float>(arguments, Params::kPace);
}

void Tweener::StepPathMove()
{
    Ref<Transform> transform = get_transform();
    if (!transform)
        return;
    positionBefore = transform->get_position();
    // Curves that overshoot stop at the path's ends.
    const float t = (this->*easeFunction)(0.0f, 1.0f, fraction);
    transform->set_position(spline->Interp(Mathf::Clamp(t, 0.0f, 1.0f)));
    if (Table::Has(arguments, Params::kFaceAlong) && Table::Read<bool>(arguments, Params::kFaceAlong))
    {
        const float lead = Table::ReadOr<float>(arguments, Params::kLeadFraction, Defaults::lookAheadAmount);
        const float ahead = (this->*easeFunction)(0.0f, 1.0f, Mathf::Min(1.0f, fraction + lead));
        // The late-frame facing turns the object toward it.
        Table::Write(arguments, Params::kWatchPoint, spline->Interp(Mathf::Clamp(ahead, 0.0f, 1.0f)));
    }
    HandOverMove(*transform);
}

} // namespace Tween

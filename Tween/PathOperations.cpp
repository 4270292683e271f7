/*
 * Implements the script-facing path operations: measuring a path, finding a point on it, placing
 * an object on it and drawing it. Each accepts point nodes or transform nodes; transforms are
 * first turned into an array of their current positions, after which both share one route.
 * Measuring, finding and placing go through MakeControlPoints and CurvePoint, while drawing goes
 * through DrawNodePoints to DrawPolyline or DrawCurve. The operation's name travels down with the
 * call so that errors raised here can name it. Unusable input is logged and gives 0, a zero
 * vector, an unmoved target or no drawing.
 */
#include "Tween/Tweener.h"

#include "Tween/TweenMessages.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cmath>
#include <string>

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Ref;
using VelmoEngine::Debug;
using VelmoEngine::GameObject;
using VelmoEngine::Transform;
using VelmoEngine::Vector3;

namespace {

// A higher value follows the curve more closely and costs that many more curve evaluations per
// node on each measurement.
constexpr int32_t kMeasureSamplesPerNode = 20;

// Checked here rather than left to MakeControlPoints, so the error names the operation the script called.
bool NodeCountUsable(int32_t count, const char* caller)
{
    if (count >= 2)
        return true;
    Debug::LogError(std::string(caller) + ": a path needs at least 2 nodes, got " + std::to_string(count));
    return false;
}

// Expects an array from MakeControlPoints, whose length of at least 4 makes sections 1 or more.
bool FractionUsable(const Tweener::Vector3Array& control, float fraction, const char* caller)
{
    // Below 0 the curve index would fall before the first point; NaN fails the test too. Scaled to the curve's
    // sections it must stay finite, or the curve has no point to give.
    const float sections = static_cast<float>(control.GetLength() - 3);
    // There is no upper limit of 1: with 2 sections, 1.5 passes and CurvePoint continues the last
    // section beyond its end. Only a product that overflows to infinity is refused on the high
    // side.
    if (fraction >= 0.0f && std::isfinite(fraction * sections))
        return true;
    Debug::LogError(std::string(caller) + ": the fraction must be a finite number of 0 or more, got " +
                    std::to_string(fraction));
    return false;
}

// The control points of point nodes, or null (with an error) for fewer than 2.
Ref<Tweener::Vector3Array> PointNodesControl(const Ref<Tweener::Vector3Array>& nodes, const char* caller)
{
    if (!NodeCountUsable(nodes ? nodes->GetLength() : 0, caller))
        return nullptr;
    return Tweener::MakeControlPoints(nodes);
}

// The world positions of transform nodes, read now, in order; null (with an error) for fewer than 2 nodes or a
// null or destroyed one.
Ref<Tweener::Vector3Array> TransformNodePositions(const Ref<Tweener::TransformArray>& nodes, const char* caller)
{
    const int32_t count = nodes ? nodes->GetLength() : 0;
    if (!NodeCountUsable(count, caller))
        return nullptr;
    Ref<Tweener::Vector3Array> points = Tweener::Vector3Array::Create(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<Transform>& node = (*nodes)[i];
        if (!node)
        {
            Debug::LogError(std::string(caller) + ": node " + std::to_string(i) + " is null or destroyed");
            // One bad node gives up the whole path. Leaving it out instead would change the
            // curve's shape and the share of the fraction each section gets.
            return nullptr;
        }
        (*points)[i] = node->get_position();
    }
    return points;
}

// Snapshots the transforms, then pads the snapshot. A null from the first step has already been
// logged, so it is passed on without a second error.
Ref<Tweener::Vector3Array> TransformNodesControl(const Ref<Tweener::TransformArray>& nodes, const char* caller)
{
    Ref<Tweener::Vector3Array> points = TransformNodePositions(nodes, caller);
    return points ? Tweener::MakeControlPoints(points) : nullptr;
}

// Adds up the straight distances between evenly spaced samples of the curve. Chords cut corners,
// so a bent path measures slightly shorter than the true curve. nodeCount is the number of path
// nodes, without the two padding points: 3 nodes give 60 chords.
float MeasureControl(const Ref<Tweener::Vector3Array>& control, int32_t nodeCount)
{
    // The helper that returned null has logged the reason already, so only the value 0 is left to
    // supply.
    if (!control)
        return 0.0f;
    const int32_t samples = nodeCount * kMeasureSamplesPerNode;
    Vector3 previous = Tweener::CurvePoint(control, 0.0f);
    float length = 0.0f;
    // Starts at 1 because previous holds the sample at 0, and ends on exactly 1, so the whole path
    // is covered.
    for (int32_t i = 1; i <= samples; ++i)
    {
        const Vector3 current = Tweener::CurvePoint(control, static_cast<float>(i) / static_cast<float>(samples));
        length += Vector3::Distance(previous, current);
        previous = current;
    }
    return length;
}

Vector3 ControlPointAt(const Ref<Tweener::Vector3Array>& control, float fraction, const char* caller)
{
    // The null test must come first, as the second test dereferences control. The zero vector
    // stands for failure here, so the logged error is what sets it apart from a real curve point
    // at the origin.
    if (!control || !FractionUsable(*control, fraction, caller))
        return Vector3::get_zero();
    return Tweener::CurvePoint(control, fraction);
}

// The transform a placing moves, or null (with an error).
Ref<Transform> PlacedTransform(const Ref<GameObject>& target, const char* caller)
{
    if (!target)
    {
        Debug::LogError(std::string(caller) + ": the target game object is null or destroyed");
        return nullptr;
    }
    // Both failures come back as null, each with its own error, so callers need just one test.
    Ref<Transform> transform = target->get_transform();
    if (!transform)
        Debug::LogError(std::string(caller) + ": the target game object has no transform");
    return transform;
}

// Sets the position only and leaves the rotation alone. The target is not tested here, so callers
// must have done that; the path and fraction are tested before the move, and a refusal leaves the
// target where it was.
void PlaceAt(const Ref<Transform>& target, const Ref<Tweener::Vector3Array>& control, float fraction,
             const char* caller)
{
    if (!control || !FractionUsable(*control, fraction, caller))
        return;
    target->set_position(Tweener::CurvePoint(control, fraction));
}

// The counterpart of PlacedTransform for callers that already hold a transform.
bool TargetUsable(const Ref<Transform>& target, const char* caller)
{
    if (target)
        return true;
    Debug::LogError(std::string(caller) + ": the target transform is null or destroyed");
    return false;
}

// Both node types, and for placing both target types, report under the same name.
constexpr const char* kMeasurePath = "Tweener.MeasurePath";
constexpr const char* kPathPoint = "Tweener.PathPoint";
constexpr const char* kPlaceOnPath = "Tweener.PlaceOnPath";

enum class DrawShape
{
    Polyline,
    Curve,
};

// Point nodes to the family's drawing operation; no nodes draw nothing. A curve is checked here, so that the error
// names the family the script called.
void DrawNodePoints(const Ref<Tweener::Vector3Array>& points, VelmoEngine::Color color, DrawShape shape,
                    const char* mode, const char* caller)
{
    const int32_t count = points ? points->GetLength() : 0;
    // Drawing accepts null or empty nodes silently, unlike measuring or placing, which log an
    // error for them.
    if (count == 0)
        return;
    // Only a curve needs two nodes. A single polyline node goes on to DrawPolyline, which finds no
    // pair to join.
    if (shape == DrawShape::Curve && count < 2)
    {
        Debug::LogError(std::string(caller) + ": " + Messages::kDrawingNeedsTwoNodes + std::to_string(count));
        return;
    }
    // The mode becomes a managed string here because the public drawing operations take one; they
    // turn it back into a DrawMode.
    if (shape == DrawShape::Polyline)
        Tweener::DrawPolyline(points, color, Str(mode));
    else
        Tweener::DrawCurve(points, color, Str(mode));
}

// Transform nodes: their world positions, read now, in order; a null or destroyed one draws nothing.
void DrawNodeTransforms(const Ref<Tweener::TransformArray>& nodes, VelmoEngine::Color color, DrawShape shape,
                        const char* mode, const char* caller)
{
    const int32_t count = nodes ? nodes->GetLength() : 0;
    if (count == 0)
        return;
    // All positions are gathered before anything is drawn, so a missing node halfway leaves no
    // partial line on screen.
    Ref<Tweener::Vector3Array> points = Tweener::Vector3Array::Create(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Ref<Transform>& node = (*nodes)[i];
        if (!node)
        {
            Debug::LogError(std::string(caller) + ": node " + std::to_string(i) + " " + Messages::kDrawingNodeGone);
            return;
        }
        (*points)[i] = node->get_position();
    }
    DrawNodePoints(points, color, shape, mode, caller);
}

// Supplies the colour for the overloads that take none, and is read anew on each call.
VelmoEngine::Color DefaultDrawColor()
{
    return Tweener::Defaults::defaultColor;
}

} // namespace

// Passes the count of the nodes rather than of the control points, since sampling goes by node.
// For null nodes the count is 0, but the null control already makes the result 0.
float Tweener::MeasurePath(Ref<Vector3Array> nodes)
{
    return MeasureControl(PointNodesControl(nodes, kMeasurePath), nodes ? nodes->GetLength() : 0);
}

// Measures the nodes where they stand now; moving a transform afterwards needs a new call.
float Tweener::MeasurePath(Ref<TransformArray> nodes)
{
    return MeasureControl(TransformNodesControl(nodes, kMeasurePath), nodes ? nodes->GetLength() : 0);
}

// The fraction counts sections, not distance. For nodes at x = 0, 1 and 10 there are 2 sections,
// so 0.5 lands on the middle node at x = 1, far from half the length. The nodes are checked before
// the fraction, so a bad path reports only that.
Vector3 Tweener::PathPoint(Ref<Vector3Array> nodes, float fraction)
{
    return ControlPointAt(PointNodesControl(nodes, kPathPoint), fraction, kPathPoint);
}

Vector3 Tweener::PathPoint(Ref<TransformArray> nodes, float fraction)
{
    return ControlPointAt(TransformNodesControl(nodes, kPathPoint), fraction, kPathPoint);
}

// The target is checked first, and the control points are built only if it is usable, so a call
// with several faults logs one error. They are built afresh on each call, which matters when this
// runs every frame on a long path.
void Tweener::PlaceOnPath(Ref<GameObject> target, Ref<Vector3Array> nodes, float fraction)
{
    if (Ref<Transform> transform = PlacedTransform(target, kPlaceOnPath))
        PlaceAt(transform, PointNodesControl(nodes, kPlaceOnPath), fraction, kPlaceOnPath);
}

void Tweener::PlaceOnPath(Ref<GameObject> target, Ref<TransformArray> nodes, float fraction)
{
    if (Ref<Transform> transform = PlacedTransform(target, kPlaceOnPath))
        PlaceAt(transform, TransformNodesControl(nodes, kPlaceOnPath), fraction, kPlaceOnPath);
}

// Skips the game object step and moves the given transform directly; the order of checks is the
// same as above.
void Tweener::PlaceOnPath(Ref<Transform> target, Ref<Vector3Array> nodes, float fraction)
{
    if (TargetUsable(target, kPlaceOnPath))
        PlaceAt(target, PointNodesControl(nodes, kPlaceOnPath), fraction, kPlaceOnPath);
}

void Tweener::PlaceOnPath(Ref<Transform> target, Ref<TransformArray> nodes, float fraction)
{
    if (TargetUsable(target, kPlaceOnPath))
        PlaceAt(target, TransformNodesControl(nodes, kPlaceOnPath), fraction, kPlaceOnPath);
}

// Straight segments between the nodes, drawn as gizmos in the default colour.
void Tweener::DrawLine(Ref<Vector3Array> nodes)
{
    DrawNodePoints(nodes, DefaultDrawColor(), DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLine");
}

void Tweener::DrawLine(Ref<Vector3Array> nodes, VelmoEngine::Color color)
{
    DrawNodePoints(nodes, color, DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLine");
}

void Tweener::DrawLine(Ref<TransformArray> nodes)
{
    DrawNodeTransforms(nodes, DefaultDrawColor(), DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLine");
}

void Tweener::DrawLine(Ref<TransformArray> nodes, VelmoEngine::Color color)
{
    DrawNodeTransforms(nodes, color, DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLine");
}

// Takes the same route as DrawLine, gizmo mode included; only the name passed for errors differs.
void Tweener::DrawLineGizmo(Ref<Vector3Array> nodes)
{
    DrawNodePoints(nodes, DefaultDrawColor(), DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLineGizmo");
}

void Tweener::DrawLineGizmo(Ref<Vector3Array> nodes, VelmoEngine::Color color)
{
    DrawNodePoints(nodes, color, DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLineGizmo");
}

void Tweener::DrawLineGizmo(Ref<TransformArray> nodes)
{
    DrawNodeTransforms(nodes, DefaultDrawColor(), DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLineGizmo");
}

void Tweener::DrawLineGizmo(Ref<TransformArray> nodes, VelmoEngine::Color color)
{
    DrawNodeTransforms(nodes, color, DrawShape::Polyline, kDrawGizmo, "Tweener.DrawLineGizmo");
}

// Handle mode draws no lines: DrawSegment logs the handle error for each segment, under the name
// Tweener.DrawPolyline. Three nodes make two such errors.
void Tweener::DrawLineHandle(Ref<Vector3Array> nodes)
{
    DrawNodePoints(nodes, DefaultDrawColor(), DrawShape::Polyline, kDrawHandle, "Tweener.DrawLineHandle");
}

void Tweener::DrawLineHandle(Ref<Vector3Array> nodes, VelmoEngine::Color color)
{
    DrawNodePoints(nodes, color, DrawShape::Polyline, kDrawHandle, "Tweener.DrawLineHandle");
}

void Tweener::DrawLineHandle(Ref<TransformArray> nodes)
{
    DrawNodeTransforms(nodes, DefaultDrawColor(), DrawShape::Polyline, kDrawHandle, "Tweener.DrawLineHandle");
}

void Tweener::DrawLineHandle(Ref<TransformArray> nodes, VelmoEngine::Color color)
{
    DrawNodeTransforms(nodes, color, DrawShape::Polyline, kDrawHandle, "Tweener.DrawLineHandle");
}

// Draws the smooth curve through the nodes, so a single node is an error here, while DrawLine
// accepts it.
void Tweener::DrawPath(Ref<Vector3Array> nodes)
{
    DrawNodePoints(nodes, DefaultDrawColor(), DrawShape::Curve, kDrawGizmo, "Tweener.DrawPath");
}

void Tweener::DrawPath(Ref<Vector3Array> nodes, VelmoEngine::Color color)
{
    DrawNodePoints(nodes, color, DrawShape::Curve, kDrawGizmo, "Tweener.DrawPath");
}

void Tweener::DrawPath(Ref<TransformArray> nodes)
{
    DrawNodeTransforms(nodes, DefaultDrawColor(), DrawShape::Curve, kDrawGizmo, "Tweener.DrawPath");
}

void Tweener::DrawPath(Ref<TransformArray> nodes, VelmoEngine::Color color)
{
    DrawNodeTransforms(nodes, color, DrawShape::Curve, kDrawGizmo, "Tweener.DrawPath");
}

// Same route as DrawPath under another name for errors.
void Tweener::DrawPathGizmo(Ref<Vector3Array> nodes)
{
    DrawNodePoints(nodes, DefaultDrawColor(), DrawShape::Curve, kDrawGizmo, "Tweener.DrawPathGizmo");
}

void Tweener::DrawPathGizmo(Ref<Vector3Array> nodes, VelmoEngine::Color color)
{
    DrawNodePoints(nodes, color, DrawShape::Curve, kDrawGizmo, "Tweener.DrawPathGizmo");
}

void Tweener::DrawPathGizmo(Ref<TransformArray> nodes)
{
    DrawNodeTransforms(nodes, DefaultDrawColor(), DrawShape::Curve, kDrawGizmo, "Tweener.DrawPathGizmo");
}

void Tweener::DrawPathGizmo(Ref<TransformArray> nodes, VelmoEngine::Color color)
{
    DrawNodeTransforms(nodes, color, DrawShape::Curve, kDrawGizmo, "Tweener.DrawPathGizmo");
}

// The curve is still sampled in handle mode, but each segment ends in the handle error, here under
// the name Tweener.DrawCurve.
void Tweener::DrawPathHandle(Ref<Vector3Array> nodes)
{
    DrawNodePoints(nodes, DefaultDrawColor(), DrawShape::Curve, kDrawHandle, "Tweener.DrawPathHandle");
}

void Tweener::DrawPathHandle(Ref<Vector3Array> nodes, VelmoEngine::Color color)
{
    DrawNodePoints(nodes, color, DrawShape::Curve, kDrawHandle, "Tweener.DrawPathHandle");
}

// A missing transform is reported under this operation's name before any segment is tried, so the
// handle errors do not appear in that case.
void Tweener::DrawPathHandle(Ref<TransformArray> nodes)
{
    DrawNodeTransforms(nodes, DefaultDrawColor(), DrawShape::Curve, kDrawHandle, "Tweener.DrawPathHandle");
}

void Tweener::DrawPathHandle(Ref<TransformArray> nodes, VelmoEngine::Color color)
{
    DrawNodeTransforms(nodes, color, DrawShape::Curve, kDrawHandle, "Tweener.DrawPathHandle");
}

} // namespace Tween

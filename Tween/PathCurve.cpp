/*
 * Evaluates Catmull-Rom curves and draws paths as line segments. MakeControlPoints pads a path
 * with one extra point at each end, CatmullRomPoint turns such an array and a t into a point, and
 * CurvePoint and CRSpline.Interp are its two entrances. DrawCurve chains these steps and joins
 * samples of the curve, while DrawPolyline joins the given points directly. Input that cannot be
 * used is logged as an error and answered with a zero vector, a null array or no drawing.
 */
#include "Tween/Tweener.h"

#include "Tween/TweenMessages.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Gizmos.h"

#include <cmath>

namespace Tween {

using VelmoEngine::Debug;
using VelmoEngine::Vector3;

namespace {

Vector3 PathAdd(const Vector3& a, const Vector3& b)
{
    return Vector3::op_Addition(a, b);
}

Vector3 PathSub(const Vector3& a, const Vector3& b)
{
    return Vector3::op_Subtraction(a, b);
}

Vector3 PathScale(float f, const Vector3& a)
{
    return Vector3::op_Multiply(f, a);
}

// The curve point of the control points c at t; the shared body of CurvePoint and CRSpline.Interp, which name
// themselves in the errors.
Vector3 CatmullRomPoint(const Tweener::Vector3Array* c, float t, const char* caller)
{
    // A null array counts as empty and so takes the same error path as one that is too short.
    const int32_t count = c ? c->GetLength() : 0;
    if (count < 4)
    {
        Debug::LogError(std::string(caller) + ": needs at least 4 control points (a path of 2 points or more), got " +
                        std::to_string(count));
        return Vector3::get_zero();
    }
    // Each section needs four neighbouring control points and runs between the middle two, so 5
    // control points give 2 sections.
    const int32_t sections = count - 3;
    // Every section gets an equal share of t, however long it is in space.
    const float scaled = t * static_cast<float>(sections);
    const float section = std::floor(scaled);
    // Refused rather than read before the first point (t below 0) or give no point at all (NaN fails the test).
    if (!(section >= 0.0f) || !std::isfinite(scaled))
    {
        Debug::LogError(std::string(caller) + ": t must be a finite number of 0 or more, got " + std::to_string(t));
        return Vector3::get_zero();
    }
    // Compared as floats first: a huge t must not overflow the conversion.
    const int32_t i = section >= static_cast<float>(sections - 1) ? sections - 1 : static_cast<int32_t>(section);
    // With 2 sections, t = 0.75 gives scaled 1.5, section 1 and u = 0.5. At t = 1 the index is
    // held at 1, so u becomes 1 and the result is the last path point. A t above 1 makes u exceed
    // 1 and carries the last section's cubic onward.
    const float u = scaled - static_cast<float>(i);

    const Vector3& a = (*c)[i];
    const Vector3& b = (*c)[i + 1];
    const Vector3& cc = (*c)[i + 2];
    const Vector3& d = (*c)[i + 3];
    // The Catmull-Rom weights before the final halving. At u = 0 only 2b is left, so the curve
    // starts at b; at u = 1 the terms in a, b and d cancel and leave 2cc, so it ends at cc and
    // meets the next section there.
    const Vector3 cubic = PathAdd(PathSub(PathAdd(PathScale(-1.0f, a), PathScale(3.0f, b)), PathScale(3.0f, cc)), d);
    const Vector3 square =
        PathSub(PathAdd(PathSub(PathScale(2.0f, a), PathScale(5.0f, b)), PathScale(4.0f, cc)), d);
    const Vector3 linear = PathSub(cc, a);
    const Vector3 sum = PathAdd(PathAdd(PathAdd(PathScale(u * u * u, cubic), PathScale(u * u, square)),
                                        PathScale(u, linear)),
                                PathScale(2.0f, b));
    return PathScale(0.5f, sum);
}

// DrawCurve multiplies this by the number of path points, so 3 points are drawn as 60 segments.
constexpr int32_t kDrawSamplesPerPoint = 20;

enum class DrawMode
{
    Gizmo,
    Handle,
    None,
};

// Matches the mode text exactly. Null or any other text becomes None, for which DrawSegment does
// nothing and logs nothing.
DrawMode DrawModeOf(const managed::Ref<managed::String>& mode)
{
    if (!mode)
        return DrawMode::None;
    const std::string text = mode->ToUtf8();
    if (text == Tweener::kDrawGizmo)
        return DrawMode::Gizmo;
    if (text == Tweener::kDrawHandle)
        return DrawMode::Handle;
    return DrawMode::None;
}

// One segment in the mode: a gizmo line, or the handle error.
void DrawSegment(DrawMode mode, const Vector3& from, const Vector3& to, const char* caller)
{
    if (mode == DrawMode::Gizmo)
        VelmoEngine::Gizmos::DrawLine(from, to);
    else if (mode == DrawMode::Handle)
        Debug::LogError(std::string(caller) + ": " + Messages::kHandleDrawingUnavailable);
}

} // namespace

// Copies the path into slots 1 to n of a new array and computes slots 0 and n + 1, leaving the
// path itself unchanged. The extra points are needed because the curve runs only between the inner
// points of each group of four.
managed::Ref<Tweener::Vector3Array> Tweener::MakeControlPoints(managed::Ref<Vector3Array> path)
{
    const int32_t n = path ? path->GetLength() : 0;
    if (n < 2)
    {
        Debug::LogError("Tweener.MakeControlPoints: a path needs at least 2 points, got " + std::to_string(n));
        return nullptr;
    }
    managed::Ref<Vector3Array> c = Vector3Array::Create(n + 2);
    Vector3Array& points = *c;
    for (int32_t k = 0; k < n; ++k)
        points[k + 1] = (*path)[k];
    // Mirrors the second point through the first, and below likewise at the far end. For x values
    // 0 and 10 the array becomes -10, 0, 10, 20.
    points[0] = PathAdd(points[1], PathSub(points[1], points[2]));
    points[n + 1] = PathAdd(points[n], PathSub(points[n], points[n - 1]));
    // A closed path: the points across the joint, so that the curve runs through it smoothly.
    if (Vector3::op_Equality(points[1], points[n]))
    {
        // For the closed path A, B, C, A this puts C in front and B behind, replacing the mirrored
        // points.
        points[0] = points[n - 1];
        points[n + 1] = points[2];
    }
    return c;
}

// Takes the padded array from MakeControlPoints, not a raw path: a raw path's first and last
// points would serve only as end controls and the curve would not reach them.
Vector3 Tweener::CurvePoint(managed::Ref<Vector3Array> controlPoints, float t)
{
    return CatmullRomPoint(controlPoints.Get(), t, "Tweener.CurvePoint");
}

void Tweener::DrawPolyline(managed::Ref<Vector3Array> points, VelmoEngine::Color color,
                           managed::Ref<managed::String> mode)
{
    constexpr const char* kCaller = "Tweener.DrawPolyline";
    const DrawMode drawMode = DrawModeOf(mode);
    VelmoEngine::Gizmos::set_color(color);
    const int32_t count = points ? points->GetLength() : 0;
    // Testing i + 1 keeps the pair inside the array and makes null, empty and single-point input
    // draw nothing without an error.
    for (int32_t i = 0; i + 1 < count; ++i)
        DrawSegment(drawMode, (*points)[i], (*points)[i + 1], kCaller);
}

void Tweener::DrawCurve(managed::Ref<Vector3Array> path, VelmoEngine::Color color, managed::Ref<managed::String> mode)
{
    constexpr const char* kCaller = "Tweener.DrawCurve";
    // A single point would leave the curve no section: its index would fall before the first control point.
    const int32_t n = path ? path->GetLength() : 0;
    if (n < 2)
    {
        Debug::LogError(std::string(kCaller) + ": " + Messages::kDrawingNeedsTwoNodes + std::to_string(n));
        return;
    }
    const DrawMode drawMode = DrawModeOf(mode);
    managed::Ref<Vector3Array> control = MakeControlPoints(path);
    Vector3 previous = CurvePoint(control, 0.0f);
    VelmoEngine::Gizmos::set_color(color);
    const int32_t samples = kDrawSamplesPerPoint * n;
    // Sample 0 is already in previous. The last sample divides samples by itself, giving exactly
    // 1, so the drawing ends on the last path point.
    for (int32_t i = 1; i <= samples; ++i)
    {
        const Vector3 current = CurvePoint(control, static_cast<float>(i) / static_cast<float>(samples));
        DrawSegment(drawMode, current, previous, kCaller);
        previous = current;
    }
}

Tweener::CRSpline::CRSpline() : points(Vector3Array::Create(0)) {}

// Copies the source, so later changes to the caller's array do not reach the spline; null becomes
// an empty array. The points are taken as control points and get no padding here.
Tweener::CRSpline::CRSpline(managed::Ref<Vector3Array> source)
    : points(source ? Vector3Array::Create(std::span<const Vector3>(source->AsSpan())) : Vector3Array::Create(0))
{
}

Tweener::CRSpline::CRSpline(std::initializer_list<Vector3> source) : points(Vector3Array::Create(source)) {}

// With fewer than 4 points this logs an error and returns zero, which includes a spline made by
// the default constructor.
Vector3 Tweener::CRSpline::Interp(float t) const
{
    return CatmullRomPoint(points.Get(), t, "Tweener+CRSpline.Interp");
}

} // namespace Tween

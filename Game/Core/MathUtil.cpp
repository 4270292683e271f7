/*
 * Stateless helpers for decimal rounding, for projecting a point onto a segment in 2D and for
 * carrying a world point from one camera's view to another's.
 */
#include "Game/Core/MathUtil.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Math/Mathf.h"

#include <cmath>

namespace Game {

float MathUtil::RoundToDecimals(float value, uint32_t decimals)
{
    using VelmoEngine::Mathf;
    const float power = Mathf::Pow(10.0f, static_cast<float>(decimals));
    const float scaled = value * power;
    // From 39 places the power is infinite (0 times it is NaN); a large value overflows sooner. Either way every
    // digit the float holds is kept.
    if (!std::isfinite(scaled))
        return value;
    // For example, 1.25 to one place scales to 12.5, rounds to the even 12 and gives 1.2.
    return Mathf::Round(scaled) / power;
}

bool MathUtil::ProjectOntoSegment(const VelmoEngine::Vector2& a, const VelmoEngine::Vector2& b,
                                  const VelmoEngine::Vector2& c, VelmoEngine::Vector2& offset)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // With a (0, 0), b (10, 0) and c (4, 3), t is 40 / 100 = 0.4, the projection is (4, 0) and
    // offset is (0, 3). t is not clamped: c (12, 3) gives 1.2 and the point (12, 0), so offset is
    // written even when the answer is false.
    const float lengthSquared = dx * dx + dy * dy;
    // A point segment would divide by 0; its only projection is a itself.
    const float t = lengthSquared > 0.0f ? ((c.x - a.x) * dx + (c.y - a.y) * dy) / lengthSquared : 0.0f;
    const float px = a.x + t * dx;
    const float py = a.y + t * dy;
    offset = VelmoEngine::Vector2(std::fabs(px - c.x), std::fabs(py - c.y));
    // The two tests cover segments running in either x direction; an end point itself does not
    // count as between.
    return (a.x < px && px < b.x) || (b.x < px && px < a.x);
}

VelmoEngine::Vector3 MathUtil::ProjectBetweenCameras(managed::Ref<VelmoEngine::Camera> from,
                                                     managed::Ref<VelmoEngine::Camera> to,
                                                     const VelmoEngine::Plane& plane,
                                                     const VelmoEngine::Vector3& worldPoint)
{
    using VelmoEngine::Vector3;
    if (!from || !to)
    {
        VelmoEngine::Debug::LogError(GameStrings::kProjectNoCamera);
        return worldPoint;
    }
    const Vector3 screen = from->WorldToScreenPoint(worldPoint);
    // The screen point is passed on whole, z included, so it links the two cameras' views.
    const Vector3 mapped = to->ScreenToWorldPoint(screen);
    const Vector3 direction = Vector3::Normalize(Vector3::op_Subtraction(mapped, to->get_transform()->get_position()));
    return Vector3::op_Subtraction(mapped, Vector3::op_Multiply(direction, plane.GetDistanceToPoint(mapped)));
}

} // namespace Game

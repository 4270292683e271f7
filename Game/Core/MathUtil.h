#pragma once
// The game core's small numeric and geometric helpers.

#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class MathUtil final : public managed::Object
{
    VELMO_MEMBERS(MathUtil)
    VELMO_METHODS(RoundToDecimals, ProjectOntoSegment, ProjectBetweenCameras)

public:
    // value rounded to decimals places: Round(value * 10^decimals) / 10^decimals, the power a float, halves to the
    // even neighbour (Mathf.Round). NaN and infinities come back as they are; so does a value whose scaled form
    // is no longer finite (a float has no digits left to round at that scale), where the formula would give NaN
    // or infinity.
    static float RoundToDecimals(float value, uint32_t decimals);

    // c projected onto the line through a and b: offset is the per-axis distance of the projection from c; true
    // when the projection's x lies strictly between a's and b's (y is not looked at). A segment of no length
    // projects onto a (and answers false).
    static bool ProjectOntoSegment(const VelmoEngine::Vector2& a, const VelmoEngine::Vector2& b,
                                   const VelmoEngine::Vector2& c, VelmoEngine::Vector2& offset);
    // worldPoint as seen through from, mapped to the world of to, then moved along to's view ray onto plane.
    // Without either camera: one error, worldPoint unchanged.
    static VelmoEngine::Vector3 ProjectBetweenCameras(managed::Ref<VelmoEngine::Camera> from,
                                                      managed::Ref<VelmoEngine::Camera> to,
                                                      const VelmoEngine::Plane& plane,
                                                      const VelmoEngine::Vector3& worldPoint);
};

} // namespace Game

#pragma once
// dfVectorExtensions: per-axis scaling and whole-pixel rounding of vectors. Rounding goes through Mathf: halves
// to the even neighbour, NaN to 0, out-of-range values saturated.

#include "Platform/Managed/Object.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfVectorExtensions : public managed::Object
{
    VELMO_SCRIPT("", dfVectorExtensions, managed::Object)
    VELMO_OVERLOADS(Scale, VelmoEngine::Vector2(VelmoEngine::Vector2, float, float),
        VelmoEngine::Vector3(VelmoEngine::Vector3, float, float, float))
    VELMO_OVERLOADS(FloorToInt, VelmoEngine::Vector3(VelmoEngine::Vector3))
    VELMO_OVERLOADS(CeilToInt, VelmoEngine::Vector3(VelmoEngine::Vector3))
    VELMO_OVERLOADS(RoundToInt, VelmoEngine::Vector3(VelmoEngine::Vector3))
    VELMO_OVERLOADS(FloorToInt, VelmoEngine::Vector2(VelmoEngine::Vector2))
    VELMO_OVERLOADS(CeilToInt, VelmoEngine::Vector2(VelmoEngine::Vector2))
    VELMO_OVERLOADS(RoundToInt, VelmoEngine::Vector2(VelmoEngine::Vector2))
    VELMO_OVERLOADS(Quantize, VelmoEngine::Vector3(VelmoEngine::Vector3, float),
        VelmoEngine::Vector2(VelmoEngine::Vector2, float))
    VELMO_METHODS(IsNaN, ClampRotation)

public:
    static VelmoEngine::Vector2 Scale(VelmoEngine::Vector2 v, float x, float y);
    static VelmoEngine::Vector3 Scale(VelmoEngine::Vector3 v, float x, float y, float z);
    static VelmoEngine::Vector3 FloorToInt(VelmoEngine::Vector3 v);
    static VelmoEngine::Vector3 CeilToInt(VelmoEngine::Vector3 v);
    static VelmoEngine::Vector3 RoundToInt(VelmoEngine::Vector3 v);
    static VelmoEngine::Vector2 FloorToInt(VelmoEngine::Vector2 v);
    static VelmoEngine::Vector2 CeilToInt(VelmoEngine::Vector2 v);
    static VelmoEngine::Vector2 RoundToInt(VelmoEngine::Vector2 v);
    // Each component round(c / step) * step; a step of 0 is not guarded.
    static VelmoEngine::Vector3 Quantize(VelmoEngine::Vector3 v, float step);
    static VelmoEngine::Vector2 Quantize(VelmoEngine::Vector2 v, float step);
    static bool IsNaN(VelmoEngine::Vector3 v);
    // Each angle: +360 once when negative, then -360 once when at least 360.
    static VelmoEngine::Vector3 ClampRotation(VelmoEngine::Vector3 angles);
};

} // namespace GuiKit

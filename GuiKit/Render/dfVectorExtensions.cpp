/*
 * Stateless per-component vector arithmetic: vectors come in by value and a new one is returned.
 * The rounding functions share three helpers that round to an integer and convert back to float,
 * and Quantize builds on the nearest-rounding one.
 */
#include "GuiKit/Render/dfVectorExtensions.h"

#include <cmath>

#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {


namespace vectorextensionsfile {
// Floor goes towards minus infinity, not towards zero: -1.5 becomes -2, where CeilPart gives -1.
float FloorPart(float f) { return static_cast<float>(VelmoEngine::Mathf::FloorToInt(f)); }
float CeilPart(float f) { return static_cast<float>(VelmoEngine::Mathf::CeilToInt(f)); }
float RoundPart(float f) { return static_cast<float>(VelmoEngine::Mathf::RoundToInt(f)); }
} // namespace vectorextensionsfile

using namespace vectorextensionsfile;

VelmoEngine::Vector2 dfVectorExtensions::Scale(VelmoEngine::Vector2 v, float x, float y) { return {v.x * x, v.y * y}; }
VelmoEngine::Vector3 dfVectorExtensions::Scale(VelmoEngine::Vector3 v, float x, float y, float z) { return {v.x * x, v.y * y, v.z * z}; }
VelmoEngine::Vector3 dfVectorExtensions::FloorToInt(VelmoEngine::Vector3 v) { return {FloorPart(v.x), FloorPart(v.y), FloorPart(v.z)}; }
VelmoEngine::Vector3 dfVectorExtensions::CeilToInt(VelmoEngine::Vector3 v) { return {CeilPart(v.x), CeilPart(v.y), CeilPart(v.z)}; }
VelmoEngine::Vector3 dfVectorExtensions::RoundToInt(VelmoEngine::Vector3 v) { return {RoundPart(v.x), RoundPart(v.y), RoundPart(v.z)}; }
VelmoEngine::Vector2 dfVectorExtensions::FloorToInt(VelmoEngine::Vector2 v) { return {FloorPart(v.x), FloorPart(v.y)}; }
VelmoEngine::Vector2 dfVectorExtensions::CeilToInt(VelmoEngine::Vector2 v) { return {CeilPart(v.x), CeilPart(v.y)}; }
VelmoEngine::Vector2 dfVectorExtensions::RoundToInt(VelmoEngine::Vector2 v) { return {RoundPart(v.x), RoundPart(v.y)}; }

VelmoEngine::Vector3 dfVectorExtensions::Quantize(VelmoEngine::Vector3 v, float step)
{
    // With step 0.5, 7.3 becomes 14.6 steps, rounds to 15 and gives 7.5. A tie goes to the even
    // step: 1.25 is 2.5 steps, so 2, giving 1.
    return {RoundPart(v.x / step) * step, RoundPart(v.y / step) * step, RoundPart(v.z / step) * step};
}

VelmoEngine::Vector2 dfVectorExtensions::Quantize(VelmoEngine::Vector2 v, float step) { return {RoundPart(v.x / step) * step, RoundPart(v.y / step) * step}; }

bool dfVectorExtensions::IsNaN(VelmoEngine::Vector3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

VelmoEngine::Vector3 dfVectorExtensions::ClampRotation(VelmoEngine::Vector3 angles)
{
    auto clamp = [](float a) {
        // One turn at most is added: -30 gives 330, but -400 gives -40.
        if (a < 0.0f)
            a += 360.0f;
        // Tested after the addition on purpose of range: a tiny negative angle plus 360 can round
        // to exactly 360 in float, and this brings it to 0.
        if (a >= 360.0f)
            a -= 360.0f;
        return a;
    };
    return {clamp(angles.x), clamp(angles.y), clamp(angles.z)};
}

} // namespace GuiKit

#include "GuiKit/Render/dfVectorExtensions.h"

#include <cmath>

#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

using VelmoEngine::Mathf;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace {
float FloorPart(float f) { return static_cast<float>(Mathf::FloorToInt(f)); }
float CeilPart(float f) { return static_cast<float>(Mathf::CeilToInt(f)); }
float RoundPart(float f) { return static_cast<float>(Mathf::RoundToInt(f)); }
} // namespace

void dfVectorExtensions::ScriptMembers(managed::ClassBuilder<dfVectorExtensions>& c)
{
    using T = dfVectorExtensions;
    c.Method<Vector2(Vector2, float, float), &T::Scale>("Scale")
        .Method<Vector3(Vector3, float, float, float), &T::Scale>("Scale")
        .Method<Vector3(Vector3), &T::FloorToInt>("FloorToInt")
        .Method<Vector3(Vector3), &T::CeilToInt>("CeilToInt")
        .Method<Vector3(Vector3), &T::RoundToInt>("RoundToInt")
        .Method<Vector2(Vector2), &T::FloorToInt>("FloorToInt")
        .Method<Vector2(Vector2), &T::CeilToInt>("CeilToInt")
        .Method<Vector2(Vector2), &T::RoundToInt>("RoundToInt")
        .Method<Vector3(Vector3, float), &T::Quantize>("Quantize")
        .Method<Vector2(Vector2, float), &T::Quantize>("Quantize")
        .Method<&T::IsNaN>("IsNaN")
        .Method<&T::ClampRotation>("ClampRotation");
}

Vector2 dfVectorExtensions::Scale(Vector2 v, float x, float y) { return {v.x * x, v.y * y}; }
Vector3 dfVectorExtensions::Scale(Vector3 v, float x, float y, float z) { return {v.x * x, v.y * y, v.z * z}; }
Vector3 dfVectorExtensions::FloorToInt(Vector3 v) { return {FloorPart(v.x), FloorPart(v.y), FloorPart(v.z)}; }
Vector3 dfVectorExtensions::CeilToInt(Vector3 v) { return {CeilPart(v.x), CeilPart(v.y), CeilPart(v.z)}; }
Vector3 dfVectorExtensions::RoundToInt(Vector3 v) { return {RoundPart(v.x), RoundPart(v.y), RoundPart(v.z)}; }
Vector2 dfVectorExtensions::FloorToInt(Vector2 v) { return {FloorPart(v.x), FloorPart(v.y)}; }
Vector2 dfVectorExtensions::CeilToInt(Vector2 v) { return {CeilPart(v.x), CeilPart(v.y)}; }
Vector2 dfVectorExtensions::RoundToInt(Vector2 v) { return {RoundPart(v.x), RoundPart(v.y)}; }

Vector3 dfVectorExtensions::Quantize(Vector3 v, float step)
{
    return {RoundPart(v.x / step) * step, RoundPart(v.y / step) * step, RoundPart(v.z / step) * step};
}

Vector2 dfVectorExtensions::Quantize(Vector2 v, float step) { return {RoundPart(v.x / step) * step, RoundPart(v.y / step) * step}; }

bool dfVectorExtensions::IsNaN(Vector3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

Vector3 dfVectorExtensions::ClampRotation(Vector3 angles)
{
    auto clamp = [](float a) {
        if (a < 0.0f)
            a += 360.0f;
        if (a >= 360.0f)
            a -= 360.0f;
        return a;
    };
    return {clamp(angles.x), clamp(angles.y), clamp(angles.z)};
}

} // namespace GuiKit

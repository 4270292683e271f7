#pragma once

// The math value types of the engine API. Their layouts equal the engine's native records (Vector3f,
// Quaternionf, Matrix4x4f column-major, ColorRGBAf, ColorRGBA32, Rectf, AABB...), so engine methods read and write
// them in place through a pointer. Operations on them come with their own work; only the layouts are fixed here.
// Color and Color32 are in Math/Color.h, the vectors in Math/Vector.h, Quaternion and Matrix4x4 in Math/.

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Matrix4x4.h"

#include <cstdint>

namespace VelmoEngine {

// x, y, width, height like the engine's rectangles.
struct Rect
{
    float m_XMin = 0.0f, m_YMin = 0.0f, m_Width = 0.0f, m_Height = 0.0f;
};

// Centre and extents like the engine's bounding boxes.
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;
};

struct BoneWeight
{
    float m_Weight0 = 0, m_Weight1 = 0, m_Weight2 = 0, m_Weight3 = 0;
    int32_t m_BoneIndex0 = 0, m_BoneIndex1 = 0, m_BoneIndex2 = 0, m_BoneIndex3 = 0;
};

struct LayerMask
{
    int32_t m_Mask = 0;
};

} // namespace VelmoEngine

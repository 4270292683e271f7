#pragma once

// The math value types of the engine API, one include. Their layouts equal the engine's native records (Vector3f,
// Quaternionf, Matrix4x4f column-major, ColorRGBAf, ColorRGBA32, Rectf, AABB...), so engine methods read and write
// them in place through a pointer; each type is in its own header under Math/.

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Math/Vector.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

struct LayerMask
{
    VELMO_MEMBERS(LayerMask)
    VELMO_FIELDS(0, m_Mask)
    int32_t m_Mask = 0;
};

} // namespace VelmoEngine

#pragma once

// The GUI's clip stack as scripts see it.

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

// Clipping of the GUI: a point of the current clip rectangle to screen space.
class GUIClip : public managed::Object
{
    VELMO_MEMBERS(GUIClip)
    VELMO_METHODS(Unclip)

public:
    static Vector2 Unclip(Vector2 pos);
};

} // namespace VelmoEngine

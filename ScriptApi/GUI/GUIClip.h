#pragma once

// The GUI's clip stack as scripts see it: push and pop clip rectangles, convert points between the current clip's
// local space and the screen, read and set the GUI matrix. Every member hands its arguments to the engine by
// reference (GUICalls.h).

#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class GUIClip : public managed::Object
{
    VELMO_MEMBERS(GUIClip)
    VELMO_METHODS(Push, Pop, Unclip, Clip, GetMatrix, SetMatrix)

public:
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
    // A point of the current clip's local space in screen space.
    static Vector2 Unclip(Vector2 pos);
    // A screen point in the current clip's local space.
    static Vector2 Clip(Vector2 absolutePos);
    static Matrix4x4 GetMatrix();
    // A matrix without an inverse is refused by the engine with an error.
    static void SetMatrix(Matrix4x4 m);
};

} // namespace VelmoEngine

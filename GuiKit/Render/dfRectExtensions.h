#pragma once
// dfRectExtensions: padding clamped to non-negative sides, and rectangle tests (x, y, width, height; edges
// included).

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfRectExtensions : public managed::Object
{
    VELMO_SCRIPT("", dfRectExtensions, managed::Object)
    VELMO_METHODS(ConstrainPadding, RoundToInt, Contains, Intersects, Intersection, Union, IsEmpty, Debug)

public:
    // None gives a new all-zero offset; otherwise each negative side of the offset itself becomes 0 and the same
    // object comes back.
    static managed::Ref<VelmoEngine::RectOffset> ConstrainPadding(managed::Ref<VelmoEngine::RectOffset> offset);
    static VelmoEngine::Rect RoundToInt(VelmoEngine::Rect rect);
    // b wholly inside a; a NaN makes it false.
    static bool Contains(VelmoEngine::Rect a, VelmoEngine::Rect b);
    // Touching edges intersect.
    static bool Intersects(VelmoEngine::Rect a, VelmoEngine::Rect b);
    // All zero when they do not intersect.
    static VelmoEngine::Rect Intersection(VelmoEngine::Rect a, VelmoEngine::Rect b);
    static VelmoEngine::Rect Union(VelmoEngine::Rect a, VelmoEngine::Rect b);
    static bool IsEmpty(VelmoEngine::Rect rect);
    // "x,y - xMax,yMax".
    static managed::Ref<managed::String> Debug(VelmoEngine::Rect rect);
};

} // namespace GuiKit

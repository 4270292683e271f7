/*
 * Clamps padding and computes rounding, tests, overlaps and bounds of rectangles. The calculations
 * work on far edges, x + width and y + height, and Intersection and Union turn the edges back into
 * sizes. Only ConstrainPadding changes an object of the caller; rectangles are passed by value.
 */
#include "GuiKit/Render/dfRectExtensions.h"

#include <algorithm>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Value.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;


namespace rectextensionsfile {
float RoundRectPart(float f) { return static_cast<float>(VelmoEngine::Mathf::RoundToInt(f)); }
float RectXMax(const VelmoEngine::Rect& r) { return r.x + r.width; }
float RectYMax(const VelmoEngine::Rect& r) { return r.y + r.height; }
} // namespace rectextensionsfile

using namespace rectextensionsfile;

managed::Ref<VelmoEngine::RectOffset> dfRectExtensions::ConstrainPadding(managed::Ref<VelmoEngine::RectOffset> offset)
{
    if (!offset)
    {
        return VelmoEngine::RectOffset::Create();
    }
    // Written into the caller's object, so every holder of it sees the change: a left of -3
    // becomes 0, a right of 4 stays.
    offset->set_left(std::max(0, offset->get_left()));
    offset->set_right(std::max(0, offset->get_right()));
    offset->set_top(std::max(0, offset->get_top()));
    offset->set_bottom(std::max(0, offset->get_bottom()));
    return offset;
}

VelmoEngine::Rect dfRectExtensions::RoundToInt(VelmoEngine::Rect rect)
{
    // Sizes are rounded apart from positions, so the far edge can move: x 0.6 and width 1.6 end at
    // 2.2, but become 1 and 2, ending at 3.
    return {RoundRectPart(rect.x), RoundRectPart(rect.y), RoundRectPart(rect.width), RoundRectPart(rect.height)};
}

bool dfRectExtensions::Contains(VelmoEngine::Rect a, VelmoEngine::Rect b)
{
    return b.x >= a.x && RectXMax(a) >= RectXMax(b) && b.y >= a.y && RectYMax(a) >= RectYMax(b);
}

bool dfRectExtensions::Intersects(VelmoEngine::Rect a, VelmoEngine::Rect b)
{
    return !(RectXMax(a) < b.x || RectYMax(a) < b.y || RectXMax(b) < a.x || RectYMax(b) < a.y);
}

VelmoEngine::Rect dfRectExtensions::Intersection(VelmoEngine::Rect a, VelmoEngine::Rect b)
{
    // Without this test, spans 0..10 and 20..30 would give a width of 10 - 20 = -10.
    if (!Intersects(a, b))
        return VelmoEngine::Rect();
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    // Spans 0..10 and 6..16 give left 6 and width 10 - 6 = 4; spans that only touch give width 0.
    return {left, top, std::min(RectXMax(a), RectXMax(b)) - left, std::min(RectYMax(a), RectYMax(b)) - top};
}

VelmoEngine::Rect dfRectExtensions::Union(VelmoEngine::Rect a, VelmoEngine::Rect b)
{
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    // A gap between the two is covered as well: 0..10 and 20..30 give width 30.
    return {left, top, std::max(RectXMax(a), RectXMax(b)) - left, std::max(RectYMax(a), RectYMax(b)) - top};
}

bool dfRectExtensions::IsEmpty(VelmoEngine::Rect rect) { return rect.x == RectXMax(rect) || rect.y == RectYMax(rect); }

managed::Ref<managed::String> dfRectExtensions::Debug(VelmoEngine::Rect rect)
{
    const managed::Value values[] = {managed::Value::Float(rect.x), managed::Value::Float(rect.y),
                                     managed::Value::Float(RectXMax(rect)), managed::Value::Float(RectYMax(rect))};
    const managed::Ref<managed::String> format = Str(KitTexts::kRectDebugFormat);
    return managed::Format(format.Get(), values);
}

} // namespace GuiKit

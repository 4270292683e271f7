#include "GuiKit/Render/dfRectExtensions.h"

#include <algorithm>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Value.h"
#include "ScriptApi/Math/Mathf.h"

namespace GuiKit {

using VelmoEngine::Rect;

namespace {
float Round(float f) { return static_cast<float>(VelmoEngine::Mathf::RoundToInt(f)); }
float XMax(const Rect& r) { return r.x + r.width; }
float YMax(const Rect& r) { return r.y + r.height; }
} // namespace

void dfRectExtensions::ScriptMembers(managed::ClassBuilder<dfRectExtensions>& c)
{
    using T = dfRectExtensions;
    c.Method<&T::ConstrainPadding>("ConstrainPadding")
        .Method<&T::RoundToInt>("RoundToInt")
        .Method<&T::Contains>("Contains")
        .Method<&T::Intersects>("Intersects")
        .Method<&T::Intersection>("Intersection")
        .Method<&T::Union>("Union")
        .Method<&T::IsEmpty>("IsEmpty")
        .Method<&T::Debug>("Debug");
}

managed::Ref<VelmoEngine::RectOffset> dfRectExtensions::ConstrainPadding(managed::Ref<VelmoEngine::RectOffset> offset)
{
    if (!offset)
    {
        managed::Ref<VelmoEngine::RectOffset> zero = managed::New<VelmoEngine::RectOffset>();
        zero->Ctor();
        return zero;
    }
    offset->set_left(std::max(0, offset->get_left()));
    offset->set_right(std::max(0, offset->get_right()));
    offset->set_top(std::max(0, offset->get_top()));
    offset->set_bottom(std::max(0, offset->get_bottom()));
    return offset;
}

Rect dfRectExtensions::RoundToInt(Rect rect)
{
    return {Round(rect.x), Round(rect.y), Round(rect.width), Round(rect.height)};
}

bool dfRectExtensions::Contains(Rect a, Rect b)
{
    return b.x >= a.x && XMax(a) >= XMax(b) && b.y >= a.y && YMax(a) >= YMax(b);
}

bool dfRectExtensions::Intersects(Rect a, Rect b)
{
    return !(XMax(a) < b.x || YMax(a) < b.y || XMax(b) < a.x || YMax(b) < a.y);
}

Rect dfRectExtensions::Intersection(Rect a, Rect b)
{
    if (!Intersects(a, b))
        return Rect();
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    return {left, top, std::min(XMax(a), XMax(b)) - left, std::min(YMax(a), YMax(b)) - top};
}

Rect dfRectExtensions::Union(Rect a, Rect b)
{
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(XMax(a), XMax(b)) - left, std::max(YMax(a), YMax(b)) - top};
}

bool dfRectExtensions::IsEmpty(Rect rect) { return rect.x == XMax(rect) || rect.y == YMax(rect); }

managed::Ref<managed::String> dfRectExtensions::Debug(Rect rect)
{
    const managed::Value values[] = {managed::Value::Float(rect.x), managed::Value::Float(rect.y),
                                     managed::Value::Float(XMax(rect)), managed::Value::Float(YMax(rect))};
    const managed::Ref<managed::String> format = managed::String::FromUtf8(KitTexts::kRectDebugFormat);
    return managed::Format(format.Get(), values);
}

} // namespace GuiKit

#pragma once
// How a property setter tells a change: texts by ordinal equality (null equals only null), colours by their four
// bytes.

#include "ScriptApi/Math/Color.h"
#include "Platform/Managed/String.h"

namespace GuiKit {

inline bool SameText(const managed::Ref<managed::String>& a, const managed::Ref<managed::String>& b)
{
    if (a.Get() == nullptr || b.Get() == nullptr)
        return a.Get() == b.Get();
    return a->GetChars() == b->GetChars();
}

inline bool SameColor(VelmoEngine::Color32 a, VelmoEngine::Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace GuiKit

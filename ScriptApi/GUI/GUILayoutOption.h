#pragma once

// A size, stretch or spacing option that a caller attaches to a layout control or group.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// What an option sets; the value is a boxed float for kinds 0-5 and a boxed int for 6, 7 and 13. Kinds 8-12 are
// accepted and ignored.
enum class LayoutOptionKind : int32_t
{
    FixedWidth = 0,
    FixedHeight = 1,
    MinWidth = 2,
    MaxWidth = 3,
    MinHeight = 4,
    MaxHeight = 5,
    StretchWidth = 6,
    StretchHeight = 7,
    AlignStart = 8,
    AlignMiddle = 9,
    AlignEnd = 10,
    AlignJustify = 11,
    EqualSize = 12,
    Spacing = 13,
};

class GUILayoutOption : public managed::Object
{
    VELMO_MEMBERS(GUILayoutOption)
    VELMO_FIELDS(0, kind, value)
    VELMO_METHOD_AS(Ctor, ".ctor")

public:
    LayoutOptionKind kind = LayoutOptionKind::FixedWidth;
    managed::Ref<managed::Object> value;

    void Ctor(LayoutOptionKind optionKind, managed::Ref<managed::Object> optionValue);
    // The option with its constructor run.
    static managed::Ref<GUILayoutOption> Create(LayoutOptionKind optionKind, managed::Ref<managed::Object> optionValue);
};

} // namespace VelmoEngine

#pragma once
// A panel whose first visibleCount buttons stand in a row, one step (the template's measured width plus
// spacing) apart, centred on world x = 0 at the template's y and z.

#include "Game/Screens/Widgets/MenuPanelBase.h"

#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

template <class T>
class RowMenuPanel : public MenuPanelBase<T>
{
    VELMO_SCRIPT("Game", RowMenuPanel, MenuPanelBase<T>)
    VELMO_FIELDS(managed::kFieldPublic, visibleCount, spacing)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, firstOffset, itemSize, step)
    VELMO_METHODS(Measure, Relayout, Layout)

public:
    using Base = MenuPanelBase<T>;
    using Shape = LinearMenuLayout<T, false>;

    // itemSize: the template sprite's width (vertex 0 to 1, in world units).
    void Measure() override { Shape::Measure(*this); }
    void Relayout() override
    {
        firstOffset = Shape::FirstOffset(itemSize, spacing, visibleCount);
        Base::Relayout();
    }
    void Layout() override { Shape::Layout(*this); }

    int32_t visibleCount = 0;
    float spacing = 0.0f;
    // The world x of the first button.
    float firstOffset = 0.0f;
    float itemSize = 0.0f;
    float step = 0.0f;
};

} // namespace Game

#pragma once
// A panel whose first visibleCount buttons stand in a column, one step (the template's measured height plus
// spacing) apart, centred on world y = 0 at the template's x and z.

#include "Game/Screens/Widgets/MenuPanelBase.h"

#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

template <class T>
class ColumnMenuPanel : public MenuPanelBase<T>
{
    VELMO_SCRIPT("Game", ColumnMenuPanel, MenuPanelBase<T>)
    VELMO_FIELDS(managed::kFieldPublic, visibleCount, spacing)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, firstOffset, itemSize, step)
    VELMO_METHODS(Measure, Relayout, Layout)

public:
    using Base = MenuPanelBase<T>;
    using Shape = LinearMenuLayout<T, true>;

    // itemSize: the template sprite's height (vertex 0 to 2, in world units).
    void Measure() override { Shape::Measure(*this); }
    void Relayout() override
    {
        firstOffset = Shape::FirstOffset(itemSize, spacing, visibleCount);
        Base::Relayout();
    }
    void Layout() override { Shape::Layout(*this); }

    int32_t visibleCount = 0;
    float spacing = 0.0f;
    // The world y of the first button.
    float firstOffset = 0.0f;
    float itemSize = 0.0f;
    float step = 0.0f;
};

} // namespace Game

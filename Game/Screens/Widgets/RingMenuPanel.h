#pragma once
// A panel whose first visibleCount buttons stand on a circular arc around the container (raised by centreLift),
// from startAngle over arc degrees (0 along +x, growing towards +y). With a mover the arc's points become its
// waypoints and the mover brings each button to its point; without one the buttons are put there.

#include "Game/Screens/Widgets/MenuPanelBase.h"
#include "Game/Screens/Widgets/PathMover.h"

#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

#include <cmath>
#include <cstdint>

namespace Game {

template <class T>
class RingMenuPanel : public MenuPanelBase<T>
{
    VELMO_SCRIPT("Game", RingMenuPanel, MenuPanelBase<T>)
    VELMO_FIELDS(managed::kFieldPublic, visibleCount, mover, arc, startAngle, radius, centreLift)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, angleStep)
    VELMO_METHODS(Relayout, Layout)

public:
    using Base = MenuPanelBase<T>;
    using typename Base::PositionArray;

    static constexpr float kDegreesToRadians = 0.0174532924f;

    // One button takes the whole arc as its step (it stands at startAngle).
    void Relayout() override
    {
        angleStep = arc / static_cast<float>(visibleCount == 1 ? 1 : visibleCount - 1);
        Layout();
    }

    void Layout() override
    {
        const int32_t count = visibleCount > 0 ? visibleCount : 0;
        VelmoEngine::Vector3 centre = this->TemplatePosition();
        if (VelmoEngine::IsSome(this->container))
        {
            const VelmoEngine::Vector3 middle = this->container->get_transform()->get_position();
            centre.x = middle.x;
            centre.y = middle.y;
        }
        centre.y += centreLift;
        this->positions = PositionArray::Create(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const float angle = (angleStep * static_cast<float>(i) + startAngle) * kDegreesToRadians;
            (*this->positions)[i] = VelmoEngine::Vector3(centre.x + radius * std::cos(angle),
                                                         centre.y + radius * std::sin(angle), centre.z);
        }
        const bool moved = VelmoEngine::IsSome(mover);
        if (moved)
            mover->SetWaypoints(this->positions);
        for (int32_t i = 0; i < count; ++i)
        {
            if (const managed::Ref<T> item = this->ActivateItem(i); VelmoEngine::IsSome(item))
            {
                if (moved)
                    mover->Place(item->get_gameObject(), (*this->positions)[i]);
                else
                    item->get_transform()->set_position((*this->positions)[i]);
            }
            this->AssignKind(i);
        }
    }

    int32_t visibleCount = 0;
    managed::Ref<PathMover> mover;
    float arc = 0.0f;
    float startAngle = 0.0f;
    float radius = 0.0f;
    float centreLift = 0.0f;
    float angleStep = 0.0f;
};

} // namespace Game

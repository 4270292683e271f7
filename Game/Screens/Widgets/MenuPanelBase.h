#pragma once
// The base of the menus over a set of similar buttons (tower options, power-up buttons, catalogue slots): at
// start-up it clones one template button into `capacity` buttons (`options`), and it shows, hides and lays out
// the first of them, handing each laid-out button its kind. The ring, row and column layouts derive from it.
//
// The clones are `options` (the popup menu and its tests know them by that name); `kinds` gives each index its
// kind unless a subclass computes it in AssignKind.

#include "Game/Screens/Widgets/ItemButtonBase.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

// The type-free part of the panels, shared by every instantiation.
namespace MenuPanelSupport {
// A clone of the template's object named like it and parented under the template's parent; none without one.
managed::Ref<VelmoEngine::GameObject> CloneTemplate(const managed::Ref<VelmoEngine::Component>& templateItem);
// The template's object switched off; nothing without one.
void DeactivateTemplate(const managed::Ref<VelmoEngine::Component>& templateItem);
// The template sprite's width (vertex 0 to 1 in world x) or, vertical, its height (vertex 0 to 2 in world y);
// false, with nothing written, without a sprite or enough vertices.
bool MeasureSprite(const managed::Ref<VelmoEngine::Component>& templateItem, bool vertical, float& size);
// The error of a panel without a template.
void ReportMissingTemplate(const managed::Ref<VelmoEngine::Component>& panel);
} // namespace MenuPanelSupport

template <class T>
class MenuPanelBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", MenuPanelBase, VelmoEngine::MonoBehaviour)
    VELMO_FIELD_AS(managed::kFieldPublic, templateItem, "template")
    VELMO_FIELDS(managed::kFieldPublic, container)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, options, kinds, positions)
    VELMO_FIELDS(managed::kFieldPublic, capacity)
    VELMO_METHODS(Measure, HideItems, AssignKind, Layout, Relayout, Show, Hide, IsOpen, Populate, IndexOf, Start)

public:
    using OptionArray = managed::Array<managed::Ref<T>>;
    using KindArray = managed::Array<int32_t>;
    using PositionArray = managed::Array<VelmoEngine::Vector3>;

    virtual ~MenuPanelBase() = default;

    // ---- Engine messages ----
    // Clones, measures and shows. A subclass that sets capacity calls it after doing so.
    void Start()
    {
        Populate();
        Measure();
        Show();
    }

    // ---- Overridable steps ----
    virtual void Measure() {}
    // Every button's object off.
    virtual void HideItems()
    {
        if (!options)
            return;
        for (const managed::Ref<T>& option : *options)
            if (VelmoEngine::IsSome(option))
                option->get_gameObject()->SetActive(false);
    }
    // options[index] takes kinds[index]; an index outside either array is a set-up error and does nothing.
    virtual void AssignKind(int32_t index)
    {
        if (!options || !kinds || index < 0 || index >= options->GetLength() || index >= kinds->GetLength())
            return;
        if (const managed::Ref<T>& option = (*options)[index]; VelmoEngine::IsSome(option))
            option->SetKind((*kinds)[index]);
    }
    virtual void Layout() {}
    virtual void Relayout() { Layout(); }
    // The container on, every button off, then the first ones laid out again.
    virtual void Show()
    {
        if (VelmoEngine::IsSome(container))
            container->get_gameObject()->SetActive(true);
        HideItems();
        Relayout();
    }

    // ---- Fixed operations ----
    // Switches the container's object off; nothing without a container.
    void Hide()
    {
        if (VelmoEngine::IsSome(container))
            container->get_gameObject()->SetActive(false);
    }
    // Whether the container's object is active in the hierarchy; false without a container.
    bool IsOpen()
    {
        return VelmoEngine::IsSome(container) && container->get_gameObject()->get_activeInHierarchy();
    }
    // capacity clones of the template under its parent, named like it; the template is then switched off.
    // Without a template an error is logged and the buttons already there are kept.
    void Populate()
    {
        if (VelmoEngine::IsNone(templateItem))
        {
            MenuPanelSupport::ReportMissingTemplate(managed::Ref<VelmoEngine::Component>(this));
            return;
        }
        const int32_t count = capacity > 0 ? capacity : 0;
        managed::Ref<OptionArray> clones = OptionArray::Create(count);
        for (int32_t i = 0; i < count; ++i)
            if (const managed::Ref<VelmoEngine::GameObject> clone = MenuPanelSupport::CloneTemplate(templateItem);
                VelmoEngine::IsSome(clone))
                (*clones)[i] = clone->template GetComponent<T>();
        options = clones;
        MenuPanelSupport::DeactivateTemplate(templateItem);
    }
    // The index of the first button on that object; -1 for an object that is none of them.
    int32_t IndexOf(managed::Ref<VelmoEngine::GameObject> object) const
    {
        if (!options || VelmoEngine::IsNone(object))
            return -1;
        for (int32_t i = 0; i < options->GetLength(); ++i)
            if (const managed::Ref<T>& option = (*options)[i]; VelmoEngine::IsSome(option))
                if (VelmoEngine::Object::op_Equality(option->get_gameObject().Get(), object.Get()))
                    return i;
        return -1;
    }

    // ---- Fields ----
    // The button cloned at start-up; switched off afterwards.
    managed::Ref<T> templateItem;
    // Its object is switched on and off to show and hide the panel.
    managed::Ref<VelmoEngine::Component> container;
    managed::Ref<OptionArray> options;
    managed::Ref<KindArray> kinds;
    // The world positions of the last layout.
    managed::Ref<PositionArray> positions;
    int32_t capacity = 0;

    // ---- Layout helpers of the subclasses ----
    // The world position of the template's object; zero without a template.
    VelmoEngine::Vector3 TemplatePosition() const
    {
        return VelmoEngine::IsSome(templateItem) ? templateItem->get_transform()->get_position()
                                                 : VelmoEngine::Vector3::get_zero();
    }
    // The button at index, switched on; none past the array or for an empty entry.
    managed::Ref<T> ActivateItem(int32_t index)
    {
        if (!options || index < 0 || index >= options->GetLength())
            return nullptr;
        const managed::Ref<T>& option = (*options)[index];
        if (VelmoEngine::IsNone(option))
            return nullptr;
        option->get_gameObject()->SetActive(true);
        return option;
    }
};

// The layout the row and the column share; Vertical picks the axis.
template <class T, bool Vertical>
struct LinearMenuLayout
{
    static float FirstOffset(float itemSize, float spacing, int32_t visibleCount)
    {
        const float count = static_cast<float>(visibleCount);
        return itemSize / 2.0f - (itemSize * count + spacing * (count - 1.0f)) / 2.0f;
    }

    template <class Panel>
    static void Measure(Panel& panel)
    {
        float size = 0.0f;
        if (!MenuPanelSupport::MeasureSprite(panel.templateItem, Vertical, size))
            return;
        panel.itemSize = size;
        panel.step = size + panel.spacing;
    }

    template <class Panel>
    static void Layout(Panel& panel)
    {
        using PositionArray = typename MenuPanelBase<T>::PositionArray;
        const int32_t count = panel.visibleCount > 0 ? panel.visibleCount : 0;
        VelmoEngine::Vector3 start = panel.TemplatePosition();
        (Vertical ? start.y : start.x) = panel.firstOffset;
        panel.positions = PositionArray::Create(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const managed::Ref<T> item = panel.ActivateItem(i);
            VelmoEngine::Vector3 point = start;
            if (i > 0)
                (Vertical ? point.y : point.x) += panel.step * static_cast<float>(i);
            (*panel.positions)[i] = point;
            if (VelmoEngine::IsSome(item))
                item->get_transform()->set_position(point);
            panel.AssignKind(i);
        }
    }
};

} // namespace Game

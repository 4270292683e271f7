/*
 * Keeps a set of child pages in step with one selected index and one padding. An index change
 * passes from set_SelectedIndex to SelectPage, which clamps and stores it, switches visibility,
 * lays out and only then notifies. Children are subscribed to when added and unsubscribed when
 * removed; their move, size and visibility events lead back to ArrangeTabPages unless layout is
 * suspended. Drawing covers the background only, through a static routine that works on whichever
 * control it is given.
 */
#include "GuiKit/Controls/dfTabContainer.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfButtonOffsets.h"
#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace GuiKit {

using namespace VelmoEngine::prelude;


namespace dfTabContainerLocal {
using GuiKit::SameText;
} // namespace dfTabContainerLocal

dfTabContainer::dfTabContainer() = default;

managed::Ref<dfAtlas> dfTabContainer::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfTabContainer::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = std::move(value);
    Invalidate();
}

void dfTabContainer::set_BackgroundSprite(managed::Ref<managed::String> value)
{
    if (dfTabContainerLocal::SameText(value, backgroundSprite))
        return;
    backgroundSprite = std::move(value);
    Invalidate();
}

// Creates a zero padding on first use and keeps it in the field, so ArrangeTabPages can read the
// result without a null test.
managed::Ref<VelmoEngine::RectOffset> dfTabContainer::get_Padding()
{
    if (!padding)
        padding = offsets::Make(0, 0, 0, 0);
    return padding;
}

void dfTabContainer::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(std::move(value));
    // Objects are compared, not their four numbers, so a different object with equal values still
    // lays the pages out again.
    if (value.Get() == padding.Get())
        return;
    padding = std::move(value);
    ArrangeTabPages();
}

void dfTabContainer::set_SelectedIndex(int32_t value)
{
    if (value != selectedIndex)
        SelectPage(value);
}

void dfTabContainer::SelectPage(int32_t index)
{
    managed::Ref<ControlList> pages = get_Controls();
    const int32_t count = pages ? pages->get_Count() : 0;
    // With three children, 7 becomes 2 and -5 becomes -1; with none, both bounds are -1. The
    // equality test has to follow the clamp: asking for 7 while 2 is selected passes
    // set_SelectedIndex but must not raise an event.
    index = std::clamp(index, -1, count - 1);
    if (index == selectedIndex)
        return;
    selectedIndex = index;
    // The index is a position in the whole child list, panels or not; -1 hides every child.
    for (int32_t i = 0; i < count; ++i)
        (*pages)[i]->set_IsVisible(i == index);
    ArrangeTabPages();
    Invalidate();
    OnSelectedIndexChanged();
}

void dfTabContainer::ArrangeTabPages()
{
    const managed::Ref<VelmoEngine::RectOffset>& pad = get_Padding();
    const VelmoEngine::Vector2 size = get_Size();
    // A container of 300 by 200 with padding left 10, right 20, top 5 and bottom 15 gives pages of
    // 270 by 180 at (10, 5).
    const VelmoEngine::Vector2 pageSize(size.x - static_cast<float>(offsets::Horizontal(pad)),
                           size.y - static_cast<float>(offsets::Vertical(pad)));
    const VelmoEngine::Vector3 pagePosition(static_cast<float>(offsets::Left(pad)), static_cast<float>(offsets::Top(pad)), 0.0f);
    managed::Ref<ControlList> pages = get_Controls();
    if (!pages)
        return;
    for (int32_t i = 0; i < pages->get_Count(); ++i)
    {
        managed::Ref<dfPanel> page = managed::As<dfPanel>((*pages)[i]);
        if (!page)
            continue;
        page->set_Size(pageSize);
        page->set_RelativePosition(pagePosition);
    }
}

// The template is looked up before AddControl, so the new panel cannot be picked as its own
// template. The number in the name counts all children: with two present, the new page gets 3.
// Null is returned if no panel could be added.
managed::Ref<dfPanel> dfTabContainer::AddTabPage()
{
    managed::Ref<ControlList> pages = get_Controls();
    managed::Ref<dfPanel> templatePage;
    const int32_t count = pages ? pages->get_Count() : 0;
    // The first panel among the children styles the new page.
    for (int32_t i = 0; i < count && !templatePage; ++i)
        templatePage = managed::As<dfPanel>((*pages)[i]);

    const std::string name = std::string(KitTexts::kTabPagePrefix) + std::to_string(count + 1);
    managed::Ref<dfPanel> page = AddControl<dfPanel>();
    if (!page)
        return nullptr;
    page->get_gameObject()->set_name(Str(name));
    page->set_Atlas(get_Atlas());
    page->set_Anchor(static_cast<dfAnchorStyle>(15));
    page->set_ClipChildren(true);
    // Replaces the container's atlas set above, so that the page's atlas and sprite name come from
    // the same template.
    if (templatePage)
    {
        page->set_Atlas(templatePage->get_Atlas());
        page->set_BackgroundSprite(templatePage->get_BackgroundSprite());
    }
    ArrangeTabPages();
    Invalidate();
    return page;
}

void dfTabContainer::OnEnable()
{
    dfControl::OnEnable();
    // Only a size near zero on both axes gets the default; 0 by 40 has a squared length of 1600
    // and is kept.
    if (ControlMath::SqrMagnitude(get_Size()) < ControlMath::kEpsilon)
        set_Size(VelmoEngine::Vector2(256.0f, 256.0f));
}

void dfTabContainer::OnControlRemoved(managed::Ref<dfControl> child)
{
    dfControl::OnControlRemoved(child);
    if (child)
    {
        managed::Ref<dfTabContainer> self(this);
        // These three must name the same methods and target as the Add calls in OnControlAdded, or
        // a removed page would go on triggering layout here.
        child->IsVisibleChanged.Remove(
            managed::Func<void(managed::Ref<dfControl>, bool)>::Bind<&dfTabContainer::OnChildVisibleChanged>(self));
        child->PositionChanged.Remove(
            managed::Func<void(managed::Ref<dfControl>, VelmoEngine::Vector2)>::Bind<&dfTabContainer::OnChildMovedOrResized>(self));
        child->SizeChanged.Remove(
            managed::Func<void(managed::Ref<dfControl>, VelmoEngine::Vector2)>::Bind<&dfTabContainer::OnChildMovedOrResized>(self));
    }
    ArrangeTabPages();
}

void dfTabContainer::OnControlAdded(managed::Ref<dfControl> child)
{
    dfControl::OnControlAdded(child);
    if (child)
    {
        managed::Ref<dfTabContainer> self(this);
        child->IsVisibleChanged.Add(
            managed::Func<void(managed::Ref<dfControl>, bool)>::Bind<&dfTabContainer::OnChildVisibleChanged>(self));
        child->PositionChanged.Add(
            managed::Func<void(managed::Ref<dfControl>, VelmoEngine::Vector2)>::Bind<&dfTabContainer::OnChildMovedOrResized>(self));
        child->SizeChanged.Add(
            managed::Func<void(managed::Ref<dfControl>, VelmoEngine::Vector2)>::Bind<&dfTabContainer::OnChildMovedOrResized>(self));
    }
    ArrangeTabPages();
}

void dfTabContainer::OnChildVisibleChanged(managed::Ref<dfControl>, bool)
{
    OnChildChanged();
}

void dfTabContainer::OnChildMovedOrResized(managed::Ref<dfControl>, VelmoEngine::Vector2)
{
    OnChildChanged();
}

void dfTabContainer::OnChildChanged()
{
    if (get_IsLayoutSuspended())
        return;
    ArrangeTabPages();
    Invalidate();
}

// SelectPage calls this last, so receivers find the index, visibility and layout already updated.
// The hierarchy message goes out before the event.
void dfTabContainer::OnSelectedIndexChanged()
{
    SignalHierarchyMessage(KitTexts::kSelectedIndexMessage, {managed::Value::Int32(selectedIndex)});
    SelectedIndexChanged.Raise(managed::Ref<dfControl>(this), selectedIndex);
}

void dfTabContainer::OnRebuildRenderData()
{
    RenderBackground(*this, get_Atlas(), backgroundSprite);
}

void dfTabContainer::RenderBackground(dfControl& control, const managed::Ref<dfAtlas>& atlas, const managed::Ref<managed::String>& spriteName)
{
    if (!atlas || !spriteName || spriteName->GetChars().empty())
        return;
    managed::Ref<dfAtlas::ItemInfo> item = atlas->get_Item(spriteName);
    if (!item || !control.renderData)
        return;
    // Set here because the plain quad builder leaves the buffer's material as it is.
    control.renderData->Material = atlas->get_Material();
    dfSprite::RenderOptions options;
    options.Atlas = atlas;
    options.SpriteInfo = item;
    options.Color = control.ApplyOpacity(control.get_IsEnabled() ? control.get_Color() : control.get_DisabledColor());
    options.FillAmount = 1.0f;
    options.Offset = dfPivotExtensions::TransformToUpperLeft(control.get_Pivot(), control.get_Size());
    options.PixelsToUnits = control.PixelsToUnits();
    options.Size = control.get_Size();
    const managed::Ref<VelmoEngine::RectOffset>& border = item->Border;
    // One quad is enough without a border; a border of left 4 and right 4 sums to 8 and takes the
    // nine-slice path, even with top and bottom at 0.
    if (offsets::Horizontal(border) == 0 && offsets::Vertical(border) == 0)
        dfSprite::RenderSprite(control.renderData, options);
    else
        dfNineSliceSprite::RenderSprite(control.renderData, options);
}

} // namespace GuiKit

/*
 * Lays child buttons out in a row and turns clicks, focus and keys into one selected index. These
 * inputs go through set_SelectedIndex to SelectTab, which clamps the index, updates the button
 * states, notifies, and finally passes the index to the linked page container. Tabs and pages are
 * matched by position alone, so AddTab and set_TabPages add pages to go with the tabs. Child
 * events lead to ArrangeTabs, which suspends layout so that its own moves do not start it again.
 * Update repairs the selected button's look between selections.
 */
#include "GuiKit/Controls/dfTabstrip.h"

#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfButtonOffsets.h"
#include "GuiKit/Controls/dfControlMath.h"
#include "GuiKit/Controls/dfTabContainer.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRectExtensions.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

#include <algorithm>
#include <string>

namespace GuiKit {

using namespace VelmoEngine::prelude;


namespace dfTabstripLocal {
constexpr int32_t kTabKey = 9;
constexpr int32_t kRightArrow = 275;
constexpr int32_t kLeftArrow = 276;

using GuiKit::SameText;

using BoolHandler = managed::Func<void(managed::Ref<dfControl>, bool)>;
using VectorHandler = managed::Func<void(managed::Ref<dfControl>, VelmoEngine::Vector2)>;
using IntHandler = managed::Func<void(managed::Ref<dfControl>, int32_t)>;
} // namespace dfTabstripLocal

dfTabstrip::dfTabstrip() = default;

managed::Ref<dfAtlas> dfTabstrip::get_Atlas()
{
    AtlasOrDefault(atlas);
    return atlas;
}

void dfTabstrip::set_Atlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, atlas))
        return;
    atlas = std::move(value);
    Invalidate();
}

void dfTabstrip::set_BackgroundSprite(managed::Ref<managed::String> value)
{
    if (dfTabstripLocal::SameText(value, backgroundSprite))
        return;
    backgroundSprite = std::move(value);
    Invalidate();
}

managed::Ref<VelmoEngine::RectOffset> dfTabstrip::get_Padding()
{
    if (!padding)
        padding = offsets::Make(0, 0, 0, 0);
    return padding;
}

void dfTabstrip::set_Padding(managed::Ref<VelmoEngine::RectOffset> value)
{
    value = dfRectExtensions::ConstrainPadding(std::move(value));
    if (value.Get() == padding.Get())
        return;
    padding = std::move(value);
    ArrangeTabs();
}

// Null only unlinks the old container. A new one is first given its missing pages and then the
// strip's index, in that order, because the container clamps the index to the pages it has.
void dfTabstrip::set_TabPages(managed::Ref<dfTabContainer> value)
{
    if (value.Get() == tabPages.Get())
        return;
    tabPages = std::move(value);
    if (!tabPages)
        return;
    const int32_t tabCount = get_Controls() ? get_Controls()->get_Count() : 0;
    const int32_t pageCount = tabPages->get_Controls() ? tabPages->get_Controls()->get_Count() : 0;
    // Four tabs and one page add three pages, for indexes 1 to 3. Surplus pages are left in place.
    for (int32_t i = pageCount; i < tabCount; ++i)
        tabPages->AddTabPage();
    tabPages->set_SelectedIndex(selectedIndex);
    Invalidate();
}

void dfTabstrip::set_SelectedIndex(int32_t value)
{
    if (value != selectedIndex)
        SelectTab(value);
}

// Only direct children count, so an event whose source lies deeper inside a tab does not select
// that tab.
bool dfTabstrip::IsTab(const managed::Ref<dfControl>& control)
{
    managed::Ref<ControlList> tabs = get_Controls();
    return control && tabs && tabs->Contains(control);
}

void dfTabstrip::EnableTab(int32_t index)
{
    managed::Ref<ControlList> tabs = get_Controls();
    if (tabs && index >= 0 && index < tabs->get_Count())
        (*tabs)[index]->Enable();
}

void dfTabstrip::DisableTab(int32_t index)
{
    managed::Ref<ControlList> tabs = get_Controls();
    if (tabs && index >= 0 && index < tabs->get_Count())
        (*tabs)[index]->Disable();
}

void dfTabstrip::OnTabClicked(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs> args)
{
    if (args && IsTab(args->Source))
        set_SelectedIndex(args->Source->get_ZOrder());
}

void dfTabstrip::SelectTab(int32_t index)
{
    managed::Ref<ControlList> tabs = get_Controls();
    const int32_t count = tabs ? tabs->get_Count() : 0;
    // With no tabs both bounds are -1, so the selection becomes -1. Past the end it stops at the
    // last tab: 5 of three tabs gives 2.
    index = std::clamp(index, -1, count - 1);
    if (index == selectedIndex)
        return;
    selectedIndex = index;
    for (int32_t i = 0; i < count; ++i)
    {
        // Children that are not buttons keep their index but have no state to set.
        if (managed::Ref<dfButton> tab = managed::As<dfButton>((*tabs)[i]))
            tab->set_State(i == index ? dfButton::ButtonState::Focus : dfButton::ButtonState::Default);
    }
    Invalidate();
    // Listeners run before the page container switches, so one that reads the container's index
    // here still finds the earlier page.
    OnSelectedIndexChanged();
    if (tabPages)
        tabPages->set_SelectedIndex(index);
}

// Gives the Focus state back to a selected button that has fallen to Default. Other states are
// left alone, so the selected tab can still show them. An index outside the list does nothing.
void dfTabstrip::RefreshSelectedTab()
{
    managed::Ref<ControlList> tabs = get_Controls();
    if (!tabs || selectedIndex < 0 || selectedIndex >= tabs->get_Count())
        return;
    managed::Ref<dfButton> tab = managed::As<dfButton>((*tabs)[selectedIndex]);
    if (tab && tab->get_State() == dfButton::ButtonState::Default)
        tab->set_State(dfButton::ButtonState::Focus);
}

void dfTabstrip::ArrangeTabs()
{
    // Moving a tab can raise PositionChanged, which reaches OnChildChanged; the suspension makes
    // that return at once instead of starting a nested layout.
    SuspendLayout();
    // Written to the field directly, since set_Padding would itself call ArrangeTabs for a new
    // object.
    padding = dfRectExtensions::ConstrainPadding(padding);
    const int32_t left = offsets::Left(padding);
    // Left and right padding together also form the space between tabs. With left 4, right 6, no
    // scrolling and tabs 50 wide, the tabs start at 4, 64 and 124.
    const int32_t gap = offsets::Horizontal(padding);
    float x = static_cast<float>(left) - scrollPosition.x;
    const float y = static_cast<float>(offsets::Top(padding)) - scrollPosition.y;
    managed::Ref<ControlList> tabs = get_Controls();
    for (int32_t i = 0; tabs && i < tabs->get_Count(); ++i)
    {
        managed::Ref<dfControl> tab = (*tabs)[i];
        // Hidden and disabled tabs keep their places in the list but take no room.
        if (!tab->get_IsVisible() || !tab->get_enabled() || !tab->get_gameObject()->get_activeSelf())
            continue;
        tab->set_RelativePosition(VelmoEngine::Vector3(x, y, 0.0f));
        x += tab->get_Width() + static_cast<float>(gap);
    }
    ResumeLayout();
}

// Creates a button styled after the first existing one and, with a container linked, one page for
// it. The template is searched for before AddControl, so the new tab cannot become its own
// template. The selection is not moved to the new tab.
managed::Ref<dfButton> dfTabstrip::AddTab(managed::Ref<managed::String> text)
{
    managed::Ref<ControlList> tabs = get_Controls();
    const int32_t count = tabs ? tabs->get_Count() : 0;
    managed::Ref<dfButton> templateTab;
    for (int32_t i = 0; i < count && !templateTab; ++i)
        templateTab = managed::As<dfButton>((*tabs)[i]);

    managed::Ref<managed::String> name = Str(KitTexts::kTabButtonPrefix) + (count + 1);
    // Null and empty text both fall back to the generated name, which for a strip of two children
    // ends in 3.
    if (!text || text->GetChars().empty())
        text = name;
    managed::Ref<dfButton> tab = AddControl<dfButton>();
    if (!tab)
        return nullptr;
    tab->get_gameObject()->set_name(name);
    tab->set_Atlas(get_Atlas());
    tab->set_Text(text);
    tab->set_ButtonGroup(managed::Ref<dfControl>(this));
    if (templateTab)
    {
        tab->set_Atlas(templateTab->get_Atlas());
        tab->set_Font(templateTab->get_Font());
        tab->set_AutoSize(templateTab->get_AutoSize());
        tab->set_Size(templateTab->get_Size());
        tab->set_BackgroundSprite(templateTab->get_BackgroundSprite());
        tab->set_DisabledSprite(templateTab->get_DisabledSprite());
        tab->set_FocusSprite(templateTab->get_FocusSprite());
        tab->set_HoverSprite(templateTab->get_HoverSprite());
        tab->set_PressedSprite(templateTab->get_PressedSprite());
        tab->set_Shadow(templateTab->get_Shadow());
        tab->set_ShadowColor(templateTab->get_ShadowColor());
        tab->set_ShadowOffset(templateTab->get_ShadowOffset());
        tab->set_TextColor(templateTab->get_TextColor());
        tab->set_TextAlignment(templateTab->get_TextAlignment());
        // The numbers are copied into a new object, so that changing one tab's padding in place
        // does not change the other's.
        const managed::Ref<VelmoEngine::RectOffset>& from = templateTab->get_Padding();
        tab->set_Padding(offsets::Make(offsets::Left(from), offsets::Right(from), offsets::Top(from),
                                       offsets::Bottom(from)));
    }
    // Reached only once the button exists; a failed AddControl returns earlier and leaves no page
    // without a tab.
    if (tabPages)
        tabPages->AddTabPage();
    ArrangeTabs();
    Invalidate();
    return tab;
}

// Positions are recomputed only while the control is marked invalidated, but the selected button's
// state is checked on every call.
void dfTabstrip::Update()
{
    dfControl::Update();
    if (isControlInvalidated)
        ArrangeTabs();
    RefreshSelectedTab();
}

void dfTabstrip::OnEnable()
{
    dfControl::OnEnable();
    if (ControlMath::SqrMagnitude(get_Size()) < ControlMath::kEpsilon)
        set_Size(VelmoEngine::Vector2(256.0f, 26.0f));
    // Outside play mode the stored index is left untouched. In play, -1 becomes 0 and so selects
    // the first tab if there is one, while an index beyond the present tabs is clamped by
    // SelectTab.
    if (IsPlaying())
        SelectTab(std::max(selectedIndex, 0));
}

void dfTabstrip::OnControlRemoved(managed::Ref<dfControl> child)
{
    dfControl::OnControlRemoved(child);
    if (child)
    {
        managed::Ref<dfTabstrip> self(this);
        // Each Remove has to mirror an Add in OnControlAdded, with the same method and target; a
        // new subscription there needs its counterpart here.
        child->IsVisibleChanged.Remove(dfTabstripLocal::BoolHandler::Bind<&dfTabstrip::OnChildVisibleChanged>(self));
        child->PositionChanged.Remove(dfTabstripLocal::VectorHandler::Bind<&dfTabstrip::OnChildMovedOrResized>(self));
        child->SizeChanged.Remove(dfTabstripLocal::VectorHandler::Bind<&dfTabstrip::OnChildMovedOrResized>(self));
        child->ZOrderChanged.Remove(dfTabstripLocal::IntHandler::Bind<&dfTabstrip::OnChildZOrderChanged>(self));
    }
    ArrangeTabs();
}

void dfTabstrip::OnControlAdded(managed::Ref<dfControl> child)
{
    dfControl::OnControlAdded(child);
    if (child)
    {
        managed::Ref<dfTabstrip> self(this);
        child->IsVisibleChanged.Add(dfTabstripLocal::BoolHandler::Bind<&dfTabstrip::OnChildVisibleChanged>(self));
        child->PositionChanged.Add(dfTabstripLocal::VectorHandler::Bind<&dfTabstrip::OnChildMovedOrResized>(self));
        child->SizeChanged.Add(dfTabstripLocal::VectorHandler::Bind<&dfTabstrip::OnChildMovedOrResized>(self));
        child->ZOrderChanged.Add(dfTabstripLocal::IntHandler::Bind<&dfTabstrip::OnChildZOrderChanged>(self));
    }
    ArrangeTabs();
}

void dfTabstrip::OnChildVisibleChanged(managed::Ref<dfControl>, bool)
{
    OnChildChanged();
}

void dfTabstrip::OnChildMovedOrResized(managed::Ref<dfControl>, VelmoEngine::Vector2)
{
    OnChildChanged();
}

void dfTabstrip::OnChildZOrderChanged(managed::Ref<dfControl>, int32_t)
{
    OnChildChanged();
}

// Shared end of the child handlers. Changes that arrive during suspended layout are ignored here,
// not stored.
void dfTabstrip::OnChildChanged()
{
    if (get_IsLayoutSuspended())
        return;
    ArrangeTabs();
    Invalidate();
}

void dfTabstrip::OnRebuildRenderData()
{
    dfTabContainer::RenderBackground(*this, get_Atlas(), backgroundSprite);
}

// The z-order of the source serves as its tab index. It is read before the base call because args
// is moved into that call.
void dfTabstrip::OnGotFocus(managed::Ref<dfFocusEventArgs> args)
{
    if (args && IsTab(args->Source))
        set_SelectedIndex(args->Source->get_ZOrder());
    dfControl::OnGotFocus(std::move(args));
}

void dfTabstrip::OnLostFocus(managed::Ref<dfFocusEventArgs> args)
{
    // Worked out first because args is given away on the next line. The refresh waits until the
    // base handler is done, so that it acts on the state left after that.
    const bool tabLost = args && IsTab(args->LostFocus);
    dfControl::OnLostFocus(std::move(args));
    if (tabLost)
        RefreshSelectedTab();
}

void dfTabstrip::OnClick(managed::Ref<dfMouseEventArgs> args)
{
    if (args && IsTab(args->Source))
        set_SelectedIndex(args->Source->get_ZOrder());
    dfControl::OnClick(std::move(args));
}

// Keys already used are ignored entirely, without reaching the base class; keys not handled here
// go on to it.
void dfTabstrip::OnKeyDown(managed::Ref<dfKeyEventArgs> args)
{
    if (!args || args->Used)
        return;
    if (allowKeyboardNavigation)
    {
        const bool tab = args->KeyCode == dfTabstripLocal::kTabKey;
        // Shift with Tab must be tested before plain Tab, which the branch below accepts whatever
        // the Shift state.
        if (args->KeyCode == dfTabstripLocal::kLeftArrow || (tab && args->Shift))
        {
            // At index 0 the selection stays, and from -1 it moves to 0. The key is used up in
            // both cases.
            set_SelectedIndex(std::max(0, selectedIndex - 1));
            args->Use();
            return;
        }
        if (args->KeyCode == dfTabstripLocal::kRightArrow || tab)
        {
            // The selection clamps past the last tab.
            set_SelectedIndex(selectedIndex + 1);
            args->Use();
            return;
        }
    }
    dfControl::OnKeyDown(std::move(args));
}

void dfTabstrip::OnSelectedIndexChanged()
{
    SignalHierarchyMessage(KitTexts::kSelectedIndexMessage, {managed::Value::Int32(selectedIndex)});
    SelectedIndexChanged.Raise(managed::Ref<dfControl>(this), selectedIndex);
}

} // namespace GuiKit

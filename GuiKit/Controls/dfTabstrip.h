#pragma once
// The tabs of a tabbed view: one child button per tab in one row, left to right. The selected tab's button keeps
// its focus look; a click, the focus, the arrow keys and Tab change the selection, which a linked tab container
// follows.

#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfTabContainer.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace GuiKit {

class dfTabstrip : public dfControl
{
    VELMO_SCRIPT("", dfTabstrip, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, backgroundSprite, padding, tabPages)
    VELMO_FIELDS(managed::kFieldNotSerialized, SelectedIndexChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, scrollPosition, selectedIndex, allowKeyboardNavigation)
    VELMO_PROPERTIES(Atlas, BackgroundSprite, Padding, TabPages, SelectedIndex, AllowKeyboardNavigation)
    VELMO_EVENTS(SelectedIndexChanged)
    VELMO_METHODS(AddTab, EnableTab, DisableTab, OnTabClicked)

    using IndexChangedHandler = managed::Func<void(managed::Ref<dfControl>, int32_t)>;

    dfTabstrip();

    // An empty atlas takes the root's default atlas (kept).
    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_BackgroundSprite() { return backgroundSprite; }
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    // Re-lays the tabs; no other redraw.
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<dfTabContainer> get_TabPages() { return tabPages; }
    // A new container gets a page per tab and the strip's selection.
    void set_TabPages(managed::Ref<dfTabContainer> value);
    int32_t get_SelectedIndex() const { return selectedIndex; }
    void set_SelectedIndex(int32_t value);
    bool get_AllowKeyboardNavigation() const { return allowKeyboardNavigation; }
    void set_AllowKeyboardNavigation(bool value) { allowKeyboardNavigation = value; }

    void add_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler) { SelectedIndexChanged.Add(handler); }
    void remove_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler)
    {
        SelectedIndexChanged.Remove(handler);
    }

    // A new tab button (named, grouped by the strip), styled after the first existing tab; with a linked
    // container, a page for it.
    managed::Ref<dfButton> AddTab(managed::Ref<managed::String> text);
    void EnableTab(int32_t index);
    void DisableTab(int32_t index);
    // Click handler for tabs: selects the clicked tab.
    void OnTabClicked(managed::Ref<dfControl> control, managed::Ref<dfMouseEventArgs> args);

    // ---- Overrides, in slot order --------------------------------------------------------------------------
    void Update() override;
    void OnEnable() override;
    void OnControlRemoved(managed::Ref<dfControl> child) override;
    void OnControlAdded(managed::Ref<dfControl> child) override;
    void OnRebuildRenderData() override;
    void OnLostFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnGotFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnKeyDown(managed::Ref<dfKeyEventArgs> args) override;
    void OnClick(managed::Ref<dfMouseEventArgs> args) override;
    virtual void OnSelectedIndexChanged();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> backgroundSprite;
    managed::Ref<VelmoEngine::RectOffset> padding;
    managed::Ref<dfTabContainer> tabPages;
    managed::EventField<void(managed::Ref<dfControl>, int32_t)> SelectedIndexChanged;
    VelmoEngine::Vector2 scrollPosition;
    int32_t selectedIndex = 0;
    bool allowKeyboardNavigation = true;

private:
    bool IsTab(const managed::Ref<dfControl>& control);
    void SelectTab(int32_t index);
    void RefreshSelectedTab();
    void ArrangeTabs();
    void OnChildVisibleChanged(managed::Ref<dfControl> child, bool value);
    void OnChildMovedOrResized(managed::Ref<dfControl> child, VelmoEngine::Vector2 value);
    void OnChildZOrderChanged(managed::Ref<dfControl> child, int32_t value);
    void OnChildChanged();
};

} // namespace GuiKit

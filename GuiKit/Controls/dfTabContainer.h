#pragma once
// The pages of a tabbed view: one child panel per page, each laid out to fill the inner area, only the page at
// the selected index shown. A tab strip linked to it drives the selection and adds pages for new tabs.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Render/dfAtlas.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace GuiKit {

class dfTabContainer : public dfControl
{
    VELMO_SCRIPT("", dfTabContainer, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, backgroundSprite, padding)
    VELMO_FIELDS(managed::kFieldNotSerialized, SelectedIndexChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, selectedIndex)
    VELMO_PROPERTIES(Atlas, BackgroundSprite, Padding, SelectedIndex)
    VELMO_EVENTS(SelectedIndexChanged)
    VELMO_METHODS(AddTabPage)

    using IndexChangedHandler = managed::Func<void(managed::Ref<dfControl>, int32_t)>;

    dfTabContainer();

    // An empty atlas takes the root's default atlas (kept).
    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_BackgroundSprite() { return backgroundSprite; }
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    // Re-lays the pages; no other redraw.
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);
    int32_t get_SelectedIndex() const { return selectedIndex; }
    void set_SelectedIndex(int32_t value);

    void add_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler) { SelectedIndexChanged.Add(handler); }
    void remove_SelectedIndexChanged(managed::Ref<IndexChangedHandler> handler)
    {
        SelectedIndexChanged.Remove(handler);
    }

    // A new page panel (named, anchored on all sides, clipping), styled after the first existing page.
    managed::Ref<dfPanel> AddTabPage();

    // ---- Overrides, in slot order --------------------------------------------------------------------------
    void OnEnable() override;
    void OnControlRemoved(managed::Ref<dfControl> child) override;
    void OnControlAdded(managed::Ref<dfControl> child) override;
    void OnRebuildRenderData() override;
    virtual void OnSelectedIndexChanged();

    // The background item of a tab control: plain or nine-sliced, in the enabled or disabled colour. The strip
    // draws with it too.
    static void RenderBackground(dfControl& control, const managed::Ref<dfAtlas>& atlas,
                                 const managed::Ref<managed::String>& spriteName);

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> backgroundSprite;
    managed::Ref<VelmoEngine::RectOffset> padding;
    managed::EventField<void(managed::Ref<dfControl>, int32_t)> SelectedIndexChanged;
    int32_t selectedIndex = 0;

private:
    void SelectPage(int32_t index);
    void ArrangeTabPages();
    // A page moved, resized, shown or hidden: lay the pages out again.
    void OnChildVisibleChanged(managed::Ref<dfControl> child, bool value);
    void OnChildMovedOrResized(managed::Ref<dfControl> child, VelmoEngine::Vector2 value);
    void OnChildChanged();
};

} // namespace GuiKit

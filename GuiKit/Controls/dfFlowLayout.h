#pragma once
// A behaviour beside a dfPanel that places the panel's children one after another in rows (or columns), starting a
// new line where the next child would pass the inner edge. It re-runs on every change it hears of.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfEnums.h"

#include "Platform/Managed/Collections.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfPanel;

class dfFlowLayout : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfFlowLayout, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, padding, excludedChildren)
    VELMO_FIELDS(managed::kFieldNotSerialized, panel)
    VELMO_FIELDS(managed::kFieldSerializeField, spacing, direction, hideClippedChildren, maxLineLength)
    VELMO_PROPERTIES(Padding)
    VELMO_GETTERS(ExcludedChildren)
    VELMO_PROPERTIES(Spacing, Direction, HideClippedChildren, MaxLineLength)
    VELMO_METHODS(PerformLayout, CanShowChild)
    // The panel's child messages, received by name.
    VELMO_METHOD_AS(OnControlAdded, KitTexts::kOnControlAdded)
    VELMO_METHOD_AS(OnControlRemoved, KitTexts::kOnControlRemoved)

    using ControlList = managed::List<managed::Ref<dfControl>>;

    dfFlowLayout();

    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);
    managed::Ref<ControlList> get_ExcludedChildren() { return excludedChildren; }
    VelmoEngine::Vector2 get_Spacing() { return spacing; }
    void set_Spacing(VelmoEngine::Vector2 value);
    dfFlowDirection get_Direction() { return direction; }
    void set_Direction(dfFlowDirection value);
    bool get_HideClippedChildren() { return hideClippedChildren; }
    void set_HideClippedChildren(bool value);
    int32_t get_MaxLineLength() { return maxLineLength; }
    void set_MaxLineLength(int32_t value);

    // Places the children; nothing without a panel.
    void PerformLayout();
    // False with HideClippedChildren when the child ends on or past the panel's inner edge.
    bool CanShowChild(managed::Ref<dfControl> child);

    // Engine messages.
    void OnEnable();
    void OnDisable();
    // The panel's observer messages for its children.
    void OnControlAdded(managed::Ref<dfControl> container, managed::Ref<dfControl> child);
    void OnControlRemoved(managed::Ref<dfControl> container, managed::Ref<dfControl> child);

    // Fields, in this order; panel is not serialized.
    managed::Ref<VelmoEngine::RectOffset> padding;
    managed::Ref<ControlList> excludedChildren;
    managed::Ref<dfPanel> panel;
    VelmoEngine::Vector2 spacing;
    dfFlowDirection direction = dfFlowDirection::Horizontal;
    bool hideClippedChildren = false;
    int32_t maxLineLength = 0;

private:
    void OnPanelSizeChanged(managed::Ref<dfControl> control, VelmoEngine::Vector2 size);
    void OnChildSizeChanged(managed::Ref<dfControl> control, VelmoEngine::Vector2 size);
    void OnChildZOrderChanged(managed::Ref<dfControl> control, int32_t zOrder);
};

} // namespace GuiKit

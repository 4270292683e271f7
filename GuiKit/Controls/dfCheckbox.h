#pragma once
// A check box made of other controls: a check-mark control shown only while checked and a label carrying the
// caption; it draws nothing itself. A click or the space key toggles it; boxes sharing a group container act as
// radio buttons, of which the clicked one becomes checked.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

namespace GuiKit {

class dfCheckbox : public dfControl
{
    VELMO_SCRIPT("", dfCheckbox, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, checkIcon, label, group)
    VELMO_FIELDS(managed::kFieldNotSerialized, CheckChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, isChecked, clickWhenSpacePressed)
    VELMO_PROPERTIES(IsChecked, CheckIcon, Label, GroupContainer, ClickWhenSpacePressed, Text)
    VELMO_EVENTS(CheckChanged)
    VELMO_METHODS(get_CanFocus)

    using CheckChangedHandler = managed::Func<void(managed::Ref<dfControl>, bool)>;

    dfCheckbox();

    bool get_IsChecked() const { return isChecked; }
    // A change notifies (hierarchy message, CheckChanged, the icon); no redraw of its own.
    void set_IsChecked(bool value);
    managed::Ref<dfControl> get_CheckIcon() { return checkIcon; }
    void set_CheckIcon(managed::Ref<dfControl> value);
    managed::Ref<dfLabel> get_Label() { return label; }
    void set_Label(managed::Ref<dfLabel> value);
    managed::Ref<dfControl> get_GroupContainer() { return group; }
    void set_GroupContainer(managed::Ref<dfControl> value);
    bool get_ClickWhenSpacePressed() const { return clickWhenSpacePressed; }
    void set_ClickWhenSpacePressed(bool value) { clickWhenSpacePressed = value; }
    // The label's text, or a placeholder without a label; a write without a label is dropped.
    managed::Ref<managed::String> get_Text();
    void set_Text(managed::Ref<managed::String> value);

    void add_CheckChanged(managed::Ref<CheckChangedHandler> handler) { CheckChanged.Add(handler); }
    void remove_CheckChanged(managed::Ref<CheckChangedHandler> handler) { CheckChanged.Remove(handler); }

    // ---- Overrides, in slot order --------------------------------------------------------------------------
    void Start() override;
    void OnKeyPress(managed::Ref<dfKeyEventArgs> args) override;
    void OnClick(managed::Ref<dfMouseEventArgs> args) override;
    // Enabled and visible, whatever the focus flag.
    bool get_CanFocus() override;

    void OnCheckChanged();

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<dfControl> checkIcon;
    managed::Ref<dfLabel> label;
    managed::Ref<dfControl> group;
    managed::EventField<void(managed::Ref<dfControl>, bool)> CheckChanged;
    bool isChecked = false;
    bool clickWhenSpacePressed = true;
};

} // namespace GuiKit

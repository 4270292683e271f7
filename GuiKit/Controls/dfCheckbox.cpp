/*
 * Turns clicks and key presses into changes of one checked flag, and passes each change on to
 * listeners and to the check-mark control. A handled key press is turned into a click, and OnClick
 * writes the flag through set_IsChecked, which calls OnCheckChanged only when the value differs.
 * With a group set, OnClick first clears the other checked boxes that hold the same group
 * reference. Start leaves the listeners alone and only brings the icon in line with the flag.
 */
#include "GuiKit/Controls/dfCheckbox.h"

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/KitTexts.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;


namespace dfCheckboxLocal {
constexpr int32_t kSpaceKey = 32;
} // namespace dfCheckboxLocal

dfCheckbox::dfCheckbox() = default;

void dfCheckbox::set_IsChecked(bool value)
{
    if (value == isChecked)
        return;
    isChecked = value;
    OnCheckChanged();
}

void dfCheckbox::set_CheckIcon(managed::Ref<dfControl> value)
{
    if (value.Get() == checkIcon.Get())
        return;
    checkIcon = std::move(value);
    Invalidate();
}

void dfCheckbox::set_Label(managed::Ref<dfLabel> value)
{
    if (value.Get() == label.Get())
        return;
    label = std::move(value);
    Invalidate();
}

void dfCheckbox::set_GroupContainer(managed::Ref<dfControl> value)
{
    if (value.Get() == group.Get())
        return;
    group = std::move(value);
    Invalidate();
}

managed::Ref<managed::String> dfCheckbox::get_Text()
{
    if (label)
        return label->get_Text();
    return Str(KitTexts::kCheckboxNoLabel);
}

void dfCheckbox::set_Text(managed::Ref<managed::String> value)
{
    if (label)
        label->set_Text(std::move(value));
}

bool dfCheckbox::get_CanFocus()
{
    return get_IsEnabled() && get_IsVisible();
}

// Listeners hear of the change before the icon moves. isChecked is read afresh at each step, so if
// a handler sets it again, the later steps work with the newer value.
void dfCheckbox::OnCheckChanged()
{
    SignalHierarchyMessage(KitTexts::kOnCheckChanged, {managed::Value::Boolean(isChecked)});
    CheckChanged.Raise(managed::Ref<dfControl>(this), isChecked);
    if (checkIcon)
    {
        if (isChecked)
            checkIcon->BringToFront();
        checkIcon->set_IsVisible(isChecked);
    }
}

void dfCheckbox::Start()
{
    // The icon follows the serialized state.
    if (checkIcon)
    {
        checkIcon->BringToFront();
        checkIcon->set_IsVisible(isChecked);
    }
}

void dfCheckbox::OnClick(managed::Ref<dfMouseEventArgs> args)
{
    if (!group)
    {
        set_IsChecked(!isChecked);
    }
    else
    {
        // The checked siblings of the group go off before this one comes on.
        managed::Ref<VelmoEngine::Transform> parentObject = get_transform()->get_parent();
        if (parentObject)
        {
            // The search starts at the parent transform, not at the group control; the group test
            // in the loop picks the boxes that matter.
            managed::Ref<VelmoEngine::ObjectArray> found = parentObject->GetComponentsInChildren<dfCheckbox>();
            const int32_t count = found ? found->GetLength() : 0;
            for (int32_t i = 0; i < count; ++i)
            {
                managed::Ref<dfCheckbox> other = managed::As<dfCheckbox>(found->GetObjectAt(i));
                // This box is passed over, so a click on a member that is already checked leaves
                // it checked and raises nothing.
                if (other && other.Get() != this && other->group.Get() == group.Get() && other->isChecked)
                    other->set_IsChecked(false);
            }
        }
        set_IsChecked(true);
    }
    if (args)
        args->Use();
    dfControl::OnClick(std::move(args));
}

void dfCheckbox::OnKeyPress(managed::Ref<dfKeyEventArgs> args)
{
    if (clickWhenSpacePressed && get_IsInteractive() && args && args->KeyCode == dfCheckboxLocal::kSpaceKey)
    {
        OnClick(managed::New<dfMouseEventArgs>(managed::Ref<dfControl>(this), dfMouseButtons::Left, 1, VelmoEngine::Ray(),
                                               VelmoEngine::Vector2(0.0f, 0.0f), 0.0f));
        return;
    }
    dfControl::OnKeyPress(std::move(args));
}

} // namespace GuiKit

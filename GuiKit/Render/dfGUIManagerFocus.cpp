// The focus every root shares, and the notifications of a move.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Core/Component.h"

#include <algorithm>
#include <vector>

namespace GuiKit {

using managed::Ref;

namespace rootfocus {

using FocusChain = std::vector<Ref<dfControl>>;

// The control and its ancestor controls, the control first.
FocusChain FocusChainOf(const Ref<dfControl>& control)
{
    FocusChain chain;
    for (Ref<dfControl> c = control; c; c = c->get_Parent())
        chain.push_back(c);
    return chain;
}

// Compares references, so only the very same control counts as a member.
bool InFocusChain(const FocusChain& chain, const Ref<dfControl>& control)
{
    return std::find(chain.begin(), chain.end(), control) != chain.end();
}

} // namespace rootfocus

// ---- Focus --------------------------------------------------------------------------------------------------

Ref<dfControl> dfGUIManager::get_FocusedControl() { return FocusedControl; }

void dfGUIManager::SetFocus(Ref<dfControl> control)
{
    if (control == FocusedControl)
        return;
    // Null skips this test, so SetFocus(null) clears the focus.
    if (control && !control->get_CanFocus())
        return;
    Ref<dfControl> previous = FocusedControl;
    // Stored before any notification goes out, so a handler asking for the focused control already
    // gets the new one.
    FocusedControl = control;
    // One argument object for every notification of the move.
    Ref<dfFocusEventArgs> args = managed::New<dfFocusEventArgs>(control, previous);
    // Both chains are built before the first handler runs, so a handler that re-parents a control
    // cannot change who is notified. Moving from A to B inside the same panel P gives the chains
    // A, P and B, P: A leaves, B enters, and P, being in both, hears neither.
    const rootfocus::FocusChain previousChain = rootfocus::FocusChainOf(previous);
    const rootfocus::FocusChain newChain = rootfocus::FocusChainOf(control);
    if (previous)
    {
        for (const Ref<dfControl>& c : previousChain)
            if (!rootfocus::InFocusChain(newChain, c))
                c->OnLeaveFocus(args);
        previous->OnLostFocus(args);
    }
    if (control)
    {
        for (const Ref<dfControl>& c : newChain)
            if (!rootfocus::InFocusChain(previousChain, c))
                c->OnEnterFocus(args);
        control->OnGotFocus(args);
    }
}

bool dfGUIManager::HasFocus(Ref<dfControl> control)
{
    // The null test keeps HasFocus(null) false while nothing is focused, when the two references
    // would compare equal.
    return control && control == FocusedControl;
}

bool dfGUIManager::ContainsFocus(Ref<dfControl> control)
{
    if (control && control == FocusedControl)
        return true;
    if (!control || !FocusedControl)
        return false;
    // Walks transforms rather than get_Parent, so game objects without a control may lie in
    // between.
    return FocusedControl->get_transform()->IsChildOf(control->get_transform());
}

} // namespace GuiKit

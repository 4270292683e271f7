// The modal stack every root shares.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"

#include "Platform/Managed/Exception.h"

#include <vector>

namespace GuiKit {

using managed::Ref;

// ---- Modal stack --------------------------------------------------------------------------------------------

std::vector<dfGUIManager::dfModalEntry>& dfGUIManager::ModalStack()
{
    // Never destroyed: no control is released while the process shuts down.
    static auto* stack = new std::vector<dfModalEntry>();
    return *stack;
}

void dfGUIManager::PushModal(Ref<dfControl> control, Ref<dfModalCallback> callback)
{
    // Refused before the push, so the stack is unchanged when this raises.
    if (!control)
        managed::Raise(managed::New<managed::NullReferenceException>(KitTexts::kPushModalNull));
    ModalStack().push_back({std::move(control), std::move(callback)});
}

void dfGUIManager::PopModal()
{
    std::vector<dfModalEntry>& stack = ModalStack();
    if (stack.empty())
        managed::Raise(managed::New<managed::InvalidOperationException>(KitTexts::kPopModalEmpty));
    // The entry is moved out and removed before its callback runs. The callback therefore sees the
    // stack without it and may push or pop itself, and the local entry keeps the control and
    // callback referenced even if the vector reallocates.
    dfModalEntry entry = std::move(stack.back());
    stack.pop_back();
    if (entry.Callback)
        entry.Callback->Invoke(entry.Control);
}

Ref<dfControl> dfGUIManager::GetModalControl()
{
    const std::vector<dfModalEntry>& stack = ModalStack();
    // After pushing A and then B this gives B, and after one pop A again.
    return stack.empty() ? Ref<dfControl>() : stack.back().Control;
}

} // namespace GuiKit

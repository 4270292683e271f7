/*
 * Rearranges scene objects once at start; each reference is optional, and an unset one skips only
 * its own step.
 */
#include "Game/Screens/Widgets/ControlReparenter.h"

#include "ScriptApi/Prelude.h"

namespace Game {

using namespace VelmoEngine::prelude;

void ControlReparenter::Start()
{
    if (IsSome(control))
    {
        // Without newParent the control is given a null parent rather than left where it was.
        control->get_transform()->set_parent(IsSome(newParent) ? newParent->get_transform() : nullptr);
        control->set_ZOrder(0);
    }
    if (IsSome(hiddenFirst))
        hiddenFirst->get_gameObject()->SetActive(false);
    if (IsSome(hiddenSecond))
        hiddenSecond->get_gameObject()->SetActive(false);
}

} // namespace Game

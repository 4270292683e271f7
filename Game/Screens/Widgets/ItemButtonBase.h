#pragma once
// The base of a panel's item buttons: the look operations a button fills in. The rest comes with the screens.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class ItemButtonBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ItemButtonBase, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(ShowEmpty, ShowAvailable, ShowLocked, ResetLook)

public:
    ItemButtonBase() = default;
    virtual void ShowEmpty() {}
    virtual void ShowAvailable(bool visible) { (void)visible; }
    virtual void ShowLocked() {}
    virtual void ResetLook() {}
};

} // namespace Game

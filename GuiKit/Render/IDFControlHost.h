#pragma once
// What hosts controls: the UI root for top-level controls, every control for its children. Managed
// "IDFControlHost". The generic AddControl<T>() is a plain template on each host (an interface has virtual
// members only): it is AddControl(typeof(T)) cast to T.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

namespace managed { class Image; }
namespace VelmoEngine { class GameObject; }

namespace GuiKit {

class dfControl;

class IDFControlHost
{
    VELMO_MEMBERS(IDFControlHost)
    VELMO_OVERLOADS(AddControl, managed::Ref<dfControl>(managed::Ref<managed::Type>), void(managed::Ref<dfControl>))
    VELMO_METHODS(AddPrefab)

public:
    virtual ~IDFControlHost() = default;
    // A new game object with a new control of the type below the host; a type that is no control raises
    // InvalidCastException before anything is made.
    virtual managed::Ref<dfControl> AddControl(managed::Ref<managed::Type> type) = 0;
    // Takes an existing control below the host.
    virtual void AddControl(managed::Ref<dfControl> control) = 0;
    // A copy of the prefab below the host; a prefab without a control raises InvalidCastException first.
    virtual managed::Ref<dfControl> AddPrefab(managed::Ref<VelmoEngine::GameObject> prefab) = 0;
};

// Declares "IDFControlHost". The base control's group calls it before declaring dfControl, which implements it.
void DeclareControlHost(managed::Image& image);

} // namespace GuiKit

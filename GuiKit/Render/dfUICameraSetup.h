#pragma once
// dfUICameraSetup: on a camera that draws UI, prepares it once when it starts: orthographic transparency sorting,
// no occlusion culling, and the layers it draws taken out of its event mask (the kit routes the pointer itself).

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfUICameraSetup : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfUICameraSetup, VelmoEngine::MonoBehaviour)

public:
    // The engine value of orthographic transparency sorting.
    static constexpr int32_t kOrthographicSort = 2;

    // The set-up; on a game object without a camera it logs an error and changes nothing.
    void Start();
    // Nothing to do when the component is switched on or off.
    void OnEnable() {}
    void OnDisable() {}
};

} // namespace GuiKit

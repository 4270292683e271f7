#pragma once
// The UI camera's set-up component: the root adds it to its render camera when the camera has none.
// Managed "dfUICameraSetup", parent VelmoEngine.MonoBehaviour.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfUICameraSetup : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfUICameraSetup, VelmoEngine::MonoBehaviour)
};

} // namespace GuiKit

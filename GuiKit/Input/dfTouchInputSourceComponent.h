#pragma once
// A behaviour offering the input manager of its object a touch source; the manager takes the enabled one of
// highest priority whose source is available.

#include "GuiKit/Input/IDFTouchInputSource.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include <cstdint>

namespace GuiKit {

class dfTouchInputSourceComponent : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfTouchInputSourceComponent, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Priority)
    VELMO_GETTERS(Source)

public:
    // Null while the component supplies none.
    virtual managed::Ref<IDFTouchInputSource> get_Source() = 0;

    int32_t Priority = 0;
};

} // namespace GuiKit

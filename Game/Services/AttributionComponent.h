#pragma once
// The install-attribution package's scene component. Its class-wide event call hands an event to the package
// while an instance is active in the scene; without one it only logs that the event went nowhere.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

class AttributionComponent : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", AttributionComponent, VelmoEngine::MonoBehaviour)
    VELMO_STATIC_FIELDS(0, active)
    VELMO_METHODS(RecordEvent, HasActiveInstance)

public:
    using Parameters = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;

    void OnEnable();
    void OnDisable();

    // The event under token with its parameters (may be none).
    static void RecordEvent(managed::Ref<managed::String> token, managed::Ref<Parameters> parameters);
    static bool HasActiveInstance();

    // The instance enabled last; none once it is disabled.
    static inline managed::Ref<AttributionComponent> active;
};

} // namespace Game

/*
 * Passes named events with optional text parameters to the attribution plugin while a component is
 * enabled. OnEnable and OnDisable maintain active, which RecordEvent checks first; without one the
 * event is only logged.
 */
#include "Game/Services/AttributionComponent.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Plugins/SocialSdk.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;
namespace GS = GameStrings;

void AttributionComponent::OnEnable()
{
    active = Ref<AttributionComponent>(this);
}

void AttributionComponent::OnDisable()
{
    // If A is enabled, then B, disabling A must leave B registered.
    if (active.Get() == this)
        active = nullptr;
}

bool AttributionComponent::HasActiveInstance()
{
    return IsSome(active);
}

void AttributionComponent::RecordEvent(Ref<String> token, Ref<Parameters> parameters)
{
    const std::string name = token ? token->ToUtf8() : std::string();
    if (!HasActiveInstance())
    {
        VelmoEngine::Debug::Log(std::string(GS::kAttributionNoTracker) + name);
        return;
    }
    plugins::SocialSdk::Form form;
    if (parameters)
        for (const auto& entry : *parameters)
            form.emplace_back(entry.key ? entry.key->ToUtf8() : std::string(),
                              entry.value ? entry.value->ToUtf8() : std::string());
    // Null parameters pass a null form, while an empty dictionary passes an empty one.
    plugins::AttributionTracker::RecordEvent(name, parameters ? &form : nullptr);
}

} // namespace Game

/*
 * Lets animation read and write the enabled state of script behaviours as a float, 1 for enabled
 * and 0 for disabled. Initialization creates one shared binding, or reuses the existing one, and
 * registers it; cleanup unregisters it before deleting it, so the registry is not left with a
 * dangling pointer. A null target, or one of another class, reads as 0 and ignores writes.
 */
#include "Runtime/Mono/Internal/ScriptPropertyBinding.h"

#include <cstring>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
constexpr int kMonoBehaviourBindingType = 24;

MonoBehaviourPropertyBinding* g_Binding = nullptr;

MonoBehaviour* TargetBehaviour(const BoundProperty& bind)
{
    Object* target = bind.targetObject;
    if (target == nullptr || !IsDerivedFromClassID(target->GetCachedClassID(), MonoBehaviour::kClassID))
        return nullptr;
    return static_cast<MonoBehaviour*>(target);
}
} // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundProperty& bind) const
{
    MonoBehaviour* behaviour = TargetBehaviour(bind);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundProperty& bind, float value) const
{
    // Values within 0.001 of zero count as off: 0.0005 disables the behaviour, while 0.5 and -1
    // both enable it.
    if (MonoBehaviour* behaviour = TargetBehaviour(bind))
        behaviour->SetEnabled(value > 0.001f || value < -0.001f);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding&) const
{
    return !pptrCurve && std::strcmp(attribute.c_str(), "m_Enabled") == 0;
}

void InitializeMonoBehaviourAnimationBinding()
{
    if (g_Binding == nullptr)
        g_Binding = new MonoBehaviourPropertyBinding();
    RegisterAnimationBinding(MonoBehaviour::kClassID, kMonoBehaviourBindingType, g_Binding);
}

void CleanupMonoBehaviourAnimationBinding()
{
    if (g_Binding != nullptr)
        RegisterAnimationBinding(MonoBehaviour::kClassID, kMonoBehaviourBindingType, nullptr);
    delete g_Binding;
    g_Binding = nullptr;
}

MonoBehaviourPropertyBinding* GetMonoBehaviourAnimationBinding()
{
    return g_Binding;
}

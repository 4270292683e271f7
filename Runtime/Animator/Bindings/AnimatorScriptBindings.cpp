// "VelmoEngine.Animator::..." parameters and state queries: the component
// resolved with the null check; the engine logs what it refuses.
#include "Runtime/Animator/Bindings/AnimatorScriptBindings.h"

#include "Runtime/Animator/Animator.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/AnimationCalls.h"

namespace
{
using Obj = managed::Object;

// Hands back a reference because the checked conversion does not return for a destroyed animator:
// the script gets a NullReferenceException instead, so the calls below need no null test of their
// own.
Animator& AnimatorOf(Obj* self)
{
    return ScriptingObjectToObjectChecked<Animator>(self);
}

void Animator_SetFloatID(Obj* self, int32_t id, float value)
{
    // Scripts hold the name hash as a signed int; the cast keeps its bits, so -1 arrives as
    // 4294967295.
    AnimatorOf(self).SetFloat(static_cast<UInt32>(id), value);
}

float Animator_GetFloatID(Obj* self, int32_t id)
{
    // Stays the answer when the engine refuses the read (an unknown parameter, no controller),
    // because the result of GetFloat is not looked at.
    float value = 0.0f;
    AnimatorOf(self).GetFloat(static_cast<UInt32>(id), &value);
    return value;
}

void Animator_GetCurrentAnimatorStateInfo(Obj* self, int32_t layerIndex, VelmoEngine::AnimatorStateInfo* value)
{
    AnimatorStateReport report;
    AnimatorOf(self).GetCurrentAnimatorStateInfo(layerIndex, &report);
    // Tested after the engine call, so a destroyed animator still raises its exception when there
    // is nowhere to write.
    if (value == nullptr)
        return;
    value->m_Name = static_cast<int32_t>(report.nameHash);
    value->m_Path = static_cast<int32_t>(report.pathHash);
    value->m_NormalizedTime = report.normalizedTime;
    value->m_Length = report.length;
    value->m_Tag = static_cast<int32_t>(report.tagHash);
    value->m_Loop = report.loop ? 1 : 0;
}

bool Animator_IsInTransition(Obj* self, int32_t layerIndex)
{
    return AnimatorOf(self).IsInTransition(layerIndex);
}
} // namespace

void RegisterAnimatorScriptBindings()
{
    VELMO_BIND(Animator, SetFloatID, &Animator_SetFloatID);
    VELMO_BIND(Animator, GetFloatID, &Animator_GetFloatID);
    VELMO_BIND(Animator, GetCurrentAnimatorStateInfo, &Animator_GetCurrentAnimatorStateInfo);
    VELMO_BIND(Animator, IsInTransition, &Animator_IsInTransition);
}

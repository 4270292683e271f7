// The scene runtime's ScriptingBridgeHooks answered by this bridge's script
// components, scripts and classes.
#include <unordered_map>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/CycleCollector.h"
#include "Platform/Managed/Liveness.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldNativeObjects.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/ScriptingBridgeHooks.h"
#include "ScriptApi/GUI/GUI.h"

void InstallScriptingBridgeHooks();
void UninstallScriptingBridgeHooks();

namespace
{
// Gives null for a component that is not a script behaviour; the component hooks below turn that
// into null, 0, false, an empty name or no action.
MonoBehaviour* AsBehaviour(Component& component)
{
    // Either test is enough: a cached class ID derived from MonoBehaviour, or a class ID equal to
    // MonoBehaviour's own. The cast below is valid only after one of them has passed.
    if (!IsDerivedFromClassID(component.GetCachedClassID(), MonoBehaviour::kClassID) &&
        component.GetClassID() != MonoBehaviour::kClassID)
        return nullptr;
    return static_cast<MonoBehaviour*>(&component);
}

// The scene runtime's statuses: the unusable script types become the
// refusal it reports; a missing or unresolved class reads as not compiled.
int ScriptTypeToStatus(int scriptType)
{
    // The default shares the answer of the three cases above it, so a script type added later
    // reads as not compiled until it gets a case of its own.
    switch (scriptType)
    {
    case kScriptTypeMonoBehaviourDerived: return kScriptStatusBehaviour;
    case kScriptTypeScriptableObjectDerived: return 1;
    case kScriptTypeClassIsAbstract: return kScriptStatusAbstract;
    case kScriptTypeClassIsInterface: return kScriptStatusInterface;
    case kScriptTypeClassIsGeneric: return kScriptStatusGeneric;
    case kScriptTypeClassNotDerivedFromMonoBehaviour: return -2;
    case kScriptTypeNotInitialized:
    case kScriptTypeClassDoesNotExist:
    case kScriptTypeNothing:
    default: return kScriptStatusNotCompiled;
    }
}

// Counts the references to the twins of the map.
class CandidateReferenceCounter final : public managed::Tracer
{
public:
    // The counter keeps a reference to the caller's map, which must therefore outlive it.
    explicit CandidateReferenceCounter(std::unordered_map<managed::Object*, int32_t>& counts) : m_Counts(counts) {}

private:
    void Visit(managed::Object* target) override
    {
        // Targets that are not in the map are skipped, not inserted. This matters because
        // FindTwinsHeldElsewhere iterates over the same map while tracing, and an insertion could
        // rehash it under the loop. A target visited twice is counted twice.
        if (auto it = m_Counts.find(target); it != m_Counts.end())
            ++it->second;
    }
    std::unordered_map<managed::Object*, int32_t>& m_Counts;
};

// ScriptingReferenceWalk is only an opaque name for the runtime's state. This undoes the cast made
// in BeginReferenceWalk, so it may be given only pointers that came from there.
managed::LivenessState* AsLivenessState(ScriptingReferenceWalk* walk)
{
    return reinterpret_cast<managed::LivenessState*>(walk);
}

// Answers the hooks by looking up the behaviour, script or manager afresh on each call. It has no
// data members, so one static object serves all callers.
class MonoScriptingBridge final : public ScriptingBridgeHooks
{
public:
    ScriptingClassPtr GetComponentClass(Component& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr ? behaviour->GetClass() : nullptr;
    }
    MonoScript* GetComponentScript(Component& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr ? behaviour->GetScript() : nullptr;
    }
    bool ComponentHasInstance(Component& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr && behaviour->GetInstance() != nullptr;
    }
    bool IsComponentBeingDestroyed(Component& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr && behaviour->IsDestroying();
    }
    void SetComponentScript(Component& component, MonoScript* script) override
    {
        if (MonoBehaviour* behaviour = AsBehaviour(component))
            behaviour->SetScript(script, nullptr);
    }
    void SetComponentScriptClass(Component& component, ScriptingClassPtr klass) override
    {
        if (MonoBehaviour* behaviour = AsBehaviour(component))
            behaviour->SetScriptClass(klass, nullptr);
    }
    void CopyScriptFrom(Component& clone, Component& source) override
    {
        MonoBehaviour* to = AsBehaviour(clone);
        MonoBehaviour* from = AsBehaviour(source);
        // Both sides must be script behaviours; otherwise the clone is left as it is.
        if (to != nullptr && from != nullptr)
            to->CopyScriptFrom(*from);
    }
    EngineString GetComponentScriptClassName(Component& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr ? behaviour->GetScriptClassName() : EngineString();
    }
    EngineString GetComponentScriptFullClassName(Component& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr ? behaviour->GetScriptFullClassName() : EngineString();
    }
    int GetScriptExecutionOrder(Object& object) override
    {
        // The parameter is a plain Object, so the class is tested here and not through
        // AsBehaviour. Other objects, and behaviours without a script, have order 0.
        if (!IsDerivedFromClassID(object.GetCachedClassID(), MonoBehaviour::kClassID))
            return 0;
        MonoScript* script = static_cast<MonoBehaviour&>(object).GetScript();
        return script != nullptr ? script->GetExecutionOrder() : 0;
    }

    MonoScript* FindScriptForClass(ScriptingClassPtr klass) override
    {
        // Without a manager the lookup reads as no script found, so callers cannot tell the two
        // cases apart.
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr ? manager->FindScriptForClass(klass) : nullptr;
    }
    MonoScript* FindScriptByClassName(const EngineString& name) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr ? manager->FindScriptByClassName(name.c_str()) : nullptr;
    }
    ScriptingClassPtr GetScriptClass(MonoScript* script) override
    {
        return script != nullptr ? script->GetClass() : nullptr;
    }
    int GetScriptStatus(MonoScript* script) override
    {
        // A null script gives the same status as a script whose class does not exist.
        return script != nullptr ? ScriptTypeToStatus(script->GetScriptType()) : kScriptStatusNotCompiled;
    }
    bool IsEditorScript(MonoScript* script) override { return script != nullptr && script->IsEditorScript(); }
    const char* GetScriptClassName(MonoScript* script) override
    {
        return script != nullptr ? script->GetScriptClassName().c_str() : "";
    }
    const char* GetScriptName(MonoScript* script) override { return script != nullptr ? script->GetName() : ""; }

    ScriptingClassPtr ClassIDToScriptingClass(int classID) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        return manager != nullptr ? manager->ClassIDToScriptingClass(classID) : nullptr;
    }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        return ScriptingClassIsSubclassOf(klass, base);
    }
    const char* GetClassName(ScriptingClassPtr klass) override { return GetScriptingClassName(klass); }
    const char* GetClassNamespace(ScriptingClassPtr klass) override { return GetScriptingClassNamespace(klass); }

    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        // The rule itself is evaluated by managed code. The method is missing when there is no
        // manager or when the manager has not found it, and both cases read as no such parent.
        ScriptingMethodPtr method =
            manager != nullptr ? manager->GetCommonClasses().getParentTypeDisallowingMultipleInclusion : nullptr;
        if (method == nullptr || klass == nullptr)
            return nullptr;
        // The class is passed as its managed type object and the answer comes back as one too, so
        // it has to be turned into a class again. A result that is not an object gives null.
        ScriptingInvocation invocation(method);
        invocation.arguments.AddObject(GetScriptingTypeObject(klass));
        managed::Value result = invocation.Invoke();
        return result.kind == managed::ValueKind::Object ? GetClassFromSystemType(result.object.Get()) : nullptr;
    }
    bool GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) override
    {
        // This reference keeps the array alive throughout the loop below. The cast gives null both
        // for a missing result and for an object that is not an array.
        managed::Ref<managed::Object> result = GetRequiredComponentTypes(klass);
        auto* array = dynamic_cast<managed::ArrayBase*>(result.Get());
        if (array == nullptr)
            return false;
        // An array that holds no references adds nothing but still counts as success, so true does
        // not mean that out has grown.
        if (array->HoldsReferences())
        {
            // Classes are appended in the array's order, and whatever out held before stays in it.
            for (int32_t i = 0; i < array->GetLength(); ++i)
                out.push_back(GetClassFromSystemType(array->GetObjectAt(i).Get()));
        }
        return true;
    }

    // The walk's state is the runtime's reachability walk; its filter the managed engine-object base.
    ScriptingReferenceWalk* BeginReferenceWalk(UInt32 capacityHint, ScriptingReferenceReport report, void* userData) override
    {
        // If the filter class is not found, no walk starts. The walk hooks below accept the
        // resulting null and do nothing, so callers need no test of their own.
        managed::Class* filter = ToManagedClass(ClassIDToScriptingClass(0));
        if (filter == nullptr)
            return nullptr;
        // A walk returned here belongs to the caller, who must pass it to EndReferenceWalk when
        // done. The report callback and userData are handed to the runtime and must stay valid for
        // as long as the walk runs.
        return reinterpret_cast<ScriptingReferenceWalk*>(managed::LivenessBegin(filter, capacityHint, report, userData));
    }
    void WalkReferencesFromStatics(ScriptingReferenceWalk* walk) override
    {
        if (walk != nullptr)
            managed::LivenessFromStatics(AsLivenessState(walk));
    }
    void WalkReferencesFromRoot(managed::Object* root, ScriptingReferenceWalk* walk) override
    {
        // A null root is skipped, so an object without a managed twin can be passed in unchecked.
        if (walk != nullptr && root != nullptr)
            managed::LivenessFromRoot(root, AsLivenessState(walk));
    }
    void EndReferenceWalk(ScriptingReferenceWalk* walk) override
    {
        if (walk != nullptr)
            managed::LivenessEnd(AsLivenessState(walk));
    }
    void FindTwinsHeldElsewhere(Object* const* candidates, int count, dynamic_array<int>& held) override
    {
        // What the candidates' twins hold of each other (a cycle of script
        // objects nothing else reaches) keeps none of them.
        std::unordered_map<managed::Object*, int32_t> fromCandidates;
        fromCandidates.reserve(static_cast<size_t>(count));
        // Every twin needs its entry before tracing starts, because the counter ignores objects
        // that are not in the map. A twin that is listed twice gets one entry, so its references
        // are traced once and not doubled.
        for (int i = 0; i < count; ++i)
            if (managed::Object* twin = candidates[i] != nullptr ? candidates[i]->GetCachedScriptingObject() : nullptr)
                fromCandidates.emplace(twin, 0);
        CandidateReferenceCounter counter(fromCandidates);
        // Classes without traced references are skipped, since their twins can hold no other
        // candidate.
        for (auto& [twin, references] : fromCandidates)
            if (const managed::Class* klass = twin->GetClass(); klass != nullptr && klass->HoldsTracedReferences())
                klass->Trace(twin, counter);
        // A twin is held when it has more references than the candidates account for. If A and B
        // refer only to each other, each has 1 counted here, and an unexplained count of 1 is not
        // greater, so neither is reported. If something else also refers to A, its count of 2 puts
        // A's index in held. B is still not reported, although A keeps it alive, so following such
        // links is up to the caller.
        for (int i = 0; i < count; ++i)
            if (managed::Object* twin = candidates[i] != nullptr ? candidates[i]->GetCachedScriptingObject() : nullptr)
                if (managed::GetUnexplainedReferenceCount(twin) > fromCandidates[twin])
                    held.push_back(i);
    }
    void GetComponentWalkRoots(Component& component, dynamic_array<managed::Object*>& out) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        if (behaviour == nullptr)
            return;
        // A behaviour without an instance adds no root here, but its coroutines are still looked
        // at.
        if (ScriptingObjectPtr instance = behaviour->GetInstance())
            out.push_back(instance);
        // Enumerators are roots of their own, because a suspended coroutine can hold objects in
        // its locals that no field of the instance refers to.
        for (Coroutine* coroutine = behaviour->GetFirstCoroutine(); coroutine != nullptr; coroutine = coroutine->GetNext())
            if (ScriptingObjectPtr enumerator = coroutine->GetEnumerator())
                out.push_back(enumerator);
    }
    SInt32 GetComponentScriptInstanceID(Component& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        // Components of other classes give 0.
        return behaviour != nullptr ? behaviour->GetScriptInstanceID() : 0;
    }
    SInt32 ResolveReportedReference(void* value, ReferenceRemapper& remapper) override
    {
        // The lowest bit of the reported pointer is a tag, which works only because objects lie at
        // even addresses. The value 0x1001 means the object at 0x1000 with the tag set, and 0x1000
        // means the same object without it. The bit must be masked off before the pointer is used.
        const uintptr_t word = reinterpret_cast<uintptr_t>(value);
        managed::Object* object = reinterpret_cast<managed::Object*>(word & ~uintptr_t(1));
        if ((word & 1) == 0)
            return GetInstanceIDFromScriptingObject(object);
        // Tagged: an instance of a class registered by GUIStyle.RegisterObjectForAssetGarbageCollection.
        auto* style = dynamic_cast<VelmoEngine::GUIStyle*>(object);
        // The references lie in the style's native data, so they are passed to the remapper from
        // there. A style without native data has nothing to remap.
        if (style != nullptr && style->m_Ptr != nullptr)
            GetScriptFieldNativeObjects().RemapReferences(ScriptNativeKind::kGUIStyle, style->m_Ptr, remapper);
        // A tagged object has no instance ID to report, even when its references have just been
        // remapped.
        return 0;
    }
    void WillUnloadScriptObject(Component& component) override
    {
        if (MonoBehaviour* behaviour = AsBehaviour(component))
            behaviour->WillUnloadScriptableObject();
    }

    void RaiseEngineException(const char* message) override
    {
        ::RaiseEngineException("%s", message != nullptr ? message : "");
    }
};
// Static storage is needed because the hooks keep only a pointer to this object after
// installation.
MonoScriptingBridge s_Bridge;
} // namespace

void InstallScriptingBridgeHooks()
{
    SetScriptingBridgeHooks(&s_Bridge);
}

void UninstallScriptingBridgeHooks()
{
    // Clears the hook pointer only; s_Bridge itself stays alive and can be installed again.
    SetScriptingBridgeHooks(nullptr);
}

/*
 * Gives an engine behaviour a managed script instance and drives that script's methods. Binding a
 * script first obtains the shared method table, then creates or adopts the instance; afterwards
 * the entries in m_Methods decide which update lists and which GUI and camera hooks the behaviour
 * joins. Joining the managers queues Main/Start, links the list nodes and then runs Awake and
 * OnEnable; Start runs from the delayed call or from the first update, whichever comes first. A
 * script call may destroy the behaviour it runs on, so the life-cycle methods hold an
 * InstanceGuard and test it before they touch a member again.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Internal/ScriptReport.h"

#include <string>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/StackTrace.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/HookSlot.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scene/BehaviourRun.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Internal/ScriptPropertyBinding.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "ScriptApi/Core/Object.h"

void InstallScriptingBridgeHooks();
void UninstallScriptingBridgeHooks();

namespace
{
constexpr float kDelayedStartDelay = -10.0f;
constexpr int kDelayedStartModes = 7;

// Constant initialisation makes the three slots usable before any dynamic initialiser in the
// program has run.
constinit HookSlot<MonoBehaviourCameraHooks> g_CameraHooks;
constinit HookSlot<MonoBehaviourGUIHooks> g_GUIHooks;
constinit HookSlot<MonoBehaviourAudioFilterHooks> g_AudioFilterHooks;

// Keeps the instance across a script call. Afterwards the behaviour is
// alive when the instance still carries its native pointer: a call that
// destroyed the behaviour cleared it, and `this` must not be touched then.
class InstanceGuard
{
public:
    explicit InstanceGuard(ScriptingObjectPtr instance) : m_Instance(instance) {}
    // A guard made from a null instance also answers false, so callers need no separate null test.
    bool Alive() const { return m_Instance.Get() != nullptr && GetCachedPtrFromScriptingObject(m_Instance.Get()) != nullptr; }

private:
    // A counted reference: it keeps the instance readable after a destroyed behaviour has dropped
    // its own handle to it.
    managed::Ref<managed::Object> m_Instance;
};

// OnDisable, then (unless it destroyed the behaviour) OnDisableINTERNAL.
void CallDisableMethods(MonoBehaviour& behaviour, const InstanceGuard& guard)
{
    if (ScriptingMethodPtr onDisable = behaviour.GetMethod(kMethodOnDisable))
        behaviour.CallMethodInactive(onDisable);
    // The next lookup reads the behaviour's method table, so the test has to come before it and
    // not just before the call.
    if (!guard.Alive())
        return;
    if (ScriptingMethodPtr onDisableInternal = behaviour.GetMethod(kMethodOnDisableInternal))
        behaviour.CallMethodInactive(onDisableInternal);
}

// A parameterless call on the instance, the exception logged with the behaviour as context.
[[gnu::always_inline]] inline bool InvokeOnInstance(ScriptingMethodPtr method, ScriptingObjectPtr instance)
{
    ScriptCallScope scope;
    ScriptingExceptionRef exception;
    // The direct entry called here, not through InvokeScriptingMethod: no result to make and drop.
    if (method->fastCallEntry != nullptr)
        method->fastCallEntry(instance, &exception);
    else
        InvokeScriptingMethod(*method, instance, {}, &exception);
    if (exception.Get() == nullptr)
        return true;
    // The instance is kept until the scope ends; the behaviour may be gone (the context is then null).
    LogScriptingException(exception, GetCachedPtrFromScriptingObject(instance), nullptr);
    return false;
}

// Finds the script asset for an ID through the thread-safe lookup, because binding also happens
// during a read on the loading thread. ID 0, an ID that resolves to nothing and an ID of an object
// of another class all give null.
MonoScript* ResolveScriptAnyThread(SInt32 instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = FindOrLoadObjectThreadSafe(instanceID);
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), MonoScript::kClassID))
        return nullptr;
    return static_cast<MonoScript*>(object);
}
} // namespace

void SetMonoBehaviourCameraHooks(MonoBehaviourCameraHooks* hooks) { g_CameraHooks.Set(hooks); }
MonoBehaviourCameraHooks& GetMonoBehaviourCameraHooks() { return g_CameraHooks.Get(); }
void SetMonoBehaviourGUIHooks(MonoBehaviourGUIHooks* hooks) { g_GUIHooks.Set(hooks); }
MonoBehaviourGUIHooks& GetMonoBehaviourGUIHooks() { return g_GUIHooks.Get(); }
void SetMonoBehaviourAudioFilterHooks(MonoBehaviourAudioFilterHooks* hooks) { g_AudioFilterHooks.Set(hooks); }
MonoBehaviourAudioFilterHooks& GetMonoBehaviourAudioFilterHooks() { return g_AudioFilterHooks.Get(); }

// Each update node carries the run function for its own method index, so a list can hand a whole
// run of behaviours to RunUpdateMethods. The GUI and render-object nodes carry none, as they go to
// the hooks.
MonoBehaviour::MonoBehaviour(MemLabelId label, int mode)
    : Behaviour(label, mode), m_UpdateNode(this, &RunUpdateMethods<kMethodUpdate>),
      m_FixedUpdateNode(this, &RunUpdateMethods<kMethodFixedUpdate>),
      m_LateUpdateNode(this, &RunUpdateMethods<kMethodLateUpdate>), m_GUINode(this),
      m_RenderObjectNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    {
        // The inner block limits the registry lock to the managed instance and the coroutines; the
        // hook calls and list removals below run without it.
        ObjectRegistryLock lock;
        ReleaseScriptInstance();
        // The instance ID is gone by now, so pending continuations cannot be
        // cancelled by object: stopping drops their owner, and their clean-ups
        // release the records later without touching this behaviour.
        while (!m_Coroutines.IsEmpty())
            Coroutine::Stop(m_Coroutines.Front()->GetOwner());
    }
    // Still null when no GUI state was made for this behaviour; the hook is then not called.
    if (m_ObjectGUIState != nullptr)
        g_GUIHooks.Get().DestroyObjectGUIState(m_ObjectGUIState);
    m_ObjectGUIState = nullptr;
    if (m_AudioCustomFilter != nullptr)
        g_AudioFilterHooks.Get().DestroyAudioCustomFilter(m_AudioCustomFilter);
    m_AudioCustomFilter = nullptr;
    // The nodes are members, so a list still linking one after this point would walk into freed
    // memory.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

// --- Class ------------------------------------------------------------------------

void MonoBehaviour::InitializeClass()
{
    // The pair is registered for all messages at once; which ones a given script accepts is
    // decided per receiver by CanHandleMessage.
    RegisterAllMessagesHandler(kClassID, &MonoBehaviour::HandleEngineMessage, &MonoBehaviour::CanHandleMessage);
    InitializeMonoBehaviourAnimationBinding();
    InstallScriptingBridgeHooks();
}

void MonoBehaviour::CleanupClass()
{
    CleanupMonoBehaviourAnimationBinding();
    UninstallScriptingBridgeHooks();
}

// --- Names ---------------------------------------------------------------------------

const char* MonoBehaviour::GetName() const
{
    if (GameObject* gameObject = GetGameObject())
        return gameObject->GetName();
    return m_Name.c_str();
}

// On an attached behaviour this renames the game object and leaves m_Name as it was. A null name
// becomes an empty string only in the detached case; otherwise it is passed on as it is.
void MonoBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// --- State queries ---------------------------------------------------------------------

bool MonoBehaviour::IsInstanceAlive() const
{
    ScriptingObjectPtr instance = GetInstance();
    // Comparing with this also rejects an instance bound to another object. The test reads a
    // member, so it needs a live behaviour; after a call that may have destroyed it, use
    // InstanceGuard, which works from the instance alone.
    return instance != nullptr && GetCachedPtrFromScriptingObject(instance) == this;
}

bool MonoBehaviour::IsGameObjectActive() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoBehaviour::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : -1;
}

MonoScript* MonoBehaviour::GetScript() const
{
    return m_Script.Dereference();
}

ScriptingClassPtr MonoBehaviour::CheckScriptClass()
{
    // Null covers two cases: no cache entry at all, and an entry that was built without a class.
    if (ScriptingClassPtr klass = GetClass())
        return klass;
    ReportScriptMessage("The referenced script on this Behaviour is missing!", kLogModeWarning, this);
    return nullptr;
}

EngineString MonoBehaviour::GetScriptClassName() const
{
    if (MonoScript* script = GetScript())
        return script->GetScriptClassName();
    // Reached when a class was bound without a script asset, as SetScriptClass does for a class
    // that has none.
    if (ScriptingClassPtr klass = GetClass())
        return GetScriptingClassName(klass);
    return EngineString();
}

EngineString MonoBehaviour::GetScriptFullClassName() const
{
    if (MonoScript* script = GetScript())
        return script->GetScriptFullClassName();
    if (ScriptingClassPtr klass = GetClass())
    {
        // A class Door in namespace Game gives "Game.Door"; without a namespace the result is just
        // "Door", with no leading dot.
        const std::string nameSpace = GetScriptingClassNamespace(klass);
        if (nameSpace.empty())
            return GetScriptingClassName(klass);
        return nameSpace + "." + GetScriptingClassName(klass);
    }
    return EngineString();
}

int MonoBehaviour::GetCoroutineCount() const
{
    return static_cast<int>(m_Coroutines.Count());
}

// --- Calls -------------------------------------------------------------------------------

bool MonoBehaviour::CallMethodInactive(ScriptingMethodPtr method)
{
    // Calls without asking whether the game object is active or the behaviour enabled, which
    // Awake, OnDisable and OnDestroy need. False means either that Check refused the call or that
    // the method raised, so CallAwake treats both as a failure.
    ScriptingInvocation invocation(method);
    invocation.object = GetInstance();
    // The context is an ID and not a pointer, so nothing dangles if the call destroys this
    // behaviour before an exception is logged.
    invocation.logContextInstanceID = GetInstanceID();
    invocation.classContext = GetClass();
    if (method != nullptr)
        invocation.arguments.AdjustArgumentsToMatchMethod(*method);
    if (!invocation.Check())
        return false;
    ScriptingExceptionRef exception;
    invocation.Invoke(&exception);
    return exception.Get() == nullptr;
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr klass = GetClass();
    if (manager == nullptr || klass == nullptr || GetInstance() == nullptr)
        return false;
    ScriptingMethodPtr method;
    {
        // The mutex covers the registry lookup only. It is released before the call below, so
        // script code does not run while the cache is locked.
        MutexLock lock(GetScriptingCacheMutex());
        method = manager->GetScriptingMethodRegistry().GetMethod(
            klass, name, kScriptingMethodInstanceOnly | kScriptingMethodNoParameters);
    }
    if (method == nullptr)
        return false;
    return CallMethodInactive(method);
}

void MonoBehaviour::EnsureStart()
{
    if (m_DidStart)
        return;
    // Set before any script code runs: a nested call returns at the test above, and a Start that
    // raises is not tried again.
    m_DidStart = 1;
    InstanceGuard guard(GetInstance());
    if (ScriptingMethodPtr main = GetMethod(kMethodCoroutineMain))
    {
        InvokeMethodOrStartCoroutine(main, nullptr);
        // Main may have destroyed the behaviour, and looking up Start would then read a freed
        // member.
        if (!guard.Alive())
            return;
    }
    if (ScriptingMethodPtr start = GetMethod(kMethodCoroutineStart))
        InvokeMethodOrStartCoroutine(start, nullptr);
}

void MonoBehaviour::CallDelayedStart(Object* object, void*)
{
    // The callback receives a plain Object, so the class test is what makes the cast below valid.
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), kClassID))
        return;
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
    // Without an instance m_DidStart stays 0, so Start can still run once a script has been bound.
    if (behaviour.GetInstance() != nullptr)
        behaviour.EnsureStart();
}

// Inlined into the three update calls: from an update list the steady case is
// then one call into the direct entry.
[[gnu::always_inline]] inline void MonoBehaviour::CallUpdateMethod(int index)
{
    // With an instance present the method table is read without a null test: CreateScriptInstance
    // sets m_Methods before it binds an instance, and ReleaseScriptInstance clears both.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_DidStart) [[unlikely]]
    {
        InstanceGuard guard(instance);
        EnsureStart();
        if (!guard.Alive())
            return;
    }
    else if (IsAddedToManager())
    {
        // Steady state. A behaviour is in its update lists exactly while it is
        // enabled on an active game object: Behaviour keeps that flag current
        // and leaves the lists when the game object leaves the active state,
        // so the flag answers for the game object without reading it.
        if (ScriptingMethodPtr method = m_Methods[index])
            InvokeOnInstance(method, instance);
        return;
    }
    // Reached right after Start has run, or when the behaviour is not in the managers. Start may
    // have deactivated the game object, so its state is asked for directly here instead of relying
    // on the flag.
    ScriptingMethodPtr method = m_Methods[index];
    if (method == nullptr || !IsGameObjectActive())
        return;
    InvokeOnInstance(method, instance);
}

// A run of behaviours in an update list: one call scope for the run (an
// instance freed in it is released once the run is over) and one managed
// frame, renamed per call, for the steady-state calls through the bare entry.
// Anything else takes the full path, with the frame popped first. A
// steady-state call is recorded (instance and method), so that while nothing
// changes the walk hands it back without the behaviour being read.
template<int Index>
void MonoBehaviour::RunUpdateMethods(Behaviour& first, BehaviourRun& run)
{
    ScriptCallScope scope;
    managed::RunFrameScope frame;
    for (Behaviour* behaviour = &first; behaviour != nullptr; behaviour = run.Next())
    {
        ScriptingObjectPtr instance;
        ScriptingMethodPtr method;
        if (const BehaviourRun::Entry* recorded = run.GetRecorded()) [[likely]]
        {
            // The casts undo the untyped and const storage of an entry; they match because the
            // pair was stored by the Record call below.
            instance = static_cast<ScriptingObjectPtr>(recorded->object);
            method = const_cast<ScriptingMethodPtr>(static_cast<const ScriptingMethod*>(recorded->method));
        }
        else
        {
            MonoBehaviour& self = static_cast<MonoBehaviour&>(*behaviour);
            instance = self.GetInstance();
            method = self.m_Methods != nullptr ? self.m_Methods[Index] : nullptr;
            // One missing condition is enough for the full path. A behaviour whose Start is still
            // pending goes there on its first update, and can be recorded on a later walk, when
            // m_DidStart is set.
            if (instance == nullptr || !self.m_DidStart || !self.IsAddedToManager() || method == nullptr ||
                method->bareEntry == nullptr) [[unlikely]]
            {
                frame.Leave();
                self.CallUpdateMethod(Index);
                continue;
            }
            // Recorded before the call, while the behaviour is certain to exist; the script may
            // destroy it.
            run.Record({instance, method});
        }
        // A fresh holder for each behaviour, so an exception in one script is logged and the rest
        // of the run still gets its update.
        ScriptingExceptionRef exception;
        frame.Enter(method->frameMethod);
        method->bareEntry(instance, &exception);
        if (exception.Get() != nullptr) [[unlikely]]
        {
            // The frame is popped before logging; the Enter of the next steady-state call sets it
            // up again.
            frame.Leave();
            // The instance is kept by the scope; the behaviour may be gone (the context is then null).
            LogScriptingException(exception, GetCachedPtrFromScriptingObject(instance), nullptr);
        }
    }
}

void MonoBehaviour::Update() { CallUpdateMethod(kMethodUpdate); }
void MonoBehaviour::LateUpdate() { CallUpdateMethod(kMethodLateUpdate); }
void MonoBehaviour::FixedUpdate() { CallUpdateMethod(kMethodFixedUpdate); }

void MonoBehaviour::CallAwake()
{
    // Set even when the script has no Awake, because RemoveFromManager and WillDestroy use this
    // flag to decide whether OnDisable and OnDestroy are due. Setting it before the call also
    // keeps a nested path from running Awake twice.
    m_DidAwake = 1;
    ScriptingMethodPtr awake = GetMethod(kMethodAwake);
    if (awake == nullptr)
        return;
    InstanceGuard guard(GetInstance());
    const bool ok = CallMethodInactive(awake);
    // A failed Awake disables the behaviour. AddToManager then sees GetEnabled() false and leaves
    // out OnEnable and the filters.
    if (!ok && guard.Alive())
        SetEnabled(false);
}

// --- Managers ------------------------------------------------------------------------------

void MonoBehaviour::AddToManagerLists()
{
    // A behaviour without a script asset gets order 0. Only methods the script has lead to a list
    // entry, so a script with just Update is linked in one list and costs nothing in the others.
    MonoScript* script = GetScript();
    const int executionOrder = script != nullptr ? script->GetExecutionOrder() : 0;
    if (GetMethod(kMethodUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    if (GetMethod(kMethodFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    if (GetMethod(kMethodLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
    if (GetMethod(kMethodOnRenderObject) != nullptr)
        g_CameraHooks.Get().AppendToRenderObjectList(m_RenderObjectNode);
    if (GetMethod(kMethodOnGUI) != nullptr)
        g_GUIHooks.Get().AddToGUIList(m_GUINode);
}

void MonoBehaviour::AddToManager()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (GetMethod(kMethodCoroutineStart) != nullptr || GetMethod(kMethodCoroutineMain) != nullptr)
    {
        // Queued before Awake. If an update comes first, CallUpdateMethod runs Start itself and
        // the delayed call then finds m_DidStart set. RemoveFromManager cancels the request.
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CallDelayed(&MonoBehaviour::CallDelayedStart, this, kDelayedStartDelay, nullptr, 0.0f, nullptr,
                                 kDelayedStartModes);
    }
    // Joined before Awake and OnEnable: if either leads to RemoveFromManager, the nodes are
    // already there to unlink. Joining afterwards would put back a behaviour that had just been
    // taken out.
    AddToManagerLists();

    InstanceGuard guard(instance);
    if (!m_DidAwake)
    {
        CallAwake();
        // The order of the two tests matters, since GetEnabled reads the behaviour and is valid
        // only while it is alive.
        if (!guard.Alive() || !GetEnabled())
            return;
    }
    if (ScriptingMethodPtr onEnable = GetMethod(kMethodOnEnable))
    {
        // On an inactive game object OnEnable is skipped, but the filters below are still added.
        if (IsGameObjectActive())
        {
            InvokeOnInstance(onEnable, instance);
            if (!guard.Alive() || !GetEnabled())
                return;
        }
    }
    AddImageAndAudioFilters();
}

void MonoBehaviour::AddImageAndAudioFilters()
{
    if (GetMethod(kMethodOnRenderImage) != nullptr)
    {
        GameObject* gameObject = GetGameObject();
        Component* camera = gameObject != nullptr ? gameObject->QueryComponent(kCameraClassID) : nullptr;
        // OnRenderImage takes effect only with a camera on the same game object; without one
        // nothing is registered.
        if (camera != nullptr)
        {
            // Without a scripting manager, or when an attribute class was not found, the matching
            // flag is simply false and the filter is still added.
            const CommonScriptingClasses* common =
                GetScriptingManagerPtr() != nullptr ? &GetScriptingManagerPtr()->GetCommonClasses() : nullptr;
            ScriptingMethodPtr method = GetMethod(kMethodOnRenderImage);
            const bool toLDR = common != nullptr && common->imageEffectTransformsToLDR != nullptr &&
                               ScriptingMethodHasAttribute(method, common->imageEffectTransformsToLDR);
            const bool opaque = common != nullptr && common->imageEffectOpaque != nullptr &&
                                ScriptingMethodHasAttribute(method, common->imageEffectOpaque);
            g_CameraHooks.Get().AddImageFilter(*camera, *this, &MonoBehaviour::CallOnRenderImage, toLDR, opaque);
        }
    }
    SetAudioFilterBypass(false);
}

void MonoBehaviour::RemoveFromManager()
{
    // Unlinked before the instance test and before OnDisable, so the lists drop the behaviour even
    // when it has no instance, and script code in OnDisable runs with it already out.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();

    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Done before OnDisable, which may destroy the behaviour; the callback and behaviour passed
    // here must be the same ones AddImageAndAudioFilters registered.
    if (GetMethod(kMethodOnRenderImage) != nullptr)
    {
        GameObject* gameObject = GetGameObject();
        if (Component* camera = gameObject != nullptr ? gameObject->QueryComponent(kCameraClassID) : nullptr)
            g_CameraHooks.Get().RemoveImageFilter(*camera, *this, &MonoBehaviour::CallOnRenderImage);
    }
    InstanceGuard guard(instance);
    // A behaviour that did not reach Awake gets no OnDisable. The guard can be dead from the
    // start, when the instance's native pointer was cleared earlier.
    if (guard.Alive() && m_DidAwake)
        CallDisableMethods(*this, guard);
    if (!guard.Alive())
        return;
    if (GetMethod(kMethodCoroutineStart) != nullptr || GetMethod(kMethodCoroutineMain) != nullptr)
    {
        if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
            delayed->CancelCallDelayed(this, &MonoBehaviour::CallDelayedStart, nullptr, nullptr);
    }
    SetAudioFilterBypass(true);
}

// --- Loading and destruction ------------------------------------------------------------------

void MonoBehaviour::PostLoad(int mode)
{
    // The messages a component supports depend on its script, so the game object's combined set is
    // refreshed once the script has been bound.
    if (GameObject* gameObject = GetGameObject())
        gameObject->UpdateSupportedMessages();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
    {
        Behaviour::PostLoad(mode);
        return;
    }
    InstanceGuard guard(instance);
    const bool active = IsGameObjectActive();
    // The 0x10 bit asks for the animation callback. ResetAndPostLoadCreated passes 4, and 4 & 0x10
    // is 0, so a newly created object skips this step.
    if ((mode & 0x10) != 0 && active)
    {
        if (ScriptingMethodPtr applied = GetMethod(kMethodOnDidApplyAnimationProperties))
        {
            InvokeOnInstance(applied, instance);
            if (!guard.Alive())
                return;
        }
    }
    // Awake is not called here for an enabled behaviour on an active game object: AddToManager
    // runs it, together with OnEnable.
    if (GetEnabled() && active)
    {
        Behaviour::PostLoad(mode);
        return;
    }
    if (!m_DidAwake)
    {
        // What remains are disabled behaviours on an active game object, which get Awake alone,
        // and scriptable objects, which have no game object and get Awake and OnEnable here.
        // Anything on an inactive game object waits, with m_DidAwake still 0, for AddToManager.
        const bool scriptableObject = GetScriptType() == kScriptTypeScriptableObjectDerived;
        if (active || scriptableObject)
        {
            CallAwake();
            if (!guard.Alive())
                return;
            if (scriptableObject)
            {
                if (ScriptingMethodPtr onEnable = GetMethod(kMethodOnEnable))
                {
                    CallMethodInactive(onEnable);
                    if (!guard.Alive())
                        return;
                }
            }
        }
    }
    Behaviour::PostLoad(mode);
}

void MonoBehaviour::WillDestroy()
{
    if (m_Destroying)
    {
        ReportScriptMessage("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
               kLogModeError, nullptr);
        return;
    }
    // Set before OnDisable and OnDestroy run, so a nested destroy from inside them ends in the
    // error above instead of recursing.
    m_Destroying = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || !m_DidAwake)
        return;
    InstanceGuard guard(instance);
    // Scriptable objects received OnEnable from PostLoad, so its counterpart is called here;
    // components get OnDisable from RemoveFromManager.
    if (GetScriptType() == kScriptTypeScriptableObjectDerived)
        CallDisableMethods(*this, guard);
    if (guard.Alive())
    {
        if (ScriptingMethodPtr onDestroy = GetMethod(kMethodOnDestroy))
            CallMethodInactive(onDestroy);
    }
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    ScriptingObjectPtr instance = GetInstance();
    // With no instance or no script asset there is nothing to call and the answer is also true, so
    // true alone does not prove that an instance exists.
    if (instance == nullptr || GetScript() == nullptr)
        return true;
    InstanceGuard guard(instance);
    if (GetScriptType() == kScriptTypeScriptableObjectDerived)
        CallDisableMethods(*this, guard);
    return guard.Alive();
}

void MonoBehaviour::Deactivate(int deactivationMode)
{
    if (deactivationMode != 1)
        StopAllCoroutines();
    Behaviour::Deactivate(deactivationMode);
}

void ResetAndPostLoadCreated(Object& object)
{
    object.Reset();
    object.ContextualReset();
    // Comes last because it can run Awake, which then sees the values left by the two resets.
    object.PostLoad(4);
}

// --- Script binding --------------------------------------------------------------------------------

void MonoBehaviour::SetScript(SInt32 scriptInstanceID, ScriptingObjectPtr existingInstance)
{
    // With an unchanged ID nothing is rebound and existingInstance is ignored; the only effect is
    // a warning when the class is missing.
    if (scriptInstanceID == m_Script.GetInstanceID())
    {
        CheckScriptClass();
        return;
    }
    // Stored before recreating, because RebuildMethodCache looks the script up again through
    // m_Script. The ID is kept even when it resolves to no script.
    m_Script.SetInstanceID(scriptInstanceID);
    MonoScript* script = ResolveScriptAnyThread(scriptInstanceID);
    RecreateScriptInstance(script != nullptr ? script->GetClass() : nullptr, existingInstance);
}

void MonoBehaviour::SetScript(MonoScript* script, ScriptingObjectPtr existingInstance)
{
    SetScript(script != nullptr ? script->GetInstanceID() : 0, existingInstance);
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    // A null class leaves the current binding in place.
    if (klass == nullptr)
    {
        CheckScriptClass();
        return;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr ? manager->FindScriptForClass(klass) : nullptr;
    if (script == nullptr)
    {
        RecreateScriptInstance(klass, existingInstance);
        return;
    }
    const int type = script->GetScriptType();
    const std::string className = GetScriptingClassName(klass);
    if (type != kScriptTypeMonoBehaviourDerived && type != kScriptTypeScriptableObjectDerived)
    {
        ReportScriptMessage("Instance of " + className + " couldn't be created. The the script class needs to derive from ScriptableObject.",
               kLogModeError, this);
        RecreateScriptInstance(klass, existingInstance);
        return;
    }
    if (script->GetClass() != nullptr)
    {
        // Going through the asset stores its ID in m_Script as well, which binding by class alone
        // does not do.
        SetScript(script, existingInstance);
        return;
    }
    ReportScriptMessage("Instance of " + className + " couldn't be created. All script needs to successfully compile first!",
           kLogModeError, this);
    RecreateScriptInstance(klass, existingInstance);
}

void MonoBehaviour::CopyScriptFrom(MonoBehaviour& other)
{
    // The asset is preferred so that its ID is copied too; only a behaviour bound by class alone
    // is copied by class. The copy gets an instance of its own.
    if (MonoScript* script = other.GetScript())
        SetScript(script, nullptr);
    else
        SetScriptClass(other.GetClass(), nullptr);
}

void MonoBehaviour::RecreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    const bool wasAdded = IsAddedToManager();
    // Removal must come before the old table goes: RemoveFromManager looks up OnDisable and the
    // filter methods in it. Adding again afterwards picks lists by the new script's methods.
    if (wasAdded)
        RemoveFromManager();
    CreateScriptInstance(klass, existingInstance);
    if (wasAdded)
        AddToManager();
}

void MonoBehaviour::ReleaseScriptInstance()
{
    if (ScriptingObjectPtr instance = GetInstance())
    {
        // Clearing the ID too makes the old instance read as destroyed.
        if (auto* engineObject = dynamic_cast<VelmoEngine::Object*>(instance))
        {
            // Script code may still hold references to the old instance, so it can live on after
            // this behaviour has let go of it.
            engineObject->m_InstanceID = 0;
            engineObject->m_CachedPtr = nullptr;
        }
        SetCachedScriptingObject(nullptr);
    }
    // The table belongs to the cache entry, so the pointer is cleared before the entry is released
    // below.
    m_Methods = nullptr;
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void MonoBehaviour::RebuildMethodCache(ScriptingClassPtr klass)
{
    // An entry already held is kept, so a change of script has to go through ReleaseScriptInstance
    // first.
    if (m_ScriptCache != nullptr)
        return;
    bool editorScript = false;
    if (MonoScript* script = ResolveScriptAnyThread(m_Script.GetInstanceID()))
    {
        // The asset's class replaces the one passed in, which therefore counts only while m_Script
        // resolves to no script.
        klass = script->GetClass();
        editorScript = script->IsEditorScript();
    }
    MonoScriptCache* cache = BuildScriptMethodCache(klass, editorScript, this);
    // Balanced by the Release in ReleaseScriptInstance. The entry is used without a null test,
    // here and in CreateScriptInstance, so BuildScriptMethodCache has to return one even for a
    // null class.
    cache->Retain();
    m_ScriptCache = cache;
}

void MonoBehaviour::CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance)
{
    // The existing instance may be held only by this behaviour's handle.
    managed::Ref<managed::Object> keepExisting(existingInstance);
    ReleaseScriptInstance();
    RebuildMethodCache(klass);
    const int type = m_ScriptCache->GetScriptType();
    // For any other type m_Methods and the instance stay null, so GetMethod answers null
    // throughout and the behaviour joins no list. The cache entry remains and still answers
    // GetScriptType.
    if (type != kScriptTypeMonoBehaviourDerived && type != kScriptTypeScriptableObjectDerived)
    {
        EngineString name = GetScriptFullClassName();
        ReportScriptMessage(GetScriptTypeMessage(type, name.c_str()).c_str(), kLogModeWarning, this);
        return;
    }
    m_Methods = m_ScriptCache->GetMethods();
    if (existingInstance != nullptr)
    {
        BindScriptingObject(existingInstance, this);
        return;
    }
    managed::Ref<managed::Object> instance = ScriptingInstantiateObject(m_ScriptCache->GetClass());
    if (instance.Get() == nullptr)
    {
        ReportScriptMessage("The script behaviour '" + std::string(GetScriptFullClassName().c_str()) + "' could not be instantiated!",
               kLogModeWarning, this);
        return;
    }
    // Bound before the constructor runs, so constructor code that uses the engine object already
    // finds this behaviour behind it.
    BindScriptingObject(instance.Get(), this);
    ScriptingExceptionRef exception;
    InvokeDefaultConstructor(instance.Get(), &exception);
    // A constructor that raises is only logged; the instance stays bound and in use.
    if (exception.Get() != nullptr)
        LogScriptingException(exception, this, nullptr);
}

managed::Ref<managed::Object> GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    ScriptingMethodPtr method = manager->GetCommonClasses().getRequiredComponents;
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetScriptingTypeObject(klass));
    managed::Value result = invocation.Invoke();
    // Any result that is not an object is reported as null, the same answer as for a missing
    // manager, class or helper method.
    return result.kind == managed::ValueKind::Object ? result.object : nullptr;
}

IMPLEMENT_OBJECT_CLASS(MonoBehaviour)

#pragma once
// MonoBehaviour (class 114): the component that carries a script. It refers
// to a script asset (MonoScript), creates one managed instance of the
// script's class as its managed twin, shares the per-class method table
// (MonoScriptCache) and calls the script's methods in the frame: Awake,
// OnEnable, Main/Start, Update, LateUpdate, FixedUpdate, OnGUI,
// OnRenderObject, OnRenderImage, OnAudioFilterRead, OnDisable, OnDestroy and
// the engine messages the script declares. It owns the script's coroutines
// (Coroutine.h). Scriptable-object scripts use the same class without a
// game object and get a reduced life cycle.
// Main thread, except the read transfer, which may run on the loading
// thread and then builds the method cache and the managed instance there.
#include "Platform/Managed/Value.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoScript;
class MonoScriptCache;
class Coroutine;
struct MessageData;

// Callback an image filter registers with a camera.
typedef void (*ImageFilterCallback)(Object* behaviour, Object* source, Object* destination);

// What the script component calls in the modules that come later, one
// interface per providing module, each implemented by that module and
// installed in its own slot. Each default does nothing and answers null, 0 or
// none. Install at start-up (null: the defaults); the caller keeps the object
// alive. Main thread.

// Cameras.
class MonoBehaviourCameraHooks
{
public:
    // Camera manager: append the node to the render-object list (unlinking it first).
    virtual void AppendToRenderObjectList(BehaviourListNode& node) {}
    // Camera image filters on a camera component (class 20).
    virtual void AddImageFilter(Component& camera, Object& behaviour, ImageFilterCallback callback,
                                bool transformsToLDR, bool opaque) {}
    virtual void RemoveImageFilter(Component& camera, Object& behaviour, ImageFilterCallback callback) {}

protected:
    MonoBehaviourCameraHooks() = default;
    ~MonoBehaviourCameraHooks() = default;
};
void SetMonoBehaviourCameraHooks(MonoBehaviourCameraHooks* hooks);
MonoBehaviourCameraHooks& GetMonoBehaviourCameraHooks();

// The GUI.
class MonoBehaviourGUIHooks
{
public:
    // GUI event dispatcher: append the node to its OnGUI list.
    virtual void AddToGUIList(BehaviourListNode& node) {}
    // Per-behaviour GUI state, made on first DoGUI, deleted with the behaviour.
    virtual void* CreateObjectGUIState() { return nullptr; }
    virtual void DestroyObjectGUIState(void* state) {}
    // Begin the on-screen clip and make the object state current / restore
    // it and end the clip / after an exception: clear the clip stack, restore.
    virtual void BeginOnGUI(void* objectGUIState) {}
    virtual void EndOnGUI() {}
    virtual void EndOnGUIThroughException() {}
    // Type of the current GUI event (12: used).
    virtual int GetCurrentEventType() { return 0; }

protected:
    MonoBehaviourGUIHooks() = default;
    ~MonoBehaviourGUIHooks() = default;
};
void SetMonoBehaviourGUIHooks(MonoBehaviourGUIHooks* hooks);
MonoBehaviourGUIHooks& GetMonoBehaviourGUIHooks();

// Audio: the custom filter feeding OnAudioFilterRead and its unit.
class MonoBehaviourAudioFilterHooks
{
public:
    virtual void* CreateAudioCustomFilter(Object& behaviour) { return nullptr; }
    virtual void DestroyAudioCustomFilter(void* filter) {}
    virtual void* GetFilterDSP(void* filter) { return nullptr; }         // created on demand
    virtual void* GetExistingFilterDSP(void* filter) { return nullptr; } // never created
    virtual void SetDSPBypass(void* unit, bool bypass) {}

protected:
    MonoBehaviourAudioFilterHooks() = default;
    ~MonoBehaviourAudioFilterHooks() = default;
};
void SetMonoBehaviourAudioFilterHooks(MonoBehaviourAudioFilterHooks* hooks);
MonoBehaviourAudioFilterHooks& GetMonoBehaviourAudioFilterHooks();

class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, kMonoBehaviourClassID)
public:
    MonoBehaviour(MemLabelId label, int mode);
    // Under the registry lock: releases the managed instance and stops the
    // coroutines; then frees the GUI state and the audio filter.
    ~MonoBehaviour() override;

    // --- Life cycle (scene runtime, loaders) ----------------------------------
    void PostLoad(int mode) override;
    void ContextualReset() override {}
    // The game object's name when attached, else m_Name.
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool HasPerInstanceTypeTree() const override { return true; }
    UInt32 GetSupportedMessages() override;
    void WillDestroy() override;
    // Every kind but 1 stops all coroutines first.
    void Deactivate(int deactivationMode) override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // GUI event dispatcher: one OnGUI pass (layoutMode 1 layout, 0 event);
    // true when the current event was used.
    virtual bool DoGUI(int layoutMode, int skinMode);

    // Ensures Start, then calls the method at index when the game object is active.
    void CallUpdateMethod(int index);
    // The update lists' run function for the method at index (BehaviourRunFunction).
    template<int Index> static void RunUpdateMethods(Behaviour& first, BehaviourRun& run);
    // The delayed-call callback that runs Main/Start (userData unused).
    static void CallDelayedStart(Object* behaviour, void* userData);
    // Unused-asset collection: OnDisable of a scriptable-object script;
    // true when the managed instance is still alive afterwards.
    bool WillUnloadScriptableObject();

    // --- Script binding --------------------------------------------------------
    // Same ID: CheckScriptClass only; else stores it and recreates the
    // instance for the script's class. existingInstance is bound instead of
    // creating one (no constructor runs).
    void SetScript(SInt32 scriptInstanceID, ScriptingObjectPtr existingInstance = nullptr);
    void SetScript(MonoScript* script, ScriptingObjectPtr existingInstance = nullptr);
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance = nullptr);
    void CopyScriptFrom(MonoBehaviour& other);
    void RecreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance);
    // The class, or null with "The referenced script on this Behaviour is missing!".
    ScriptingClassPtr CheckScriptClass();
    ScriptingClassPtr GetClass() const;
    // The cache entry's script type, -1 without one.
    int GetScriptType() const;
    EngineString GetScriptClassName() const;
    EngineString GetScriptFullClassName() const;
    SInt32 GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    // The script asset (loaded on demand), or null.
    MonoScript* GetScript() const;

    // The managed instance (the cached twin), or null.
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptingObject(); }
    // The instance exists and still refers to this behaviour (a script call
    // did not destroy it).
    bool IsInstanceAlive() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // The method at a table index, or null.
    ScriptingMethodPtr GetMethod(int index) const { return m_Methods != nullptr ? m_Methods[index] : nullptr; }

    // --- Calls --------------------------------------------------------------------
    // A parameterless method on the instance, exceptions logged with this
    // behaviour as context; false when it raised.
    bool CallMethodInactive(ScriptingMethodPtr method);
    // A parameterless instance method of that name in the class or its bases; false when none.
    bool CallMethodByName(const char* name);

    // --- Calls by name and messages (MonoBehaviourMessages.cpp) ------------------
    // The method of that name in the class's name map, or null.
    ScriptingMethodPtr FindMethod(const char* name) const;
    // Calls the method with the argument (null: none); a returned enumerator
    // becomes a coroutine, which is returned. Exceptions are logged.
    Coroutine* InvokeMethodOrStartCoroutine(ScriptingMethodPtr method, const managed::Value* argument);
    // Calls a method of 0 or 1 parameters, converting the argument to the
    // parameter's type; wrong counts are reported and answer None.
    managed::Value InvokeMethodWithArgument(ScriptingMethodPtr method, const managed::Value* argument,
                                            ScriptingExceptionRef* exceptionOut);
    // The general message handler pair of class 114.
    static void HandleEngineMessage(Object& receiver, int messageID, MessageData& data);
    static bool CanHandleMessage(Object& receiver, int messageID, MessageData& data);

    // Camera hooks: the render-object list / the image filter callback.
    void CallOnRenderObject();
    static void CallOnRenderImage(Object* behaviour, Object* source, Object* destination);
    // Audio filter hook: the processing unit (created on demand) / the
    // existing one / set its bypass flag.
    void* GetAudioCustomFilter();
    void* GetExistingAudioFilterUnit();
    void SetAudioFilterBypass(bool bypass);

    // --- Coroutines (Coroutine.cpp) -------------------------------------------------
    // Makes the record and runs its first step; the record when it is still
    // running afterwards, else null.
    Coroutine* CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method);
    // CreateCoroutine when the method returns the enumerator interface, else null.
    Coroutine* TryCreateCoroutine(ScriptingMethodPtr method, const managed::Value& returned);
    // StartCoroutine(enumerator): the managed Coroutine handle, or null.
    managed::Ref<managed::Object> StartCoroutineManaged(ScriptingObjectPtr enumerator);
    // StartCoroutine(name[, argument]); argument may be null.
    Coroutine* StartCoroutineByName(const char* name, const managed::Value* argument);
    managed::Ref<managed::Object> StartCoroutineManagedByName(const char* name, const managed::Value* argument);
    // The managed Coroutine handle of a record (null for null).
    managed::Ref<managed::Object> WrapCoroutine(Coroutine* coroutine);
    void StopCoroutineByName(const char* name);
    void StopAllCoroutines();
    // The running coroutines, in start order (tests and diagnostics).
    int GetCoroutineCount() const;
    Coroutine* GetFirstCoroutine() const { return m_Coroutines.IsEmpty() ? nullptr : m_Coroutines.Front()->GetOwner(); }

    // For the GUI event dispatcher.
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    // The per-behaviour GUI state (MonoBehaviourGUIHooks), made on first use.
    void* GetObjectGUIState();
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool IsDestroying() const { return m_Destroying != 0; }

    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    friend class Coroutine;

    void EnsureStart();
    void CallAwake();
    void AddToManagerLists();
    void AddImageAndAudioFilters();
    void ReleaseScriptInstance();
    void RebuildMethodCache(ScriptingClassPtr klass);
    void CreateScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr existingInstance);
    bool IsGameObjectActive() const;

    // What the per-frame update reads comes first, next to the base's fields
    // (the managed twin and the added-to-manager flag), so that a call from
    // an update list touches as few cache lines as possible.
    ScriptingMethodPtr const* m_Methods = nullptr;
    UInt8 m_DidAwake = 0;
    UInt8 m_DidStart = 0;
    UInt8 m_UseGUILayout = 1;
    UInt8 m_Destroying = 0;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    PPtr<MonoScript> m_Script;
    EngineString m_Name;
    MonoScriptCache* m_ScriptCache = nullptr;
    IntrusiveList<Coroutine> m_Coroutines;   // running coroutines, in start order
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    void* m_ObjectGUIState = nullptr;
    void* m_AudioCustomFilter = nullptr;
};

// The head (m_Script, m_Name), then the script's serialized fields; reading
// binds the script, which builds the method cache and the managed instance
// on the reading thread.
template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        PPtr<MonoScript> script;
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Align();
        SetScript(script.GetInstanceID(), nullptr);
    }
    else if constexpr (TransferFunction::IsRemapping())
    {
        PPtr<MonoScript> script = m_Script;
        transfer.Transfer(script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Align();
        if (transfer.IsWriteBack() && script.GetInstanceID() != m_Script.GetInstanceID())
            SetScript(script.GetInstanceID(), nullptr);
    }
    else
    {
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Align();
    }
    // The script's own fields, when there is a managed instance (a read made it through SetScript above).
    if constexpr (kIsScriptFieldBackend<TransferFunction>)
    {
        if (ScriptingObjectPtr instance = GetInstance())
            TransferScriptFields(transfer, instance, GetClass(), m_ScriptCache);
    }
}

// For an object just made by script code: Reset, ContextualReset, PostLoad(4).
void ResetAndPostLoadCreated(Object& object);
// The managed helper AttributeHelperEngine.GetRequiredComponents for the
// class's type object (a managed array of types), or null.
managed::Ref<managed::Object> GetRequiredComponentTypes(ScriptingClassPtr klass);

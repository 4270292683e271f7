/*
 * Connects the native GUI code to the script runtime through two hook objects that hold no data:
 * one lets the GUI call into scripts, the other lets script behaviours call into the GUI.
 * Installing registers both, and uninstalling sets both back to null. Around a script's GUI pass,
 * BeginOnGUI opens the clip and then the state, and one of the two end hooks must close them
 * again. Managed objects cross the border as opaque handles, each a heap-allocated strong
 * reference that lasts until ReleaseHandle deletes it.
 */
#include "Runtime/IMGUI/Bindings/GUIScriptingBridge.h"
#include <span>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Object.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "ScriptApi/GUI/GUIClasses.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"

namespace
{
typedef managed::Ref<managed::Object> StrongRef;

// Gives null for a behaviour that is not a script; the hooks that use it then answer false or
// null.
MonoBehaviour* AsScript(Behaviour& behaviour) { return dynamic_cast<MonoBehaviour*>(&behaviour); }

class BridgeGUIHooks final : public GUIScriptingHooks
{
public:
    bool DoGUI(Behaviour& behaviour, int layoutMode, int skinMode) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        return script != nullptr && script->DoGUI(layoutMode, skinMode);
    }
    ObjectGUIState* GetObjectGUIState(Behaviour& behaviour) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        return script != nullptr ? static_cast<ObjectGUIState*>(script->GetObjectGUIState()) : nullptr;
    }
    bool UsesGUILayout(Behaviour& behaviour) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        return script != nullptr && script->GetUseGUILayout();
    }
    void MakeMasterEventCurrent() override
    {
        ScriptingManager* scripting = GetScriptingManagerPtr();
        ScriptingMethodPtr method =
            scripting != nullptr ? scripting->GetCommonClasses().makeMasterEventCurrent : nullptr;
        if (method == nullptr)
            return;
        ScriptingInvocationNoArgs invocation(method);
        invocation.Invoke();
    }
    void CallWindowDelegate(GUIScriptHandle callback, int id, GUIScriptHandle skin, int forceRect, float width,
                            float height, GUIScriptHandle style) override
    {
        ScriptingManager* scripting = GetScriptingManagerPtr();
        ScriptingMethodPtr method = scripting != nullptr ? scripting->GetCommonClasses().callWindowDelegate : nullptr;
        if (method == nullptr)
            return;
        ScriptingInvocation invocation(method);
        invocation.arguments.AddObject(GetGUIScriptHandleObject(callback));
        invocation.arguments.AddInt(id);
        invocation.arguments.AddObject(GetGUIScriptHandleObject(skin));
        invocation.arguments.AddInt(forceRect);
        invocation.arguments.AddFloat(width);
        invocation.arguments.AddFloat(height);
        invocation.arguments.AddObject(GetGUIScriptHandleObject(style));
        // An early exit from the GUI also arrives as an exception, so automatic logging is off and
        // the code below decides what to report.
        invocation.logException = false;
        ScriptingExceptionRef exception;
        invocation.Invoke(&exception);
        if (exception.Get() == nullptr)
            return;
        // Leaving a pass early (ExitGUI) is a normal end; anything else is reported.
        managed::Value argument = managed::Value::FromObject(StrongRef(exception.Get()));
        managed::Value handled = CallStaticMethodByClassName("GUIUtility", "EndGUIFromException",
                                                             std::span<const managed::Value>(&argument, 1));
        // Only a boolean true counts as handled; a result of another kind is treated like false
        // and the exception is logged.
        if (handled.kind != managed::ValueKind::Boolean || !handled.boolean)
            LogScriptingException(exception.Get(), nullptr, nullptr);
    }
    // The handle must come from MakeGUIScriptHandle, as it is cast back to the type allocated
    // there. A null handle is harmless.
    void ReleaseHandle(GUIScriptHandle handle) override { delete static_cast<StrongRef*>(handle); }
    void ReleaseManagedState() override { VelmoEngine::ReleaseGUIStatics(); }
};

class BehaviourGUIHooks final : public MonoBehaviourGUIHooks
{
public:
    void AddToGUIList(BehaviourListNode& node) override
    {
        if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr())
            dispatcher->AddGUIBehaviour(node);
    }
    void* CreateObjectGUIState() override { return new ObjectGUIState(); }
    // The void pointer has lost its type, so this cast must name the type that
    // CreateObjectGUIState allocated.
    void DestroyObjectGUIState(void* state) override { delete static_cast<ObjectGUIState*>(state); }
    void BeginOnGUI(void* objectGUIState) override
    {
        GUIState* state = GetGUIStatePtr();
        if (state == nullptr)
            return;
        // The clip opens before the state and EndOnGUI closes them in reverse, so the state's
        // bracket nests inside the clip's.
        state->clip->BeginOnGUI(state->GetCurrentEvent());
        state->BeginGUI(static_cast<ObjectGUIState*>(objectGUIState));
    }
    void EndOnGUI() override
    {
        GUIState* state = GetGUIStatePtr();
        if (state == nullptr)
            return;
        state->EndGUI();
        state->clip->EndOnGUI(state->GetCurrentEvent());
    }
    void EndOnGUIThroughException() override
    {
        GUIState* state = GetGUIStatePtr();
        if (state == nullptr)
            return;
        // Here the clip is unwound first and without an event, the opposite order to EndOnGUI.
        state->clip->EndThroughException();
        state->EndGUI();
    }
    int GetCurrentEventType() override
    {
        GUIState* state = GetGUIStatePtr();
        // With no GUI state there is no current event to ask, so the new-event type stands in.
        return state != nullptr ? state->GetCurrentEvent().type : InputEvent::kNewEventType;
    }
};

BridgeGUIHooks s_BridgeHooks;
BehaviourGUIHooks s_BehaviourHooks;
} // namespace

void InstallGUIScriptingBridge()
{
    SetGUIScriptingHooks(&s_BridgeHooks);
    SetMonoBehaviourGUIHooks(&s_BehaviourHooks);
}

void UninstallGUIScriptingBridge()
{
    SetGUIScriptingHooks(nullptr);
    SetMonoBehaviourGUIHooks(nullptr);
}

GUIScriptHandle MakeGUIScriptHandle(managed::Object* object)
{
    // Every call allocates a separate reference, so two handles to one object need two releases.
    return object != nullptr ? new StrongRef(object) : nullptr;
}

managed::Object* GetGUIScriptHandleObject(GUIScriptHandle handle)
{
    return handle != nullptr ? static_cast<StrongRef*>(handle)->Get() : nullptr;
}

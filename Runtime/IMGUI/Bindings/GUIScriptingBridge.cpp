#include "Runtime/IMGUI/Bindings/GUIScriptingBridge.h"
#include "Platform/Managed/Object.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
typedef managed::Ref<managed::Object> StrongRef;

class BridgeGUIHooks final : public GUIScriptingHooks
{
public:
    bool DoGUI(Behaviour& behaviour, int layoutMode, int skinMode) override
    {
        auto* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        return script != nullptr && script->DoGUI(layoutMode, skinMode);
    }
    ObjectGUIState* GetObjectGUIState(Behaviour& behaviour) override { return nullptr; }
    bool UsesGUILayout(Behaviour& behaviour) override
    {
        auto* script = dynamic_cast<MonoBehaviour*>(&behaviour);
        return script != nullptr && script->GetUseGUILayout();
    }
    void MakeMasterEventCurrent() override {}
    void CallWindowDelegate(GUIScriptHandle callback, int id, GUIScriptHandle skin, int forceRect, float width,
                            float height, GUIScriptHandle style) override
    {
    }
    void ReleaseHandle(GUIScriptHandle handle) override { delete static_cast<StrongRef*>(handle); }
};

class BehaviourGUIHooks final : public MonoBehaviourGUIHooks
{
public:
    void AddToGUIList(BehaviourListNode& node) override
    {
        if (GUIEventDispatcher* dispatcher = GetGUIEventDispatcherPtr())
            dispatcher->AddGUIBehaviour(node);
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
    return object != nullptr ? new StrongRef(object) : nullptr;
}

managed::Object* GetGUIScriptHandleObject(GUIScriptHandle handle)
{
    return handle != nullptr ? static_cast<StrongRef*>(handle)->Get() : nullptr;
}

// The player's shell over the shell's pieces.
#include <cstring>
#include "Classes/VelmoPlayerShell.h"
#include "Classes/RegistrationLists.h"
#include "Classes/ShellEntryPoints.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Classes/Velmo/PluginMessageQueue.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Classes/Velmo/TouchInput.h"
#include "Classes/VelmoAppController.h"
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"

void VelmoPlayerShell::DeclareModuleClasses()
{
    DeclareKeptModuleClasses();
}

ScreenManager* VelmoPlayerShell::CreateScreenManager()
{
    return CreateScreenManagerIPhone();
}

void VelmoPlayerShell::OnTargetFrameRateChanged(int framesPerSecond)
{
    VelmoAppController::Instance().CallbackFramerateChange(framesPerSecond);
}

void VelmoPlayerShell::DeliverPendingScriptCallbacks()
{
    ::DeliverPendingScriptCallbacks();
}

void VelmoPlayerShell::DeliverPluginMessages()
{
    ::DeliverPluginMessages(GetPluginMessageQueue());
}

void VelmoPlayerShell::HideKeyboard()
{
    KeyboardHide();
}

void VelmoPlayerShell::ShutdownTouchInput()
{
    ::ShutdownTouchInput();
}

int VelmoPlayerShell::GetSystemLanguage()
{
    return ::GetSystemLanguage();
}

int VelmoPlayerShell::GetInternetReachability()
{
    return ::GetInternetReachability();
}

VelmoPlayerShell& GetVelmoPlayerShell()
{
    static VelmoPlayerShell shell;
    return shell;
}

namespace
{
// The touch table for the scripts; everything else goes to the hooks below.
class ShellScriptBindingHooks final : public ScriptBindingHooks
{
public:
    ScriptBindingHooks* below = nullptr;

    void DontDestroyOnLoad(Object& object) override { below->DontDestroyOnLoad(object); }
    void FindResourcesAtPath(const char* path, dynamic_array<SInt32>& ids) override { below->FindResourcesAtPath(path, ids); }
    void PreloadResourceDependencies(Object& object) override { below->PreloadResourceDependencies(object); }
    bool IsDebugBuild() override { return below->IsDebugBuild(); }
    AsyncOperation* CreateUnloadUnusedAssetsOperation() override { return below->CreateUnloadUnusedAssetsOperation(); }
    unsigned GetTouchCount() override { return ::GetTouchCount(); }
    bool GetTouch(unsigned index, ScriptTouch& touch) override
    {
        Touch slot;
        if (!::GetTouch(index, slot))
            return false;
        static_assert(sizeof(slot) == sizeof(touch), "the same record");
        std::memcpy(&touch, &slot, sizeof(touch));
        return true;
    }
};
ShellScriptBindingHooks s_ShellHooks;
} // namespace

void InstallShellScriptBindingHooks()
{
    ScriptBindingHooks& current = GetScriptBindingHooks();
    if (&current == &s_ShellHooks)
        return;
    s_ShellHooks.below = &current;
    SetScriptBindingHooks(&s_ShellHooks);
}

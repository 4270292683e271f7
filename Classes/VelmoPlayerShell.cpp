// The player's shell over the shell's pieces.
#include "Classes/VelmoPlayerShell.h"
#include "Classes/RegistrationLists.h"
#include "Classes/ShellEntryPoints.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/Velmo/DeviceInfo.h"
#include "Classes/Velmo/PluginMessageQueue.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Classes/Velmo/TouchInput.h"
#include "Classes/VelmoAppController.h"
#include "Runtime/Audio/Video/VideoTextureRegistration.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"

// Answers each request the player makes of its platform by passing it straight to a free function
// or to the application controller. The class adds no state of its own, so limits and ordering are
// those of the functions it calls, and GetVelmoPlayerShell hands out one shared object.
void VelmoPlayerShell::DeclareModuleClasses()
{
    DeclareBuiltModuleClasses();
    // Above the modules (after the textures): not in the module list.
    DeclareVideoTextureClasses();
}

ScreenManager* VelmoPlayerShell::CreateScreenManager()
{
    return CreateScreenManagerIPhone();
}

void VelmoPlayerShell::OnTargetFrameRateChanged(int framesPerSecond)
{
    VelmoAppController::Instance().CallbackFramerateChange(framesPerSecond);
}

// The leading :: reaches the free function; without it the name would find this member, which
// would call itself without end.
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

// The build's registration lists.
#include "Classes/RegistrationLists.h"
#include <string>
#include "Classes/Bindings/DeviceBindings.h"
#include "Classes/Bindings/DisplayBindings.h"
#include "Classes/Bindings/SystemInfoBindings.h"
#include "Classes/Velmo/MotionSensors.h"
#include "Game/Demo/DemoScripts.h"
#include "Game/Level/GameImage.h"
#include "Game/Sprites/SpritesImage.h"
#include "GuiKit/GuiKitImage.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Player/Bindings/WWWBindings.h"
#include "Runtime/Textures/Bindings/TexturesScriptBindings.h"
#include "ScriptApi/ScriptApiImage.h"
#include "Tween/Tweener.h"

// Registers the images in memory first, then writes one file per image name. A false result does
// not undo the hooks and registrations already made.
bool RegisterScriptModules(const char* managedFolder)
{
    SetGyroscopeUsed(false); // no script reads the gyroscope
    InstallPropertyNameHooks();
    SetDirectNativeEntriesEnabled(true);
    // The module table's start hooks run when the scripting runtime starts.
    InstallBuiltModules();
    // Each image registered here has a matching file line below, under the same image name, so a
    // new image is added in both places. The engine API is the exception: it gets a file but no
    // call here.
    Game::RegisterDemoScriptsImage();
    Tween::RegisterTweenImage();
    Game::RegisterSpritesImage();
    Game::RegisterGameImage();
    GuiKit::RegisterGuiKitImage();
    // managedFolder must not be null, as a string is built from it. The joins below supply the
    // slash.
    const std::string managed = managedFolder;
    // The chain stops at the first failure: no file is tried without the folder, and files written
    // before a failed one stay. With "Managed" as the folder, the tween file is "Managed/",
    // kTweenImageName and ".dll" joined, while the engine API's constant is already a whole file
    // name.
    return CreateDirectoryRecursive(EngineString(managedFolder)) &&
           WriteScriptAssemblyFile(managed + "/" + VelmoEngine::kEngineApiAssemblyFileName,
                                   VelmoEngine::kEngineApiImageName) &&
           WriteScriptAssemblyFile(managed + "/" + Game::kDemoScriptsImageName + ".dll", Game::kDemoScriptsImageName) &&
           WriteScriptAssemblyFile(managed + "/" + Tween::kTweenImageName + ".dll", Tween::kTweenImageName) &&
           WriteScriptAssemblyFile(managed + "/" + Game::kSpritesImageName + ".dll", Game::kSpritesImageName) &&
           WriteScriptAssemblyFile(managed + "/" + Game::kGameImageName + ".dll", Game::kGameImageName) &&
           WriteScriptAssemblyFile(managed + "/" + GuiKit::kGuiKitImageName + ".dll", GuiKit::kGuiKitImageName);
}

// Reached through ShellScriptingServices, whose override of the same name forwards here.
void RegisterKeptInternalCalls()
{
    // The bridge registers its own families (input, time, preferences among them).
    RegisterPlayerScriptBindings();
    SetWWWTextureMaker(&MakeTextureFromDownload); // WWW.texture's Texture2D
    RegisterDeviceScriptBindings();
    RegisterSystemInfoScriptBindings();
    RegisterDisplayBindings();
}


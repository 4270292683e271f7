/*
 * Brings scripting up from code: it writes the assembly files, starts the runtime on their folder,
 * starts the engine classes and then makes the managers. The order matters, because each stage
 * uses what the one before it left behind. A failure before the class start returns early and
 * undoes nothing.
 */
#include "Runtime/Mono/ScriptingStartup.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Files/CreateDirectoryRecursive.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "ScriptApi/ScriptApiImage.h"

MonoManager* CreateMonoManagerFromCode(const std::vector<std::string>& assemblyNames)
{
    MonoManager* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, 0));
    if (manager == nullptr)
        return nullptr;
    manager->Reset();
    // The names have to be set before PostLoad, which loads the assemblies they name.
    manager->SetAssemblyNames(assemblyNames);
    manager->PostLoad(0);
    manager->SetName("MonoManager");
    SetManagerPtrInContext(kMonoManagerSlot, manager);
    return manager;
}

bool StartScriptingFromCode(const std::string& dataFolder, const std::vector<std::string>& scriptImages)
{
    const std::string managedFolder = dataFolder + "/Managed";
    if (!CreateDirectoryRecursive(EngineString(managedFolder.c_str())))
    {
        ErrorString(FormatString("Could not create the folder %s", managedFolder.c_str()).c_str());
        return false;
    }
    SetBaseDirectory(EngineString(dataFolder.c_str()));

    VelmoEngine::RegisterEngineApiImage();
    // The empty entry holds index 1, so scripts start at index 2: for one image "Game" the list is
    // the engine API, "", "Game.dll".
    std::vector<std::string> assemblies = {VelmoEngine::kEngineApiAssemblyFileName, ""};
    bool written = WriteScriptAssemblyFile(managedFolder + "/" + VelmoEngine::kEngineApiAssemblyFileName,
                                           VelmoEngine::kEngineApiImageName);
    for (const std::string& image : scriptImages)
    {
        // The call stands left of &&, so the remaining images are still written after one has
        // failed.
        written = WriteScriptAssemblyFile(managedFolder + "/" + image + ".dll", image.c_str()) && written;
        assemblies.push_back(image + ".dll");
    }
    if (!written || !InitializeScriptingRuntime({managedFolder}, managedFolder))
        return false;
    // What the script modules' registration does in the player.
    SetDirectNativeEntriesEnabled(true);

    StartEngineClasses(&DeclareMonoClasses);
    // Made after the class start because it is produced by class ID, and before the missing
    // managers so that its slot is already filled.
    MonoManager* manager = CreateMonoManagerFromCode(assemblies);
    CreateMissingGlobalManagersFromCode();
    // Index 0 is the engine API assembly.
    return manager != nullptr && manager->GetAssemblyImage(0) != nullptr;
}

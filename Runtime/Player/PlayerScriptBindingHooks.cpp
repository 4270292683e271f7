/*
 * Answers the scripting bridge's questions from the player's managers through one static hooks
 * object, which install hands to the bridge and uninstall replaces with null. A manager that is
 * not loaded yields an empty or default answer, not an error.
 */
#include "Runtime/Player/PlayerScriptBindingHooks.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ResourceManager.h"

namespace
{
PlayerScriptBindingHooks s_PlayerScriptBindingHooks;
}

// The leading :: picks the level code's function; without it the method would call itself.
void PlayerScriptBindingHooks::DontDestroyOnLoad(Object& object)
{
    ::DontDestroyOnLoad(object);
}

// Appends one ID per entry in the path's range and does not clear instanceIDs first.
void PlayerScriptBindingHooks::FindResourcesAtPath(const char* lowerCasePath, dynamic_array<SInt32>& instanceIDs)
{
    const ResourceManager* manager = GetResourceManagerPtr();
    if (manager == nullptr || lowerCasePath == nullptr)
        return;
    const ResourceManager::Range range = manager->GetPathRange(lowerCasePath);
    for (auto entry = range.first; entry != range.second; ++entry)
        instanceIDs.push_back(entry->second.GetInstanceID());
}

void PlayerScriptBindingHooks::PreloadResourceDependencies(Object& object)
{
    if (ResourceManager* manager = GetResourceManagerPtr())
        manager->PreloadDependencies(object.GetInstanceID());
}

bool PlayerScriptBindingHooks::IsDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->m_IsDebugBuild : ScriptBindingHooks::IsDebugBuild();
}

void InstallPlayerScriptBindingHooks()
{
    SetScriptBindingHooks(&s_PlayerScriptBindingHooks);
}

void UninstallPlayerScriptBindingHooks()
{
    SetScriptBindingHooks(nullptr);
}

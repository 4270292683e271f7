#pragma once
// The player's answers to the bridge's ScriptBindingHooks: resources from
// the ResourceManager, the debug-build flag from the BuildSettings and
// DontDestroyOnLoad from the level code. The unused-assets operation keeps
// the default: the collection's operation, queued on the preload manager
// the player installs. Main thread.
#include "Runtime/Mono/Bindings/ScriptBindingHooks.h"

class PlayerScriptBindingHooks final : public ScriptBindingHooks
{
public:
    void DontDestroyOnLoad(Object& object) override;
    void FindResourcesAtPath(const char* lowerCasePath, dynamic_array<SInt32>& instanceIDs) override;
    void PreloadResourceDependencies(Object& object) override;
    bool IsDebugBuild() override;
};

// Installs the player's hooks (start-up); UninstallPlayerScriptBindingHooks
// puts the defaults back (shutdown).
void InstallPlayerScriptBindingHooks();
void UninstallPlayerScriptBindingHooks();

#pragma once
// The scene runtime's property-name interning, answered by FastPropertyName.
#include "Runtime/Scene/GameObjectUtility.h"

// The mesh and material parts keep their defaults until their modules derive
// from this class and install the whole implementation instead.
class PropertyNameHooks : public MeshAndMaterialHooks
{
public:
    int InternPropertyName(const char* name) override;
};

// Installs a process-wide PropertyNameHooks into the scene runtime's
// MeshAndMaterialHooks slot; engine start-up calls it once, before scripts run.
void InstallPropertyNameHooks();

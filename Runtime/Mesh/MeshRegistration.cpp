#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshHooksInstall.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

void DeclareMeshClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // The modules below first (each declares once): sprites reference textures.
    DeclareTexturesClasses();
    DeclareShadersClasses();
    // Each after its base; one line per class.
    DeclareClass<Mesh>();
    DeclareClass<Sprite>();
    // The module's place in the player: its services, hooks and the meshes' device reload.
    InstallMeshHooks();
}

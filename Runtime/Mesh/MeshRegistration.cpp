#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mesh/LODGroup.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mesh/MeshHooksInstall.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Mesh/RendererHooksInstall.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Mesh/SpriteRenderer.h"

void DeclareMeshClasses()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    // Each after its base; one line per class.
    DeclareClass<Mesh>();
    DeclareClass<Renderer>();
    DeclareClass<MeshRenderer>();
    DeclareClass<MeshFilter>();
    DeclareClass<SkinnedMeshRenderer>();
    DeclareClass<LODGroup>();
    DeclareClass<Sprite>();
    DeclareClass<SpriteRenderer>();
    // The module's place in the player: its services, hooks and the meshes' device reload.
    InstallMeshHooks();
    InstallRendererHooks();
}

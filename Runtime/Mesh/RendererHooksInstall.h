#pragma once
// The renderers' place in the player: installs the mesh module's player
// hooks (MeshModuleHooks: the renderer scene flush, the skinning pass, the
// LOD manager's values, lightmap offsets), the primitives' mesh filter and
// material hooks (MeshFilterHooks, MaterialHooks, which also answers the
// default material) and the renderer-or-mesh bounds provider. Called once
// from the module's class declaration, after the shader module's hooks, on
// the main thread; later calls do nothing.
void InstallRendererHooks();

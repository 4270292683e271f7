#pragma once
// The mesh module's place in the player: installs the module's MeshServices
// (physics reads meshes, mesh filters and skinned renderers through it; the
// object lives in MeshHooksInstall.cpp, each class's code fills its own
// members there) and registers the meshes' device reload (every mesh's
// buffer refills from its CPU data after the context is re-made). Called
// once from the module's class declaration, on the main thread; later calls
// do nothing.
void InstallMeshHooks();

class MeshServices;
// The module's MeshServices object (installed by InstallMeshHooks; tests
// forward to it from their own services).
MeshServices& GetMeshModuleServices();

// The meshes' part of the device reload (registered by InstallMeshHooks):
// every live mesh's buffer refills at its next use, non-readable meshes that
// let go of their CPU copies keep what the device rebuilt.
void ReloadMeshesForDevice(void* userData);

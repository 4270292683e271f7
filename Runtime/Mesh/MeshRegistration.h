#pragma once
// The module's registration (its entry in the build's module list).
// Declares the mesh module's classes for the engine start (Renderer,
// MeshRenderer, MeshFilter, Mesh, SkinnedMeshRenderer, LODGroup,
// SpriteRenderer, Sprite; each after its base) and installs the module's
// hooks. Once per process; later calls do nothing.
void DeclareMeshClasses();

#pragma once
// The local bounds that the smart resets of colliders, controllers and joint
// fits start from: the enabled renderer of an active game object (in its
// Transform's local space), else its MeshFilter's mesh. The renderer and mesh
// modules install the provider; until then there is none and every query
// answers false with a zero box, so the callers keep their defaults.
#include "Runtime/Core/Math/AABB.h"

class GameObject;

// Fills bounds and answers true when the game object has a renderer or mesh.
typedef bool (*RendererOrMeshBoundsFunction)(GameObject& gameObject, AABB& bounds);

// Main thread, at module start and clean-up; null removes the provider.
void SetRendererOrMeshBoundsFunction(RendererOrMeshBoundsFunction function);
RendererOrMeshBoundsFunction GetRendererOrMeshBoundsFunction();

// The provider's answer; without one (or a null game object) false and a
// zero box.
bool CalculateLocalAABBFromRendererOrMesh(GameObject* gameObject, AABB& bounds);

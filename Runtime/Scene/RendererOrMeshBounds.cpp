/*
 * Forwards bounds queries to one installed function pointer and makes sure that a false answer
 * comes with a zero box.
 */
#include "Runtime/Scene/RendererOrMeshBounds.h"

namespace
{
RendererOrMeshBoundsFunction s_BoundsFunction = nullptr;
}

void SetRendererOrMeshBoundsFunction(RendererOrMeshBoundsFunction function) { s_BoundsFunction = function; }

RendererOrMeshBoundsFunction GetRendererOrMeshBoundsFunction() { return s_BoundsFunction; }

bool CalculateLocalAABBFromRendererOrMesh(GameObject* gameObject, AABB& bounds)
{
    // Written before the checks, so the early return also leaves a defined box.
    bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (gameObject == nullptr || s_BoundsFunction == nullptr)
        return false;
    if (s_BoundsFunction(*gameObject, bounds))
        return true;
    // The provider may have written to bounds before it answered false, so they are zeroed again.
    bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    return false;
}

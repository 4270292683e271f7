/*
 * Runs a mesh's CPU deformation in up to two stages, blend shapes and then bones, chained by
 * pointing info.inVertices at the first stage's output while the second one reads it.
 */
#include "Runtime/Mesh/MeshDeformation.h"
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mesh/BlendShapes.h"
#include "Runtime/Mesh/SkinningKernels.h"

void ApplyMeshDeformation(SkinMeshInfo& info)
{
    if (info.vertexCount <= 0 || info.inStride <= 0 || info.inVertices == nullptr || info.outVertices == nullptr)
        return;
    // Both factors are converted first, so the product is formed in size_t and not in int: 32
    // bytes x 1000 vertices gives 32000.
    const size_t bytes = size_t(info.inStride) * size_t(info.vertexCount);
    if (info.boneCount == 0 && info.blendshapeCount == 0)
    {
        std::memcpy(info.outVertices, info.inVertices, bytes);
        return;
    }
    void* blended = nullptr;
    const void* source = info.inVertices;
    if (info.blendshapeCount != 0)
    {
        blended = VELMO_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        ApplyBlendShapes(info, blended);
        if (info.boneCount != 0)
            info.inVertices = blended;
        else
            std::memcpy(info.outVertices, blended, bytes);
    }
    // SkinStrided is the fallback for a false result. The source pointer has to be swapped before
    // this point, or the blend shapes would be lost.
    if (info.boneCount != 0 && !DispatchSkinning(info))
        SkinStrided(info);
    if (blended != nullptr)
    {
        info.inVertices = source; // nothing keeps pointing at the freed buffer
        VELMO_FREE(kMemTempAlloc, blended);
    }
}

SInt32 MeshDeformationJob(void* info)
{
    ApplyMeshDeformation(*static_cast<SkinMeshInfo*>(info));
    return 0;
}

#pragma once
// One skinned mesh's CPU deformation: the bind-pose vertices, their bone
// influences, the bone poses and blend-shape weights in, the deformed vertices
// out. The device runs one job per mesh on the job scheduler's workers
// (GfxDevice::SkinMesh) through its skin job slot.
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class GPUSkinningInfo;
struct BlendShapeData;

// Influence records by bones per vertex: 4: four weights, four indices
// (the mesh's m_Skin); 2: two weights, two indices; 1: the bone index.
struct BoneInfluence
{
    float weight[4];
    SInt32 boneIndex[4];
};
struct BoneInfluence2
{
    float weight[2];
    SInt32 boneIndex[2];
};
typedef BoneInfluence BoneInfluence4;
struct BoneInfluence1
{
    SInt32 index;
};
static_assert(sizeof(BoneInfluence) == 32 && sizeof(BoneInfluence2) == 16 && sizeof(BoneInfluence1) == 4,
              "influence records are read as blocks");

// One deformation. The renderer fills it; the device copies it into its job list.
struct SkinMeshInfo
{
    SInt32 bonesPerVertex = 0;         // 1, 2 or 4
    const void* compactSkin = nullptr; // influence records for bonesPerVertex, one per vertex
    SInt32 boneCount = 0;              // 0: no skinning
    // Vertex records: position (3 floats) at 0, normal (3) at normalOffset,
    // tangent (4) at tangentOffset, the same offsets in and out.
    const void* inVertices = nullptr;
    void* outVertices = nullptr; // set by GfxDevice::SkinMesh to the mapped stream
    SInt32 inStride = 0;
    SInt32 outStride = 0;
    SInt32 normalOffset = 0;
    SInt32 tangentOffset = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    SInt32 vertexCount = 0;
    // The one block the record owns (kMemSkinning, 64-byte aligned): the
    // poses, then the blend-shape weights.
    void* allocatedBuffer = nullptr;
    Matrix4x4f* cachedPose = nullptr; // boneCount matrices, bind space to output space
    float* blendshapeWeights = nullptr;
    SInt32 blendshapeCount = 0;
    const BlendShapeData* blendshapes = nullptr; // the mesh's, read only
    // Set and read by the renderer and the device only: skinned on the device.
    bool memExport = false;
    GPUSkinningInfo* gpuSkinningInfo = nullptr;

    // Allocates boneCount x 64 + blendshapeCount x 4 bytes and points cachedPose
    // and blendshapeWeights into it; a size of 0 allocates nothing.
    void AllocateBuffers();
    // Frees the block, if any; its owner calls it (the device after EndSkinning).
    void ReleaseBuffers();
};

// The device's own job: skins packed records (normal right after the position,
// tangent after the normal) without blend shapes. A record it cannot read (bad
// bone count, a bone index outside the poses, strides smaller than the vertex)
// is reported and left unwritten from there on. Returns 0.
SInt32 SkinMeshJob(void* info);

// The job the device runs per SkinMesh: SkinMeshJob until a module installs
// its own (the mesh module installs its deformation job). Null restores
// SkinMeshJob. Set on the main thread outside BeginSkinning/EndSkinning.
void SetSkinMeshJobFunction(JobFunction job);
JobFunction GetSkinMeshJobFunction();

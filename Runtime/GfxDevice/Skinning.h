#pragma once
// One skinned mesh's CPU skinning: the bind-pose vertices, their bone
// influences and the bone poses in, the skinned vertices out. The device runs
// one job per mesh on the job scheduler's workers (GfxDevice::SkinMesh).
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Influence records by bones per vertex: 1: the bone index (SInt32); 2: weight0,
// weight1 (floats), index0, index1; 4: four weights, four indices.
struct BoneInfluence1
{
    SInt32 index;
};
struct BoneInfluence2
{
    float weight[2];
    SInt32 index[2];
};
struct BoneInfluence4
{
    float weight[4];
    SInt32 index[4];
};

struct SkinMeshInfo
{
    // Vertex records in and out: position (3 floats), then normal (3 floats)
    // when skinNormals, then tangent (4 floats) when skinTangents.
    const void* inVertices = nullptr;
    int inStride = 0;
    void* outVertices = nullptr; // filled by GfxDevice::SkinMesh with the mapped stream
    int outStride = 0;
    int vertexCount = 0;
    int bonesPerVertex = 0; // 1, 2 or 4
    const void* boneInfluences = nullptr;
    const Matrix4x4f* poses = nullptr;
    int boneCount = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    // Temporary bone data the mesh made for this frame (kMemSkinning); freed
    // by ReleaseSkinMeshTempData.
    void* tempData = nullptr;
};

// The job function: skins info's vertices into its output pointer. A record
// it cannot read (bad bone count, a bone index outside the poses, strides
// smaller than the vertex) is reported and left unwritten from there on.
SInt32 SkinMeshJob(void* info);
void ReleaseSkinMeshTempData(SkinMeshInfo& info);

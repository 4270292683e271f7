#pragma once
// The linear-blend skinning kernels of one deformation: each vertex's bone
// matrices are blended by its weights (one bone: its matrix alone), then the
// position is transformed as a point, the normal and the tangent's xyz as
// vectors (not renormalised); the tangent's w is copied.
//
// Packed kernels read and write vertices laid out as position, normal,
// tangent with nothing else (strides 12, 24 and 40) and process four floats
// per instruction (SSE2); their scalar forms in SkinPackedScalar compute the
// same with single floats and serve as the test oracle. Strided kernels take
// any stride and the record's normal and tangent offsets and write only those
// bytes of each destination vertex.
//
// Every bone index must lie in [0, boneCount): the kernels do not check (the
// mesh checks its influences once, see Mesh::GetMaxBoneIndex). The caller keeps
// every buffer; nothing is allocated.
#include "Runtime/GfxDevice/Skinning.h"

// Bone matrices, source vertices from source to sourceEnd (vertex count x the
// layout's stride), one influence record per vertex, the destination.
typedef void (*SkinPackedKernel)(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                 const void* influences, void* destination);

void SkinPacked1BonePos(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                        void* destination);
void SkinPacked1BonePosNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                              const void* influences, void* destination);
void SkinPacked1BonePosNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                     const void* influences, void* destination);
void SkinPacked2BonesPos(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination);
void SkinPacked2BonesPosNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                               const void* influences, void* destination);
void SkinPacked2BonesPosNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const void* influences, void* destination);
void SkinPacked4BonesPos(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination);
void SkinPacked4BonesPosNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                               const void* influences, void* destination);
void SkinPacked4BonesPosNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const void* influences, void* destination);

// The same nine kernels with single floats; positions start from the
// translation. Not used by DispatchSkinning.
namespace SkinPackedScalar
{
void SkinPacked1BonePos(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                        void* destination);
void SkinPacked1BonePosNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                              const void* influences, void* destination);
void SkinPacked1BonePosNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                     const void* influences, void* destination);
void SkinPacked2BonesPos(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination);
void SkinPacked2BonesPosNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                               const void* influences, void* destination);
void SkinPacked2BonesPosNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const void* influences, void* destination);
void SkinPacked4BonesPos(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination);
void SkinPacked4BonesPosNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                               const void* influences, void* destination);
void SkinPacked4BonesPosNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const void* influences, void* destination);
} // namespace SkinPackedScalar

// Channel sets: 0 position, 1 position and normal, 2 position, normal and
// tangent. Bones per vertex 1, 2, 4. Null for any other value.
SkinPackedKernel GetSkinPackedKernel(int bonesPerVertex, int channelSet);
SkinPackedKernel GetSkinPackedScalarKernel(int bonesPerVertex, int channelSet);
// The packed layout's stride of a channel set (12, 24, 40), 0 for others.
int GetSkinPackedStride(int channelSet);

// Strided kernels: the whole record (inVertices, outVertices, strides, offsets,
// vertexCount, compactSkin, cachedPose).
void SkinStrided1BonePos(const SkinMeshInfo& info);
void SkinStrided2BonesPos(const SkinMeshInfo& info);
void SkinStrided4BonesPos(const SkinMeshInfo& info);
void SkinStrided1BonePosNormal(const SkinMeshInfo& info);
void SkinStrided2BonesPosNormal(const SkinMeshInfo& info);
void SkinStrided4BonesPosNormal(const SkinMeshInfo& info);
void SkinStrided1BonePosNormalTangent(const SkinMeshInfo& info);
void SkinStrided2BonesPosNormalTangent(const SkinMeshInfo& info);
void SkinStrided4BonesPosNormalTangent(const SkinMeshInfo& info);

// Skins with a packed kernel. False (nothing written) when it declines:
// tangents without normals, or strides other than the packed layout's. True
// otherwise, also for bones per vertex other than 1, 2, 4 (nothing written).
bool DispatchSkinning(const SkinMeshInfo& info);
// Skins with a strided kernel: tangents only with normals; bones per vertex
// other than 1, 2, 4 write nothing.
void SkinStrided(const SkinMeshInfo& info);

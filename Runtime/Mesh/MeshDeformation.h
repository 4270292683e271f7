#pragma once
// The CPU deformation of one skinned mesh: its active blend shapes applied,
// then its vertices skinned by up to four bones each, into info.outVertices.
// The device runs MeshDeformationJob for each SkinMesh on the job scheduler's
// workers (the mesh module installs it into the device's skin job slot);
// baking calls ApplyMeshDeformation on its own thread.
#include "Runtime/GfxDevice/Skinning.h"

// The whole deformation described by info:
// - no bones and no blend shapes: a byte copy of inStride x vertexCount bytes;
// - blend shapes: applied into a temporary buffer (TempAlloc, the calling
//   thread's), which the skinning then reads (info.inVertices points at it
//   during the call and is put back) or which is copied out without bones;
// - bones: the packed kernels at their strides, the strided ones otherwise.
// Reads the mesh's data and the record's poses and weights; writes only the
// destination. Reports nothing.
void ApplyMeshDeformation(SkinMeshInfo& info);

// Job scheduler entry: info is a SkinMeshInfo* (the device's copy). Returns 0.
SInt32 MeshDeformationJob(void* info);

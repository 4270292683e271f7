#pragma once
// Blend-shape deformation: a mesh's channels (BlendShapeData, Mesh.h) moved
// by their weights into a vertex buffer laid out like the skinning record's
// source, before skinning. Runs on the skinning workers; reads the mesh's
// data, writes only the destination.
#include <vector>
#include "Runtime/GfxDevice/Skinning.h"
#include "Runtime/Mesh/Mesh.h"

// Weights at or below this change nothing.
const float kBlendShapeWeightEpsilon = 0.0001f;

// Copies info's inStride x vertexCount source bytes into destination, then
// adds channel i's frames for weight i (i below blendshapeCount and the
// channel count): below the first frame's full weight (or with one frame) the
// first frame scaled, between two frames both interpolated, at or above the
// last frame's full weight the last frame. Records naming vertices past the
// count and frames outside the data are skipped.
void ApplyBlendShapes(const SkinMeshInfo& info, void* destination);

// Adds one frame's deltas times weight (at most 1e-4: nothing; above 1: 1):
// positions, then normals and tangents' xyz when info skins them and the
// frame has them.
void ApplyBlendShape(const MeshBlendShape& shape, const std::vector<BlendShapeVertex>& vertices, float weight,
                     const SkinMeshInfo& info, void* destination);

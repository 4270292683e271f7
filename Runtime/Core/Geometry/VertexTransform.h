#pragma once
// Batched vertex transformation: a mesh's or sprite's vertices moved into one
// space and written packed, for dynamic batching. Chooses a kernel of
// VertexTransformKernels.h when the layout allows it, else a portable loop.
#include <cstddef>
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// The six vertex channels in their order (a record's channel mask bit is 1 << channel).
enum
{
    kTransformChannelPosition = 0,
    kTransformChannelNormal = 1,
    kTransformChannelColor = 2,
    kTransformChannelUV0 = 3,
    kTransformChannelUV1 = 4,
    kTransformChannelTangent = 5,
    kTransformChannelCount = 6,
};

// One source channel: its first vertex and the byte step to the next. data
// null: the channel is absent. Float channels hold floats (3, 3, -, 2, 2, 4),
// colour 4 bytes.
struct VertexChannelSource
{
    const UInt8* data = nullptr;
    int stride = 0;
};

// Writes vertexCount packed records holding, in channel order, only the
// present channels: position (12 bytes, as a point), normal (12), colour (4),
// uv0 (8), uv1 (8), tangent (16, w kept). Returns the end of what it wrote.
// The kernels move normals and tangents by the upper 3x3; the portable loop
// (usePortableLoop, or a layout the kernels cannot read) divides that by the
// length of the first column (when above 1e-6), so the two agree for matrices
// whose first column has unit length. A kernel reads position and normal as
// one block (normal 12 bytes after the position) and colour, uv0 and uv1 as
// one contiguous block, all with the position's stride.
UInt8* TransformVertices(const VertexChannelSource channels[kTransformChannelCount], UInt8* destination,
                         const Matrix4x4f& matrix, int vertexCount, bool usePortableLoop);

// The layout test behind TransformVertices: the kernel row and column for these
// channels, or false when the portable loop must run.
bool FindTransformKernel(const VertexChannelSource channels[kTransformChannelCount], int& outRow, int& outColumn);

// Sprite vertices (20-byte records: position, uv) from source, sourceSize
// bytes: position, [normal (0, 0, -1) moved], colour, uv, [tangent (1, 0, 0, -1)
// moved]; normals and tangents only with both flags, normals alone with the
// normal flag. Returns the end of what it wrote.
UInt8* TransformSpriteVertexArray(UInt8* destination, const Matrix4x4f& matrix, const UInt8* source,
                                  size_t sourceSize, UInt32 color, bool withNormals, bool withTangents);

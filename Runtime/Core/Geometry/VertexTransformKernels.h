#pragma once
// Hot loops that transform whole vertex arrays by one matrix for dynamic
// batching and sprites, each over raw begin and end pointers. The vector (SSE2)
// kernels are the ones the engine selects; the scalar forms have the same
// contract and serve as the tests' reference.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// Transform-and-copy: for each source vertex from positions up to positionsEnd
// in steps of sourceStride (all channels in that one stream):
//   position (3 floats) as a point; in rows 1 and 2 the normal (3 floats, right
//   after the position) by the upper 3x3, not renormalised; then the copied
//   block (colour and texture coordinates, 0 to 20 bytes) from copySource
//   unchanged; in row 2 the tangent (4 floats at tangents) xyz by the upper
//   3x3, w kept. Destination vertices are packed in that order. copySource is
//   ignored in column 0, tangents outside row 2. A stride <= 0 writes nothing.
typedef void (*TransformAndCopyVerticesFunc)(const UInt8* positions, const UInt8* positionsEnd,
                                             const UInt8* copySource, const Matrix4x4f& matrix, UInt8* destination,
                                             int sourceStride, const UInt8* tangents);

enum
{
    kTransformKernelRowCount = 3, // 0 positions, 1 + normals, 2 + normals and tangents
    kTransformKernelColumnCount = 6, // copied bytes / 4: 0, 1 colour, 2 uv0, 3 colour + uv0, 4 uv0 + uv1, 5 all
};
// [row][column]; the column for a vertex is (colour ? 1 : 0) + (uv0 ? 2 : 0) + (uv1 ? 2 : 0).
extern const TransformAndCopyVerticesFunc TransformAndCopyKernelTable[kTransformKernelRowCount][kTransformKernelColumnCount];
extern const TransformAndCopyVerticesFunc TransformAndCopyKernelTableScalar[kTransformKernelRowCount][kTransformKernelColumnCount];
// Destination bytes per vertex of a kernel: 12 / 24 / 40 by row plus 4 per column.
int GetTransformAndCopyStride(int row, int column);

// Sprite vertices: 20-byte source records (position, then 2 uv floats) from
// source up to sourceEnd. The destination gets, packed: the position as a point
// (c3 + c0 x) + (c1 y + c2 z); the normal -c2 in the normal kernels; colour;
// the uv unchanged; the tangent (c0.xyz, c0.w - c3.w) in the tangent kernel
// (-1 for affine matrices).
typedef void (*TransformSpriteVerticesFunc)(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                                            UInt8* destination, UInt32 color);
enum
{
    kSpriteKernelPositionColorUV = 0, // 24 bytes per vertex
    kSpriteKernelPositionNormalColorUV = 1, // 36
    kSpriteKernelPositionNormalColorUVTangent = 2, // 52
    kSpriteKernelCount = 3,
};
extern const TransformSpriteVerticesFunc TransformSpriteKernelTable[kSpriteKernelCount];
int GetTransformSpriteStride(int kernel);

// Scalar sprite form: position, colour and uv (24 bytes per vertex), reading
// positions and uvs at their own pointers in one stream of the given stride.
void TransformSpriteVerticesScalar(const UInt8* positions, const UInt8* positionsEnd, const UInt8* uvs,
                                   const Matrix4x4f& matrix, UInt8* destination, int sourceStride, UInt32 color);

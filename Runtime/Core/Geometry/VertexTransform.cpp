/*
 * Transforms vertex streams by a matrix and writes them tightly packed, returning the end of the
 * output so that calls can be chained. General vertices go to a kernel picked from a table when
 * their channel layout fits one, and otherwise to a portable loop that takes each channel with its
 * own pointer and stride. Sprite vertices have a fixed 20-byte source and their own kernel table.
 * Callers provide enough room at the destination, as nothing here checks its size.
 */
#include "Runtime/Core/Geometry/VertexTransform.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Geometry/VertexTransformKernels.h"

namespace
{
// Output bytes per channel, indexed by channel number; a vertex with all six takes 60. The source
// stride is separate and may be larger.
const int kTransformChannelBytes[kTransformChannelCount] = {12, 12, 4, 8, 8, 16};

// Copying bytes lets the source be unaligned.
inline void TransformLoad3(const UInt8* p, float out[3]) { std::memcpy(out, p, 12); }

UInt8* TransformVerticesPortable(const VertexChannelSource channels[kTransformChannelCount], UInt8* destination,
                                 const Matrix4x4f& matrix, int vertexCount)
{
    const float* m = matrix.m_Data;
    // The length of the first column stands for the scale of the whole matrix. With a uniform
    // scale of 2 the factor is 0.5, so normals keep their length; a length near zero leaves the
    // factor at 1 instead of dividing by it.
    const float length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const float factor = length > 1e-6f ? 1.0f / length : 1.0f;
    float n[9]; // the normal matrix, column-major 3x3
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            n[3 * c + r] = m[4 * c + r] * factor;
    const UInt8* at[kTransformChannelCount];
    for (int c = 0; c < kTransformChannelCount; ++c)
        at[c] = channels[c].data;
    for (int v = 0; v < vertexCount; ++v)
    {
        for (int c = 0; c < kTransformChannelCount; ++c)
        {
            // An absent channel takes no room in the output, so later channels move up.
            if (at[c] == nullptr)
                continue;
            float in[3], out[4];
            switch (c)
            {
            case kTransformChannelPosition:
                TransformLoad3(at[c], in);
                // Elements 12 to 14 hold the translation, which is added to positions but not to
                // normals or tangents.
                for (int r = 0; r < 3; ++r)
                    out[r] = m[12 + r] + m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2];
                std::memcpy(destination, out, 12);
                break;
            case kTransformChannelNormal:
            case kTransformChannelTangent:
                TransformLoad3(at[c], in);
                for (int r = 0; r < 3; ++r)
                    out[r] = n[r] * in[0] + n[3 + r] * in[1] + n[6 + r] * in[2];
                std::memcpy(destination, out, 12);
                // The last 4 bytes of a tangent are copied unchanged; only its first three floats
                // are rotated.
                if (c == kTransformChannelTangent)
                    std::memcpy(destination + 12, at[c] + 12, 4);
                break;
            default:
                std::memcpy(destination, at[c], size_t(kTransformChannelBytes[c]));
                break;
            }
            destination += kTransformChannelBytes[c];
            at[c] += channels[c].stride;
        }
    }
    return destination;
}
} // namespace

// Accepts only layouts the kernels can walk with one shared stride: the normal directly after the
// 12-byte position, and the copied channels adjacent to each other. The outputs are written only
// on success; on false, TransformVertices falls back to the portable loop.
bool FindTransformKernel(const VertexChannelSource channels[kTransformChannelCount], int& outRow, int& outColumn)
{
    const VertexChannelSource& position = channels[kTransformChannelPosition];
    const VertexChannelSource& normal = channels[kTransformChannelNormal];
    const VertexChannelSource& color = channels[kTransformChannelColor];
    const VertexChannelSource& uv0 = channels[kTransformChannelUV0];
    const VertexChannelSource& uv1 = channels[kTransformChannelUV1];
    const VertexChannelSource& tangent = channels[kTransformChannelTangent];
    if (position.data == nullptr || position.stride <= 0)
        return false;
    for (int c = 1; c < kTransformChannelCount; ++c)
        if (channels[c].data != nullptr && channels[c].stride != position.stride)
            return false;
    if (normal.data != nullptr && normal.data != position.data + 12)
        return false;
    // Row 2 stands for normal and tangent together, so a tangent alone has no row.
    if (tangent.data != nullptr && normal.data == nullptr)
        return false;
    // Colour, uv0 and uv1 are copied as one block.
    if (color.data != nullptr && uv1.data != nullptr && uv0.data == nullptr)
        return false;
    if (color.data != nullptr && uv0.data != nullptr && uv0.data != color.data + 4)
        return false;
    if (uv0.data != nullptr && uv1.data != nullptr && uv1.data != uv0.data + 8)
        return false;
    outRow = tangent.data != nullptr ? 2 : (normal.data != nullptr ? 1 : 0);
    // Colour adds 1 and each uv set 2: colour with uv0 is column 3, all three are column 5. A lone
    // uv1 shares column 2 with a lone uv0, as both are a copy of 8 bytes.
    outColumn = (color.data != nullptr ? 1 : 0) + (uv0.data != nullptr ? 2 : 0) + (uv1.data != nullptr ? 2 : 0);
    return true;
}

UInt8* TransformVertices(const VertexChannelSource channels[kTransformChannelCount], UInt8* destination,
                         const Matrix4x4f& matrix, int vertexCount, bool usePortableLoop)
{
    if (vertexCount <= 0)
        return destination;
    int row = 0, column = 0;
    if (usePortableLoop || !FindTransformKernel(channels, row, column))
        return TransformVerticesPortable(channels, destination, matrix, vertexCount);
    const VertexChannelSource& position = channels[kTransformChannelPosition];
    const UInt8* copySource = nullptr;
    // The first channel present marks the start of the block to copy; it stays null when there is
    // none, which is column 0.
    for (int c = kTransformChannelColor; c <= kTransformChannelUV1 && copySource == nullptr; ++c)
        copySource = channels[c].data;
    TransformAndCopyKernelTable[row][column](position.data, position.data + size_t(vertexCount) * size_t(position.stride),
                                             copySource, matrix, destination, position.stride,
                                             channels[kTransformChannelTangent].data);
    return destination + size_t(vertexCount) * size_t(GetTransformAndCopyStride(row, column));
}

UInt8* TransformSpriteVertexArray(UInt8* destination, const Matrix4x4f& matrix, const UInt8* source,
                                  size_t sourceSize, UInt32 color, bool withNormals, bool withTangents)
{
    // Tangents count only together with normals; withTangents alone selects the plain kernel.
    const int kernel = withNormals && withTangents ? kSpriteKernelPositionNormalColorUVTangent
                       : withNormals               ? kSpriteKernelPositionNormalColorUV
                                                   : kSpriteKernelPositionColorUV;
    // A partial vertex at the end is dropped: 50 bytes give 2 vertices, and the end pointer passed
    // on is source + 40.
    const size_t vertexCount = sourceSize / 20;
    TransformSpriteKernelTable[kernel](source, source + vertexCount * 20, matrix, destination, color);
    return destination + vertexCount * size_t(GetTransformSpriteStride(kernel));
}

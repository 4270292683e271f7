#pragma once
// A mesh's vertex and index layout as the device reads it, the device's
// interleaved streaming layout, and the vertex transforms of dynamic batching.
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"

enum { kMaxVertexStreams = 4 };

enum VertexChannelFormat : UInt8
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2, // four bytes
    kChannelFormatByte = 3,
};

struct ChannelInfo
{
    UInt8 stream = 0;
    UInt8 offset = 0;
    UInt8 format = kChannelFormatFloat;
    UInt8 dimension = 0; // 0 = channel absent
    bool IsValid() const { return dimension != 0; }
};

struct StreamInfo
{
    UInt32 channelMask = 0; // bit c: channel c lives here; 0 = no stream
    UInt32 offset = 0; // of the stream in the source block
    UInt16 frequency = 0;
    UInt8 stride = 0;
    UInt8 dividerOp = 0;
};

// A mesh's vertices: per channel its stream, offset and format, per stream its
// offset and stride, in one source block.
struct VertexBufferData
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    const UInt8* buffer = nullptr; // may be null: buffers are then sized without data
    int bufferSize = 0;
    int vertexCount = 0;
};
typedef VertexBufferData VertexUpload;

struct IndexBufferData
{
    const UInt16* indices = nullptr;
    int count = 0;
};
typedef IndexBufferData IndexUpload;

struct SpriteVertex
{
    Vector3f position;
    Vector2f uv;
};

// A sprite's mesh: its vertex and index lists.
struct SpriteRenderData
{
    const SpriteVertex* vertices = nullptr;
    int vertexCount = 0;
    const UInt16* indices = nullptr;
    int indexCount = 0;
};

// One sprite of a run batched in one call: its world matrix, its mesh (all of
// whose vertices and indices are drawn) and its colour. The caller keeps both.
struct SpriteBatchInstance
{
    const Matrix4x4f* world = nullptr;
    const SpriteRenderData* sprite = nullptr;
    ColorRGBA32 color;
};

// The streaming layout: the channels of a mask interleaved in channel order,
// position and normal 3 floats, colour 4 bytes, texture coordinates 2 floats,
// tangent 4 floats.
int GetStreamingChannelSize(ShaderChannel channel);
int GetStreamingStride(UInt32 channelMask);
int GetStreamingChannelOffset(UInt32 channelMask, ShaderChannel channel);

// Writes count vertices from first into out in the streaming layout of
// channelMask: positions by world, normals and tangents (xyz) by its upper 3x3;
// colours and texture coordinates copied. A channel the source lacks, or holds
// in another format, is written as zeros. Returns the end of the written data.
// When the source holds every asked channel, the batched transform of
// Runtime/Core/Geometry/VertexTransform.h runs (its vector kernels for one
// packed stream; with a channel outside stream 0 its portable loop, which
// divides normals and tangents by the first column's length).
UInt8* TransformVertices(const Matrix4x4f& world, const VertexBufferData& source, int first, int count,
                         UInt32 channelMask, UInt8* out);

// The same for a sprite's first count vertices: colour from the argument; the
// sprite's normal (0, 0, -1) and tangent (1, 0, 0, -1) only when the mask holds them.
UInt8* TransformSpriteVertices(const Matrix4x4f& world, const SpriteRenderData& sprite, int count,
                               UInt32 channelMask, ColorRGBA32 color, UInt8* out);

// TransformSpriteVertices for each sprite of a run in turn, each with all its
// vertices; the mask is tested once for the run.
UInt8* TransformSpriteRunVertices(const SpriteBatchInstance* sprites, size_t count, UInt32 channelMask, UInt8* out);

// A sprite's indices are a plain list: rebased and copied, without the mesh topologies' cases.
inline UInt16* WriteSpriteIndices(UInt16* out, const UInt16* indices, UInt32 count, UInt32 rebase)
{
    for (UInt32 i = 0; i < count; ++i)
        out[i] = UInt16(int(indices[i]) + int(rebase));
    return out + count;
}

// A whole run into a dynamic chunk in one pass: for each sprite its indices,
// each plus the vertices written before it (from firstVertex), to indexOut, which
// is advanced, and its vertices as TransformSpriteRunVertices writes them.
UInt8* TransformSpriteRun(const SpriteBatchInstance* sprites, size_t count, UInt32 channelMask, UInt8* out,
                          UInt16*& indexOut, UInt32 firstVertex);

// One sprite into a dynamic chunk: its vertices into vertexOut as
// TransformSpriteVertices writes them for channelMask (position by world,
// colour from the packed color, uv0, the constant normal and tangent when the
// mask holds them), and its indices into indexOut, each plus vertexOffset. The
// caller provides room for both.
void TransferSpriteToChunk(UInt8* vertexOut, UInt16* indexOut, UInt32 channelMask, const Matrix4x4f& world,
                           const SpriteVertex* vertices, int vertexCount, const UInt16* indices, int indexCount,
                           UInt32 color, int vertexOffset);

/*
 * Packs mesh and sprite vertices into the device's interleaved streaming layout, transforming them
 * on the CPU on the way. The writers take an output pointer and return or advance it past what
 * they wrote, so one call's end is the next call's start and a chunk stays contiguous. Meshes go
 * to the batched transform when the source can supply the asked channels as they are, else through
 * a loop that tests channel by channel. Sprites go to a kernel when one fits the channel mask
 * exactly, else through general loops that give the same layout. The output room is not checked
 * here: the caller must provide vertex count times stride.
 */
#include "Runtime/GfxDevice/VertexData.h"
#include <cstring>
#include "Runtime/Core/Geometry/VertexTransform.h"
#include "Runtime/Core/Geometry/VertexTransformKernels.h"

// The kernels walk the sprite vertices as raw bytes, 12 of position and 8 of uv, so a field added
// to SpriteVertex would shift every vertex after the first.
static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are the kernels' 20-byte records");
// FindBatchSourceChannels fills an array sized by the transform's count using shader channel
// numbers, so the two enums must agree in count and order.
static_assert(int(kShaderChannelCount) == int(kTransformChannelCount), "one channel order");

// Bytes per channel, indexed by channel number; all six together make 60. The float channels must
// stay four times their entry in kStreamingFloats.
static const int kStreamingChannelSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

// A channel out of range has size 0 rather than reading past the table.
int GetStreamingChannelSize(ShaderChannel channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kStreamingChannelSizes[channel] : 0;
}

// Bits above the last channel are ignored. Position, colour and uv0 give 12 + 4 + 8 = 24.
int GetStreamingStride(UInt32 channelMask)
{
    int stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (channelMask & (1u << channel))
            stride += kStreamingChannelSizes[channel];
    return stride;
}

// A channel starts where the lower channels of the mask end, so its offset is their stride. For
// uv0 (channel 3) in a mask of position, colour and uv0, the bits below 3 leave position and
// colour: 12 + 4 = 16. Whether the channel itself is in the mask is not tested.
int GetStreamingChannelOffset(UInt32 channelMask, ShaderChannel channel)
{
    return GetStreamingStride(channelMask & ((1u << channel) - 1));
}

namespace
{
// The streaming form of each channel: float count, or bytes for colour.
const UInt8 kStreamingFloats[kShaderChannelCount] = {3, 3, 0, 2, 2, 4};

// Address of one vertex's channel, or null when the source has no such channel, holds it in
// another form or ends before it. The callers read the full streaming width from it without
// further tests.
const UInt8* FindSourceChannel(const VertexBufferData& source, int channel, int vertex)
{
    const ChannelInfo& info = source.channels[channel];
    if (source.buffer == nullptr || !info.IsValid() || info.stream >= kMaxVertexStreams)
        return nullptr;
    // A float channel may be wider than needed, its extra components being left unread, but not
    // narrower: a 4-float uv passes, a 2-float position does not.
    bool matches = channel == kShaderChannelColor
                       ? info.format == kChannelFormatColor // four bytes whatever its dimension (meshes store 1)
                       : info.format == kChannelFormatFloat && info.dimension >= kStreamingFloats[channel];
    if (!matches)
        return nullptr;
    const StreamInfo& stream = source.streams[info.stream];
    // Widened to size_t before multiplying, so a large vertex number cannot overflow an int.
    // Stream offset 0, stride 24, vertex 10 and channel offset 16 give 256.
    size_t at = size_t(stream.offset) + size_t(vertex) * stream.stride + info.offset;
    size_t width = channel == kShaderChannelColor ? 4 : kStreamingFloats[channel] * sizeof(float);
    // Tests the end of this channel, not of the whole vertex, so a last vertex without its
    // trailing padding still counts: 8 bytes at 256 need a buffer of 264.
    if (at + width > size_t(source.bufferSize))
        return nullptr;
    return source.buffer + at;
}

// Copied with memcpy because out is a plain byte pointer with no promised float alignment.
void WriteStreamingVector3(UInt8*& out, const Vector3f& v)
{
    std::memcpy(out, &v, 12);
    out += 12;
}
} // namespace

namespace
{
// The asked channels as strided sources when the source holds every one of
// them in its streaming form over the whole range; usePortableLoop when one
// lies outside stream 0 (the kernels read a single stream).
bool FindBatchSourceChannels(const VertexBufferData& source, int first, int count, UInt32 channelMask,
                             VertexChannelSource channels[kTransformChannelCount], bool& usePortableLoop)
{
    usePortableLoop = false;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const UInt8* begin = FindSourceChannel(source, channel, first);
        // Testing the two ends covers the range: the address only grows with the vertex number,
        // and the format tests do not depend on it. The last vertex is first + count - 1, so count
        // must be at least 1, which TransformVertices ensures.
        if (begin == nullptr || FindSourceChannel(source, channel, first + count - 1) == nullptr)
            return false;
        const ChannelInfo& info = source.channels[channel];
        // Only asked channels are filled in; the others keep the state the caller's array had.
        channels[channel] = VertexChannelSource{begin, int(source.streams[info.stream].stride)};
        usePortableLoop = usePortableLoop || info.stream != 0;
    }
    return true;
}
} // namespace

UInt8* TransformVertices(const Matrix4x4f& world, const VertexBufferData& source, int first, int count,
                         UInt32 channelMask, UInt8* out)
{
    // Nothing is written for an empty or negative range, and the vertex numbers below stay
    // non-negative.
    if (count <= 0 || first < 0)
        return out;
    VertexChannelSource channels[kTransformChannelCount];
    bool usePortableLoop = false;
    // This calls the batched overload, not itself. The mask is not passed on, so the filled
    // entries alone tell it which channels are asked.
    if (FindBatchSourceChannels(source, first, count, channelMask, channels, usePortableLoop))
        return TransformVertices(channels, out, world, count, usePortableLoop);
    // Some asked channel is missing or in another format: channel by channel, zeros for those.
    for (int vertex = first; vertex < first + count; ++vertex)
    {
        // Ascending channel order inside the vertex loop is what makes the layout match
        // GetStreamingChannelOffset.
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            if ((channelMask & (1u << channel)) == 0)
                continue;
            int size = kStreamingChannelSizes[channel];
            const UInt8* in = FindSourceChannel(source, channel, vertex);
            if (in == nullptr)
            {
                // The gap is still filled at full size, so the following channels and vertices
                // keep their offsets.
                std::memset(out, 0, size);
                out += size;
                continue;
            }
            // Only the position takes the matrix's translation; normals and tangents are
            // directions.
            if (channel == kShaderChannelVertex || channel == kShaderChannelNormal || channel == kShaderChannelTangent)
            {
                Vector3f v;
                std::memcpy(&v, in, 12);
                WriteStreamingVector3(out, channel == kShaderChannelVertex ? world.MultiplyPoint3(v) : world.MultiplyVector3(v));
                if (channel == kShaderChannelTangent)
                {
                    std::memcpy(out, in + 12, 4); // handedness kept
                    out += 4;
                }
                continue;
            }
            std::memcpy(out, in, size);
            out += size;
        }
    }
    return out;
}

namespace
{
// The matrix's point-transform terms held in locals: the vertex stores go
// through a byte pointer, which could alias the matrix and would make the
// compiler load it again after every store.
struct PointTransform
{
    // Elements 3, 7, 11 and 15, the bottom row of the column-ordered matrix, are left out: the
    // point is transformed without a perspective divide. Elements 12 to 14 are the translation.
    float m0, m1, m2, m4, m5, m6, m8, m9, m10, m12, m13, m14;
    explicit PointTransform(const float* m)
        : m0(m[0]), m1(m[1]), m2(m[2]), m4(m[4]), m5(m[5]), m6(m[6]), m8(m[8]), m9(m[9]), m10(m[10]), m12(m[12]),
          m13(m[13]), m14(m[14])
    {
    }
};

// The same sums in the same order as Matrix4x4f::MultiplyPoint3, inlined for
// the per-vertex loop.
inline void WriteTransformedPoint(UInt8*& out, const PointTransform& m, const Vector3f& p)
{
    // Float sums depend on their order, so reordering the terms could make these positions differ
    // in the last bits from those of MultiplyPoint3. With scale 2 and translation (10, 0, 0),
    // point (1, 2, 3) becomes (12, 4, 6).
    const float v[3] = {m.m0 * p.x + m.m4 * p.y + m.m8 * p.z + m.m12, m.m1 * p.x + m.m5 * p.y + m.m9 * p.z + m.m13,
                        m.m2 * p.x + m.m6 * p.y + m.m10 * p.z + m.m14};
    std::memcpy(out, v, 12);
    out += 12;
}

// One sprite vertex; inlined into loops whose mask is a constant, so the
// channel tests fold away.
[[gnu::always_inline]] inline void WriteSpriteVertex(UInt8*& out, UInt32 mask, const PointTransform& m,
                                                     const SpriteVertex& vertex, const Vector3f& normal,
                                                     ColorRGBA32 color, const Vector3f& tangent)
{
    // The tests run in channel order because each write just advances out; swapping two blocks
    // would break the streaming layout.
    if (mask & (1u << kShaderChannelVertex))
        WriteTransformedPoint(out, m, vertex.position);
    if (mask & (1u << kShaderChannelNormal))
        WriteStreamingVector3(out, normal);
    if (mask & (1u << kShaderChannelColor))
    {
        std::memcpy(out, &color, 4);
        out += 4;
    }
    if (mask & (1u << kShaderChannelTexCoord0))
    {
        std::memcpy(out, &vertex.uv, 8);
        out += 8;
    }
    if (mask & (1u << kShaderChannelTexCoord1))
    {
        // A sprite has a single uv set, so uv1 repeats uv0.
        std::memcpy(out, &vertex.uv, 8);
        out += 8;
    }
    if (mask & (1u << kShaderChannelTangent))
    {
        const float handedness = -1.0f;
        WriteStreamingVector3(out, tangent);
        std::memcpy(out, &handedness, 4);
        out += 4;
    }
}

// Normal and tangent are only computed when the mask holds them.
[[gnu::always_inline]] inline UInt8* WriteSpriteVertices(UInt32 mask, const Matrix4x4f& world,
                                                         const SpriteRenderData& sprite, int count,
                                                         ColorRGBA32 color, UInt8* out)
{
    // A sprite is flat, so one normal and one tangent serve all its vertices and are transformed
    // once, outside the loop.
    const Vector3f normal = (mask & (1u << kShaderChannelNormal)) ? world.MultiplyVector3(Vector3f(0, 0, -1)) : Vector3f();
    const Vector3f tangent = (mask & (1u << kShaderChannelTangent)) ? world.MultiplyVector3(Vector3f(1, 0, 0)) : Vector3f();
    const PointTransform m(world.GetPtr());
    for (int i = 0; i < count; ++i)
        WriteSpriteVertex(out, mask, m, sprite.vertices[i], normal, color, tangent);
    return out;
}

// World and sprite pointers are followed without a test, so each instance must have both.
[[gnu::always_inline]] inline UInt8* WriteSpriteRunVertices(UInt32 mask, const SpriteBatchInstance* sprites,
                                                            size_t count, UInt8* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        const SpriteBatchInstance& s = sprites[i];
        out = WriteSpriteVertices(mask, *s.world, *s.sprite, s.sprite->vertexCount, s.color, out);
    }
    return out;
}

// The usual masks as compile-time constants, so that the inlined loops can drop their channel
// tests.
constexpr UInt32 kSpriteMaskPositionColorUV =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
constexpr UInt32 kSpriteMaskPositionUV = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
constexpr UInt32 kSpriteMaskPositionColor = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

constexpr UInt32 kSpriteMaskNormal = 1u << kShaderChannelNormal;
constexpr UInt32 kSpriteMaskTangent = 1u << kShaderChannelTangent;

// The sprite kernel writing exactly the mask's channels, or -1.
int FindSpriteKernel(UInt32 mask)
{
    // The match must be exact, since a kernel writes a fixed set of channels. Adding uv1, or
    // asking for the tangent without the normal, leads to -1 and the general loops.
    switch (mask)
    {
    case kSpriteMaskPositionColorUV: return kSpriteKernelPositionColorUV;
    case kSpriteMaskPositionColorUV | kSpriteMaskNormal: return kSpriteKernelPositionNormalColorUV;
    case kSpriteMaskPositionColorUV | kSpriteMaskNormal | kSpriteMaskTangent:
        return kSpriteKernelPositionNormalColorUVTangent;
    default: return -1;
    }
}
} // namespace

UInt8* TransformSpriteVertices(const Matrix4x4f& world, const SpriteRenderData& sprite, int count,
                               UInt32 channelMask, ColorRGBA32 color, UInt8* out)
{
    if (count <= 0)
        return out;
    const int kernel = FindSpriteKernel(channelMask);
    if (kernel >= 0)
    {
        const UInt8* source = reinterpret_cast<const UInt8*>(sprite.vertices);
        // The kernel takes begin and end of the source bytes: 4 vertices span 80.
        TransformSpriteKernelTable[kernel](source, source + size_t(count) * sizeof(SpriteVertex), world, out,
                                           color.GetUInt32());
        // The end is computed from the kernel's stride, which must equal GetStreamingStride of the
        // mask or the next sprite would land in the wrong place.
        return out + size_t(count) * size_t(GetTransformSpriteStride(kernel));
    }
    // Other masks (uv1, no colour, ...): the general loops, one per usual mask.
    switch (channelMask)
    {
    // Passing the constant instead of the equal channelMask is what lets the tests fold; the
    // default case gives the same bytes with a mask known only at run time.
    case kSpriteMaskPositionUV:
        return WriteSpriteVertices(kSpriteMaskPositionUV, world, sprite, count, color, out);
    case kSpriteMaskPositionColor:
        return WriteSpriteVertices(kSpriteMaskPositionColor, world, sprite, count, color, out);
    default:
        return WriteSpriteVertices(channelMask, world, sprite, count, color, out);
    }
}

UInt8* TransformSpriteRunVertices(const SpriteBatchInstance* sprites, size_t count, UInt32 channelMask, UInt8* out)
{
    if (FindSpriteKernel(channelMask) >= 0)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const SpriteBatchInstance& s = sprites[i];
            // An empty sprite returns out unchanged, so the run closes up over it.
            out = TransformSpriteVertices(*s.world, *s.sprite, s.sprite->vertexCount, channelMask, s.color, out);
        }
        return out;
    }
    switch (channelMask)
    {
    case kSpriteMaskPositionUV:
        return WriteSpriteRunVertices(kSpriteMaskPositionUV, sprites, count, out);
    case kSpriteMaskPositionColor:
        return WriteSpriteRunVertices(kSpriteMaskPositionColor, sprites, count, out);
    default:
        return WriteSpriteRunVertices(channelMask, sprites, count, out);
    }
}

UInt8* TransformSpriteRun(const SpriteBatchInstance* sprites, size_t count, UInt32 channelMask, UInt8* out,
                          UInt16*& indexOut, UInt32 firstVertex)
{
    const int kernel = FindSpriteKernel(channelMask);
    if (kernel < 0)
    {
        // The general loops: indices in their own pass.
        UInt16* indices = indexOut;
        // Each sprite's indices are rebased by the vertices before it: after a 4-vertex sprite
        // from firstVertex 0, indices 0, 1, 2 become 4, 5, 6. Indices are cut to 16 bits, so the
        // run's vertex numbers must stay below 65536.
        for (size_t i = 0; i < count; ++i)
        {
            const SpriteRenderData& sprite = *sprites[i].sprite;
            indices = WriteSpriteIndices(indices, sprite.indices, UInt32(sprite.indexCount), firstVertex);
            firstVertex += UInt32(sprite.vertexCount);
        }
        indexOut = indices;
        return TransformSpriteRunVertices(sprites, count, channelMask, out);
    }
    const TransformSpriteVerticesFunc transform = TransformSpriteKernelTable[kernel];
    const size_t stride = size_t(GetTransformSpriteStride(kernel));
    // A local cursor, written back after the loop, so the byte stores through out cannot force it
    // to be reloaded.
    UInt16* indices = indexOut;
    for (size_t i = 0; i < count; ++i)
    {
        const SpriteBatchInstance& s = sprites[i];
        const SpriteRenderData& sprite = *s.sprite;
        // Must come before firstVertex moves on, as the base is this sprite's own first vertex.
        indices = WriteSpriteIndices(indices, sprite.indices, UInt32(sprite.indexCount), firstVertex);
        const UInt8* vertices = reinterpret_cast<const UInt8*>(sprite.vertices);
        const size_t n = size_t(sprite.vertexCount);
        // An empty sprite skips the kernel call, and the advances below then add zero.
        if (n != 0)
            transform(vertices, vertices + n * sizeof(SpriteVertex), *s.world, out, s.color.GetUInt32());
        out += n * stride;
        firstVertex += UInt32(n);
    }
    indexOut = indices;
    return out;
}

void TransferSpriteToChunk(UInt8* vertexOut, UInt16* indexOut, UInt32 channelMask, const Matrix4x4f& world,
                           const SpriteVertex* vertices, int vertexCount, const UInt16* indices, int indexCount,
                           UInt32 color, int vertexOffset)
{
    // Vertices and indices are independent halves: a missing pointer or a count of zero or less
    // skips just that half.
    if (vertexCount > 0 && vertices != nullptr && vertexOut != nullptr)
    {
        // A temporary view that borrows the vertices; its indices stay null because the vertex
        // transform does not read them.
        const SpriteRenderData sprite{vertices, vertexCount, nullptr, 0};
        TransformSpriteVertices(world, sprite, vertexCount, channelMask, ColorRGBA32::FromUInt32(color), vertexOut);
    }
    // Index 3 with vertexOffset 8 is written as 11; the sum is narrowed to 16 bits.
    if (indexCount > 0 && indices != nullptr && indexOut != nullptr)
        for (int i = 0; i < indexCount; ++i)
            indexOut[i] = UInt16(int(indices[i]) + vertexOffset);
}

// The device's static and dynamic batching.
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// Callers can size their batches by this; StaticBatchMesh refuses a mesh that would go beyond it.
int GetStaticBatchIndexLimit()
{
    return kStaticBatchIndexLimit;
}

namespace
{
// Indices [firstIndexByte / 2, + count) of the index data, or null when outside it.
const UInt16* GetBatchIndexRange(const IndexBufferData& data, UInt32 firstIndexByte, UInt32 count)
{
    // Indices are 16 bits wide, so an odd byte offset cannot be the start of one.
    if (data.indices == nullptr || data.count < 0 || (firstIndexByte & 1) != 0)
        return nullptr;
    // The sum is made in 64 bits so that it cannot wrap. A byte offset of 12 is index 6, and 30
    // indices from there need a count of at least 36.
    UInt64 first = firstIndexByte / 2;
    if (first + count > UInt64(data.count))
        return nullptr;
    return data.indices + first;
}

// Indices a strip of n indices adds to a strip batch holding `held`: the two
// stitching indices, the strip, the repeat that keeps an odd strip's winding.
UInt32 StripIndicesAdded(UInt32 held, UInt32 n)
{
    // Five indices add 6 to an empty batch and 8 to one holding 6. The total stays even, so each
    // strip starts at an even position, where its triangles keep their facing.
    return (held > 0 && n > 0 ? 2 : 0) + n + (n & 1);
}

DynamicVBOChunkMode GetBatchChunkMode(GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return kDrawIndexedTriangleStrip;
    case kPrimitiveQuads: return kDrawIndexedTriangles; // the quads become triangles
    case kPrimitiveLines: return kDrawIndexedLines;
    case kPrimitivePoints: return kDrawIndexedPoints;
    default: return kDrawIndexedTriangles;
    }
}
} // namespace

// Both kinds of batch end here. The start time was taken when the batch began, so the ticks cover
// gathering the meshes as well as the draw.
void GfxDevice::FinishBatch(UInt64 startTime, UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount,
                            UInt32 meshCount)
{
    m_Stats.AddBatch(GetPrimitiveCount(indexCount, topology), vertexCount, meshCount);
    m_Stats.AddTicks(GfxDeviceStats::kBatchingTimeLow, GetAbsoluteTime() - startTime);
}

// ---- static batching

bool GfxDevice::BeginStaticBatching(const ChannelAssigns& channels, GfxPrimitiveType topology)
{
    // Allocated for the first batch and kept for later ones. It has the full limit's size, so
    // StaticBatchMesh only has to compare with that constant.
    if (m_StaticBatch.indices == nullptr)
        m_StaticBatch.indices = static_cast<UInt16*>(
            VELMO_MALLOC_ALIGNED(kMemBatchedGeometry, kStaticBatchIndexLimit * sizeof(UInt16), 32));
    m_StaticBatch.startTime = GetAbsoluteTime();
    m_StaticBatch.channels = channels;
    m_StaticBatch.topology = topology;
    m_StaticBatch.indexCount = 0;
    m_StaticBatch.vertexCount = 0;
    m_StaticBatch.meshCount = 0;
    // Starting values for a running minimum and maximum: a first mesh at vertex 100 with 24
    // vertices turns them into 100 and 124.
    m_StaticBatch.firstVertex = std::numeric_limits<UInt32>::max();
    m_StaticBatch.vertexEnd = 0;
    m_StaticBatch.open = true;
    return true;
}

// Gathers indices only, and copies their values unchanged, because EndStaticBatching draws all the
// meshes from one vertex buffer. A refused mesh leaves the batch as it was, and the caller can
// tell by the returned count not having grown.
int GfxDevice::StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices,
                               UInt32 firstIndexByte, UInt32 indexCount)
{
    StaticBatch& batch = m_StaticBatch;
    if (!batch.open)
    {
        ErrorString("StaticBatchMesh outside BeginStaticBatching and EndStaticBatching");
        return 0;
    }
    const UInt16* source = GetBatchIndexRange(indices, firstIndexByte, indexCount);
    if (source == nullptr)
    {
        ErrorString("StaticBatchMesh: the index range lies outside the mesh's indices");
        return int(batch.meshCount);
    }
    bool strip = batch.topology == kPrimitiveTriangleStrip;
    // This must equal what is written below, stitching included, since it is the only check
    // against the end of the buffer.
    UInt32 added = strip ? StripIndicesAdded(batch.indexCount, indexCount) : indexCount;
    if (batch.indexCount + UInt64(added) > kStaticBatchIndexLimit)
    {
        ErrorString("StaticBatchMesh: the mesh overflows the static batch's 49152 indices; it is not batched");
        return int(batch.meshCount);
    }
    // The count sums the meshes, while the range spans them with any gap between: vertices 0 to 9
    // and 100 to 109 give a count of 20 but a range of 0 to 110.
    batch.vertexCount += vertexCount;
    batch.firstVertex = std::min(batch.firstVertex, firstVertex);
    batch.vertexEnd = std::max(batch.vertexEnd, firstVertex + vertexCount);
    UInt16* out = batch.indices + batch.indexCount;
    // Repeating the last index held and the first new one joins the strips by triangles without
    // area. After 0 1 2 3, the strip 7 8 9 is stored as 3 7 7 8 9 9, six indices as computed
    // above.
    if (strip && batch.indexCount > 0 && indexCount > 0)
    {
        *out++ = batch.indices[batch.indexCount - 1];
        *out++ = source[0];
    }
    std::memcpy(out, source, indexCount * sizeof(UInt16));
    out += indexCount;
    if (strip && (indexCount & 1) != 0)
    {
        *out = out[-1];
        ++out;
    }
    // Taken from the write position, so stitching and repeated indices are counted too.
    batch.indexCount = UInt32(out - batch.indices);
    return int(++batch.meshCount);
}

void GfxDevice::EndStaticBatching(VBO& vbo, const Matrix4x4f& world, TransformType transformType)
{
    StaticBatch& batch = m_StaticBatch;
    if (!batch.open)
    {
        ErrorString("EndStaticBatching without BeginStaticBatching");
        return;
    }
    // One matrix serves the whole batch, so meshes gathered together must share the same world
    // transform.
    SetWorldMatrixAndType(world.GetPtr(), transformType);
    vbo.DrawCustomIndexed(batch.channels, batch.indices, batch.indexCount, batch.topology, batch.firstVertex,
                          batch.vertexEnd, batch.vertexCount);
    FinishBatch(batch.startTime, batch.indexCount, batch.topology, batch.vertexCount, batch.meshCount);
    batch.open = false;
}

// ---- dynamic batching

bool GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, UInt32 channelsPresent, UInt32 maxVertices,
                                     UInt32 maxIndices, GfxPrimitiveType topology)
{
    DynamicBatch& batch = m_DynamicBatch;
    batch.startTime = GetAbsoluteTime();
    batch.channels = channels;
    batch.channelsPresent = channelsPresent;
    batch.maxVertices = maxVertices;
    // Each quad of 4 indices becomes 6, so 100 indices need room for 150. Dividing first drops an
    // incomplete quad, as AppendDynamicIndices does: 10 indices make 12, not 15.
    batch.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    batch.topology = topology;
    batch.vertexCount = 0;
    batch.indexCount = 0;
    batch.meshCount = 0;
    void* vertices = nullptr;
    void* indices = nullptr;
    // When no chunk is given the batch stays closed, and EndDynamicBatching then returns without
    // drawing.
    batch.open = GetDynamicVBO().GetChunk(channelsPresent, maxVertices, batch.maxIndices, GetBatchChunkMode(topology),
                                          &vertices, &indices);
    batch.vertexWrite = static_cast<UInt8*>(vertices);
    batch.indexWrite = static_cast<UInt16*>(indices);
    return batch.open;
}

bool GfxDevice::IsDynamicBatchWritable() const
{
    const DynamicBatch& batch = m_DynamicBatch;
    if (!batch.open)
    {
        ErrorString("Dynamic batching: no batch is open");
        return false;
    }
    // An open batch alone is not enough to write: the pointers come from the chunk and are tested
    // separately.
    if (batch.vertexWrite == nullptr || batch.indexWrite == nullptr)
    {
        ErrorString("Dynamic batching: the chunk gave no vertex or index memory");
        return false;
    }
    return true;
}

// The counts are those to be written, after quads are converted and strips stitched, because
// maxIndices is in the same terms. The 64-bit parameters keep the totals of a long run from
// wrapping.
bool GfxDevice::FitsDynamic(UInt64 vertexCount, UInt64 indicesAdded) const
{
    const DynamicBatch& batch = m_DynamicBatch;
    return batch.vertexCount + vertexCount <= batch.maxVertices && batch.indexCount + indicesAdded <= batch.maxIndices;
}

bool GfxDevice::CanAppendDynamic(UInt32 vertexCount, UInt32 indexCount, bool asMesh)
{
    DynamicBatch& batch = m_DynamicBatch;
    if (!IsDynamicBatchWritable())
        return false;
    // These cases mirror AppendDynamicIndices, which writes without checking for room. If the two
    // disagreed, indices could be written past the chunk. Without asMesh the indices are copied
    // one for one.
    UInt32 indicesAdded = indexCount;
    if (asMesh && batch.topology == kPrimitiveQuads)
        indicesAdded = indexCount / 4 * 6;
    else if (asMesh && batch.topology == kPrimitiveTriangleStrip)
        indicesAdded = StripIndicesAdded(batch.vertexCount > 0 ? batch.indexCount : 0, indexCount);
    if (!FitsDynamic(vertexCount, indicesAdded))
    {
        ErrorString("Dynamic batching: the mesh overflows the batch's chunk; it is not batched");
        return false;
    }
    return true;
}

void GfxDevice::AppendDynamicIndices(const UInt16* source, UInt32 count, UInt32 firstVertex, bool asMesh)
{
    DynamicBatch& batch = m_DynamicBatch;
    UInt16* out = batch.indexWrite;
    // Moves indices from the mesh's numbering to the batch's. With 40 vertices batched and a mesh
    // starting at vertex 100, rebase is -60 and index 102 becomes 42; it is signed because it can
    // be negative.
    const int rebase = int(batch.vertexCount) - int(firstVertex);
    auto rebased = [rebase](UInt16 index) { return UInt16(int(index) + rebase); };
    bool strip = asMesh && batch.topology == kPrimitiveTriangleStrip;
    if (asMesh && batch.topology == kPrimitiveQuads)
    {
        for (UInt32 quad = 0; quad + 4 <= count; quad += 4)
        {
            const UInt16* q = source + quad;
            // A quad 0 1 2 3 is split along its 0-2 diagonal into 0 1 2 and 0 2 3, both in the
            // quad's own direction.
            const UInt16 triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            for (UInt16 index : triangles)
                *out++ = rebased(index);
        }
    }
    else
    {
        // The index read back from the chunk is already in the batch's numbering and is repeated
        // as it stands, whereas the new strip's first index still needs rebasing.
        if (strip && batch.vertexCount > 0 && batch.indexCount > 0 && count > 0)
        {
            *out = out[-1];
            ++out;
            *out++ = rebased(source[0]);
        }
        for (UInt32 i = 0; i < count; ++i)
            *out++ = rebased(source[i]);
        if (strip && (count & 1) != 0)
        {
            *out = out[-1];
            ++out;
        }
    }
    // The difference has to be taken before indexWrite moves. The vertex count is left to the
    // caller, which raises it once the vertices are written.
    batch.indexCount += UInt32(out - batch.indexWrite);
    batch.indexWrite = out;
}

int GfxDevice::DynamicBatchMesh(const Matrix4x4f& world, const VertexBufferData& vertices, UInt32 firstVertex,
                                UInt32 vertexCount, const IndexBufferData& indices, UInt32 firstIndexByte,
                                UInt32 indexCount)
{
    DynamicBatch& batch = m_DynamicBatch;
    const UInt16* source = GetBatchIndexRange(indices, firstIndexByte, indexCount);
    // A negative vertex count is treated as zero, so only an empty range starting at vertex 0
    // passes then.
    if (source == nullptr || firstVertex + UInt64(vertexCount) > UInt64(std::max(vertices.vertexCount, 0)))
    {
        ErrorString("DynamicBatchMesh: the vertex or index range lies outside the mesh");
        return int(batch.meshCount);
    }
    if (!CanAppendDynamic(vertexCount, indexCount, true))
        return int(batch.meshCount);
    // Indices go first because their rebasing uses the number of vertices batched before this
    // mesh.
    AppendDynamicIndices(source, indexCount, firstVertex, true);
    batch.vertexWrite = TransformVertices(world, vertices, int(firstVertex), int(vertexCount), batch.channelsPresent,
                                          batch.vertexWrite);
    batch.vertexCount += vertexCount;
    return int(++batch.meshCount);
}

namespace
{
// A count of zero needs no pointer, so an empty sprite counts as whole.
bool IsWholeSprite(const SpriteRenderData& sprite, UInt32 vertexCount, const UInt16* indices, UInt32 indexCount)
{
    return (indexCount == 0 || indices != nullptr) && (vertexCount == 0 || sprite.vertices != nullptr) &&
           vertexCount <= UInt32(std::max(sprite.vertexCount, 0));
}

// An instance with its matrix and mesh, whose sprite holds every vertex and index it counts.
bool IsWholeInstance(const SpriteBatchInstance& s)
{
    // The signs are tested before the casts, since -1 would turn into 4294967295. The null tests
    // come first because the rest reads through s.sprite.
    return s.world != nullptr && s.sprite != nullptr && s.sprite->vertexCount >= 0 && s.sprite->indexCount >= 0 &&
           IsWholeSprite(*s.sprite, UInt32(s.sprite->vertexCount), s.sprite->indices, UInt32(s.sprite->indexCount));
}

const char* const kSpriteNotWhole = "DynamicBatchSprite: the sprite has fewer vertices or indices than asked for";
const char* const kSpriteOverflows = "Dynamic batching: the mesh overflows the batch's chunk; it is not batched";
} // namespace

// Expects a writable batch and a whole sprite, both checked by the callers. Lack of room is
// answered with false and no message, so that a run can report it once instead of for each sprite.
bool GfxDevice::AppendDynamicSprite(const Matrix4x4f& world, const SpriteRenderData& sprite, UInt32 vertexCount,
                                    const UInt16* indices, UInt32 indexCount, ColorRGBA32 color)
{
    DynamicBatch& batch = m_DynamicBatch;
    if (!FitsDynamic(vertexCount, indexCount))
        return false;
    // Gets the vertex count from before this sprite as the base for its indices, so the count is
    // raised only afterwards.
    batch.indexWrite = WriteSpriteIndices(batch.indexWrite, indices, indexCount, batch.vertexCount);
    batch.indexCount += indexCount;
    batch.vertexWrite = TransformSpriteVertices(world, sprite, int(vertexCount), batch.channelsPresent, color,
                                                batch.vertexWrite);
    batch.vertexCount += vertexCount;
    ++batch.meshCount;
    return true;
}

int GfxDevice::DynamicBatchSprite(const Matrix4x4f& world, const SpriteRenderData& sprite, UInt32 vertexCount,
                                  const UInt16* indices, UInt32 indexCount, ColorRGBA32 color)
{
    DynamicBatch& batch = m_DynamicBatch;
    // At most one message comes out: IsDynamicBatchWritable reports its own failure, and the
    // overflow text is then not reached.
    if (!IsWholeSprite(sprite, vertexCount, indices, indexCount))
        ErrorString(kSpriteNotWhole);
    else if (IsDynamicBatchWritable() && !AppendDynamicSprite(world, sprite, vertexCount, indices, indexCount, color))
        ErrorString(kSpriteOverflows);
    return int(batch.meshCount);
}

int GfxDevice::DynamicBatchSprites(const SpriteBatchInstance* sprites, size_t count)
{
    DynamicBatch& batch = m_DynamicBatch;
    if (count == 0)
        return int(batch.meshCount);
    if (sprites == nullptr)
    {
        ErrorString("DynamicBatchSprites: no sprites given");
        return int(batch.meshCount);
    }
    if (!IsDynamicBatchWritable())
        return int(batch.meshCount);
    // The usual run: every sprite whole and all fitting, so indices and vertices are written
    // in one pass. A run's sprites mostly share their mesh, which is checked once.
    UInt64 vertexTotal = 0, indexTotal = 0;
    bool whole = true;
    const SpriteRenderData* checked = nullptr;
    for (size_t i = 0; i < count && whole; ++i)
    {
        const SpriteBatchInstance& s = sprites[i];
        // A sprite equal to the previous one skips the full check, but its matrix is still looked
        // at. The null test on the sprite is needed because checked itself starts as null.
        if (s.sprite != checked || s.sprite == nullptr || s.world == nullptr)
        {
            whole = IsWholeInstance(s);
            checked = s.sprite;
        }
        if (whole)
        {
            vertexTotal += UInt32(s.sprite->vertexCount);
            indexTotal += UInt32(s.sprite->indexCount);
        }
    }
    // All or nothing: a single bad sprite, or totals beyond the chunk, sends the whole run to the
    // slower loop with nothing written yet.
    if (whole && FitsDynamic(vertexTotal, indexTotal))
    {
        // The vertex count goes in with its old value as the base for the run's indices, so the
        // counters follow the call.
        batch.vertexWrite = TransformSpriteRun(sprites, count, batch.channelsPresent, batch.vertexWrite,
                                               batch.indexWrite, batch.vertexCount);
        batch.indexCount += UInt32(indexTotal);
        batch.vertexCount += UInt32(vertexTotal);
        batch.meshCount += UInt32(count);
        return int(batch.meshCount);
    }
    // Otherwise sprite by sprite, as DynamicBatchSprite for each, with one error of each kind for the run.
    bool notWhole = false, overflows = false;
    // A sprite that does not fit is skipped and later ones are still tried. With room for 10
    // vertices and enough for the indices, sprites of 4, 8 and 4 vertices leave the first and
    // third in the batch.
    for (size_t i = 0; i < count; ++i)
    {
        const SpriteBatchInstance& s = sprites[i];
        if (!IsWholeInstance(s))
            notWhole = true;
        else if (!AppendDynamicSprite(*s.world, *s.sprite, UInt32(s.sprite->vertexCount), s.sprite->indices,
                                      UInt32(s.sprite->indexCount), s.color))
            overflows = true;
    }
    if (notWhole)
        ErrorString("DynamicBatchSprites: a sprite without a world matrix or mesh, or with fewer vertices or indices "
                    "than it counts, is not batched");
    if (overflows)
        ErrorString(kSpriteOverflows);
    // The number of meshes in the whole batch, including those added before this run.
    return int(batch.meshCount);
}

void GfxDevice::EndDynamicBatching(TransformType transformType)
{
    DynamicBatch& batch = m_DynamicBatch;
    if (!batch.open)
        return; // BeginDynamicBatching answered false; the caller drew unbatched
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk was requested for the maximum, so it is told here how much was really written,
    // before it is drawn.
    vbo.ReleaseChunk(batch.vertexCount, batch.indexCount);
    // The vertices were transformed by their own world matrices when appended, so no single mesh's
    // matrix is applied to the draw.
    SetWorldMatrixAndType(Matrix4x4f().GetPtr(), transformType);
    vbo.DrawChunk(batch.channels);
    // The quads were stored as triangles, and the index count is in those terms: one quad is 6
    // indices and is counted as 2 triangles.
    GfxPrimitiveType counted = batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : batch.topology;
    FinishBatch(batch.startTime, batch.indexCount, counted, batch.vertexCount, batch.meshCount);
    batch.open = false;
}

// The mesh's serialized fields (type tree, binary read and write, remap) and
// its vertex data block. The records of plain values move through stream
// records of the same bytes, so their arrays read and write as one block.
// Reading trusts nothing: a layout, index or skin that would read past the
// data refuses the mesh with an error and leaves it empty.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshCompression.h"

namespace meshtransfer
{
// 16-bit indices address this many vertices.
const UInt32 kMaxVertexCount = 65536;
// Fields a VertexData carries in its stream.
const int kStreamChannelCount = 6;
// Lay uses the stored stream masks only when the list has exactly this many entries.
const int kStreamStreamCount = 4;

// Stream records: the same bytes as the mesh's records, in stream order.
struct SubMeshRecord
{
    // A byte offset, not an index number: with 16-bit indices, 12 means the sub-mesh starts at the
    // seventh index.
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    SInt32 topology = 0;
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    // Two vectors of 12 bytes; with the five 4-byte fields before them the record comes to 44
    // bytes.
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

struct BlendShapeVertexRecord
{
    Vector3f vertex, normal, tangent;
    UInt32 index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

struct BoneInfluenceRecord
{
    float weight[4] = {};
    SInt32 boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kIndices[i]);
    }
};

// A bind pose in stream order: row by row (the matrix keeps columns).
struct BindPoseRecord
{
    // Element e[row * 4 + column]. TransferBindPoses does the reordering, so this record must not
    // be filled by a plain byte copy of a matrix.
    float e[16] = {};

    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(e[i], kNames[i]);
    }
};
} // namespace meshtransfer

// Moving these records as blocks is right only while each Transfer names the fields in member
// order and the record has no padding. A field added, removed or moved in one place has to change
// in the other, and in the mesh's own record as well.
VELMO_TRANSFER_AS_BLOCK(meshtransfer::SubMeshRecord);
VELMO_TRANSFER_AS_BLOCK(meshtransfer::BlendShapeVertexRecord);
VELMO_TRANSFER_AS_BLOCK(meshtransfer::BoneInfluenceRecord);
VELMO_TRANSFER_AS_BLOCK(meshtransfer::BindPoseRecord);

// The block reads rely on these sizes (pointer width changes none of them).
static_assert(sizeof(SubMesh) == 44 && sizeof(meshtransfer::SubMeshRecord) == 44, "SubMesh is read as a block");
static_assert(sizeof(BlendShapeVertex) == 40 && sizeof(meshtransfer::BlendShapeVertexRecord) == 40,
              "BlendShapeVertex is read as a block");
static_assert(sizeof(BoneInfluence) == 32 && sizeof(meshtransfer::BoneInfluenceRecord) == 32,
              "BoneInfluence is read as a block");
static_assert(sizeof(BoneInfluence2) == 16, "BoneInfluence2 is read as a block");
static_assert(sizeof(Matrix4x4f) == 64 && sizeof(meshtransfer::BindPoseRecord) == 64, "Matrix4x4f is read as a block");
// Matrix4x4f is not listed because TransferBindPoses copies it element by element.
static_assert(std::is_trivially_copyable_v<SubMesh> && std::is_trivially_copyable_v<BlendShapeVertex> &&
                  std::is_trivially_copyable_v<BoneInfluence>,
              "the records are copied as bytes");

namespace meshtransfer
{
// Moves field by field, unlike the block records: the two flags leave the record at an uneven
// length, and Align pads it so that the next one starts aligned.
struct BlendShapeRecord
{
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

// The name has a variable length, so this record cannot move as a block. frameIndex and frameCount
// select a run of entries in both the shapes and the fullWeights arrays.
struct BlendShapeChannelRecord
{
    EngineString name;
    UInt32 nameHash = 0;
    SInt32 frameIndex = 0;
    SInt32 frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

// Moves a vector of records through a vector of their stream records.
template<class Record, class Value, class TransferFunction>
void TransferRecords(TransferFunction& transfer, std::vector<Value>& values, const char* name)
{
    // Equal size is all the compiler can check here; that both types also keep their members in
    // the same order is up to whoever edits them.
    static_assert(sizeof(Record) == sizeof(Value), "a stream record holds the record's bytes");
    std::vector<Record> records;
    if constexpr (!TransferFunction::IsReading())
    {
        records.resize(values.size());
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!values.empty())
            std::memcpy(static_cast<void*>(records.data()), values.data(), values.size() * sizeof(Value));
    }
    transfer.Transfer(records, name);
    if constexpr (TransferFunction::IsReading())
    {
        // The stream decides the length, so elements the vector held before are replaced and not
        // appended to.
        values.resize(records.size());
        if (!records.empty())
            std::memcpy(static_cast<void*>(values.data()), records.data(), records.size() * sizeof(Value));
    }
}

// Bind poses cannot go through TransferRecords, because the stream keeps rows together and the
// matrix keeps columns together. Each direction therefore copies element by element. The x
// translation, row 0 and column 3, sits at m_Data[0 + 3 * 4] = m_Data[12] in memory and at e[0 * 4
// + 3] = e[3] in the stream.
template<class TransferFunction>
void TransferBindPoses(TransferFunction& transfer, std::vector<Matrix4x4f>& poses)
{
    std::vector<BindPoseRecord> records;
    if constexpr (!TransferFunction::IsReading())
    {
        records.resize(poses.size());
        for (size_t i = 0; i < poses.size(); ++i)
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    records[i].e[row * 4 + column] = poses[i].m_Data[row + column * 4];
    }
    transfer.Transfer(records, "m_BindPose");
    if constexpr (TransferFunction::IsReading())
    {
        poses.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    poses[i].m_Data[row + column * 4] = records[i].e[row * 4 + column];
    }
}

// "m_Shapes": the four arrays of the blend-shape data.
struct BlendShapeDataTransfer
{
    // A reference, so reading fills the caller's blend shapes directly; the wrapper must not
    // outlive them.
    BlendShapeData& data;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferRecords<BlendShapeVertexRecord>(transfer, data.vertices, "vertices");

        std::vector<BlendShapeRecord> shapes;
        std::vector<BlendShapeChannelRecord> channels;
        // Shapes and channels go through local record lists. The lists are filled here for writing
        // and stay empty for reading, where the stream fills them.
        if constexpr (!TransferFunction::IsReading())
        {
            for (const MeshBlendShape& shape : data.shapes)
                shapes.push_back({shape.firstVertex, shape.vertexCount, shape.hasNormals, shape.hasTangents});
            for (const MeshBlendShapeChannel& channel : data.channels)
                channels.push_back({channel.name, channel.nameHash, channel.frameIndex, channel.frameCount});
        }
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        if constexpr (TransferFunction::IsReading())
        {
            // Without the clear, reading into a mesh that already has blend shapes would append to
            // the old ones.
            data.shapes.clear();
            for (const BlendShapeRecord& shape : shapes)
                data.shapes.push_back({shape.firstVertex, shape.vertexCount, shape.hasNormals, shape.hasTangents});
            data.channels.clear();
            for (const BlendShapeChannelRecord& channel : channels)
                data.channels.push_back({channel.name, channel.nameHash, channel.frameIndex, channel.frameCount});
        }
        // Holds one weight per frame, addressed by the channels' frame ranges; FindMeshReadProblem
        // checks that the ranges fit.
        transfer.Transfer(data.fullWeights, "fullWeights");
    }
};

// Writing stores all four values, but reading uses only format and dimension: Lay computes stream
// and offset anew.
struct ChannelRecord
{
    UInt8 stream = 0, offset = 0, format = 0, dimension = 0;

    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

// Stream order differs from the memory record's.
struct StreamRecord
{
    UInt32 channelMask = 0, offset = 0;
    UInt8 stride = 0, dividerOp = 0;
    UInt16 frequency = 0;

    static const char* GetTypeString() { return "StreamInfo"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(channelMask, "channelMask");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(dividerOp, "dividerOp");
        transfer.Transfer(frequency, "frequency");
    }
};

// "m_VertexData". Reading recomputes the layout from the masks and formats
// read (the offsets and strides of the file are never used); a problem is
// kept in `problem` for the mesh to report, the stream read on regardless.
struct VertexDataTransfer
{
    VertexData& data;
    // Empty means the data was accepted. The caller has to look at it after the transfer, since
    // nothing is reported from here.
    std::string problem;

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // When reading, these two are only starting values that the stream overwrites; data itself
        // changes first in Lay.
        UInt32 currentChannels = data.GetChannelMask();
        UInt32 vertexCount = data.GetVertexCount();
        std::vector<ChannelRecord> channels;
        std::vector<StreamRecord> streams;
        if constexpr (!TransferFunction::IsReading())
        {
            for (int c = 0; c < kStreamChannelCount; ++c)
            {
                const ChannelInfo& channel = data.GetChannel(c);
                channels.push_back({channel.stream, channel.offset, channel.format, channel.dimension});
            }
            for (int s = 0; s < kStreamStreamCount; ++s)
            {
                const StreamInfo& stream = data.GetStream(s);
                streams.push_back({stream.channelMask, stream.offset, stream.stride, stream.dividerOp, stream.frequency});
            }
        }
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(channels, "m_Channels");
        transfer.Transfer(streams, "m_Streams");

        UInt32 dataSize = data.GetDataSize();
        if constexpr (TransferFunction::IsReading())
        {
            // Has to come before the size comparison below, which takes data.GetDataSize() as the
            // size of the layout just computed. When Lay finds a problem it leaves data as it was,
            // so the comparison is skipped.
            Lay(currentChannels, vertexCount, channels, streams);
            transfer.TransferTypeless(&dataSize, "m_DataSize", kFieldFlagHidden);
            // Only too few bytes are a problem. If the layout needs 2400 bytes, 2399 are refused
            // and 2416 accepted, the surplus being read along.
            if (problem.empty() && dataSize < data.GetDataSize())
                problem = "its vertex data holds " + std::to_string(dataSize) + " bytes, fewer than the " +
                          std::to_string(data.GetDataSize()) + " its layout needs";
            if (!problem.empty())
            {
                // The bytes are still consumed, without a destination, so that the fields after
                // the vertex data are read from their proper place.
                transfer.TransferTypelessData(dataSize, nullptr);
                VertexData empty;
                // The swap hands the old contents to the local object, which releases them when it
                // goes out of scope.
                data.Swap(empty);
                return;
            }
            // The stored size replaces the computed one before memory is allocated, because the
            // read below fills dataSize bytes, which can be more than the layout needs.
            data.SetCounts(data.GetChannelMask(), data.GetVertexCount(), data.GetVertexSize(), dataSize);
            data.AllocateForLayout();
            transfer.TransferTypelessData(dataSize, data.GetDataPtr());
        }
        else
        {
            transfer.TransferTypeless(&dataSize, "m_DataSize", kFieldFlagHidden);
            transfer.TransferTypelessData(dataSize, data.GetDataPtr());
        }
    }

    void Lay(UInt32 currentChannels, UInt32 vertexCount, const std::vector<ChannelRecord>& channels,
             const std::vector<StreamRecord>& streams)
    {
        // Gathers the stream masks, picks the channel formats, checks both and only then lays out
        // data. Offsets and strides follow from masks and formats, so wrong ones in the stream can
        // do no harm.
        StreamLayout layout;
        UInt32 mask = 0;
        // Any other number of streams leaves the mask at 0, which leads to the single-stream case
        // further down.
        if (streams.size() == kStreamStreamCount)
            for (int s = 0; s < kStreamStreamCount; ++s)
            {
                layout.channelMasks[s] = streams[s].channelMask;
                mask |= streams[s].channelMask;
            }
        ChannelFormatTable formats = GetChannelFormatTable(0);
        // Stored formats count only together with stored stream masks and a complete channel list;
        // otherwise the default table stays in force.
        if (mask != 0 && channels.size() == kStreamChannelCount)
            for (int c = 0; c < kStreamChannelCount; ++c)
                formats.channels[c] = {channels[c].format, channels[c].dimension};
        if (mask == 0)
        {
            // Older data: the current channels in one stream, all float.
            mask = currentChannels;
            layout = GetDefaultStreamLayout();
        }
        // Exactly 65536 vertices are allowed, as the highest 16-bit index is 65535.
        if (vertexCount > kMaxVertexCount)
            problem = "it has " + std::to_string(vertexCount) + " vertices, more than 65536";
        if ((mask & ~UInt32(kMeshChannelMaskAll)) != 0)
            problem = "its vertex layout names channels that do not exist";
        // Bit c of the mask stands for channel c. Channels outside the mask are not checked, so an
        // unused one may carry a dimension of 0.
        for (int c = 0; c < kStreamChannelCount; ++c)
        {
            const ChannelFormat& format = formats.channels[c];
            if ((mask & (1u << c)) != 0 &&
                (GetVertexFormatSize(format.format) == 0 || format.dimension < 1 || format.dimension > 4))
                problem = "its vertex layout names an unknown format or dimension";
        }
        // The checks above do not stop at the first finding; a later one overwrites the text, so
        // the last problem found is the one reported.
        if (!problem.empty())
            return;
        data.UpdateLayout(mask, vertexCount, layout, formats);
    }
};

// What makes the mesh unsafe to use, or empty when it is sound.
std::string FindMeshReadProblem(const Mesh& mesh)
{
    // The checks run from the index buffer outwards and stop at the first problem. Each one
    // compares stored positions with the sizes of the arrays actually read, so they need the
    // mesh's data complete, decompressed where that applies.
    const UInt32 vertexCount = UInt32(mesh.GetVertexCount());
    const std::vector<UInt8>& indexBuffer = mesh.GetIndexBuffer();
    if (indexBuffer.size() % 2 != 0)
        return "its index buffer has an odd number of bytes";
    for (const SubMesh& subMesh : mesh.GetSubMeshes())
    {
        // Byte range of the sub-mesh: firstByte 12 with 6 indices ends at 12 + 2 * 6 = 24, which
        // fits a buffer of 24 bytes or more. The sum is 64 bits wide because an indexCount of
        // 2147483648, doubled in 32 bits, would wrap to 0 and pass.
        if (subMesh.firstByte % 2 != 0 || UInt64(subMesh.firstByte) + 2ull * subMesh.indexCount > indexBuffer.size())
            return "a sub-mesh lies outside the index buffer";
        // A sub-mesh without indices may carry any vertex range.
        if (subMesh.indexCount > 0 && UInt64(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            return "a sub-mesh's vertex range lies past the vertex count";
    }
    const UInt8* bytes = indexBuffer.data();
    // Looks at the whole buffer, including indices that no sub-mesh uses, and compares with the
    // mesh's vertex count, not with a sub-mesh's own range.
    for (size_t i = 0; i + 1 < indexBuffer.size(); i += 2)
    {
        // Puts the low byte first: the bytes 44 and 1 give 44 + 256 = 300, which needs at least
        // 301 vertices.
        const UInt32 index = UInt32(bytes[i]) | (UInt32(bytes[i + 1]) << 8);
        if (index >= vertexCount)
            return "index " + std::to_string(index) + " refers past the " + std::to_string(vertexCount) + " vertices";
    }
    const size_t skinCount = mesh.GetBoneWeights().size();
    // Skin entries are addressed by vertex number, so a partly filled skin is refused instead of
    // being padded.
    if (skinCount != 0 && skinCount != vertexCount)
        return "its bone weights (" + std::to_string(skinCount) + ") are neither empty nor one per vertex (" +
               std::to_string(vertexCount) + ")";
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (const BlendShapeVertex& vertex : shapes.vertices)
        if (vertex.index >= vertexCount)
            return "a blend shape moves a vertex past the vertex count";
    // A range may end exactly at the array's end: first 10 and count 5 fit 15 vertices but not 14.
    for (const MeshBlendShape& shape : shapes.shapes)
        if (UInt64(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
            return "a blend shape lies outside the blend shape vertices";
    // Negative values are ruled out first, then the end is computed in 64 bits so that it cannot
    // overflow. Frame index 2 with 3 frames uses entries 2 to 4, so both arrays need at least 5.
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            SInt64(channel.frameIndex) + channel.frameCount > SInt64(shapes.shapes.size()) ||
            SInt64(channel.frameIndex) + channel.frameCount > SInt64(shapes.fullWeights.size()))
            return "a blend shape channel lies outside the blend shapes";
    // Callers take the empty string as the sign that the mesh is sound.
    return std::string();
}

void ReportMeshReadProblem(const Mesh& mesh, const std::string& problem)
{
    const std::string message = "Mesh \"" + std::string(mesh.GetName()) + "\" cannot be loaded: " + problem +
                                ". It is loaded empty.";
    ReportMessage(message.c_str(), 0, "", 0, kLogModeError, nullptr, 0);
}
} // namespace meshtransfer

// One body serves reading, writing, type tree building and remapping, so the order of the calls is
// the stored format: moving a line changes what every backend produces and expects. The data goes
// either into the plain index, skin and vertex fields or, with mesh compression on, into
// m_CompressedMesh; the unused side is still written, but empty, so the field list is the same
// both ways. Reading then drops what was derived from the old data, checks the result and empties
// the mesh if it is unsound.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    using namespace meshtransfer;
    Super::Transfer(transfer);
    // A mesh refers to no other object: nothing to remap, no arrays to copy.
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.SetVersion(8);

    // A copy of a mesh that freed its data after upload is refused here, where
    // the source is known, and written as an empty mesh: the copy reads back
    // empty without a second, misleading error.
    bool emptyCopy = false;
    if constexpr (TransferFunction::IsWriting())
        emptyCopy = (transfer.GetFlags() & kTransferCloningOption) != 0 &&
                    RefuseCopyOfFreedData();
    SubMeshContainer noSubMeshes(1);
    BlendShapeData noShapes;
    std::vector<Matrix4x4f> noBindPoses;
    std::vector<UInt32> noBoneNameHashes;
    AABB noBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

    TransferRecords<SubMeshRecord>(transfer, emptyCopy ? noSubMeshes : m_SubMeshes, "m_SubMeshes");
    BlendShapeDataTransfer shapes{emptyCopy ? noShapes : m_Shapes};
    transfer.Transfer(shapes, "m_Shapes");
    TransferBindPoses(transfer, emptyCopy ? noBindPoses : m_BindPose);
    transfer.Transfer(emptyCopy ? noBoneNameHashes : m_BoneNameHashes, "m_BoneNameHashes");
    // This hash and the flags below keep their real values even in an empty copy.
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");
    // Must come before the test for compression further down, which on reading depends on the
    // value just read.
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(m_StreamCompression, "m_StreamCompression");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices");
    transfer.Align();

    // Copies through memory carry the data as it is.
    const bool compressed = m_MeshCompression != kMeshCompressionOff &&
                            (transfer.GetFlags() & kTransferCloningOption) == 0 && !TransferFunction::IsTypeTree();
    // A mesh that let its vertex copy go after upload writes none.
    const bool writesNoVertices = TransferFunction::IsWriting() && m_VertexData.GetDataPtr() == nullptr;
    // Takes over what the vertex data reports, so that it can be weighed with the other checks
    // once all fields are read.
    std::string problem;
    if (!compressed)
    {
        IndexContainer noIndices;
        std::vector<BoneInfluence> noSkin;
        transfer.Transfer(emptyCopy ? noIndices : m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        TransferRecords<BoneInfluenceRecord>(transfer, emptyCopy ? noSkin : m_Skin, "m_Skin");
        VertexData none;
        VertexDataTransfer vertexData{writesNoVertices || emptyCopy ? none : m_VertexData, {}};
        transfer.Transfer(vertexData, "m_VertexData");
        problem = vertexData.problem;
    }
    else
    {
        // Writing sends these empty locals because the real data goes into m_CompressedMesh.
        // Reading fills them and drops them, so the members still hold their earlier contents
        // until the compressed branch below clears them.
        IndexContainer noIndices;
        std::vector<BoneInfluence> noSkin;
        VertexData noVertices;
        transfer.Transfer(noIndices, "m_IndexBuffer");
        transfer.Align();
        TransferRecords<BoneInfluenceRecord>(transfer, noSkin, "m_Skin");
        VertexDataTransfer placeholder{noVertices, {}};
        transfer.Transfer(placeholder, "m_VertexData");
    }
    transfer.Align();

    // Transferred in both cases; without compression it stays as constructed, which keeps the
    // field in the stream.
    CompressedMesh compressedMesh;
    if constexpr (TransferFunction::IsWriting())
    {
        if (compressed)
            CompressMesh(compressedMesh, *this, m_MeshCompression);
    }
    transfer.Transfer(compressedMesh, "m_CompressedMesh");
    // Stored apart from the compressed data, so a compressed mesh gets its bounds from here as
    // well.
    transfer.Transfer(emptyCopy ? noBounds : m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");

    // From here on the members hold new data while the handle and the skin cache may still
    // describe the old mesh, since an object can be read again while it exists.
    if constexpr (TransferFunction::IsReading())
    {
        ReleaseMeshHandle();
        ClearSkinCache();
        m_IndicesFreed = false;
        // Both halves are marked as changed, even for a mesh that ends up empty, as its former
        // contents are gone too.
        m_VerticesDirty = true;
        m_IndicesDirty = true;
        // Kept apart from problem because DecompressMesh has already reported: a refusal empties
        // the mesh without a second message.
        bool refused = false;
        if (compressed)
        {
            // The plain fields were read into locals, so whatever the mesh held before is cleared
            // here and cannot mix with the decompressed data.
            VertexData empty;
            m_VertexData.Swap(empty);
            m_IndexBuffer.clear();
            m_Skin.clear();
            // DecompressMesh reports its own refusals.
            refused = !DecompressMesh(compressedMesh, *this);
        }
        // Decompressed data passes the same checks as plain data. They are skipped once a problem
        // is known: with the vertex data already emptied, every index would seem to point past 0
        // vertices and hide the real cause.
        if (!refused && problem.empty())
            problem = FindMeshReadProblem(*this);
        if (!problem.empty())
            ReportMeshReadProblem(*this, problem);
        // Everything goes together, because the parts refer to each other: indices, skin or blend
        // shapes left without their vertices would point at nothing.
        if (refused || !problem.empty())
        {
            VertexData empty;
            m_VertexData.Swap(empty);
            m_IndexBuffer.clear();
            // One default sub-mesh stays, so an empty mesh still has a sub-mesh 0.
            m_SubMeshes.assign(1, SubMesh());
            m_Skin.clear();
            m_BindPose.clear();
            m_Shapes.Clear();
            m_BoneNameHashes.clear();
            m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        }
    }
}

// The template's body is visible only in this source file, so each backend that other files use
// needs its line here; without it the program fails to link.
template void Mesh::Transfer(BinaryStreamReader&);
template void Mesh::Transfer(BinaryStreamWriter&);
template void Mesh::Transfer(ReferenceRemapper&);
template void Mesh::Transfer(TypeTreeBuilder&);

IMPLEMENT_OBJECT_CLASS(Mesh)

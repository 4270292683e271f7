/*
 * Packs a mesh's vertex channels, indices and skin into small bit arrays and rebuilds them.
 * CompressMesh widens the vertex data to floats if needed, then packs one channel after another,
 * leaving the vector of an absent channel empty. DecompressMesh reads those item counts back as
 * the list of channels present, so the counts are part of the format. It validates the vectors and
 * decodes the skin and indices into local arrays before it touches the mesh. CompressSkin and
 * DecompressSkin share a stream with no per-vertex counts, so their stopping rules must change
 * together.
 */
#include "Runtime/Mesh/MeshCompression.h"
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Mesh/Mesh.h"

namespace meshcompression
{
// Bits per level 1..3: positions, texture coordinates (before range scaling),
// normals and tangents.
const int kPositionBits[3] = {20, 16, 10};
// These tables are indexed by level minus one, so level 3 reads the last entry.
const int kUVBits[3] = {16, 10, 8};
// Only x and y are packed for normals and tangents. At level 3 a normal's components take 6 + 6
// bits in place of three 32-bit floats, plus its entry in the sign vector.
const int kNormalBits[3] = {8, 8, 6};
const int kTangentBits[3] = {8, 8, 6};
// Skin weights are stored in units of 1/31.
const UInt32 kWeightUnits = 31;
// 16-bit indices address this many vertices.
const UInt32 kMaxVertices = 65536;
// Values of 0 bits take no bytes, so their counts are bounded here: far more
// indices and bind poses than any mesh has, little enough to allocate and
// copy quickly. Vectors with bits are bounded by their data.
const UInt32 kMaxZeroBitItems = 1u << 20;

// Applied to the indices and bind poses, whose counts are not tied to the vertex count. The other
// vectors are limited by the per-vertex checks in DecompressMesh.
template <class Vector>
bool HasTooManyZeroBitItems(const Vector& vector)
{
    return vector.m_BitSize == 0 && vector.m_NumItems > kMaxZeroBitItems;
}

void Report(const char* problem)
{
    const std::string message = std::string("Compressed mesh data is corrupt: ") + problem + ".";
    ReportMessage(message.c_str(), 0, "", 0, kLogModeError, nullptr, 0);
}

// Pointer to vertex v of channel c (the channel is present).
UInt8* ChannelAt(const VertexData& data, int channel, UInt32 vertex)
{
    // Returns a writable pointer even from const vertex data, which DecompressMesh uses to fill
    // the mesh in place. The size_t cast makes the offset a pointer-sized product.
    return data.GetChannelPointer(channel) + size_t(vertex) * data.GetChannelStride(channel);
}

// Writes one to three weights per vertex and one to four bones. A vertex ends when its weights
// reach 31 units or after its third weight, and in the latter case a sum below 31 announces a
// fourth bone. An influence whose weights are all 0 comes out as full weight on its first bone.
void CompressSkin(CompressedMesh& compressed, const std::vector<BoneInfluence>& skin)
{
    std::vector<UInt32> weights, bones;
    weights.reserve(skin.size() * 3);
    bones.reserve(skin.size() * 4);
    for (const BoneInfluence& influence : skin)
    {
        // Finds the last slot with a non-zero weight. Zeros before it are still stored, because
        // the decoder assigns slots by position.
        int last = 0;
        for (int j = 3; j >= 1; --j)
            if (influence.weight[j] != 0.0f)
            {
                last = j;
                break;
            }
        UInt32 sum = 0;
        for (int j = 0;; ++j)
        {
            // Negative, huge and NaN weights saturate into 0..31.
            UInt32 q = FloatToUIntSaturated(influence.weight[j] * float(kWeightUnits));
            q = q > kWeightUnits ? kWeightUnits : q;
            weights.push_back(q);
            bones.push_back(UInt32(influence.boneIndex[j]));
            sum += q;
            // Goes on while there is a used slot left, fewer than three weights are written and
            // the sum is below 31. Once 31 is reached, the remaining slots are dropped, and the
            // decoder stops at the same point.
            if (!(j + 1 <= last && j + 1 <= 2 && sum < kWeightUnits))
                break;
        }
        // With three or fewer used slots, the rounding loss goes to the last stored weight, so the
        // sum is exactly 31 and the decoder stops there. Two weights quantised to 15 and 15 are
        // stored as 15 and 16. Without this the decoder would read on into the next vertex.
        if (last < 3 && sum < kWeightUnits)
            weights.back() += kWeightUnits - sum;
        else if (last == 3 && sum < kWeightUnits)
            bones.push_back(UInt32(influence.boneIndex[3])); // its weight is what the three leave
    }
    PackInts(compressed.m_Weights, weights.data(), int(weights.size()));
    PackInts(compressed.m_BoneIndices, bones.data(), int(bones.size()));
}

// The skin of n vertices from the stored weights and indices; false when they
// run out early or are left over.
bool DecompressSkin(const CompressedMesh& compressed, UInt32 n, std::vector<BoneInfluence>& skin)
{
    // The caller has already limited these counts to three weights and four bones per vertex,
    // which bounds the allocations.
    std::vector<UInt32> weights(compressed.m_Weights.m_NumItems), bones(compressed.m_BoneIndices.m_NumItems);
    if (!UnpackInts(compressed.m_Weights, weights.data()) || !UnpackInts(compressed.m_BoneIndices, bones.data()))
        return false;
    skin.assign(n, BoneInfluence());
    size_t w = 0, b = 0;
    for (UInt32 v = 0; v < n; ++v)
    {
        BoneInfluence& influence = skin[v];
        // Slots the stream does not mention stay at weight 0 and bone 0.
        std::memset(&influence, 0, sizeof(influence));
        UInt32 sum = 0;
        for (int j = 0;; ++j)
        {
            // Tested before each read, since damaged data can end in the middle of a vertex.
            if (w >= weights.size() || b >= bones.size())
                return false;
            const UInt32 q = weights[w++];
            influence.weight[j] = float(q) / float(kWeightUnits);
            influence.boneIndex[j] = SInt32(bones[b++]);
            sum += q;
            // Mirrors the stopping rule in CompressSkin. A first weight of 31 ends the vertex
            // after a single bone.
            if (sum >= kWeightUnits)
                break;
            // Three weights below 31 in total mean that a fourth bone follows without a weight of
            // its own. For 10, 10 and 5 the fourth weight is 6/31.
            if (j == 2)
            {
                if (b >= bones.size())
                    return false;
                influence.weight[3] = float(kWeightUnits - sum) / float(kWeightUnits);
                influence.boneIndex[3] = SInt32(bones[b++]);
                break;
            }
        }
    }
    // Leftover items mean the stream and the vertex count do not belong together, even though each
    // vertex could be read.
    return w == weights.size() && b == bones.size();
}

// x and y of n unit vectors packed; z rebuilt from the unit length and its sign.
void RebuildZ(float& x, float& y, float& z, bool positive)
{
    // x = 0.6 and y = 0 give z = 0.8. Quantisation can push x and y slightly past unit length: 0.8
    // and 0.61 give s = -0.0121, so the pair is scaled back onto the unit circle and z becomes 0.
    // The length is above 1 in that case, so the division cannot hit zero.
    const float s = 1.0f - x * x - y * y;
    if (s >= 0.0f)
        z = std::sqrt(s);
    else
    {
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
        z = 0.0f;
    }
    if (!positive)
        z = -z;
}
} // namespace meshcompression

// Starts from an empty CompressedMesh, so nothing from an earlier use survives. The source mesh is
// only read; widening happens in a local copy.
void CompressMesh(CompressedMesh& compressed, const Mesh& mesh, int level)
{
    using namespace meshcompression;
    compressed = CompressedMesh();
    // Levels outside 1 to 3 are clamped: 0 gives tier 0 and 7 gives tier 2.
    const int tier = (level < 1 ? 1 : (level > 3 ? 3 : level)) - 1;
    const VertexData& source = mesh.GetVertexData();
    const UInt32 n = source.GetVertexCount();
    const UInt32 mask = source.GetChannelMask();

    // The packing reads floats: a mesh laid out with half or byte channels is
    // widened into an all-float copy first.
    VertexData widened;
    // Points at either the mesh's own data or the widened copy, which is declared outside the if
    // so that it outlives the packing below.
    const VertexData* data = &source;
    if (!source.FormatsMatch(GetChannelFormatTable(0)) && source.GetDataPtr() != nullptr)
    {
        widened.Resize(n, mask, source.GetStreamMasks(), GetChannelFormatTable(0));
        VertexData::CopyChannels(n, mask, source, widened);
        data = &widened;
    }
    const bool hasData = data->GetDataPtr() != nullptr && n > 0;
    // Used as the guard for each channel, so a mesh with no vertices or no storage packs no vertex
    // data at all.
    auto has = [&](int channel) { return hasData && data->HasChannel(channel); };

    if (has(kMeshChannelVertex))
        PackFloats(compressed.m_Vertices, reinterpret_cast<const float*>(ChannelAt(*data, kMeshChannelVertex, 0)), 3,
                   data->GetChannelStride(kMeshChannelVertex), int(n), kPositionBits[tier], false);

    const bool uv0 = has(kMeshChannelTexCoord0), uv1 = has(kMeshChannelTexCoord1);
    // The format tells the sets apart by count alone: two floats per vertex mean uv0, four mean
    // both. A lone uv1 would be read back as uv0.
    if (uv1 && !uv0)
        ReportMessage("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                      "will be dropped.",
                      0, "", 0, kLogModeError, nullptr, 0);
    else if (uv0)
    {
        // The whole of uv0 is laid down before uv1, and both are packed in one call. For 100
        // vertices, uv0 fills items 0 to 199 and uv1 items 200 to 399, which is where
        // DecompressMesh looks for them.
        std::vector<float> uvs;
        uvs.reserve(size_t(n) * (uv1 ? 4 : 2));
        for (int channel : {int(kMeshChannelTexCoord0), int(kMeshChannelTexCoord1)})
        {
            if (channel == kMeshChannelTexCoord1 && !uv1)
                break;
            for (UInt32 v = 0; v < n; ++v)
            {
                float pair[2];
                std::memcpy(pair, ChannelAt(*data, channel, v), sizeof(pair));
                uvs.insert(uvs.end(), {pair[0], pair[1]});
            }
        }
        PackFloats(compressed.m_UV, uvs.data(), 2, 2 * sizeof(float), int(uvs.size() / 2), kUVBits[tier], true);
    }

    if (has(kMeshChannelNormal))
    {
        // Takes two floats per vertex while the stride steps over z. The sign of z is kept
        // separately below, because the unit length gives only its size.
        PackFloats(compressed.m_Normals, reinterpret_cast<const float*>(ChannelAt(*data, kMeshChannelNormal, 0)), 2,
                   data->GetChannelStride(kMeshChannelNormal), int(n), kNormalBits[tier], false);
        std::vector<UInt32> signs(n);
        for (UInt32 v = 0; v < n; ++v)
        {
            float normal[3];
            std::memcpy(normal, ChannelAt(*data, kMeshChannelNormal, v), sizeof(normal));
            signs[v] = normal[2] > 0.0f ? 1 : 0;
        }
        PackInts(compressed.m_NormalSigns, signs.data(), int(n));
    }

    if (has(kMeshChannelTangent))
    {
        PackFloats(compressed.m_Tangents, reinterpret_cast<const float*>(ChannelAt(*data, kMeshChannelTangent, 0)), 2,
                   data->GetChannelStride(kMeshChannelTangent), int(n), kTangentBits[tier], false);
        // Two signs per vertex, z at 2v and w at 2v + 1. Nothing else of w is kept, so it comes
        // back as 1 or -1.
        std::vector<UInt32> signs(size_t(n) * 2);
        for (UInt32 v = 0; v < n; ++v)
        {
            float tangent[4];
            std::memcpy(tangent, ChannelAt(*data, kMeshChannelTangent, v), sizeof(tangent));
            signs[2 * v] = tangent[2] > 0.0f ? 1 : 0;
            signs[2 * v + 1] = tangent[3] > 0.0f ? 1 : 0;
        }
        PackInts(compressed.m_TangentSigns, signs.data(), int(signs.size()));
    }

    if (has(kMeshChannelColor))
    {
        // The four colour bytes travel as one integer and are copied back the same way, so colours
        // are not quantised.
        std::vector<UInt32> colors(n);
        for (UInt32 v = 0; v < n; ++v)
            std::memcpy(&colors[v], ChannelAt(*data, kMeshChannelColor, v), sizeof(UInt32));
        PackInts(compressed.m_Colors, colors.data(), int(n));
    }

    const std::vector<UInt8>& indexBytes = mesh.GetIndexBuffer();
    // The index buffer is a byte array holding 16-bit values, so the element count is half its
    // size.
    std::vector<UInt16> indices(indexBytes.size() / 2);
    if (!indices.empty())
        std::memcpy(indices.data(), indexBytes.data(), indices.size() * sizeof(UInt16));
    PackInts(compressed.m_Triangles, indices.data(), int(indices.size()));

    if (!mesh.GetBoneWeights().empty())
        CompressSkin(compressed, mesh.GetBoneWeights());
}

// The false returns come before the first write to the mesh. After that point nothing reports
// failure, so a new check belongs above the index buffer assignment.
bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh)
{
    using namespace meshcompression;
    // All eleven vectors are checked before anything is unpacked, since the later steps size their
    // buffers from the stored counts.
    const PackedFloatVector* floatVectors[] = {&compressed.m_Vertices, &compressed.m_UV, &compressed.m_BindPoses,
                                               &compressed.m_Normals, &compressed.m_Tangents};
    const PackedBitVector* intVectors[] = {&compressed.m_Weights, &compressed.m_NormalSigns,
                                           &compressed.m_TangentSigns, &compressed.m_BoneIndices,
                                           &compressed.m_Triangles, &compressed.m_Colors};
    for (const PackedFloatVector* vector : floatVectors)
        if (!vector->IsConsistent())
        {
            Report("a packed vector holds more bits than its data, or more than 32 bits per item");
            return false;
        }
    for (const PackedBitVector* vector : intVectors)
        if (!vector->IsConsistent())
        {
            Report("a packed vector holds more bits than its data, or more than 32 bits per item");
            return false;
        }

    // Everything is checked against the vertex count before the mesh changes.
    const UInt32 positions = compressed.m_Vertices.m_NumItems;
    // The vertex count is not stored; it follows from the positions, and the other vectors are
    // measured against it. For 300 position floats, n is 100, so normals need 200 items with 100
    // signs, texture coordinates 200 or 400, and weights at most 300.
    const UInt32 n = positions / 3;
    const UInt32 uvItems = compressed.m_UV.m_NumItems;
    // The first mismatch found is the one reported. A count of 0 means the channel is absent and
    // passes.
    const char* problem = nullptr;
    if (positions % 3 != 0 || n > kMaxVertices)
        problem = "the positions are not a whole number of vertices up to 65536";
    else if (compressed.m_Normals.m_NumItems != 0 &&
             (UInt64(compressed.m_Normals.m_NumItems) != 2ull * n || compressed.m_NormalSigns.m_NumItems != n))
        problem = "the normals or their signs disagree with the vertex count";
    else if (compressed.m_Tangents.m_NumItems != 0 && (UInt64(compressed.m_Tangents.m_NumItems) != 2ull * n ||
                                                        UInt64(compressed.m_TangentSigns.m_NumItems) != 2ull * n))
        problem = "the tangents or their signs disagree with the vertex count";
    else if (compressed.m_Colors.m_NumItems != 0 && compressed.m_Colors.m_NumItems != n)
        problem = "the colours disagree with the vertex count";
    else if (uvItems != 0 && UInt64(uvItems) != 2ull * n && UInt64(uvItems) != 4ull * n)
        problem = "the texture coordinates disagree with the vertex count";
    else if (compressed.m_BindPoses.m_NumItems % 16 != 0)
        problem = "the bind poses are not whole matrices";
    else if (HasTooManyZeroBitItems(compressed.m_Triangles) || HasTooManyZeroBitItems(compressed.m_BindPoses))
        problem = "it holds more indices or bind poses than a mesh can";
    else if (UInt64(compressed.m_Weights.m_NumItems) > 3ull * n || UInt64(compressed.m_BoneIndices.m_NumItems) > 4ull * n)
        problem = "the skin weights and bone indices disagree with the vertex count";
    if (problem != nullptr)
    {
        Report(problem);
        return false;
    }

    std::vector<BoneInfluence> skin;
    // Without stored weights the local skin stays empty, and the swap below then removes any skin
    // the mesh had.
    if (compressed.m_Weights.m_NumItems != 0 && !DecompressSkin(compressed, n, skin))
    {
        Report("the skin weights and bone indices disagree with the vertex count");
        return false;
    }
    std::vector<UInt16> indices(compressed.m_Triangles.m_NumItems);
    UnpackInts(compressed.m_Triangles, indices.data());

    std::vector<UInt8>& indexBytes = mesh.GetIndexBufferForWrite();
    indexBytes.assign(indices.size() * sizeof(UInt16), 0);
    if (!indices.empty())
        std::memcpy(indexBytes.data(), indices.data(), indexBytes.size());

    mesh.GetSkinForWrite().swap(skin);

    // Rebuilds the channel mask from the item counts. The second texture set is present only at
    // four floats per vertex.
    UInt32 mask = 0;
    mask |= positions != 0 ? UInt32(kMeshChannelMaskVertex) : 0u;
    mask |= compressed.m_Normals.m_NumItems != 0 ? UInt32(kMeshChannelMaskNormal) : 0u;
    mask |= compressed.m_Colors.m_NumItems != 0 ? UInt32(kMeshChannelMaskColor) : 0u;
    mask |= uvItems != 0 ? UInt32(kMeshChannelMaskTexCoord0) : 0u;
    mask |= (uvItems != 0 && UInt64(uvItems) == 4ull * n) ? UInt32(kMeshChannelMaskTexCoord1) : 0u;
    mask |= compressed.m_Tangents.m_NumItems != 0 ? UInt32(kMeshChannelMaskTangent) : 0u;
    // Must come before ChannelAt is used, because the pointers refer to the storage this call sets
    // up.
    mesh.ResizeVertexData(n, mask, mesh.SelectStreamLayout(), GetChannelFormatTable(0));
    const VertexData& data = mesh.GetVertexData();
    auto channel = [&](int c) { return reinterpret_cast<float*>(ChannelAt(data, c, 0)); };
    auto stride = [&](int c) { return data.GetChannelStride(c); };
    const bool hasData = n > 0 && data.GetDataPtr() != nullptr;

    if (hasData && (mask & kMeshChannelMaskVertex))
        UnpackFloats(compressed.m_Vertices, channel(kMeshChannelVertex), 3, stride(kMeshChannelVertex), 0, int(n));
    if (hasData && (mask & kMeshChannelMaskTexCoord0))
        UnpackFloats(compressed.m_UV, channel(kMeshChannelTexCoord0), 2, stride(kMeshChannelTexCoord0), 0, int(n));
    // Starts at item 2n, just past the uv0 pairs.
    if (hasData && (mask & kMeshChannelMaskTexCoord1))
        UnpackFloats(compressed.m_UV, channel(kMeshChannelTexCoord1), 2, stride(kMeshChannelTexCoord1), int(2 * n),
                     int(n));

    if (compressed.m_BindPoses.m_NumItems != 0)
    {
        // The count was checked to be a multiple of 16, so the division leaves nothing over. When
        // no poses are stored, this step leaves the mesh's own untouched.
        std::vector<Matrix4x4f> poses(compressed.m_BindPoses.m_NumItems / 16);
        static_assert(sizeof(Matrix4x4f) == 16 * sizeof(float), "a bind pose is 16 floats");
        UnpackFloats(compressed.m_BindPoses, reinterpret_cast<float*>(poses.data()), 16, sizeof(Matrix4x4f));
        mesh.SetBindposes(poses.data(), poses.size());
    }

    if (hasData && (mask & kMeshChannelMaskNormal))
    {
        // Fills x and y in place; z holds no meaningful value until RebuildZ has run for that
        // vertex.
        UnpackFloats(compressed.m_Normals, channel(kMeshChannelNormal), 2, stride(kMeshChannelNormal), 0, int(n));
        std::vector<UInt32> signs(n);
        UnpackInts(compressed.m_NormalSigns, signs.data());
        for (UInt32 v = 0; v < n; ++v)
        {
            float normal[3];
            UInt8* at = ChannelAt(data, kMeshChannelNormal, v);
            std::memcpy(normal, at, sizeof(normal));
            RebuildZ(normal[0], normal[1], normal[2], signs[v] != 0);
            std::memcpy(at, normal, sizeof(normal));
        }
    }
    if (hasData && (mask & kMeshChannelMaskTangent))
    {
        UnpackFloats(compressed.m_Tangents, channel(kMeshChannelTangent), 2, stride(kMeshChannelTangent), 0, int(n));
        std::vector<UInt32> signs(size_t(n) * 2);
        UnpackInts(compressed.m_TangentSigns, signs.data());
        for (UInt32 v = 0; v < n; ++v)
        {
            float tangent[4];
            UInt8* at = ChannelAt(data, kMeshChannelTangent, v);
            std::memcpy(tangent, at, sizeof(tangent));
            RebuildZ(tangent[0], tangent[1], tangent[2], signs[2 * v] != 0);
            // w is rebuilt from its sign alone, so the result is exactly 1 or -1.
            tangent[3] = signs[2 * v + 1] != 0 ? 1.0f : -1.0f;
            std::memcpy(at, tangent, sizeof(tangent));
        }
    }
    if (hasData && (mask & kMeshChannelMaskColor))
    {
        std::vector<UInt32> colors(n);
        UnpackInts(compressed.m_Colors, colors.data());
        for (UInt32 v = 0; v < n; ++v)
            std::memcpy(ChannelAt(data, kMeshChannelColor, v), &colors[v], sizeof(UInt32));
    }
    return true;
}

/*
 * Deforms vertex streams on the CPU: each vertex gets a matrix blended from the bones its
 * influence names, which moves its position and, where asked for, turns its normal and tangent.
 * One set of templates, keyed by bones per vertex (1, 2 or 4) and by channel set, yields packed
 * kernels, their scalar twins and strided kernels, and tables indexed by those two keys pick the
 * instance. DispatchSkinning accepts a job only when its layout is tightly packed; it returns
 * false before writing anything otherwise, and SkinStrided takes free strides and offsets. The
 * kernels keep no state between calls, so jobs with separate output ranges don't affect one
 * another.
 */
#include "Runtime/Mesh/SkinningKernels.h"
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skinkernels
{
// The order matters twice: the values are the column index of the kernel tables, and the templates
// test Set >= kPosNormal to mean "has a normal".
enum ChannelSet
{
    kPos = 0,
    kPosNormal = 1,
    kPosNormalTangent = 2,
};

// Bytes per packed vertex: 3 floats of position (12), 3 more of normal (24), then 4 of tangent
// with its handedness (40).
constexpr int PackedStride(int set)
{
    return set == kPos ? 12 : set == kPosNormal ? 24 : 40;
}

// Maps a bone count to the element type of the influence stream. Other counts have no definition,
// so instantiating a kernel with 3 bones fails to compile.
template<int Bones>
struct InfluenceOf;
template<>
struct InfluenceOf<1>
{
    // With one bone the stream is a bare bone index per vertex: there is no weight to read, and
    // the bone counts in full.
    typedef SInt32 Type;
};
template<>
struct InfluenceOf<2>
{
    typedef BoneInfluence2 Type;
};
template<>
struct InfluenceOf<4>
{
    typedef BoneInfluence Type;
};

// The three upper rows of the blended matrix, column by column (m[c * 3 + r]).
struct ScalarPose
{
    float m[12];

    // Drops the fourth row of each source column, so element c * 4 + r lands at c * 3 + r: the x
    // translation moves from m_Data[12] to m[9].
    void Set(const Matrix4x4f& bone)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                m[c * 3 + r] = bone.m_Data[c * 4 + r];
    }
    void Add(const Matrix4x4f& bone, float weight)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                m[c * 3 + r] += bone.m_Data[c * 4 + r] * weight;
    }
    // Column 3 (m[9] to m[11]) is the translation, added as if the point had w = 1. in and out
    // must not overlap partly; x, y and z are read first, so the same array for both works.
    void Point(const float* in, float* out) const
    {
        float x = in[0], y = in[1], z = in[2];
        for (int r = 0; r < 3; ++r)
            out[r] = m[9 + r] + m[r] * x + m[3 + r] * y + m[6 + r] * z;
    }
    // Leaves the translation out, since directions don't move with the bone. The result isn't
    // renormalised: a bone scaled by 2 doubles the vector's length.
    void Vector(const float* in, float* out) const
    {
        float x = in[0], y = in[1], z = in[2];
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * x + m[3 + r] * y + m[6 + r] * z;
    }
};

// Blends the matrices first and transforms once, rather than transforming by each bone. Weights
// are used as given, so they should sum to 1: weights 0.75 and 0.25 on bones with x translations 4
// and 8 give 3 + 2 = 5, while a sum of 0.5 would halve the whole matrix. Indices aren't range
// checked, and a slot with zero weight still has its matrix read, so its index must be valid too.
template<int Bones>
inline void BlendScalar(const Matrix4x4f* bones, const typename InfluenceOf<Bones>::Type& influence,
                        ScalarPose& pose)
{
    if constexpr (Bones == 1)
        pose.Set(bones[influence]);
    else
    {
        pose.Set(bones[influence.boneIndex[0]]);
        for (int c = 0; c < 12; ++c)
            pose.m[c] *= influence.weight[0];
        for (int k = 1; k < Bones; ++k)
            pose.Add(bones[influence.boneIndex[k]], influence.weight[k]);
    }
}

// The portable kernel. It walks source and influences in step, one influence per vertex, until src
// reaches sourceEnd. The byte range must be a whole number of strides: with stride 40, a 100-byte
// range would run three times and touch 120 bytes.
template<int Bones, int Set>
void SkinPackedScalarT(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                       void* destination)
{
    constexpr int stride = PackedStride(Set);
    typedef typename InfluenceOf<Bones>::Type Influence;
    const UInt8* src = static_cast<const UInt8*>(source);
    const UInt8* end = static_cast<const UInt8*>(sourceEnd);
    UInt8* dst = static_cast<UInt8*>(destination);
    const Influence* influence = static_cast<const Influence*>(influences);
    for (; src < end; src += stride, dst += stride, ++influence)
    {
        // Only a hint, about 25 vertices ahead at stride 40. Near the end the address lies past
        // the buffer, which is harmless because a prefetch doesn't fault.
        __builtin_prefetch(src + 1024);
        ScalarPose pose;
        BlendScalar<Bones>(bones, *influence, pose);
        // Through a local copy: no alignment needed, and in place works.
        float in[10], out[10];
        std::memcpy(in, src, stride);
        pose.Point(in, out);
        if constexpr (Set >= kPosNormal)
            pose.Vector(in + 3, out + 3);
        if constexpr (Set == kPosNormalTangent)
        {
            pose.Vector(in + 6, out + 6);
            // The fourth tangent component is a handedness sign, not a direction, so it bypasses
            // the matrix.
            out[9] = in[9];
        }
        std::memcpy(dst, out, stride);
    }
}

#if defined(__SSE2__)
// The matrix as four whole columns. Lane 3 carries the bottom row through the arithmetic, and no
// finished vertex keeps it.
struct VectorPose
{
    __m128 c0, c1, c2, c3;
};

// Unaligned loads, so the bone array needs no 16-byte alignment.
inline VectorPose LoadPose(const Matrix4x4f& bone)
{
    const float* m = bone.m_Data;
    return {_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

inline void AddPose(VectorPose& pose, const Matrix4x4f& bone, __m128 weight)
{
    const float* m = bone.m_Data;
    pose.c0 = _mm_add_ps(pose.c0, _mm_mul_ps(_mm_loadu_ps(m), weight));
    pose.c1 = _mm_add_ps(pose.c1, _mm_mul_ps(_mm_loadu_ps(m + 4), weight));
    pose.c2 = _mm_add_ps(pose.c2, _mm_mul_ps(_mm_loadu_ps(m + 8), weight));
    pose.c3 = _mm_add_ps(pose.c3, _mm_mul_ps(_mm_loadu_ps(m + 12), weight));
}

// Broadcasts lane L of v: one shuffle, no trip through memory.
template<int L>
inline __m128 SplatLane(__m128 v)
{
    // The integer shuffle only moves bits; the casts around it reinterpret the register and
    // convert nothing.
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(L, L, L, L)));
}

// Blends one matrix column from four bones. c is the column's first float, so 0, 4, 8 or 12.
// Summing in pairs rounds differently from the scalar kernel's running sum, so the two may differ
// in the last bits.
inline __m128 BlendColumn4(const float* m0, const float* m1, const float* m2, const float* m3, int c, __m128 w0,
                           __m128 w1, __m128 w2, __m128 w3)
{
    // Two independent pairs: a shorter dependency chain than a running sum.
    const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m0 + c), w0), _mm_mul_ps(_mm_loadu_ps(m1 + c), w1));
    const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(m2 + c), w2), _mm_mul_ps(_mm_loadu_ps(m3 + c), w3));
    return _mm_add_ps(a, b);
}

template<int Bones>
inline VectorPose BlendVector(const Matrix4x4f* bones, const typename InfluenceOf<Bones>::Type& influence)
{
    if constexpr (Bones == 1)
        return LoadPose(bones[influence]);
    else if constexpr (Bones == 4)
    {
        // The four weights in one load, each spread by a register shuffle.
        const __m128 w = _mm_loadu_ps(influence.weight);
        const __m128 w0 = SplatLane<0>(w), w1 = SplatLane<1>(w), w2 = SplatLane<2>(w), w3 = SplatLane<3>(w);
        const float* m0 = bones[influence.boneIndex[0]].m_Data;
        const float* m1 = bones[influence.boneIndex[1]].m_Data;
        const float* m2 = bones[influence.boneIndex[2]].m_Data;
        const float* m3 = bones[influence.boneIndex[3]].m_Data;
        return {BlendColumn4(m0, m1, m2, m3, 0, w0, w1, w2, w3), BlendColumn4(m0, m1, m2, m3, 4, w0, w1, w2, w3),
                BlendColumn4(m0, m1, m2, m3, 8, w0, w1, w2, w3), BlendColumn4(m0, m1, m2, m3, 12, w0, w1, w2, w3)};
    }
    else
    {
        // Reached for two bones only: the first matrix is scaled to start the sum, and the loop
        // adds the second.
        __m128 w0 = _mm_set1_ps(influence.weight[0]);
        const float* m = bones[influence.boneIndex[0]].m_Data;
        VectorPose pose = {_mm_mul_ps(_mm_loadu_ps(m), w0), _mm_mul_ps(_mm_loadu_ps(m + 4), w0),
                           _mm_mul_ps(_mm_loadu_ps(m + 8), w0), _mm_mul_ps(_mm_loadu_ps(m + 12), w0)};
        for (int k = 1; k < Bones; ++k)
            AddPose(pose, bones[influence.boneIndex[k]], _mm_set1_ps(influence.weight[k]));
        return pose;
    }
}

// Reads exactly three floats, so it suits the last attribute of a vertex, where a four-wide load
// could pass the end of the buffer.
inline __m128 TransformVector(const VectorPose& pose, const float* v)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(pose.c0, _mm_set1_ps(v[0])), _mm_mul_ps(pose.c1, _mm_set1_ps(v[1]))),
                      _mm_mul_ps(pose.c2, _mm_set1_ps(v[2])));
}

// The same with x, y, z in the low lanes of v (lane 3 ignored).
inline __m128 TransformLanes(const VectorPose& pose, __m128 v)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(pose.c0, SplatLane<0>(v)), _mm_mul_ps(pose.c1, SplatLane<1>(v))),
                      _mm_mul_ps(pose.c2, SplatLane<2>(v)));
}

// x, y, z only: the fourth lane would reach the next attribute or vertex.
inline void Store3(float* out, __m128 value)
{
    // Writes lanes 0 and 1 together, then brings lane 2 down to lane 0 to store it alone, 12 bytes
    // in all.
    _mm_storel_pi(reinterpret_cast<__m64*>(out), value);
    _mm_store_ss(out + 2, _mm_movehl_ps(value, value));
}

// The SSE2 counterpart of SkinPackedScalarT, with the same walk and the same demand for a whole
// number of strides. The full 40-byte vertex has room for four-wide loads and stores; the two
// shorter sets go through three-float reads and Store3.
template<int Bones, int Set>
void SkinPackedVectorT(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                       void* destination)
{
    constexpr int stride = PackedStride(Set);
    typedef typename InfluenceOf<Bones>::Type Influence;
    const UInt8* src = static_cast<const UInt8*>(source);
    const UInt8* end = static_cast<const UInt8*>(sourceEnd);
    UInt8* dst = static_cast<UInt8*>(destination);
    const Influence* influence = static_cast<const Influence*>(influences);
    for (; src < end; src += stride, dst += stride, ++influence)
    {
        const VectorPose pose = BlendVector<Bones>(bones, *influence);
        const float* in = reinterpret_cast<const float*>(src);
        float* out = reinterpret_cast<float*>(dst);
        // Every input is read before any output is stored: in place works.
        if constexpr (Set == kPosNormalTangent)
        {
            // Three four-wide loads cover the 40 bytes; each attribute sits in the low lanes of one.
            const __m128 inPosition = _mm_loadu_ps(in);
            // Lanes hold floats 3 to 6: the normal and, in the ignored lane, the tangent's x.
            const __m128 inNormal = _mm_loadu_ps(in + 3);
            const __m128 inTangent = _mm_loadu_ps(in + 6);
            const __m128 position = _mm_add_ps(TransformLanes(pose, inPosition), pose.c3);
            const __m128 normal = TransformLanes(pose, inNormal);
            const __m128 tangent = TransformLanes(pose, inTangent);
            // The handedness is copied, not transformed: through an integer register, which
            // spares the vector shuffles that would merge it.
            UInt32 handedness;
            std::memcpy(&handedness, in + 9, 4);
            // Four-wide stores: each spare lane lands on the next attribute, stored after it.
            _mm_storeu_ps(out, position);
            _mm_storeu_ps(out + 3, normal);
            _mm_storeu_ps(out + 6, tangent);
            // Must come last: the tangent's store has just put its spare lane in float 9, where
            // the handedness belongs.
            std::memcpy(out + 9, &handedness, 4);
        }
        else
        {
            const __m128 position = _mm_add_ps(TransformVector(pose, in), pose.c3);
            // The spare lane would reach the next vertex (in place: its source).
            if constexpr (Set == kPosNormal)
                Store3(out + 3, TransformVector(pose, in + 3));
            Store3(out, position);
        }
    }
}
#else
template<int Bones, int Set>
void SkinPackedVectorT(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                       void* destination)
{
    // Without SSE2 both kernel tables lead to the same scalar code, so callers need no platform
    // check.
    SkinPackedScalarT<Bones, Set>(bones, source, sourceEnd, influences, destination);
}
#endif

// Handles streams that carry other channels too. Those bytes are skipped, not copied, so the
// output must already hold them. The normal and tangent offsets serve both input and output; only
// the strides may differ. The memcpy calls make any alignment acceptable.
template<int Bones, int Set>
void SkinStridedT(const SkinMeshInfo& info)
{
    typedef typename InfluenceOf<Bones>::Type Influence;
    const UInt8* src = static_cast<const UInt8*>(info.inVertices);
    UInt8* dst = static_cast<UInt8*>(info.outVertices);
    const Influence* influence = static_cast<const Influence*>(info.compactSkin);
    for (SInt32 v = 0; v < info.vertexCount; ++v, src += info.inStride, dst += info.outStride, ++influence)
    {
        __builtin_prefetch(src + 256);
        ScalarPose pose;
        BlendScalar<Bones>(info.cachedPose, *influence, pose);
        float in[4], out[4];
        std::memcpy(in, src, 12);
        pose.Point(in, out);
        std::memcpy(dst, out, 12);
        if constexpr (Set >= kPosNormal)
        {
            std::memcpy(in, src + info.normalOffset, 12);
            pose.Vector(in, out);
            std::memcpy(dst + info.normalOffset, out, 12);
        }
        if constexpr (Set == kPosNormalTangent)
        {
            // Takes 16 bytes so that the handedness comes along in in[3]; Vector sets only out[0]
            // to out[2], hence the copy after it.
            std::memcpy(in, src + info.tangentOffset, 16);
            pose.Vector(in, out);
            out[3] = in[3];
            std::memcpy(dst + info.tangentOffset, out, 16);
        }
    }
}

// Rows follow BonesRow and columns follow ChannelSet, so a reordering in either must be repeated
// in all three tables.
const SkinPackedKernel kVectorKernels[3][3] = {
    {SkinPacked1BonePos, SkinPacked1BonePosNormal, SkinPacked1BonePosNormalTangent},
    {SkinPacked2BonesPos, SkinPacked2BonesPosNormal, SkinPacked2BonesPosNormalTangent},
    {SkinPacked4BonesPos, SkinPacked4BonesPosNormal, SkinPacked4BonesPosNormalTangent},
};
const SkinPackedKernel kScalarKernels[3][3] = {
    {SkinPackedScalar::SkinPacked1BonePos, SkinPackedScalar::SkinPacked1BonePosNormal,
     SkinPackedScalar::SkinPacked1BonePosNormalTangent},
    {SkinPackedScalar::SkinPacked2BonesPos, SkinPackedScalar::SkinPacked2BonesPosNormal,
     SkinPackedScalar::SkinPacked2BonesPosNormalTangent},
    {SkinPackedScalar::SkinPacked4BonesPos, SkinPackedScalar::SkinPacked4BonesPosNormal,
     SkinPackedScalar::SkinPacked4BonesPosNormalTangent},
};
typedef void (*SkinStridedKernel)(const SkinMeshInfo& info);
const SkinStridedKernel kStridedKernels[3][3] = {
    {SkinStrided1BonePos, SkinStrided1BonePosNormal, SkinStrided1BonePosNormalTangent},
    {SkinStrided2BonesPos, SkinStrided2BonesPosNormal, SkinStrided2BonesPosNormalTangent},
    {SkinStrided4BonesPos, SkinStrided4BonesPosNormal, SkinStrided4BonesPosNormalTangent},
};

// Turns 1, 2 and 4 bones into table rows 0, 1 and 2. Other counts, 3 included, give -1, which
// callers must test before indexing.
int BonesRow(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 4 ? 2 : -1;
}

// Touches one address in every 32 bytes: 100 bytes give offsets 0, 32, 64 and 96. Zero bytes touch
// nothing.
void Prefetch(const void* start, size_t bytes)
{
    const char* at = static_cast<const char*>(start);
    for (size_t offset = 0; offset < bytes; offset += 32)
        __builtin_prefetch(at + offset);
}
} // namespace skinkernels

// Each use defines two functions of one name: the vector kernel as a free function and its scalar
// twin in SkinPackedScalar. The tables above take their addresses.
#define VELMO_SKIN_PACKED(name, bones, set)                                                                        \
    void name(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)                           \
    {                                                                                                              \
        skinkernels::SkinPackedVectorT<bones, skinkernels::set>(b, s, e, i, d);                                    \
    }                                                                                                              \
    void SkinPackedScalar::name(const Matrix4x4f* b, const void* s, const void* e, const void* i, void* d)         \
    {                                                                                                              \
        skinkernels::SkinPackedScalarT<bones, skinkernels::set>(b, s, e, i, d);                                    \
    }
// The name and the two template arguments must agree; the compiler would accept a mismatch, and
// the tables would then run the wrong kernel.
VELMO_SKIN_PACKED(SkinPacked1BonePos, 1, kPos)
VELMO_SKIN_PACKED(SkinPacked1BonePosNormal, 1, kPosNormal)
VELMO_SKIN_PACKED(SkinPacked1BonePosNormalTangent, 1, kPosNormalTangent)
VELMO_SKIN_PACKED(SkinPacked2BonesPos, 2, kPos)
VELMO_SKIN_PACKED(SkinPacked2BonesPosNormal, 2, kPosNormal)
VELMO_SKIN_PACKED(SkinPacked2BonesPosNormalTangent, 2, kPosNormalTangent)
VELMO_SKIN_PACKED(SkinPacked4BonesPos, 4, kPos)
VELMO_SKIN_PACKED(SkinPacked4BonesPosNormal, 4, kPosNormal)
VELMO_SKIN_PACKED(SkinPacked4BonesPosNormalTangent, 4, kPosNormalTangent)
#undef VELMO_SKIN_PACKED

#define VELMO_SKIN_STRIDED(name, bones, set)                                                                       \
    void name(const SkinMeshInfo& info) { skinkernels::SkinStridedT<bones, skinkernels::set>(info); }
VELMO_SKIN_STRIDED(SkinStrided1BonePos, 1, kPos)
VELMO_SKIN_STRIDED(SkinStrided2BonesPos, 2, kPos)
VELMO_SKIN_STRIDED(SkinStrided4BonesPos, 4, kPos)
VELMO_SKIN_STRIDED(SkinStrided1BonePosNormal, 1, kPosNormal)
VELMO_SKIN_STRIDED(SkinStrided2BonesPosNormal, 2, kPosNormal)
VELMO_SKIN_STRIDED(SkinStrided4BonesPosNormal, 4, kPosNormal)
VELMO_SKIN_STRIDED(SkinStrided1BonePosNormalTangent, 1, kPosNormalTangent)
VELMO_SKIN_STRIDED(SkinStrided2BonesPosNormalTangent, 2, kPosNormalTangent)
VELMO_SKIN_STRIDED(SkinStrided4BonesPosNormalTangent, 4, kPosNormalTangent)
#undef VELMO_SKIN_STRIDED

SkinPackedKernel GetSkinPackedKernel(int bonesPerVertex, int channelSet)
{
    // Null for an unsupported bone count or channel set, so the result needs a test before it is
    // called.
    int row = skinkernels::BonesRow(bonesPerVertex);
    if (row < 0 || channelSet < 0 || channelSet > 2)
        return nullptr;
    return skinkernels::kVectorKernels[row][channelSet];
}

// The same lookup and the same null cases, but for the scalar kernels even where SSE2 is
// available.
SkinPackedKernel GetSkinPackedScalarKernel(int bonesPerVertex, int channelSet)
{
    int row = skinkernels::BonesRow(bonesPerVertex);
    if (row < 0 || channelSet < 0 || channelSet > 2)
        return nullptr;
    return skinkernels::kScalarKernels[row][channelSet];
}

int GetSkinPackedStride(int channelSet)
{
    return channelSet >= 0 && channelSet <= 2 ? skinkernels::PackedStride(channelSet) : 0;
}

// Runs a packed kernel when the layout allows it. False means the layout doesn't fit and nothing
// was written, so the job is still open for SkinStrided.
bool DispatchSkinning(const SkinMeshInfo& info)
{
    using namespace skinkernels;
    // No packed set has tangents without normals. SkinStrided treats such a job as positions only.
    if (info.skinTangents && !info.skinNormals)
        return false;
    const int set = !info.skinNormals ? kPos : info.skinTangents ? kPosNormalTangent : kPosNormal;
    // Other layouts (other channels in the stream, other offsets) go strided.
    const int stride = PackedStride(set);
    // Both strides must match exactly: position, normal and an 8-byte extra channel make 32 bytes,
    // not the 24 a packed kernel steps by.
    if (info.inStride != stride || info.outStride != stride)
        return false;
    // The packed kernels have these offsets built in: the normal after 12 bytes of position, the
    // tangent after 12 more.
    if ((set >= kPosNormal && info.normalOffset != 12) || (set == kPosNormalTangent && info.tangentOffset != 24))
        return false;
    SkinPackedKernel kernel = GetSkinPackedKernel(info.bonesPerVertex, set);
    // True here although nothing is written: the layout fits, and SkinStrided would also do
    // nothing for an empty job or an unsupported bone count.
    if (kernel == nullptr || info.vertexCount <= 0)
        return true;
    // A negative count is raised to 0 before the cast, which would otherwise make it huge. At 64
    // bytes per matrix, 20 bones give 1280 bytes; the cap of 4096 stops after 64 matrices.
    Prefetch(info.cachedPose, std::min<size_t>(size_t(std::max<SInt32>(info.boneCount, 0)) * 64, 4096));
    const UInt8* in = static_cast<const UInt8*>(info.inVertices);
    // Starts at the second vertex, as the kernel reads the first at once. The early return above
    // keeps vertexCount - 1 from going negative.
    Prefetch(in + stride, std::min<size_t>(size_t(info.vertexCount - 1) * size_t(stride), 512));
    // The end is computed in size_t: 60 million vertices of 40 bytes make 2.4 billion, beyond a
    // signed 32-bit product.
    kernel(info.cachedPose, in, in + size_t(info.vertexCount) * size_t(stride), info.compactSkin, info.outVertices);
    return true;
}

// The general route, which also accepts packed layouts. It trusts the strides and offsets in info
// without checking them against the buffers.
void SkinStrided(const SkinMeshInfo& info)
{
    using namespace skinkernels;
    const int set = !info.skinNormals ? kPos : info.skinTangents ? kPosNormalTangent : kPosNormal;
    int row = BonesRow(info.bonesPerVertex);
    // Checked before the table lookup, where row -1 would index outside the array.
    if (row < 0 || info.vertexCount <= 0)
        return;
    kStridedKernels[row][set](info);
}

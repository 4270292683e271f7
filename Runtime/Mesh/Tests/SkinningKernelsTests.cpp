/*
 * Checks the skinning kernels by running them on seeded random vertices and bones and comparing
 * the floats with a plain reference loop. MakeKernelTestData builds the input, PackForSet cuts it
 * down to a channel set (0 position, 1 adds the normal, 2 adds the tangent), and KernelTestInfo
 * describes the same data for DispatchSkinning and SkinStrided. Output buffers start out filled
 * with a guard byte, so a write outside the expected channels shows up. Further tests cover when
 * dispatch refuses or skips work, hand-computed results, and output written over its own input.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Mesh/SkinningKernels.h"

namespace
{
// Untouched output is recognised by this value alone, so a stray write that happens to store 0xCD
// would go unnoticed.
const UInt8 kKernelGuard = 0xCD;
const int kKernelGuardBytes = 64;

// Seeded vertices, bones and influences for one bones-per-vertex count.
struct KernelTestData
{
    // Selects the array Influences() hands out; it can be changed after the data is built, as the
    // dispatch test does for three bones.
    int bonesPerVertex = 4;
    std::vector<float> vertices; // packed position, normal, tangent (10 floats)
    std::vector<Matrix4x4f> bones;
    // Filled for every bone count, because ReferenceSkin takes its bone indices from here even
    // when the kernel reads skin2 or skin1.
    std::vector<BoneInfluence> skin4;
    std::vector<BoneInfluence2> skin2;
    std::vector<SInt32> skin1;

    // Any count other than 1 or 2 gets the four-influence array. The pointer borrows from this
    // object, so the data must outlive the kernel call.
    const void* Influences() const
    {
        return bonesPerVertex == 1 ? static_cast<const void*>(skin1.data())
               : bonesPerVertex == 2 ? static_cast<const void*>(skin2.data())
                                     : static_cast<const void*>(skin4.data());
    }
};

// boneCount must be at least 1, since the index distribution runs from 0 to boneCount - 1; a
// vertexCount of 0 is fine and leaves the vertex and skin arrays empty. The distributions may give
// other numbers with another standard library, so tests compute their expectations from the data
// instead of hard-coding them.
KernelTestData MakeKernelTestData(int bonesPerVertex, int vertexCount, int boneCount, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    KernelTestData data;
    data.bonesPerVertex = bonesPerVertex;
    for (int i = 0; i < vertexCount * 10; ++i)
        data.vertices.push_back(unit(random) * 3.0f);
    for (int b = 0; b < boneCount; ++b)
    {
        Matrix4x4f bone;
        Quaternionf rotation = Normalize(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        // The scale ranges are about 0.7 to 1.7, 0.5 to 1.5 and 0.4 to 1.4, so bones scale
        // unevenly but never collapse or mirror an axis.
        bone.SetTRS(Vector3f(unit(random), unit(random), unit(random)) * 4.0f, rotation,
                    Vector3f(1.2f + unit(random) * 0.5f, 1.0f + unit(random) * 0.5f, 0.9f + unit(random) * 0.5f));
        data.bones.push_back(bone);
    }
    std::uniform_int_distribution<SInt32> index(0, boneCount - 1);
    for (int v = 0; v < vertexCount; ++v)
    {
        BoneInfluence four = {};
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            four.boneIndex[k] = index(random);
            // Raw weights lie between 0.2 and 2.2, which keeps the sum at 0.8 or more and the
            // division below well defined.
            four.weight[k] = unit(random) + 1.2f;
            sum += four.weight[k];
        }
        for (float& w : four.weight)
            w /= sum;
        data.skin4.push_back(four);
        // The first two weights are copied without rescaling, so they add up to less than 1. That
        // is fine here because the kernel and the reference use the same pair.
        data.skin2.push_back({{four.weight[0], four.weight[1]}, {four.boneIndex[0], four.boneIndex[1]}});
        // One bone per vertex stores just an index; its weight is an implied 1.
        data.skin1.push_back(four.boneIndex[0]);
    }
    return data;
}

// Packs the first floats of each 10-float vertex for a channel set.
std::vector<float> PackForSet(const std::vector<float>& vertices, int set)
{
    // The stride is in bytes: 12, 24 or 40 become 3, 6 or 10 floats.
    const int floats = GetSkinPackedStride(set) / 4;
    std::vector<float> packed;
    // Taking a prefix works because the ten floats are ordered position, normal, tangent, and each
    // set adds to the end of the previous one.
    for (size_t v = 0; v < vertices.size() / 10; ++v)
        packed.insert(packed.end(), vertices.begin() + v * 10, vertices.begin() + v * 10 + floats);
    return packed;
}

// An output buffer with guard bytes before and after the vertices.
struct GuardedOutput
{
    std::vector<UInt8> bytes;
    size_t size;
    // The initialisers read the parameter, not the member of the same name, so the order of the
    // members does not matter. With size 0 the two guards touch, and a write by a kernel given no
    // vertices still lands in a guard.
    explicit GuardedOutput(size_t size) : bytes(size + 2 * kKernelGuardBytes, kKernelGuard), size(size) {}
    UInt8* Data() { return bytes.data() + kKernelGuardBytes; }
    const float* Floats() { return reinterpret_cast<const float*>(Data()); }
    // Looks at the 64 bytes on each side; a write further away than that is not detected.
    bool GuardsIntact() const
    {
        for (int i = 0; i < kKernelGuardBytes; ++i)
            if (bytes[i] != kKernelGuard || bytes[kKernelGuardBytes + size + i] != kKernelGuard)
                return false;
        return true;
    }
};

// The reference: each bone's matrix applied, the results weighted.
std::vector<float> ReferenceSkin(const KernelTestData& data, int set)
{
    std::vector<float> out;
    for (size_t v = 0; v < data.vertices.size() / 10; ++v)
    {
        const float* in = &data.vertices[v * 10];
        // The sums rely on a default-constructed Vector3f being zero.
        Vector3f p, n, t;
        for (int k = 0; k < data.bonesPerVertex; ++k)
        {
            const BoneInfluence& influence = data.skin4[v];
            // The weight comes from the array that matches the bone count, while the index can
            // always come from skin4, whose leading indices were copied into skin2 and skin1.
            float weight = data.bonesPerVertex == 1 ? 1.0f
                           : data.bonesPerVertex == 2
                               ? data.skin2[v].weight[k]
                               : influence.weight[k];
            const Matrix4x4f& bone = data.bones[influence.boneIndex[k]];
            p = p + bone.MultiplyPoint3(Vector3f(in[0], in[1], in[2])) * weight;
            // Normals and tangents go through the bone matrix without its translation and are not
            // normalised afterwards, so a scaling bone changes their length.
            n = n + bone.MultiplyVector3(Vector3f(in[3], in[4], in[5])) * weight;
            t = t + bone.MultiplyVector3(Vector3f(in[6], in[7], in[8])) * weight;
        }
        out.insert(out.end(), {p.x, p.y, p.z});
        if (set >= 1)
            out.insert(out.end(), {n.x, n.y, n.z});
        // The tangent's w is copied from the input, neither transformed nor weighted.
        if (set == 2)
            out.insert(out.end(), {t.x, t.y, t.z, in[9]});
    }
    return out;
}

// The result holds pointers into data, in and out, so all three must stay alive and unresized
// while it is used. The offsets describe the packed layout, position at 0, normal at 12 and
// tangent at 24; a test with another layout overwrites them.
SkinMeshInfo KernelTestInfo(const KernelTestData& data, const void* in, void* out, int stride, int set)
{
    SkinMeshInfo info;
    info.bonesPerVertex = data.bonesPerVertex;
    info.compactSkin = data.Influences();
    info.boneCount = int(data.bones.size());
    info.inVertices = in;
    info.outVertices = out;
    info.inStride = stride;
    info.outStride = stride;
    info.normalOffset = 12;
    info.tangentOffset = 24;
    info.skinNormals = set >= 1;
    info.skinTangents = set == 2;
    info.vertexCount = int(data.vertices.size() / 10);
    // The field takes a non-const pointer, hence the cast on the const test data.
    info.cachedPose = const_cast<Matrix4x4f*>(data.bones.data());
    return info;
}
} // namespace

TEST(SkinningKernels, PackedVectorScalarAndReferenceAgreeWithoutWritingPastTheOutput)
{
    // The counts cover an empty run, a single vertex, and 37, which leaves a remainder for any
    // kernel that takes vertices in twos, fours or eights.
    for (int bones : {1, 2, 4})
        for (int set = 0; set < 3; ++set)
            for (int count : {0, 1, 37})
            {
                KernelTestData data = MakeKernelTestData(bones, count, 9, unsigned(bones * 10 + set + count));
                const std::vector<float> packed = PackForSet(data.vertices, set);
                const size_t bytes = packed.size() * sizeof(float);
                GuardedOutput vector(bytes), scalar(bytes), dispatched(bytes);
                const UInt8* in = reinterpret_cast<const UInt8*>(packed.data());
                // The kernels get no vertex count: they run from the input pointer to the end
                // pointer, which are equal when there are no vertices.
                GetSkinPackedKernel(bones, set)(data.bones.data(), in, in + bytes, data.Influences(), vector.Data());
                GetSkinPackedScalarKernel(bones, set)(data.bones.data(), in, in + bytes, data.Influences(),
                                                      scalar.Data());
                SkinMeshInfo info = KernelTestInfo(data, in, dispatched.Data(), GetSkinPackedStride(set), set);
                EXPECT_TRUE(DispatchSkinning(info));
                const std::vector<float> expected = ReferenceSkin(data, set);
                // Equal sizes keep the indexing below in range and confirm that the packed stride
                // matches the channels the reference writes.
                ASSERT_EQ(expected.size(), packed.size());
                for (size_t i = 0; i < expected.size(); ++i)
                {
                    // The tolerance grows with the value: an expected 9 allows 1e-4, an expected 0
                    // allows 1e-5.
                    const float tolerance = 1e-5f * (1.0f + std::fabs(expected[i]));
                    ASSERT_NEAR(scalar.Floats()[i], vector.Floats()[i], tolerance) << bones << "/" << set << " " << i;
                    // Compared exactly, since dispatch is expected to run the very kernel that
                    // GetSkinPackedKernel returns.
                    ASSERT_EQ(vector.Floats()[i], dispatched.Floats()[i]) << bones << "/" << set << " " << i;
                    // The reference transforms by each bone and then weights, which may round
                    // differently from a kernel, so it gets four times the tolerance.
                    ASSERT_NEAR(expected[i], scalar.Floats()[i], 4 * tolerance) << bones << "/" << set << " " << i;
                }
                EXPECT_TRUE(vector.GuardsIntact() && scalar.GuardsIntact() && dispatched.GuardsIntact())
                    << bones << " bones, set " << set << ", " << count << " vertices";
            }
}

TEST(SkinningKernels, StridedKernelsWriteOnlyTheirChannels)
{
    // 52-byte vertices: position at 0, a colour word, normal at 16, a word,
    // tangent at 32, a word: the words must keep their bytes.
    const int stride = 52, normalAt = 16, tangentAt = 32, vertexCount = 23;
    for (int bones : {1, 2, 4})
        for (int set = 0; set < 3; ++set)
        {
            KernelTestData data = MakeKernelTestData(bones, vertexCount, 5, unsigned(100 + bones * 3 + set));
            // The filler differs from the output's guard byte, so a kernel that copied whole
            // vertices would be caught at the words between the channels.
            std::vector<UInt8> in(size_t(stride) * vertexCount, 0x11);
            for (int v = 0; v < vertexCount; ++v)
            {
                std::memcpy(&in[v * stride], &data.vertices[v * 10], 12);
                std::memcpy(&in[v * stride + normalAt], &data.vertices[v * 10 + 3], 12);
                std::memcpy(&in[v * stride + tangentAt], &data.vertices[v * 10 + 6], 16);
            }
            GuardedOutput out(in.size());
            SkinMeshInfo info = KernelTestInfo(data, in.data(), out.Data(), stride, set);
            info.normalOffset = normalAt;
            info.tangentOffset = tangentAt;
            EXPECT_FALSE(DispatchSkinning(info)) << "packed kernels only at their stride";
            SkinStrided(info);
            const std::vector<float> expected = ReferenceSkin(data, set);
            // Limits the comparison to the set's channels; the rest of got holds guard bytes,
            // because those channels were not written.
            const int floats = GetSkinPackedStride(set) / 4;
            for (int v = 0; v < vertexCount; ++v)
            {
                const UInt8* vertex = out.Data() + v * stride;
                float got[10];
                std::memcpy(got, vertex, 12);
                std::memcpy(got + 3, vertex + normalAt, 12);
                std::memcpy(got + 6, vertex + tangentAt, 16);
                for (int f = 0; f < floats; ++f)
                    ASSERT_NEAR(expected[v * floats + f], got[f], 1e-4f * (1 + std::fabs(got[f])))
                        << bones << "/" << set << " vertex " << v;
                // Used in the failure message alone: the offset where the set's last channel ends,
                // such as 28 for a normal at 16 plus 12 bytes.
                const int writtenEnd[3] = {12, 28, 48};
                for (int byte = 0; byte < stride; ++byte)
                {
                    // For set 1 this is true for bytes 0 to 11 and 16 to 27, and every other byte
                    // of the vertex must still be the guard.
                    bool written = byte < 12 || (set >= 1 && byte >= normalAt && byte < normalAt + 12) ||
                                   (set == 2 && byte >= tangentAt && byte < tangentAt + 16);
                    if (!written)
                        ASSERT_EQ(kKernelGuard, vertex[byte]) << "byte " << byte << " of " << writtenEnd[set];
                }
            }
            EXPECT_TRUE(out.GuardsIntact());
        }
}

TEST(SkinningKernels, DispatchDeclinesOrSkipsAsTabled)
{
    struct Case
    {
        const char* what;
        int bonesPerVertex;
        bool normals, tangents;
        int stride, vertexCount;
        bool dispatched; // DispatchSkinning's answer
        bool written;    // anything written by dispatch, then strided on refusal
    };
    // A true answer means that nothing is left for the caller to do, which is why three bones and
    // zero vertices count as dispatched although no byte is written.
    const Case cases[] = {
        {"tangents without normals skin positions strided", 4, false, true, 40, 8, false, true},
        {"three bones per vertex", 3, true, true, 40, 8, true, false},
        {"no vertices", 4, true, true, 40, 0, true, false},
        {"stride of another layout", 2, true, false, 40, 8, false, true},
        {"packed position and normal", 2, true, false, 24, 8, true, true},
    };
    for (const Case& c : cases)
    {
        // There is no three-influence array, so that case is built with four and the count is
        // changed afterwards; Influences() then still returns a valid pointer.
        KernelTestData data = MakeKernelTestData(c.bonesPerVertex == 3 ? 4 : c.bonesPerVertex, 8, 4, 3);
        data.bonesPerVertex = c.bonesPerVertex;
        std::vector<UInt8> in(8 * 40);
        std::memcpy(in.data(), data.vertices.data(), in.size());
        std::vector<UInt8> out(in.size(), kKernelGuard);
        const int set = c.normals ? (c.tangents ? 2 : 1) : 0;
        SkinMeshInfo info = KernelTestInfo(data, in.data(), out.data(), c.stride, set);
        // KernelTestInfo turns tangents on only together with normals, so the case with tangents
        // alone has to set the flag itself.
        info.skinTangents = c.tangents;
        info.vertexCount = c.vertexCount;
        bool dispatched = DispatchSkinning(info);
        EXPECT_EQ(c.dispatched, dispatched) << c.what;
        // A refusal hands the same info to the strided path, so written describes the outcome of
        // both steps.
        if (!dispatched)
            SkinStrided(info);
        bool written = false;
        for (UInt8 byte : out)
            written = written || byte != kKernelGuard;
        EXPECT_EQ(c.written, written) << c.what;
        // Byte 24 is the start of the first vertex's tangent.
        if (c.tangents && !c.normals)
            EXPECT_EQ(kKernelGuard, out[24]) << "tangent bytes keep their previous contents";
    }
}

TEST(SkinningKernels, ArithmeticEdgeCases)
{
    // Bone 0 scales by 2 and moves by (1, 0, 0); bone 1 is the identity.
    Matrix4x4f bones[2];
    bones[0].SetScale(Vector3f(2, 2, 2));
    // Row 0, column 3 holds the x translation.
    bones[0].Get(0, 3) = 1.0f;
    bones[1].SetIdentity();
    // Position (1, 2, 3), normal along y, tangent along x, and a w of 0.5 that would visibly
    // change if it were scaled or weighted.
    const float vertex[10] = {1, 2, 3, 0, 1, 0, 1, 0, 0, 0.5f};
    struct Case
    {
        const char* what;
        BoneInfluence influence;
        float expected[10];
    };
    // In the first case the position becomes (2 x 1 + 1, 2 x 2, 2 x 3) = (3, 4, 6), while the
    // directions double without moving. In the second, 0.25 + 0.25 on the identity bone halves
    // everything but w, so weights are not rescaled to 1.
    const Case cases[] = {
        {"scale 2: normal and tangent length 2, w kept", {{1, 0, 0, 0}, {0, 1, 1, 1}},
         {3, 4, 6, 0, 2, 0, 2, 0, 0, 0.5f}},
        {"weights summing to a half give half", {{0.25f, 0.25f, 0, 0}, {1, 1, 0, 0}},
         {0.5f, 1, 1.5f, 0, 0.5f, 0, 0.5f, 0, 0, 0.5f}},
        {"a zero weight contributes nothing", {{0, 1, 0, 0}, {0, 1, 0, 0}}, {1, 2, 3, 0, 1, 0, 1, 0, 0, 0.5f}},
    };
    for (const Case& c : cases)
        for (int bones2 = 0; bones2 < 2; ++bones2)
        {
            // The same expectations hold for two bones because the third and fourth weights are
            // zero in each case.
            BoneInfluence2 two = {{c.influence.weight[0], c.influence.weight[1]},
                                  {c.influence.boneIndex[0], c.influence.boneIndex[1]}};
            const void* influence = bones2 ? static_cast<const void*>(&two) : &c.influence;
            const int bonesPerVertex = bones2 ? 2 : 4;
            float vector[10], scalar[10];
            GetSkinPackedKernel(bonesPerVertex, 2)(bones, vertex, vertex + 10, influence, vector);
            GetSkinPackedScalarKernel(bonesPerVertex, 2)(bones, vertex, vertex + 10, influence, scalar);
            for (int f = 0; f < 10; ++f)
            {
                EXPECT_FLOAT_EQ(c.expected[f], vector[f]) << c.what << " float " << f;
                EXPECT_FLOAT_EQ(c.expected[f], scalar[f]) << c.what << " float " << f;
            }
        }
}

TEST(SkinningKernels, InPlaceGivesTheSameVertices)
{
    for (int bones : {1, 2, 4})
        for (int set = 0; set < 3; ++set)
        {
            KernelTestData data = MakeKernelTestData(bones, 17, 6, unsigned(77 + bones + set));
            const std::vector<float> packed = PackForSet(data.vertices, set);
            std::vector<float> apart(packed.size());
            std::vector<float> inPlace = packed;
            GetSkinPackedKernel(bones, set)(data.bones.data(), packed.data(), packed.data() + packed.size(),
                                            data.Influences(), apart.data());
            // With input and output the same, a kernel must finish reading a vertex before it
            // stores over it, and must not reach a later vertex early.
            GetSkinPackedKernel(bones, set)(data.bones.data(), inPlace.data(), inPlace.data() + inPlace.size(),
                                            data.Influences(), inPlace.data());
            // Exact equality is wanted: the same kernel on the same numbers should not depend on
            // where it writes.
            EXPECT_EQ(apart, inPlace) << bones << " bones, set " << set;
        }
}

// One mesh's CPU skinning: 10 000 vertices with positions, normals and tangents, four influences each over four
// bones, through ApplyMeshDeformation (the packed SSE2 kernel) against a plain loop of the same arithmetic.
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Mesh/MeshDeformation.h"
#include "Bench/BenchMain.h"

namespace
{
constexpr int kSkinBenchVertices = 10000;
constexpr int kSkinBenchBones = 4;

struct SkinBenchVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};
// The fields take 12 + 12 + 16 = 40 bytes, so normals start at byte 12 and tangents at byte 24.
// BM_ApplyMeshDeformation passes these numbers as literals, so a changed field means changing them
// there too.
static_assert(sizeof(SkinBenchVertex) == 40, "the packed skin layout");

struct SkinBenchData
{
    std::vector<SkinBenchVertex> source, destination;
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> bones;

    SkinBenchData() : source(kSkinBenchVertices), destination(kSkinBenchVertices), skin(kSkinBenchVertices)
    {
        // The fixed seed gives both benchmarks the same input on every run, which keeps timings
        // comparable.
        std::mt19937 random(20);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (SkinBenchVertex& v : source)
            for (float* f = v.position; f != v.tangent + 4; ++f)
                *f = unit(random);
        for (int b = 0; b < kSkinBenchBones; ++b)
        {
            Matrix4x4f bone;
            // A normalized rotation and unit scale make each bone a rigid transform.
            bone.SetTRS(Vector3f(unit(random), unit(random), unit(random)),
                        Normalize(Quaternionf(unit(random), unit(random), unit(random), unit(random))),
                        Vector3f(1, 1, 1));
            bones.push_back(bone);
        }
        // Both bounds are inclusive, so indices run from 0 to 3, and one vertex may draw the same
        // bone more than once.
        std::uniform_int_distribution<SInt32> bone(0, kSkinBenchBones - 1);
        for (BoneInfluence& influence : skin)
            for (int k = 0; k < 4; ++k)
            {
                // Four equal weights add up to 1, so the blended matrix keeps its full
                // translation.
                influence.weight[k] = 0.25f;
                influence.boneIndex[k] = bone(random);
            }
    }
};

SkinBenchData& BenchData()
{
    // Built on the first call, which both benchmarks make before their timed loop, so filling the
    // data is not measured. They share the source and overwrite the same destination.
    static SkinBenchData data;
    return data;
}

void BM_ApplyMeshDeformation(benchmark::State& state)
{
    SkinBenchData& data = BenchData();
    SkinMeshInfo info;
    info.bonesPerVertex = 4;
    info.compactSkin = data.skin.data();
    info.boneCount = kSkinBenchBones;
    info.inVertices = data.source.data();
    info.outVertices = data.destination.data();
    info.inStride = info.outStride = 40;
    info.normalOffset = 12;
    info.tangentOffset = 24;
    info.skinNormals = info.skinTangents = true;
    info.vertexCount = kSkinBenchVertices;
    info.cachedPose = data.bones.data();
    for (auto _ : state)
    {
        ApplyMeshDeformation(info);
        // These two calls make the output count as used, so the compiler cannot drop the writes to
        // the destination.
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
}

// The same arithmetic written plainly: blend the four matrices, then transform.
void BM_PlainSkinningLoop(benchmark::State& state)
{
    SkinBenchData& data = BenchData();
    for (auto _ : state)
    {
        for (int v = 0; v < kSkinBenchVertices; ++v)
        {
            const BoneInfluence& influence = data.skin[size_t(v)];
            // The sum must start from zero for each vertex, or the previous vertex's blend would
            // leak in.
            float m[16] = {};
            for (int k = 0; k < 4; ++k)
            {
                const float* bone = data.bones[size_t(influence.boneIndex[k])].m_Data;
                for (int e = 0; e < 16; ++e)
                    m[e] += bone[e] * influence.weight[k];
            }
            const SkinBenchVertex& in = data.source[size_t(v)];
            SkinBenchVertex& out = data.destination[size_t(v)];
            for (int r = 0; r < 3; ++r)
            {
                // The matrix is stored by columns: row r is m[r], m[4 + r], m[8 + r], with the
                // translation in m[12 + r].
                out.position[r] = m[r] * in.position[0] + m[4 + r] * in.position[1] + m[8 + r] * in.position[2] +
                                  m[12 + r];
                // Normals and tangents are directions, so the translation column is left out.
                out.normal[r] = m[r] * in.normal[0] + m[4 + r] * in.normal[1] + m[8 + r] * in.normal[2];
                out.tangent[r] = m[r] * in.tangent[0] + m[4 + r] * in.tangent[1] + m[8 + r] * in.tangent[2];
            }
            // The fourth tangent component is carried over untransformed.
            out.tangent[3] = in.tangent[3];
        }
        benchmark::DoNotOptimize(data.destination.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ApplyMeshDeformation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSkinningLoop)->Unit(benchmark::kMicrosecond);

// The names passed to PrintRatio have to match the benchmark function names above.
const bool s_Registered = bench::Register({
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "skinning 10 000 vertices, 4 bones, ApplyMeshDeformation / plain loop (goal <= 0.5)",
                          "BM_ApplyMeshDeformation", "BM_PlainSkinningLoop");
    },
});
} // namespace

/*
 * Checks CPU skinning by running it through the recording device and comparing the output with a
 * plain scalar calculation. MakeCpuSkinTestMesh builds a seeded random mesh, SkinTestInfo points a
 * SkinMeshInfo at it, and SkinMesh submits that between BeginSkinning and EndSkinning. The work
 * may run on other threads, so output is read only after EndSkinning has joined it. The info
 * refers to the mesh's vectors without copying them, so the mesh has to stay alive and unchanged
 * until then.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"

namespace
{
// Vertex record: position, normal, tangent (10 floats).
const int kSkinTestFloats = 10;
// 40 bytes: position at float 0, normal at 3, tangent at 6, with the tangent's fourth component at
// 9.
const int kSkinTestStride = kSkinTestFloats * sizeof(float);

// Source data for one mesh. With one bone, the influences are just a 4-byte index per vertex. With
// more, each record holds all its weights and then all its indices: two bones take 16 bytes,
// weights in bytes 0 to 7 and indices in 8 to 15.
struct CpuSkinTestMesh
{
    int bones;
    std::vector<float> vertices;
    std::vector<UInt8> influences;
    std::vector<Matrix4x4f> poses;

    // Bone indices and weights of vertex v.
    void Influence(int v, SInt32 index[4], float weight[4]) const
    {
        const UInt8* at = influences.data();
        if (bones == 1)
        {
            // A single bone stores no weight; it is taken as 1.
            std::memcpy(index, at + v * 4, 4);
            weight[0] = 1;
        }
        else
        {
            // Four bytes of weight and four of index per bone. With four bones a record is 32
            // bytes, so vertex 3 starts at byte 96. Only the first "bones" entries of the output
            // arrays are filled.
            const size_t record = size_t(bones) * 8;
            std::memcpy(weight, at + v * record, bones * 4);
            std::memcpy(index, at + v * record + bones * 4, bones * 4);
        }
    }
};

// The seed fixes the mesh within one build, so a failure can be repeated.
CpuSkinTestMesh MakeCpuSkinTestMesh(int bones, int vertexCount, int boneCount, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1, 1);
    CpuSkinTestMesh mesh;
    mesh.bones = bones;
    for (int i = 0; i < vertexCount * kSkinTestFloats; ++i)
        mesh.vertices.push_back(unit(random));
    for (int b = 0; b < boneCount; ++b)
    {
        Matrix4x4f pose;
        Quaternionf rotation = Normalize(Quaternionf(unit(random), unit(random), unit(random), unit(random)));
        // Scales lie between 0.5 and 1.5 on each axis, so no pose is flattened or mirrored by its
        // scale.
        pose.SetTRS(Vector3f(unit(random), unit(random), unit(random)), rotation,
                    Vector3f(1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f));
        mesh.poses.push_back(pose);
    }
    // Both bounds are inclusive, hence the - 1. A vertex may draw the same bone twice.
    std::uniform_int_distribution<SInt32> bone(0, boneCount - 1);
    for (int v = 0; v < vertexCount; ++v)
    {
        SInt32 index[4];
        float weight[4], sum = 0;
        for (int b = 0; b < bones; ++b)
        {
            index[b] = bone(random);
            // Raw weights lie between 0.5 and 2.5, so the sum can't be zero. Raw weights of 0.5
            // and 1.5 become 0.25 and 0.75.
            weight[b] = unit(random) + 1.5f;
            sum += weight[b];
        }
        for (int b = 0; b < bones; ++b)
            weight[b] /= sum;
        // Weights go in before indices and are left out for one bone; Influence reads the same
        // layout.
        if (bones > 1)
            mesh.influences.insert(mesh.influences.end(), reinterpret_cast<UInt8*>(weight),
                                   reinterpret_cast<UInt8*>(weight + bones));
        mesh.influences.insert(mesh.influences.end(), reinterpret_cast<UInt8*>(index),
                               reinterpret_cast<UInt8*>(index + bones));
    }
    return mesh;
}

// The scalar reference: each bone's pose applied, then the results weighted.
std::vector<float> CpuSkinReference(const CpuSkinTestMesh& mesh)
{
    std::vector<float> out;
    int count = int(mesh.vertices.size()) / kSkinTestFloats;
    for (int v = 0; v < count; ++v)
    {
        const float* in = &mesh.vertices[v * kSkinTestFloats];
        Vector3f position(in[0], in[1], in[2]), normal(in[3], in[4], in[5]), tangent(in[6], in[7], in[8]);
        // The sums start from default-constructed vectors, so the reference relies on those being
        // zero.
        Vector3f p, n, t;
        SInt32 index[4];
        float weight[4];
        mesh.Influence(v, index, weight);
        for (int b = 0; b < mesh.bones; ++b)
        {
            const Matrix4x4f& pose = mesh.poses[index[b]];
            // Normals and tangents use the same pose as the position and are not normalised
            // afterwards. The job has to leave their scaled lengths alone too, or the comparison
            // fails.
            p = p + pose.MultiplyPoint3(position) * weight[b];
            n = n + pose.MultiplyVector3(normal) * weight[b];
            t = t + pose.MultiplyVector3(tangent) * weight[b];
        }
        // The tangent's fourth component passes through unchanged.
        out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, t.z, in[9]});
    }
    return out;
}

VertexUpload SkinTestStream(int vertexCount)
{
    // Describes only the layout and the vertex count, with no source data, since the skinning job
    // fills the stream.
    VertexUpload upload;
    upload.streams[0].channelMask = (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal) | (1 << kShaderChannelTangent);
    upload.streams[0].stride = kSkinTestStride;
    upload.vertexCount = vertexCount;
    return upload;
}

SkinMeshInfo SkinTestInfo(const CpuSkinTestMesh& mesh)
{
    // Borrows the mesh's memory. The output is left unset here: a test either passes a VBO or
    // fills in outVertices and outStride itself.
    SkinMeshInfo info;
    info.inVertices = mesh.vertices.data();
    info.inStride = kSkinTestStride;
    info.vertexCount = int(mesh.vertices.size()) / kSkinTestFloats;
    info.bonesPerVertex = mesh.bones;
    info.compactSkin = mesh.influences.data();
    info.cachedPose = const_cast<Matrix4x4f*>(mesh.poses.data());
    info.boneCount = int(mesh.poses.size());
    info.skinNormals = true;
    info.skinTangents = true;
    return info;
}

class SkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Another part of the process may already have a scheduler. Only one created here is
        // destroyed in TearDown.
        if (GetJobScheduler() == nullptr)
        {
            CreateJobScheduler();
            m_OwnsScheduler = true;
        }
    }
    void TearDown() override
    {
        if (m_OwnsScheduler)
            DestroyJobScheduler();
    }
    bool m_OwnsScheduler = false;
};
} // namespace

TEST_F(SkinningTest, JobsOnWorkersMatchTheScalarReference)
{
    ASSERT_NE(nullptr, GetJobScheduler());
    for (int bones : {1, 2, 4})
    {
        RecordingGfxDevice device;
        const int meshCount = 6, vertexCount = 300;
        std::vector<CpuSkinTestMesh> meshes;
        std::vector<RecordingVBO*> vbos;
        for (int m = 0; m < meshCount; ++m)
        {
            // Vertex counts run from 300 to 305 and every mesh has its own seed (203 for two
            // bones, mesh 3), so output written to the wrong buffer would be noticed.
            meshes.push_back(MakeCpuSkinTestMesh(bones, vertexCount + m, 12, unsigned(bones * 100 + m)));
            vbos.push_back(static_cast<RecordingVBO*>(device.CreateVBO()));
            vbos.back()->UpdateVertexData(SkinTestStream(vertexCount + m));
        }
        // Drops the calls made while creating the buffers, so the counts below cover skinning
        // alone.
        device.ClearCalls();
        device.BeginSkinning(meshCount);
        for (int m = 0; m < meshCount; ++m)
        {
            SkinMeshInfo info = SkinTestInfo(meshes[m]);
            // The test never frees this block; SkinMesh takes it over. The info itself goes out of
            // scope at the end of each pass, before the jobs are joined, so its address may not be
            // kept.
            info.allocatedBuffer = VELMO_MALLOC(kMemSkinning, 64);
            EXPECT_TRUE(device.SkinMesh(info, vbos[m]));
        }
        EXPECT_EQ(size_t(meshCount), device.CountCalls("VBO.MapVertexStream"));
        EXPECT_EQ(0u, device.CountCalls("VBO.UnmapVertexStream")) << "streams stay mapped until the jobs are joined";
        device.EndSkinning();
        EXPECT_EQ(size_t(meshCount), device.CountCalls("VBO.UnmapVertexStream"));
        for (int m = 0; m < meshCount; ++m)
        {
            std::vector<float> expected = CpuSkinReference(meshes[m]);
            std::vector<float> written(expected.size());
            // Has to be fatal, because the copy below uses the buffer's size and would overrun
            // "written" if that were larger.
            ASSERT_EQ(written.size() * sizeof(float), vbos[m]->vertexData.size());
            std::memcpy(written.data(), vbos[m]->vertexData.data(), vbos[m]->vertexData.size());
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(expected[i], written[i], 1e-4f) << bones << " bones, mesh " << m << ", float " << i;
            EXPECT_FALSE(vbos[m]->IsStreamMapped(0));
        }
    }
}

TEST_F(SkinningTest, WithoutAVBOTheCallersOutputIsWritten)
{
    RecordingGfxDevice device;
    CpuSkinTestMesh mesh = MakeCpuSkinTestMesh(2, 50, 3, 7);
    std::vector<float> out(mesh.vertices.size());
    device.BeginSkinning(1);
    SkinMeshInfo info = SkinTestInfo(mesh);
    // With no VBO to map, the destination has to be given here.
    info.outVertices = out.data();
    info.outStride = kSkinTestStride;
    EXPECT_TRUE(device.SkinMesh(info, nullptr));
    device.EndSkinning();
    std::vector<float> expected = CpuSkinReference(mesh);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(expected[i], out[i], 1e-4f) << i;
}

TEST_F(SkinningTest, AnUnmappableVBOFreesTheTemporaryData)
{
    RecordingGfxDevice device;
    CpuSkinTestMesh mesh = MakeCpuSkinTestMesh(1, 10, 2, 3);
    RecordingVBO* vbo = static_cast<RecordingVBO*>(device.CreateVBO());
    vbo->UpdateVertexData(SkinTestStream(10));
    vbo->failMapping = true;
    device.BeginSkinning(1);
    SkinMeshInfo info = SkinTestInfo(mesh);
    info.allocatedBuffer = VELMO_MALLOC(kMemSkinning, 64);
    EXPECT_FALSE(device.SkinMesh(info, vbo));
    // On failure SkinMesh frees the block and clears the pointer in the caller's info, so the
    // caller must not free it again.
    EXPECT_EQ(nullptr, info.allocatedBuffer);
    device.EndSkinning();
    // The mapping never succeeded, so EndSkinning has no stream to unmap.
    EXPECT_EQ(0u, device.CountCalls("VBO.UnmapVertexStream"));
}

TEST_F(SkinningTest, BadRecordsAreReportedNotSkinned)
{
    struct Case
    {
        const char* what;
        int bonesPerVertex;
        SInt32 badIndex; // written into vertex 5's first bone; 0 keeps it valid
        int inStride;
        const char* message;
    };
    // The mesh has three poses, so valid indices are 0 to 2 and both 9 and -1 are out of range.
    // The last case gives a stride of 36 bytes where the record needs 40.
    const Case cases[] = {
        {"bone index past the poses", 1, 9, kSkinTestStride, "bone index outside its bone poses"},
        {"negative bone index", 1, -1, kSkinTestStride, "bone index outside its bone poses"},
        {"three bones per vertex", 3, 0, kSkinTestStride, "bones per vertex must be 1, 2 or 4"},
        {"stride below the record", 1, 0, kSkinTestStride - 4, "strides below its vertex size"},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        CpuSkinTestMesh mesh = MakeCpuSkinTestMesh(1, 10, 3, 11);
        // With one bone each influence is a 4-byte index, so vertex 5 starts at byte 20.
        if (c.badIndex != 0)
            std::memcpy(mesh.influences.data() + 5 * 4, &c.badIndex, 4);
        // Marks untouched output. Skinned positions can't reach -7: inputs stay within 1 per axis,
        // scales within 1.5 and translations within 1, which keeps each coordinate below 4 in
        // size.
        std::vector<float> out(mesh.vertices.size(), -7.0f);
        SkinMeshInfo info = SkinTestInfo(mesh);
        info.bonesPerVertex = c.bonesPerVertex;
        info.inStride = c.inStride;
        info.outVertices = out.data();
        info.outStride = kSkinTestStride;
        LogCapture log;
        device.BeginSkinning(1);
        // The result is not checked; the case is judged by the log and the output once the jobs
        // are joined.
        device.SkinMesh(info, nullptr);
        device.EndSkinning();
        bool reported = false;
        for (const LogCapture::Entry& entry : log.Entries())
            reported = reported || entry.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(reported) << c.what;
        // Float 50, the first one of vertex 5.
        EXPECT_EQ(-7.0f, out[5 * kSkinTestFloats]) << c.what << ": the bad vertex is not written";
    }
}

TEST_F(SkinningTest, MoreMeshesThanBegunAreRefused)
{
    RecordingGfxDevice device;
    CpuSkinTestMesh mesh = MakeCpuSkinTestMesh(4, 20, 5, 5);
    std::vector<float> out(mesh.vertices.size());
    SkinMeshInfo info = SkinTestInfo(mesh);
    info.outVertices = out.data();
    info.outStride = kSkinTestStride;
    LogCapture log;
    // Makes room for one mesh, so the second submission returns false and leaves the single log
    // entry counted below.
    device.BeginSkinning(1);
    EXPECT_TRUE(device.SkinMesh(info, nullptr));
    EXPECT_FALSE(device.SkinMesh(info, nullptr));
    device.EndSkinning();
    EXPECT_EQ(1u, log.Count());
}

namespace
{
// A plain int is enough: one job runs between begin and end, and the test reads the count after
// the join.
int gSkinSlotTestRuns = 0;
SInt32 SkinSlotTestJob(void* data)
{
    SkinMeshInfo& info = *static_cast<SkinMeshInfo*>(data);
    // Writes a value the test can recognise, and only into the first float.
    static_cast<float*>(info.outVertices)[0] = 42.0f;
    ++gSkinSlotTestRuns;
    return 0;
}
} // namespace

TEST_F(SkinningTest, TheJobSlotRunsTheInstalledJobUntilReset)
{
    EXPECT_EQ(JobFunction(SkinMeshJob), GetSkinMeshJobFunction());
    RecordingGfxDevice device;
    CpuSkinTestMesh mesh = MakeCpuSkinTestMesh(1, 4, 2, 9);
    std::vector<float> out(mesh.vertices.size());
    SkinMeshInfo info = SkinTestInfo(mesh);
    info.outVertices = out.data();
    info.outStride = kSkinTestStride;
    gSkinSlotTestRuns = 0;
    SetSkinMeshJobFunction(SkinSlotTestJob);
    // The count is an upper limit: room for two is reserved and only one mesh is submitted.
    device.BeginSkinning(2);
    EXPECT_TRUE(device.SkinMesh(info, nullptr));
    device.EndSkinning();
    EXPECT_EQ(1, gSkinSlotTestRuns);
    EXPECT_EQ(42.0f, out[0]);
    // Null brings back the default job. The slot is global, so a stub left in it would also run in
    // later tests.
    SetSkinMeshJobFunction(nullptr);
    EXPECT_EQ(JobFunction(SkinMeshJob), GetSkinMeshJobFunction());
    device.BeginSkinning(1);
    EXPECT_TRUE(device.SkinMesh(info, nullptr));
    device.EndSkinning();
    // The count stays at 1 and the 42 is overwritten, which shows that the real job ran this time.
    EXPECT_EQ(1, gSkinSlotTestRuns);
    EXPECT_NEAR(CpuSkinReference(mesh)[0], out[0], 1e-4f);
}

TEST_F(SkinningTest, BuffersHoldThePosesThenTheWeights)
{
    const struct
    {
        int bones, shapes;
    } cases[] = {{0, 0}, {3, 0}, {0, 5}, {2, 3}};
    // Covers neither part, poses alone, weights alone, and both.
    for (const auto& c : cases)
    {
        SkinMeshInfo info;
        info.boneCount = c.bones;
        info.blendshapeCount = c.shapes;
        info.AllocateBuffers();
        EXPECT_EQ(c.bones + c.shapes == 0, info.allocatedBuffer == nullptr);
        // Also holds when nothing was allocated, since null gives 0.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(info.allocatedBuffer) % 64);
        EXPECT_EQ(c.bones != 0 ? info.allocatedBuffer : nullptr, static_cast<void*>(info.cachedPose));
        // A pose takes 64 bytes (16 floats), so with two bones the weights start at byte 128, and
        // with none they start at the block itself.
        if (c.shapes != 0)
            EXPECT_EQ(static_cast<UInt8*>(info.allocatedBuffer) + c.bones * 64,
                      reinterpret_cast<UInt8*>(info.blendshapeWeights));
        else
            EXPECT_EQ(nullptr, info.blendshapeWeights);
        // Also called for the empty case, where there is no block to free.
        info.ReleaseBuffers();
        EXPECT_EQ(nullptr, info.allocatedBuffer);
    }
}

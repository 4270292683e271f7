/*
 * Blend shapes and bone skinning are checked against hand-computed floats, mostly those of vertex
 * 1, the one vertex that the shapes move. The helpers build a packed source, a set of shapes and a
 * SkinMeshInfo that points into the buffers, so these have to outlive every use of the info. Some
 * tests call ApplyBlendShapes alone with an output buffer; others run ApplyMeshDeformation, which
 * blends first and then skins; one sends such work through the device as jobs.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/BlendShapes.h"
#include "Runtime/Mesh/MeshDeformation.h"
#include "Runtime/Mesh/SkinningKernels.h"

namespace
{
// Four vertices, packed position, normal, tangent; vertex v at (v, 0, 0),
// normal (0, 1, 0), tangent (1, 0, 0, -1).
std::vector<float> DeformTestVertices(int count = 4)
{
    // Ten floats, 40 bytes, make up a vertex. Vertex 1 therefore starts at float 10: y is 11, z
    // 12, normal y 14, normal z 15, tangent z 18 and tangent w 19, the offsets the tests read.
    std::vector<float> vertices;
    for (int v = 0; v < count; ++v)
        vertices.insert(vertices.end(), {float(v), 0, 0, 0, 1, 0, 1, 0, 0, -1});
    return vertices;
}

// One channel per entry of fullWeights lists; every frame moves vertex 1:
// frame k by (0, k + 1, 0) in position and (0, 0, k + 1) in normal and tangent.
BlendShapeData DeformTestShapes(const std::vector<std::vector<float>>& channels, bool normals = true)
{
    BlendShapeData data;
    for (const std::vector<float>& frames : channels)
    {
        MeshBlendShapeChannel channel;
        channel.name = "shape";
        // Taken before this channel's shapes are added, so it is the place of its first frame; the
        // others follow without gaps, each with its full weight at the same position in
        // fullWeights.
        channel.frameIndex = SInt32(data.shapes.size());
        channel.frameCount = SInt32(frames.size());
        for (size_t k = 0; k < frames.size(); ++k)
        {
            MeshBlendShape shape;
            shape.firstVertex = UInt32(data.vertices.size());
            shape.vertexCount = 1;
            shape.hasNormals = normals;
            shape.hasTangents = normals;
            BlendShapeVertex vertex;
            vertex.vertex = Vector3f(0, float(k + 1), 0);
            vertex.normal = Vector3f(0, 0, float(k + 1));
            vertex.tangent = Vector3f(0, 0, float(k + 1));
            vertex.index = 1;
            data.vertices.push_back(vertex);
            data.shapes.push_back(shape);
            data.fullWeights.push_back(frames[k]);
        }
        data.channels.push_back(channel);
    }
    return data;
}

// Only raw pointers are kept, and the offsets are bytes: the normal after 3 floats (12), the
// tangent after 6 (24). Blend shapes, bones and skin are left for the caller to set. The count
// assumes ten floats per vertex, so a padded layout should set its own.
SkinMeshInfo DeformTestInfo(const std::vector<float>& vertices, void* out)
{
    SkinMeshInfo info;
    info.inVertices = vertices.data();
    info.outVertices = out;
    info.inStride = 40;
    info.outStride = 40;
    info.normalOffset = 12;
    info.tangentOffset = 24;
    info.skinNormals = true;
    info.skinTangents = true;
    info.vertexCount = int(vertices.size() / 10);
    return info;
}
} // namespace

TEST(BlendShapes, WeightsPickAndInterpolateFrames)
{
    struct Case
    {
        const char* what;
        std::vector<float> frames; // full weights of one channel
        float weight;
        float moved; // vertex 1's y afterwards
    };
    // Below the first frame the weight counts from 0: 25 / 50 is half of frame 0. Between frames
    // two are mixed: 75 lies halfway from 50 to 100, so 0.5 * 1 + 0.5 * 2 = 1.5, and 30 lies
    // halfway from 20 to 40, so 0.5 * 2 + 0.5 * 3 = 2.5. The two tiny weights pin down the
    // cut-off: 0.0001 is ignored, 0.0002 is not.
    const Case cases[] = {
        {"one frame of 100 at 50: half the delta", {100}, 50, 0.5f},
        {"one frame of 100 at 150: the weight saturates", {100}, 150, 1.0f},
        {"frames 50, 100 at 25: frame 0 by a half", {50, 100}, 25, 0.5f},
        {"frames 50, 100 at 75: a half of each", {50, 100}, 75, 0.5f * 1 + 0.5f * 2},
        {"frames 50, 100 at 100: frame 1 alone", {50, 100}, 100, 2.0f},
        {"frames 50, 100 at 250: past the last frame gives the last", {50, 100}, 250, 2.0f},
        {"frames 10, 20, 40 at 30: between the last two", {10, 20, 40}, 30, 0.5f * 2 + 0.5f * 3},
        {"weight 0.0001 changes nothing", {1}, 0.0001f, 0.0f},
        {"weight 0.0002 applies", {1}, 0.0002f, 0.0002f},
        {"a negative weight changes nothing", {1}, -5.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> vertices = DeformTestVertices();
        const BlendShapeData data = DeformTestShapes({c.frames});
        // Filled with a value no source vertex has, so a float the function fails to write shows
        // up.
        std::vector<float> out(vertices.size(), -9.0f);
        SkinMeshInfo info = DeformTestInfo(vertices, nullptr);
        float weight = c.weight;
        info.blendshapeWeights = &weight;
        info.blendshapeCount = 1;
        info.blendshapes = &data;
        ApplyBlendShapes(info, out.data());
        EXPECT_NEAR(c.moved, out[11], 1e-6f) << c.what;
        // The deltas are simply added: y stays 1 while z grows, so the normal is not brought back
        // to unit length at this stage.
        EXPECT_NEAR(1.0f, out[14], 1e-6f) << c.what << ": normal y";
        EXPECT_NEAR(c.moved, out[15], 1e-6f) << c.what << ": normal z";
        EXPECT_NEAR(c.moved, out[18], 1e-6f) << c.what << ": tangent z";
        EXPECT_EQ(-1.0f, out[19]) << c.what << ": tangent w untouched";
        EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.begin() + 10),
                  std::vector<float>(out.begin(), out.begin() + 10))
            << c.what << ": other vertices copied";
    }
}

TEST(BlendShapes, ChannelsAddUpAndUnsafeDataIsSkipped)
{
    struct Case
    {
        const char* what;
        void (*spoil)(BlendShapeData& data, SkinMeshInfo& info);
        float moved;
    };
    // Two channels at full weight move vertex 1 by 1 each. Where one is spoiled, 1 is left: the
    // bad one is dropped and the other still applied. Index 4 is the first past the four vertices.
    // The shape claiming 50 vertices has one record left in the array, which is still applied,
    // hence 2.
    const Case cases[] = {
        {"two channels add up", [](BlendShapeData&, SkinMeshInfo&) {}, 1.0f + 1.0f},
        {"a weight count above the channels reads only the channels",
         [](BlendShapeData&, SkinMeshInfo& info) { info.blendshapeCount = 7; }, 2.0f},
        {"a record naming a vertex past the count is skipped",
         [](BlendShapeData& data, SkinMeshInfo&) { data.vertices[0].index = 4; }, 1.0f},
        {"a channel whose frames lie outside the shapes is skipped",
         [](BlendShapeData& data, SkinMeshInfo&) { data.channels[0].frameIndex = 5; }, 1.0f},
        {"a negative frame index is out of range",
         [](BlendShapeData& data, SkinMeshInfo&) { data.channels[0].frameIndex = -1; }, 1.0f},
        {"a shape running past the records is cut",
         [](BlendShapeData& data, SkinMeshInfo&) { data.shapes[1].vertexCount = 50; }, 2.0f},
        {"without skinned normals positions only",
         [](BlendShapeData&, SkinMeshInfo& info) { info.skinNormals = info.skinTangents = false; }, 2.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> vertices = DeformTestVertices();
        // The buffer is a multiple of the vertex: a stray write would be caught by the sanitizer.
        BlendShapeData data = DeformTestShapes({{100}, {100}});
        std::vector<float> out(vertices.size());
        // Seven weights back the case that claims seven, so only the number of channels is at
        // stake there.
        float weights[7] = {100, 100, 100, 100, 100, 100, 100};
        SkinMeshInfo info = DeformTestInfo(vertices, nullptr);
        info.blendshapeWeights = weights;
        info.blendshapeCount = 2;
        info.blendshapes = &data;
        c.spoil(data, info);
        ApplyBlendShapes(info, out.data());
        EXPECT_NEAR(c.moved, out[11], 1e-6f) << c.what;
        // With normals off, the normal is not blended and its z keeps the source's 0.
        const float normalZ = info.skinNormals ? c.moved : 0.0f;
        EXPECT_NEAR(normalZ, out[15], 1e-6f) << c.what;
    }
}

TEST(BlendShapes, AShapeWithoutNormalsMovesPositionsOnly)
{
    const std::vector<float> vertices = DeformTestVertices();
    const BlendShapeData data = DeformTestShapes({{1}}, false);
    std::vector<float> out(vertices.size());
    SkinMeshInfo info = DeformTestInfo(vertices, nullptr);
    float weight = 1;
    info.blendshapeWeights = &weight;
    info.blendshapeCount = 1;
    info.blendshapes = &data;
    ApplyBlendShapes(info, out.data());
    EXPECT_EQ(1.0f, out[11]);
    // The record holds normal and tangent deltas of 1, and the info asks for both; the shape's own
    // flags alone must hold them back.
    EXPECT_EQ(0.0f, out[15]);
    EXPECT_EQ(0.0f, out[18]);
}

TEST(MeshDeformation, CopiesBlendsAndSkinsAsTabled)
{
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(0, 0, 10));
    bones[1].SetScale(Vector3f(2, 2, 2));
    const BlendShapeData data = DeformTestShapes({{100}});
    struct Case
    {
        const char* what;
        int boneCount;
        float weight;
        float expected[10]; // vertex 1 afterwards
    };
    // With a weight of 100 the blend adds 1 to y, normal z and tangent z; bone 0 then adds 10 to
    // position z. Normals and tangents ignore the translation, and the tangent's w passes through.
    const Case cases[] = {
        {"no bones, no blend shapes: a byte copy", 0, 0, {1, 0, 0, 0, 1, 0, 1, 0, 0, -1}},
        {"blend shapes without bones: blended, unskinned", 0, 100, {1, 1, 0, 0, 1, 1, 1, 0, 1, -1}},
        {"bones without blend shapes: skinned", 2, 0, {1, 0, 10, 0, 1, 0, 1, 0, 0, -1}},
        {"both: blended then skinned", 2, 100, {1, 1, 10, 0, 1, 1, 1, 0, 1, -1}},
    };
    for (const Case& c : cases)
        for (int stride : {40, 48})
        {
            // A 48-byte layout (8 bytes after the tangent) takes the strided kernels.
            const std::vector<float> packed = DeformTestVertices();
            std::vector<float> vertices;
            for (size_t v = 0; v < 4; ++v)
            {
                vertices.insert(vertices.end(), packed.begin() + v * 10, packed.begin() + v * 10 + 10);
                if (stride == 48)
                    vertices.insert(vertices.end(), {7, 7});
            }
            // The 7 matches the source's padding, so one check fits both a byte copy, which
            // carries the padding over, and a kernel that leaves those bytes alone.
            std::vector<float> out(vertices.size(), 7.0f);
            SkinMeshInfo info = DeformTestInfo(vertices, out.data());
            info.inStride = info.outStride = stride;
            info.vertexCount = 4;
            // Vertex 1 splits its weight over two influences that both name bone 0, so it gets the
            // full move of 10 only if both are added up.
            const BoneInfluence2 skin[4] = {{{1, 0}, {0, 1}}, {{0.5f, 0.5f}, {0, 0}}, {{1, 0}, {0, 0}}, {{1, 0}, {0, 0}}};
            info.bonesPerVertex = 2;
            info.compactSkin = skin;
            info.boneCount = c.boneCount;
            info.cachedPose = bones;
            float weight = c.weight;
            info.blendshapeWeights = &weight;
            info.blendshapeCount = c.weight != 0 ? 1 : 0;
            info.blendshapes = &data;
            ApplyMeshDeformation(info);
            EXPECT_EQ(vertices.data(), info.inVertices) << "the source is put back";
            const float* vertex = out.data() + stride / 4;
            for (int f = 0; f < 10; ++f)
                EXPECT_NEAR(c.expected[f], vertex[f], 1e-6f) << c.what << ", stride " << stride << ", float " << f;
            if (stride == 48)
                EXPECT_EQ(7.0f, vertex[10]) << c.what;
        }
}

TEST(MeshDeformation, NoVerticesWriteNothing)
{
    const std::vector<float> vertices = DeformTestVertices();
    std::vector<float> out(vertices.size(), 3.0f);
    SkinMeshInfo info = DeformTestInfo(vertices, out.data());
    info.vertexCount = 0;
    ApplyMeshDeformation(info);
    EXPECT_EQ(std::vector<float>(vertices.size(), 3.0f), out);
}

TEST(MeshDeformation, TheDeviceRunsTheJobOnWorkersThroughItsSlot)
{
    // The scheduler is destroyed at the end only if it was created here; one that already existed
    // may still be needed elsewhere.
    const bool ownsScheduler = GetJobScheduler() == nullptr;
    if (ownsScheduler)
        CreateJobScheduler();
    // The slot outlasts this test, so the function found in it is put back, but only after
    // EndSkinning, when the jobs are done.
    const JobFunction installed = GetSkinMeshJobFunction();
    SetSkinMeshJobFunction(MeshDeformationJob);
    const std::vector<float> vertices = DeformTestVertices(300);
    const BlendShapeData data = DeformTestShapes({{100}});
    Matrix4x4f bone;
    bone.SetTranslate(Vector3f(0, 0, 10));
    const std::vector<SInt32> skin(300, 0);
    RecordingGfxDevice device;
    // The buffers get their full size before any job starts, as the jobs write into them through
    // raw pointers.
    std::vector<std::vector<float>> outs(5, std::vector<float>(vertices.size()));
    device.BeginSkinning(5);
    for (std::vector<float>& out : outs)
    {
        SkinMeshInfo info = DeformTestInfo(vertices, out.data());
        info.bonesPerVertex = 1;
        info.compactSkin = skin.data();
        info.boneCount = 1;
        info.blendshapeCount = 1;
        info.blendshapes = &data;
        // Called after the bone and blend shape counts are set and before the pose and weight are
        // written, as those arrays get their memory here.
        info.AllocateBuffers();
        info.cachedPose[0] = bone;
        info.blendshapeWeights[0] = 50;
        EXPECT_TRUE(device.SkinMesh(info, nullptr));
    }
    device.EndSkinning();
    SetSkinMeshJobFunction(installed);
    for (const std::vector<float>& out : outs)
    {
        // A weight of 50 out of 100 gives y 0.5, and the bone adds 10 to z. The last of the 300
        // vertices is checked too, so a job that stops early fails.
        EXPECT_NEAR(0.5f, out[11], 1e-6f);
        EXPECT_NEAR(10.0f, out[12], 1e-6f);
        EXPECT_NEAR(10.0f, out[299 * 10 + 2], 1e-6f);
    }
    if (ownsScheduler)
        DestroyJobScheduler();
}

TEST(BlendShapes, ChannelLookupsAreExact)
{
    BlendShapeData data = DeformTestShapes({{100}, {100}});
    data.channels[0].name = "Smile";
    data.channels[0].nameHash = 11;
    data.channels[1].name = "Blink";
    data.channels[1].nameHash = 22;
    // Lookups need the whole name in the same case; a prefix or an empty string finds nothing and
    // gives -1.
    const struct
    {
        const char* name;
        int index;
    } names[] = {{"Smile", 0}, {"Blink", 1}, {"smile", -1}, {"Smil", -1}, {"", -1}};
    for (const auto& c : names)
        EXPECT_EQ(c.index, data.GetChannelIndexByName(c.name)) << c.name;
    EXPECT_EQ(1, data.GetChannelIndexByHash(22));
    EXPECT_EQ(-1, data.GetChannelIndexByHash(33));
    EXPECT_STREQ("Blink", data.GetChannelName(1).c_str());
    // Both -1 and 2, one past the last channel, must give an empty name instead of reading outside
    // the array.
    EXPECT_STREQ("", data.GetChannelName(-1).c_str());
    EXPECT_STREQ("", data.GetChannelName(2).c_str());
}

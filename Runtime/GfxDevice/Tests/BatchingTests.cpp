/*
 * Checks how draws are merged into batches: which draws BatchRenderer collects and which it draws
 * alone, how static and dynamic batching join indices and vertices, and how vertices are
 * transformed on their way into a batch. The tests compare recorded calls, the indices of the last
 * custom draw, the memory of the last chunk and the frame counters. BatchRenderer tests install
 * their device with ScopedRecordingGfxDevice, because the fake renderers record through
 * GetGfxDevice; the static and dynamic tests call a device object directly. A batch goes Begin,
 * meshes or sprites, End, and its contents are read after End.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"

namespace
{
// Returns a new object on each call, so a test can hold two assignments with equal bindings at
// different addresses.
ChannelAssigns BatchTestChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, ChannelAssigns::GetStandardComponent(kShaderChannelVertex));
    channels.Bind(kShaderChannelTexCoord0, ChannelAssigns::GetStandardComponent(kShaderChannelTexCoord0));
    return channels;
}

// A renderer of one kind whose draws go to the device's record.
struct FakeBatchRenderer final : BatchRenderable
{
    FakeBatchRenderer(const char* label, UInt8 type, int particleMode = 0) : name(label), rendererType(type), mode(particleMode) {}
    UInt8 GetRendererType() const override { return rendererType; }
    int GetParticleRenderMode() const override { return mode; }
    void Render(int subsetIndex, const ChannelAssigns&) override
    {
        // The downcast holds only while a recording device is the current one, so a test keeps its
        // ScopedRecordingGfxDevice alive until the last flush.
        static_cast<RecordingGfxDevice&>(GetGfxDevice()).Record("Render", name + " " + std::to_string(subsetIndex));
    }
    void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns&) override
    {
        // The names are joined in entry order, so "m1 m2" also proves the order inside the batch.
        // The cast needs each entry's renderer to be a FakeBatchRenderer.
        std::string list;
        for (size_t i = 0; i < count; ++i)
            list += (i ? " " : "") + static_cast<FakeBatchRenderer*>(entries[i].renderer)->name;
        static_cast<RecordingGfxDevice&>(GetGfxDevice()).Record("RenderMultiple", list);
    }
    std::string name;
    UInt8 rendererType;
    int mode;
};

// Render and batch records only, "name(arguments)".
std::string BatchDraws(const RecordingGfxDevice& device)
{
    // State calls such as SetWorldMatrix are left out, so the expected strings speak of draws
    // alone. The result is empty when nothing was drawn.
    std::string out;
    for (const RecordedCall& call : device.GetCalls())
        if (call.name == "Render" || call.name == "RenderMultiple")
            out += (out.empty() ? "" : "; ") + call.name + "(" + call.arguments + ")";
    return out;
}
} // namespace

// Each case feeds a queue of draws to a new BatchRenderer, flushes it and compares the draws as
// one string, which checks the grouping and the order together.
TEST(BatchRendererTest, WhatIsBatchedAndWhatIsDrawnAlone)
{
    // Both objects hold the same bindings, yet the case with other channel assignments expects a
    // flush between them: equal contents are not enough to share a batch.
    ChannelAssigns channels = BatchTestChannels(), other = BatchTestChannels();
    ChannelAssigns noPosition;
    noPosition.Bind(kShaderChannelTexCoord0, ChannelAssigns::GetStandardComponent(kShaderChannelTexCoord0));
    FakeBatchRenderer mesh1("m1", kBatchRendererMesh), mesh2("m2", kBatchRendererMesh), mesh3("m3", kBatchRendererMesh);
    FakeBatchRenderer sprite1("s1", kBatchRendererSprite), sprite2("s2", kBatchRendererSprite);
    // The bare 2 is the renderer type that the cases expect to be drawn at once, and the 4 is the
    // particle render mode that is not collected.
    FakeBatchRenderer skinned("k", 2), particles("p", kBatchRendererParticleSystem, 4);
    FakeBatchRenderer particles1("p1", kBatchRendererParticleSystem, 0), particles2("p2", kBatchRendererParticleSystem, 1);
    Matrix4x4f world;

    struct Draw
    {
        FakeBatchRenderer* renderer;
        const ChannelAssigns* channels;
    };
    struct Case
    {
        const char* what;
        std::vector<Draw> draws;
        const char* expected;
    };
    // The longest case shows why a draw at once must flush first: for the queue p1 p2 p p1 p2, the
    // collected pair is drawn, then p, then the second pair as a batch of its own. Merging all
    // four batchable draws would put p out of its place in the queue.
    const Case cases[] = {
        {"two meshes batch", {{&mesh1, &channels}, {&mesh2, &channels}}, "RenderMultiple(m1 m2)"},
        {"a single collected draw is rendered directly", {{&mesh1, &channels}}, "Render(m1 0)"},
        {"a sprite after a mesh flushes the mesh", {{&mesh1, &channels}, {&mesh2, &channels}, {&sprite1, &channels}, {&sprite2, &channels}},
         "RenderMultiple(m1 m2); RenderMultiple(s1 s2)"},
        {"other channel assignments flush", {{&mesh1, &channels}, {&mesh2, &other}, {&mesh3, &other}}, "Render(m1 0); RenderMultiple(m2 m3)"},
        {"channels without a position draw at once", {{&mesh1, &noPosition}, {&mesh2, &noPosition}}, "Render(m1 0); Render(m2 0)"},
        {"skinned meshes draw at once", {{&skinned, &channels}, {&skinned, &channels}}, "Render(k 0); Render(k 0)"},
        {"particle render mode 4 draws at once", {{&particles, &channels}, {&particles, &channels}}, "Render(p 0); Render(p 0)"},
        {"particle mode 4 draws after the collected ones, in the queue's order",
         {{&particles1, &channels}, {&particles2, &channels}, {&particles, &channels}, {&particles1, &channels}, {&particles2, &channels}},
         "RenderMultiple(p1 p2); Render(p 0); RenderMultiple(p1 p2)"},
        {"other particle modes batch", {{&particles1, &channels}, {&particles2, &channels}}, "RenderMultiple(p1 p2)"},
        {"a draw at once between batchable ones keeps the collection",
         {{&mesh1, &channels}, {&mesh2, &noPosition}, {&mesh3, &noPosition}}, "Render(m1 0); Render(m2 0); Render(m3 0)"},
    };
    for (const Case& c : cases)
    {
        // A new device for each case, so that no record of an earlier case is compared again.
        ScopedRecordingGfxDevice device;
        BatchRenderer batch;
        for (const Draw& draw : c.draws)
            batch.Add(draw.renderer, 0, draw.channels, world, kNoScaleTransform);
        // What is still collected is drawn here, so the comparison has to come after it; the
        // collected count must then be back at zero.
        batch.Flush();
        EXPECT_EQ(c.expected, BatchDraws(*device)) << c.what;
        EXPECT_EQ(0u, batch.GetCollectedCount());
    }
}

// Each pass sets one of the two texgen flags, so either of them alone must turn batching off,
// although both meshes are of a batchable kind and share their channels.
TEST(BatchRendererTest, TexGenFromNormalsOrPositionsDrawsEverythingAtOnce)
{
    ChannelAssigns channels = BatchTestChannels();
    FakeBatchRenderer mesh1("m1", kBatchRendererMesh), mesh2("m2", kBatchRendererMesh);
    for (int which = 0; which < 2; ++which)
    {
        ScopedRecordingGfxDevice device;
        (which == 0 ? device->normalRequiredForTexGen : device->positionRequiredForTexGen) = true;
        BatchRenderer batch;
        Matrix4x4f world;
        world.SetTranslate(Vector3f(0, 0, 7));
        batch.Add(&mesh1, 1, &channels, world, kUniformScaleTransform);
        batch.Add(&mesh2, 2, &channels, world, kNoScaleTransform);
        batch.Flush();
        EXPECT_EQ("Render(m1 1); Render(m2 2)", BatchDraws(*device));
        // The whole call list is compared here, not just the draws: both meshes have the same
        // matrix, and it is still set before each of them.
        EXPECT_EQ("SetWorldMatrix|SetNormalizationBackface|Render|SetWorldMatrix|SetNormalizationBackface|Render",
                  device->GetCallNames()) << "each draw sets its own world matrix";
        // Elements 12 to 14 of the matrix hold the translation, so index 14 is the z of 7 set
        // above.
        EXPECT_EQ(7.0f, device->GetWorldMatrix()[14]);
    }
}

// Feeds the same kinds of draws as runs, as single draws and as mixtures of both, and expects the
// grouping that separate draws would give.
TEST(BatchRendererTest, ARunIsBatchedAsItsDrawsOneByOne)
{
    ChannelAssigns channels = BatchTestChannels(), other = BatchTestChannels();
    FakeBatchRenderer mesh("m", kBatchRendererMesh), s1("s1", kBatchRendererSprite), s2("s2", kBatchRendererSprite),
        s3("s3", kBatchRendererSprite), skinned("k", 2), p1("p1", kBatchRendererParticleSystem, 0),
        p4("p4", kBatchRendererParticleSystem, 4), p2("p2", kBatchRendererParticleSystem, 1);
    struct Step
    {
        std::vector<FakeBatchRenderer*> run; // one renderer: the per-draw Add
        const ChannelAssigns* channels;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        const char* expected;
    };
    // In the last case p1 is collected, p4 flushes it and is drawn at once, and p2 is left alone
    // in a new collection, which gives three Render records and no RenderMultiple. The empty step
    // in the second case is a run of no draws, which must leave the collected s1 as it is.
    const Case cases[] = {
        {"a run batches", {{{&s1, &s2, &s3}, &channels}}, "RenderMultiple(s1 s2 s3)"},
        {"a run of one is rendered directly", {{{&s1}, &channels}, {{}, &channels}}, "Render(s1 0)"},
        {"a run joins collected draws", {{{&s1}, &channels}, {{&s2, &s3}, &channels}}, "RenderMultiple(s1 s2 s3)"},
        {"draws join a run", {{{&s1, &s2}, &channels}, {{&s3}, &channels}}, "RenderMultiple(s1 s2 s3)"},
        {"runs join runs", {{{&s1, &s2}, &channels}, {{&s3, &s1}, &channels}}, "RenderMultiple(s1 s2 s3 s1)"},
        {"a run of another kind flushes", {{{&mesh}, &channels}, {{&s1, &s2}, &channels}}, "Render(m 0); RenderMultiple(s1 s2)"},
        {"a run with other channels flushes", {{{&s1, &s2}, &channels}, {{&s3, &s1}, &other}},
         "RenderMultiple(s1 s2); RenderMultiple(s3 s1)"},
        {"a kind that does not batch draws at once", {{{&skinned, &skinned}, &channels}}, "Render(k 0); Render(k 0)"},
        {"particle mode 4 in a run draws in the run's order", {{{&p1, &p2, &p4, &p1, &p2}, &channels}},
         "RenderMultiple(p1 p2); Render(p4 0); RenderMultiple(p1 p2)"},
        {"particle mode 4 in a run draws after the collected ones", {{{&p1}, &channels}, {{&p4, &p2}, &channels}},
         "Render(p1 0); Render(p4 0); Render(p2 0)"},
    };
    Matrix4x4f world;
    for (const Case& c : cases)
    {
        ScopedRecordingGfxDevice device;
        BatchRenderer batch;
        // Sized up front, and each run is filled before it is added, so the arrays handed to Add
        // stay in place while later steps are processed.
        std::vector<std::vector<BatchInstanceData>> runs(c.steps.size()); // kept until the flush
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            // One renderer goes through the overload for a single draw; other sizes, zero
            // included, go through the one for runs.
            if (step.run.size() == 1)
            {
                batch.Add(step.run[0], 0, step.channels, world, kNoScaleTransform);
                continue;
            }
            for (FakeBatchRenderer* renderer : step.run)
                runs[i].push_back(BatchInstanceData{world, renderer, 0, kNoScaleTransform});
            batch.Add(runs[i].data(), runs[i].size(), step.channels);
        }
        batch.Flush();
        EXPECT_EQ(c.expected, BatchDraws(*device)) << c.what;
        EXPECT_EQ(0u, batch.GetCollectedCount()) << c.what;
    }
}

// First a run under position texgen, which must be drawn one by one with each entry's own subset
// index, then two runs that must draw nothing.
TEST(BatchRendererTest, ARunAsksTheDeviceStateAndRefusesMissingRenderers)
{
    ChannelAssigns channels = BatchTestChannels();
    FakeBatchRenderer s1("s1", kBatchRendererSprite), s2("s2", kBatchRendererSprite);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 0, 3));
    {
        ScopedRecordingGfxDevice device;
        device->positionRequiredForTexGen = true;
        BatchRenderer batch;
        const BatchInstanceData run[2] = {{world, &s1, 1, kNoScaleTransform}, {world, &s2, 2, kNoScaleTransform}};
        batch.Add(run, 2, &channels);
        batch.Flush();
        EXPECT_EQ("Render(s1 1); Render(s2 2)", BatchDraws(*device)) << "texgen from positions: each draws alone";
        // The z of 3 from the entries has reached the device, so a run drawn singly sets the world
        // matrix too.
        EXPECT_EQ(3.0f, device->GetWorldMatrix()[14]);
    }
    ScopedRecordingGfxDevice device;
    BatchRenderer batch;
    // The first entry is valid, and still nothing of it may be drawn: one null renderer refuses
    // the whole run.
    const BatchInstanceData run[2] = {{world, &s1, 0, kNoScaleTransform}, {world, nullptr, 0, kNoScaleTransform}};
    LogCapture log;
    batch.Add(run, 2, &channels);
    // A count of 1 passes just the valid entry, so the null channels alone must keep it from being
    // drawn.
    batch.Add(run, 1, nullptr);
    batch.Flush();
    EXPECT_TRUE(HasLoggedError(log, "needs a renderer for every draw"));
    EXPECT_EQ("", BatchDraws(*device));
}

// ---- static batching

namespace
{
// One joining case: the index lists of the meshes and the single list that the final draw must
// receive.
struct StaticBatchCase
{
    const char* what;
    GfxPrimitiveType topology;
    std::vector<std::vector<UInt16>> meshes;
    std::vector<UInt16> expected;
    // Taken from the joined list: a strip counts its indices less 2, with stitches and fix-ups
    // included, so 12 indices give 10; triangles count a third of them and lines half.
    UInt32 primitives;
};
} // namespace

// Joins the meshes of each case through Begin, StaticBatchMesh and End, then checks the drawn
// indices, the order of the calls, the arguments of the draw and the counters.
TEST(StaticBatchingTest, IndicesOfTheMeshesAreJoined)
{
    // In the first case the strip 0 1 2 3 4 has an odd length, so its last index is repeated to
    // make it 6 long. The stitch then repeats the end of one strip and the start of the next (4,
    // 5), and 5 6 7 8 begins at position 8. An even start keeps the winding of the second strip,
    // and the repeated indices make only triangles without area. In the second case the first
    // strip is even and needs no fix-up, while the last one, of length 3, gets one.
    const StaticBatchCase cases[] = {
        {"strips of 5 and 4: odd fix-up and stitch", kPrimitiveTriangleStrip, {{0, 1, 2, 3, 4}, {5, 6, 7, 8}},
         {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}, 10},
        {"strips of 4 and 3", kPrimitiveTriangleStrip, {{0, 1, 2, 3}, {4, 5, 6}}, {0, 1, 2, 3, 3, 4, 4, 5, 6, 6}, 8},
        {"triangles are copied", kPrimitiveTriangles, {{0, 1, 2}, {3, 4, 5, 5, 4, 6}}, {0, 1, 2, 3, 4, 5, 5, 4, 6}, 3},
        {"lines are copied", kPrimitiveLines, {{0, 1}, {2, 3}}, {0, 1, 2, 3}, 2},
    };
    for (const StaticBatchCase& c : cases)
    {
        RecordingGfxDevice device;
        VBO* vbo = device.CreateVBO();
        ChannelAssigns channels = BatchTestChannels();
        ASSERT_TRUE(device.BeginStaticBatching(channels, c.topology));
        // Each mesh's indices sit after two unused ones in its index data.
        UInt32 first = 10;
        for (const std::vector<UInt16>& mesh : c.meshes)
        {
            std::vector<UInt16> data = {99, 99};
            data.insert(data.end(), mesh.begin(), mesh.end());
            IndexBufferData indices{data.data(), int(data.size())};
            // The 4 is an offset in bytes that skips the two 16-bit values of 99; a 99 in the
            // result would betray a wrong offset. The vertex range is passed apart from the index
            // values, so it can start at 10 here.
            device.StaticBatchMesh(first, 3, indices, 4, UInt32(mesh.size()));
            first += 3;
        }
        Matrix4x4f world;
        world.SetTranslate(Vector3f(4, 5, 6));
        // Leaves just the calls of EndStaticBatching in the record, which are compared as a whole
        // below.
        device.ClearCalls();
        device.EndStaticBatching(*vbo, world, kNoScaleTransform);
        RecordingVBO& recorded = static_cast<RecordingVBO&>(*vbo);
        EXPECT_EQ(c.expected, recorded.lastCustomIndices) << c.what;
        EXPECT_EQ("SetWorldMatrix|SetNormalizationBackface|BeforeDrawCall|VBO.DrawCustomIndexed", device.GetCallNames());
        // For two meshes the range runs from 10 to 16, the end being one past the last vertex, and
        // the vertex total is 6.
        EXPECT_EQ(std::to_string(c.expected.size()) + ", " + std::to_string(int(c.topology)) + ", 10, " +
                      std::to_string(first) + ", " + std::to_string(3 * c.meshes.size()),
                  device.GetCalls().back().arguments)
            << "index count, topology, vertex range and vertex total";
        // The device is new for each case, so its counters hold this one batch: one batch, one
        // draw call for each mesh and three vertices for each mesh.
        const GfxDeviceStats& stats = device.GetFrameStats();
        EXPECT_EQ(1u, stats.counters[GfxDeviceStats::kBatches]);
        EXPECT_EQ(UInt32(c.meshes.size()), stats.counters[GfxDeviceStats::kBatchedDrawCalls]);
        EXPECT_EQ(c.primitives, stats.counters[GfxDeviceStats::kBatchedPrimitives]) << c.what;
        EXPECT_EQ(UInt32(3 * c.meshes.size()), stats.counters[GfxDeviceStats::kBatchedVertices]);
    }
}

// Fills the index scratch up to its limit and past it. StaticBatchMesh answers how many meshes the
// batch holds, so a refused mesh shows as an unchanged number together with a logged error.
TEST(StaticBatchingTest, AMeshOverflowingTheScratchIsRefused)
{
    RecordingGfxDevice device;
    ChannelAssigns channels = BatchTestChannels();
    std::vector<UInt16> big(kStaticBatchIndexLimit, 0);
    IndexBufferData indices{big.data(), int(big.size())};
    LogCapture log;
    ASSERT_TRUE(device.BeginStaticBatching(channels, kPrimitiveTriangles));
    // Leaves room for exactly three more indices, which the next mesh takes; the third mesh then
    // finds no place.
    EXPECT_EQ(1, device.StaticBatchMesh(0, 3, indices, 0, kStaticBatchIndexLimit - 3));
    EXPECT_EQ(2, device.StaticBatchMesh(0, 3, indices, 0, 3)) << "exactly full is allowed";
    EXPECT_FALSE(HasLoggedError(log, "overflows"));
    EXPECT_EQ(2, device.StaticBatchMesh(0, 3, indices, 0, 3));
    EXPECT_TRUE(HasLoggedError(log, "overflows the static batch's 49152 indices"));

    // Beginning again starts an empty batch, and the count is back at 1 after its first mesh.
    ASSERT_TRUE(device.BeginStaticBatching(channels, kPrimitiveTriangleStrip));
    // The length 49148 is even, so this strip takes no fix-up index and exactly 4 places stay
    // free.
    EXPECT_EQ(1, device.StaticBatchMesh(0, 3, indices, 0, kStaticBatchIndexLimit - 4));
    // The earlier refusal also contains "overflows", so without clearing the log the next check
    // would pass on the old message.
    log.Clear();
    EXPECT_EQ(1, device.StaticBatchMesh(0, 3, indices, 0, 3)) << "2 stitches + 3 + 1 fix-up do not fit in 4";
    EXPECT_TRUE(HasLoggedError(log, "overflows"));
    log.Clear();
    // The byte offset points at the last index of the data, so just one of the three wanted
    // indices exists. The mesh would not fit into the 4 free places either, but the error about
    // the source range is the one expected.
    EXPECT_EQ(1, device.StaticBatchMesh(0, 3, indices, 2 * kStaticBatchIndexLimit - 2, 3));
    EXPECT_TRUE(HasLoggedError(log, "outside the mesh's indices"));
    // Pins the number that the message above also prints.
    EXPECT_EQ(49152, GetStaticBatchIndexLimit());
}

// ---- dynamic batching

namespace
{
// Two floats of position and uv per vertex (z 0), interleaved in one stream.
struct BatchTestVertices
{
    // Turns each group of four floats into a vertex of five: x, y, a z of 0, u and v. That gives
    // the stride of 20 bytes with the uv at byte 12. A group that is not complete at the end is
    // dropped.
    explicit BatchTestVertices(std::vector<float> xyuv)
    {
        for (size_t i = 0; i + 3 < xyuv.size(); i += 4)
            floats.insert(floats.end(), {xyuv[i], xyuv[i + 1], 0, xyuv[i + 2], xyuv[i + 3]});
        data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        data.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
        data.streams[0].channelMask = (1 << kShaderChannelVertex) | (1 << kShaderChannelTexCoord0);
        data.streams[0].stride = 20;
        // Taken after the last insert, because a growing vector moves its memory. The data points
        // into floats of this object, so the object must outlive each use of it.
        data.buffer = reinterpret_cast<const UInt8*>(floats.data());
        data.bufferSize = int(floats.size() * sizeof(float));
        data.vertexCount = int(floats.size() / 5);
    }
    std::vector<float> floats;
    VertexBufferData data;
};

// The two channels that BatchTestVertices supplies. They are bits 0 and 3, which is why the
// recorded GetChunk arguments begin with 9.
const UInt32 kBatchTestChannels = (1 << kShaderChannelVertex) | (1 << kShaderChannelTexCoord0);

// Copies the first floats out of the byte memory of the last chunk. The count must stay within
// that memory, which is sized by the maxima given to BeginDynamicBatching: 25 floats are 100
// bytes, and 8 vertices of 20 bytes make 160.
std::vector<float> BatchChunkFloats(const RecordingDynamicVBO& vbo, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), vbo.vertices.data(), count * sizeof(float));
    return out;
}
} // namespace

// Batches two quads from one vertex buffer with different world matrices and follows them through
// the chunk: its size, indices, vertices, the closing calls and the counters.
TEST(DynamicBatchingTest, TwoQuadsBecomeTwelveTriangleIndices)
{
    RecordingGfxDevice device;
    ChannelAssigns channels = BatchTestChannels();
    BatchTestVertices mesh({0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1, // quad 0: vertices 0-3
                       5, 5, 0, 0, 6, 5, 1, 0, 6, 6, 1, 1, 5, 6, 0, 1}); // quad 1: vertices 4-7
    std::vector<UInt16> quadIndices = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexBufferData indices{quadIndices.data(), int(quadIndices.size())};
    ASSERT_TRUE(device.BeginDynamicBatching(channels, kBatchTestChannels, 8, 8, kPrimitiveQuads));
    // BeginDynamicBatching asks for the chunk, and the recorded arguments are the channel mask,
    // the two maxima and the draw mode.
    EXPECT_EQ("9, 8, 12, " + std::to_string(int(kDrawIndexedTriangles)), device.GetCalls().back().arguments)
        << "quads take triangle indices: 8 / 4 x 6";
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 20, 30));
    EXPECT_EQ(1, device.DynamicBatchMesh(world, mesh.data, 0, 4, indices, 0, 4));
    world.SetTranslate(Vector3f(0, 0, 1));
    // Starts at vertex 4 and at byte 8, which is the fifth 16-bit index. The world matrix has
    // changed since the first mesh, so each mesh has to be transformed when it is added.
    EXPECT_EQ(2, device.DynamicBatchMesh(world, mesh.data, 4, 4, indices, 8, 4));
    device.ClearCalls();
    device.EndDynamicBatching(kNoScaleTransform);

    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    EXPECT_EQ(8u, vbo.releasedVertices);
    EXPECT_EQ(12u, vbo.releasedIndices);
    std::vector<UInt16> triangles(vbo.indices.begin(), vbo.indices.begin() + 12);
    // A quad a b c d becomes the triangles a b c and a c d. The second quad's indices lose its
    // first vertex, 4, and gain the 4 vertices already in the chunk, so they come out as 4 to 7
    // again.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), triangles);
    // Vertex 0 of the first mesh and vertex 0 of the second (mesh vertex 4), 5 floats each.
    std::vector<float> written = BatchChunkFloats(vbo, 25);
    // Vertex 0 lies at the origin, so its position is the first translation; the second mesh
    // starts at float 20, with (5, 5, 0) moved by 1 in z.
    EXPECT_EQ((std::vector<float>{10, 20, 30, 0, 0}), std::vector<float>(written.begin(), written.begin() + 5));
    EXPECT_EQ((std::vector<float>{5, 5, 1, 0, 0}), std::vector<float>(written.begin() + 20, written.begin() + 25));
    // The chunk is released before it is drawn, and the matrix is set between the two.
    EXPECT_EQ("DynamicVBO.ReleaseChunk|SetWorldMatrix|SetNormalizationBackface|BeforeDrawCall|DynamicVBO.DrawChunk",
              device.GetCallNames());
    // The vertices were already moved by their own matrices, so another world matrix would move
    // them twice.
    EXPECT_EQ(1.0f, device.GetWorldMatrix()[0]);
    EXPECT_EQ(0.0f, device.GetWorldMatrix()[12]) << "the chunk is drawn with the identity";
    const GfxDeviceStats& stats = device.GetFrameStats();
    // Counts the triangles made, 12 indices by 3, and not the two quads that went in.
    EXPECT_EQ(4u, stats.counters[GfxDeviceStats::kBatchedPrimitives]);
    EXPECT_EQ(8u, stats.counters[GfxDeviceStats::kBatchedVertices]);
    EXPECT_EQ(2u, stats.counters[GfxDeviceStats::kBatchedDrawCalls]);
    EXPECT_EQ(1u, stats.counters[GfxDeviceStats::kBatches]);
}

// Adds two meshes that use different parts of one vertex buffer and start at different indices,
// once for each topology, to check the rebasing apart from the stitching.
TEST(DynamicBatchingTest, IndicesAreRebasedAndStripsStitched)
{
    struct Case
    {
        const char* what;
        GfxPrimitiveType topology;
        DynamicVBOChunkMode mode;
        std::vector<UInt16> expected; // two meshes: indices {2,3,4} of vertices 2-4, then {1,2,3,4} of vertices 1-4
        UInt32 primitives;
    };
    // The first mesh gives 2 3 4 less its first vertex 2, so 0 1 2. The second gives 1 2 3 4 less
    // 1 plus the 3 vertices before it, so 3 4 5 6. The strip adds a fix-up 2 and the stitch 2 3
    // between them, which makes 10 indices and 8 primitives. The other topologies divide the 7
    // indices and drop the rest: 2 triangles, 3 lines, 7 points.
    const Case cases[] = {
        {"triangles", kPrimitiveTriangles, kDrawIndexedTriangles, {0, 1, 2, 3, 4, 5, 6}, 2},
        {"strip", kPrimitiveTriangleStrip, kDrawIndexedTriangleStrip, {0, 1, 2, 2, 2, 3, 3, 4, 5, 6}, 8},
        {"lines", kPrimitiveLines, kDrawIndexedLines, {0, 1, 2, 3, 4, 5, 6}, 3},
        {"points", kPrimitivePoints, kDrawIndexedPoints, {0, 1, 2, 3, 4, 5, 6}, 7},
    };
    // The x of each vertex is its own number, so a position read back from the chunk names the
    // vertex it came from.
    BatchTestVertices mesh({0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
    std::vector<UInt16> data = {2, 3, 4, 1, 2, 3, 4};
    IndexBufferData indices{data.data(), int(data.size())};
    ChannelAssigns channels = BatchTestChannels();
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        ASSERT_TRUE(device.BeginDynamicBatching(channels, kBatchTestChannels, 16, 16, c.topology));
        // The index maximum stays 16 for these topologies; it is quads that need more room than
        // was asked for.
        EXPECT_EQ("9, 16, 16, " + std::to_string(int(c.mode)), device.GetCalls().back().arguments) << c.what;
        Matrix4x4f identity;
        device.DynamicBatchMesh(identity, mesh.data, 2, 3, indices, 0, 3);
        // Byte 6 skips the three 16-bit indices of the first mesh.
        device.DynamicBatchMesh(identity, mesh.data, 1, 4, indices, 6, 4);
        device.EndDynamicBatching(kNoScaleTransform);
        RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
        ASSERT_EQ(c.expected.size(), vbo.releasedIndices) << c.what;
        EXPECT_EQ(c.expected, std::vector<UInt16>(vbo.indices.begin(), vbo.indices.begin() + c.expected.size())) << c.what;
        EXPECT_EQ(7u, vbo.releasedVertices);
        EXPECT_EQ(2.0f, BatchChunkFloats(vbo, 1)[0]) << "the first mesh starts at its first vertex";
        EXPECT_EQ(c.primitives, device.GetFrameStats().counters[GfxDeviceStats::kBatchedPrimitives]) << c.what;
    }
}

// Batches one sprite twice with different matrices and colours, then reads single vertices back
// from the chunk to check where each channel lies.
TEST(DynamicBatchingTest, SpritesAreTransformedWithTheirColour)
{
    RecordingGfxDevice device;
    ChannelAssigns channels = BatchTestChannels();
    channels.Bind(kShaderChannelColor, ChannelAssigns::GetStandardComponent(kShaderChannelColor));
    const UInt32 present = kBatchTestChannels | (1 << kShaderChannelColor);
    SpriteVertex vertices[4] = {{Vector3f(0, 0, 0), Vector2f(0, 0)}, {Vector3f(1, 0, 0), Vector2f(1, 0)},
                                {Vector3f(1, 1, 0), Vector2f(1, 1)}, {Vector3f(0, 1, 0), Vector2f(0, 1)}};
    const UInt16 spriteIndices[6] = {0, 1, 2, 0, 2, 3};
    SpriteRenderData sprite{vertices, 4, spriteIndices, 6};
    ASSERT_TRUE(device.BeginDynamicBatching(channels, present, 8, 12, kPrimitiveTriangles));
    Matrix4x4f world;
    world.SetScale(Vector3f(2, 2, 2));
    EXPECT_EQ(1, device.DynamicBatchSprite(world, sprite, 4, spriteIndices, 6, ColorRGBA32(255, 128, 0, 64)));
    // Replaces the scale instead of adding to it: the second sprite's last corner (0, 1, 0) is
    // expected at (0, 1, 5), not at a y of 2.
    world.SetTranslate(Vector3f(0, 0, 5));
    EXPECT_EQ(2, device.DynamicBatchSprite(world, sprite, 4, spriteIndices, 6, ColorRGBA32(1, 2, 3, 4)));
    device.EndDynamicBatching(kNoScaleTransform);

    RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    // The second sprite's indices are the same six raised by the 4 vertices of the first.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}),
              std::vector<UInt16>(vbo.indices.begin(), vbo.indices.begin() + 12));
    // Position, colour and uv in that order, 24 bytes; the reads at 12 and 16 below rely on it.
    const int stride = 12 + 4 + 8;
    ASSERT_EQ(stride, GetStreamingStride(present));
    struct Expected
    {
        int vertex;
        Vector3f position;
        ColorRGBA32 color;
        Vector2f uv;
    };
    // Vertex 2 is the corner (1, 1, 0) of the first sprite, doubled; vertex 7 is the last corner
    // of the second sprite. One from each shows that matrix and colour go with their own sprite.
    for (const Expected& e : {Expected{2, Vector3f(2, 2, 0), ColorRGBA32(255, 128, 0, 64), Vector2f(1, 1)},
                              Expected{7, Vector3f(0, 1, 5), ColorRGBA32(1, 2, 3, 4), Vector2f(0, 1)}})
    {
        const UInt8* at = vbo.vertices.data() + e.vertex * stride;
        Vector3f position;
        ColorRGBA32 color;
        Vector2f uv;
        std::memcpy(&position, at, 12);
        std::memcpy(&color, at + 12, 4);
        std::memcpy(&uv, at + 16, 8);
        // The position is the result of arithmetic and gets a tolerance; colour and uv are passed
        // through and must match exactly.
        EXPECT_TRUE(CompareApproximately(e.position, position)) << e.vertex;
        EXPECT_EQ(e.color.GetUInt32(), color.GetUInt32()) << e.vertex;
        EXPECT_EQ(e.uv.x, uv.x);
        EXPECT_EQ(e.uv.y, uv.y);
    }
}

// Feeds the same three sprites to two devices, one by one and as a run, and expects equal indices,
// equal vertex bytes and an equal count of batched draws for each channel mask.
TEST(DynamicBatchingTest, ASpriteRunWritesWhatItsSpritesWriteOneByOne)
{
    SpriteVertex quadVertices[4] = {{Vector3f(0, 0, 0), Vector2f(0, 0)}, {Vector3f(1, 0, 0), Vector2f(1, 0)},
                                    {Vector3f(1, 1, 0), Vector2f(1, 1)}, {Vector3f(0, 1, 0), Vector2f(0, 1)}};
    const UInt16 quadIndices[6] = {0, 1, 2, 0, 2, 3};
    SpriteVertex triangleVertices[3] = {{Vector3f(0, 0, 1), Vector2f(0.5f, 0)}, {Vector3f(2, 0, 1), Vector2f(1, 0)},
                                        {Vector3f(0, 3, 1), Vector2f(0, 1)}};
    // Other indices and another vertex count than the quad's, so a run that reused the previous
    // sprite's mesh would be noticed.
    const UInt16 triangleIndices[3] = {2, 1, 0};
    const SpriteRenderData quad{quadVertices, 4, quadIndices, 6}, triangle{triangleVertices, 3, triangleIndices, 3};
    // One matrix with rotation and unequal scale, one plain move and one plain scale, so that a
    // matrix carried over from the sprite before would change the bytes.
    Matrix4x4f worlds[3];
    worlds[0].SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(2, 3, 1));
    worlds[1].SetTranslate(Vector3f(-4, 0.5f, 0));
    worlds[2].SetScale(Vector3f(0.25f, 0.5f, 2));
    const SpriteBatchInstance run[3] = {{&worlds[0], &quad, ColorRGBA32(255, 0, 0, 255)},
                                        {&worlds[1], &triangle, ColorRGBA32(1, 2, 3, 4)},
                                        {&worlds[2], &quad, ColorRGBA32(9, 8, 7, 6)}};
    const UInt32 position = 1 << kShaderChannelVertex, color = 1 << kShaderChannelColor,
                 uv = 1 << kShaderChannelTexCoord0;
    // The last mask asks for all six channels, including those a SpriteVertex has no data for,
    // such as normal and tangent.
    const UInt32 masks[] = {position | color | uv, position | uv, position | color, kBatchTestChannels | color |
                            (1 << kShaderChannelNormal) | (1 << kShaderChannelTexCoord1) | (1 << kShaderChannelTangent)};
    ChannelAssigns channels = BatchTestChannels();
    for (UInt32 mask : masks)
    {
        RecordingGfxDevice oneByOne, asRun;
        for (RecordingGfxDevice* device : {&oneByOne, &asRun})
        {
            ASSERT_TRUE(device->BeginDynamicBatching(channels, mask, 16, 24, kPrimitiveTriangles));
            const SpriteRenderData filler{quadVertices, 1, quadIndices, 0}; // the run's indices are rebased past it
            device->DynamicBatchSprite(worlds[1], filler, 1, quadIndices, 0, ColorRGBA32());
            if (device == &asRun)
                EXPECT_EQ(4, device->DynamicBatchSprites(run, 3)) << mask;
            else
                for (const SpriteBatchInstance& s : run)
                    device->DynamicBatchSprite(*s.world, *s.sprite, UInt32(s.sprite->vertexCount), s.sprite->indices,
                                               UInt32(s.sprite->indexCount), s.color);
            device->EndDynamicBatching(kNoScaleTransform);
        }
        const RecordingDynamicVBO &expected = oneByOne.GetRecordingDynamicVBO(), &actual = asRun.GetRecordingDynamicVBO();
        // 12 vertices are the filler's 1 plus 4, 3 and 4; 15 indices are 6, 3 and 6, as the filler
        // has none.
        ASSERT_EQ(12u, actual.releasedVertices) << mask;
        ASSERT_EQ(15u, actual.releasedIndices) << mask;
        EXPECT_EQ(std::vector<UInt16>(expected.indices.begin(), expected.indices.begin() + 15),
                  std::vector<UInt16>(actual.indices.begin(), actual.indices.begin() + 15)) << mask;
        EXPECT_EQ(2 + 1 + 4, actual.indices[6]) << "the triangle's first index, rebased past the filler and the quad";
        // Covers just the 12 released vertices; the chunk has room for 16, and the rest is not
        // part of the result. The bytes must be identical, with no tolerance for rounding.
        const size_t bytes = 12 * size_t(GetStreamingStride(mask));
        EXPECT_EQ(0, std::memcmp(expected.vertices.data(), actual.vertices.data(), bytes)) << mask;
        EXPECT_EQ(oneByOne.GetFrameStats().counters[GfxDeviceStats::kBatchedDrawCalls],
                  asRun.GetFrameStats().counters[GfxDeviceStats::kBatchedDrawCalls]);
    }
}

// Shows that a run is not refused as a whole here: a sprite that does not fit or lacks its data is
// left out, and the sprites after it are still batched.
TEST(DynamicBatchingTest, ASpriteRunThatDoesNotFitOrHasBadSpritesGoesSpriteBySprite)
{
    RecordingGfxDevice device;
    ChannelAssigns channels = BatchTestChannels();
    SpriteVertex vertices[4] = {};
    const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
    // The third one claims 4 vertices but has no vertex pointer.
    const SpriteRenderData sprite{vertices, 4, indices, 6}, small{vertices, 3, indices, 3},
        missing{nullptr, 4, indices, 6};
    Matrix4x4f world;
    struct Case
    {
        const char* what;
        std::vector<SpriteBatchInstance> run;
        UInt32 maxVertices;
        int batched;
        UInt32 vertices;
        const char* error;
    };
    // In the second case the chunk holds 7 vertices: the first sprite takes 4, the second needs 4
    // and is refused, and the small one fills the last 3, so 2 sprites and 7 vertices remain. In
    // the last case both entries share one mesh, and the missing matrix of the second must still
    // be noticed.
    const Case cases[] = {
        {"all fit", {{&world, &sprite, {}}, {&world, &small, {}}}, 8, 2, 7, nullptr},
        {"the second overflows, the third fits", {{&world, &sprite, {}}, {&world, &sprite, {}}, {&world, &small, {}}},
         7, 2, 7, "overflows the batch's chunk"},
        {"a sprite without vertices", {{&world, &sprite, {}}, {&world, &missing, {}}, {&world, &small, {}}}, 8, 2, 7,
         "is not batched"},
        {"a sprite without a world matrix or mesh", {{nullptr, &sprite, {}}, {&world, nullptr, {}}, {&world, &small, {}}},
         8, 1, 3, "is not batched"},
        {"a later sprite of the same mesh without a world matrix",
         {{&world, &small, {}}, {nullptr, &small, {}}}, 8, 1, 3, "is not batched"},
    };
    for (const Case& c : cases)
    {
        // A capture for each case, so that the number of its entries belongs to that case alone.
        LogCapture log;
        ASSERT_TRUE(device.BeginDynamicBatching(channels, kBatchTestChannels, c.maxVertices, 12, kPrimitiveTriangles));
        EXPECT_EQ(c.batched, device.DynamicBatchSprites(c.run.data(), c.run.size())) << c.what;
        device.EndDynamicBatching(kNoScaleTransform);
        EXPECT_EQ(c.vertices, device.GetRecordingDynamicVBO().releasedVertices) << c.what;
        // Counts the messages too: the case with both a missing matrix and a missing mesh has two
        // bad sprites and still logs once.
        EXPECT_EQ(c.error != nullptr ? 1u : 0u, log.Entries().size()) << c.what << ": one error for the run";
        EXPECT_TRUE(c.error == nullptr || HasLoggedError(log, c.error)) << c.what;
    }
    LogCapture log;
    // The last case ended with 1 sprite, and its batch is closed, so that number comes back
    // although this run would fit.
    EXPECT_EQ(1, device.DynamicBatchSprites(cases[0].run.data(), 2)) << "the closed batch's count, unchanged";
    EXPECT_TRUE(HasLoggedError(log, "no batch is open"));
}

// Tries two equal sprites against chunks of different sizes, then does the same kind of check for
// quads, whose indices grow when they are turned into triangles.
TEST(DynamicBatchingTest, AMeshOverflowingTheChunkIsRefused)
{
    RecordingGfxDevice device;
    ChannelAssigns channels = BatchTestChannels();
    SpriteVertex vertices[4] = {};
    const UInt16 spriteIndices[6] = {0, 1, 2, 0, 2, 3};
    SpriteRenderData sprite{vertices, 4, spriteIndices, 6};
    Matrix4x4f world;
    struct Case
    {
        const char* what;
        UInt32 maxVertices, maxIndices;
        int batched; // sprites of 4 vertices and 6 indices, two tried
    };
    // After the first sprite, 7 vertices leave 3 where 4 are needed, and 11 indices leave 5 where
    // 6 are needed. With 3 vertices not even the first sprite fits.
    for (const Case& c : {Case{"both fit exactly", 8, 12, 2}, Case{"vertices overflow", 7, 12, 1},
                          Case{"indices overflow", 8, 11, 1}, Case{"nothing fits", 3, 12, 0}})
    {
        LogCapture log;
        ASSERT_TRUE(device.BeginDynamicBatching(channels, kBatchTestChannels, c.maxVertices, c.maxIndices, kPrimitiveTriangles));
        device.DynamicBatchSprite(world, sprite, 4, spriteIndices, 6, ColorRGBA32());
        // Just the second answer is kept, since it is the number of sprites in the batch after
        // both attempts.
        int count = device.DynamicBatchSprite(world, sprite, 4, spriteIndices, 6, ColorRGBA32());
        device.EndDynamicBatching(kNoScaleTransform);
        EXPECT_EQ(c.batched, count) << c.what;
        // The error must appear exactly when a sprite was refused, so the case that fits to the
        // last place must stay silent.
        EXPECT_EQ(c.batched < 2, HasLoggedError(log, "overflows the batch's chunk")) << c.what;
        EXPECT_EQ(UInt32(4 * c.batched), device.GetRecordingDynamicVBO().releasedVertices) << c.what;
    }
    BatchTestVertices mesh({0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
    std::vector<UInt16> quad = {0, 1, 2, 0};
    IndexBufferData quadIndices{quad.data(), 4};
    // The maximum of 4 quad indices gives a chunk of 6 triangle indices, which one quad fills.
    ASSERT_TRUE(device.BeginDynamicBatching(channels, kBatchTestChannels, 3, 4, kPrimitiveQuads));
    EXPECT_EQ(1, device.DynamicBatchMesh(world, mesh.data, 0, 3, quadIndices, 0, 4)) << "4 quad indices fit 6 triangle ones";
    LogCapture log;
    // Byte 2 skips one index, so three remain where four are wanted. The batch keeps its one mesh.
    EXPECT_EQ(1, device.DynamicBatchMesh(world, mesh.data, 0, 3, quadIndices, 2, 4));
    EXPECT_TRUE(HasLoggedError(log, "lies outside the mesh"));
    device.EndDynamicBatching(kNoScaleTransform);
}

// When the dynamic VBO gives no chunk, Begin answers false, and an End that follows must neither
// draw nor count a batch.
TEST(DynamicBatchingTest, NoChunkMeansNoBatch)
{
    RecordingGfxDevice device;
    device.GetRecordingDynamicVBO().failChunks = true;
    ChannelAssigns channels = BatchTestChannels();
    EXPECT_FALSE(device.BeginDynamicBatching(channels, kBatchTestChannels, 8, 12, kPrimitiveTriangles));
    // Drops what Begin recorded, so the empty list below speaks of End alone.
    device.ClearCalls();
    device.EndDynamicBatching(kNoScaleTransform);
    EXPECT_TRUE(device.GetCalls().empty());
    EXPECT_EQ(0u, device.GetFrameStats().counters[GfxDeviceStats::kBatches]);
}

// ---- vertex transforms

TEST(VertexTransformTest, ChannelsAreTransformedCopiedOrZeroed)
{
    // One vertex: position, normal, tangent (floats), colour bytes, uv0; uv1 held as bytes (another format).
    struct Source
    {
        float position[3], normal[3], tangent[4];
        UInt8 color[4];
        float uv0[2];
        UInt8 uv1[8];
    } source = {{1, 2, 3}, {1, 0, 0}, {0, 1, 0, -1}, {10, 20, 30, 40}, {0.25f, 0.75f}, {}};
    VertexBufferData data;
    // The three tables are in channel order: position, normal, colour, uv0, uv1, tangent. The
    // tangent is therefore last here, though it lies at byte 24 of the source, before the colour.
    const UInt8 offsets[kShaderChannelCount] = {0, 12, 40, 44, 52, 24};
    const UInt8 formats[kShaderChannelCount] = {kChannelFormatFloat, kChannelFormatFloat, kChannelFormatColor,
                                                kChannelFormatFloat, kChannelFormatByte, kChannelFormatFloat};
    const UInt8 dimensions[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
    for (int c = 0; c < kShaderChannelCount; ++c)
        data.channels[c] = ChannelInfo{0, offsets[c], formats[c], dimensions[c]};
    // The bits 0 to 5, one for each of the six channels, all held in stream 0.
    data.streams[0].channelMask = 63;
    data.streams[0].stride = sizeof(Source);
    data.buffer = reinterpret_cast<const UInt8*>(&source);
    data.bufferSize = sizeof(Source);
    data.vertexCount = 1;

    // A quarter turn about z, then a move.
    Matrix4x4f world;
    // The turn takes (x, y) to (-y, x), so the position (1, 2, 3) becomes (-2, 1, 3) and, moved by
    // 5 in x, (3, 1, 3).
    world.SetTR(Vector3f(5, 0, 0), Quaternionf(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)));
    std::vector<UInt8> out(GetStreamingStride(63));
    // 12 bytes each for position and normal, 4 for the colour, 8 for each uv and 16 for the
    // tangent.
    ASSERT_EQ(60u, out.size());
    UInt8* end = TransformVertices(world, data, 0, 1, 63, out.data());
    // The answer is the end of what was written, one past the last byte.
    EXPECT_EQ(out.data() + out.size(), end);
    // Reads a channel at the offset the streaming layout gives it and rounds to thousandths, so
    // that the small errors of the rotation do not break the exact comparisons.
    auto floatsAt = [&](ShaderChannel channel, int count) {
        std::vector<float> values(count);
        std::memcpy(values.data(), out.data() + GetStreamingChannelOffset(63, channel), count * sizeof(float));
        for (float& v : values)
            v = std::round(v * 1000) / 1000;
        return values;
    };
    EXPECT_EQ((std::vector<float>{3, 1, 3}), floatsAt(kShaderChannelVertex, 3));
    // Directions are turned but not moved: the 5 of the translation must not show in normal or
    // tangent.
    EXPECT_EQ((std::vector<float>{0, 1, 0}), floatsAt(kShaderChannelNormal, 3));
    EXPECT_EQ((std::vector<float>{-1, 0, 0, -1}), floatsAt(kShaderChannelTangent, 4)) << "handedness kept";
    EXPECT_EQ((std::vector<float>{0.25f, 0.75f}), floatsAt(kShaderChannelTexCoord0, 2));
    EXPECT_EQ((std::vector<float>{0, 0}), floatsAt(kShaderChannelTexCoord1, 2)) << "another format is zeroed";
    // Compared as raw bytes, since the four colour bytes are copied as they are.
    EXPECT_EQ(0, std::memcmp(out.data() + GetStreamingChannelOffset(63, kShaderChannelColor), source.color, 4));

    // Only position and normal asked for; the normal absent from the source.
    data.channels[kShaderChannelNormal].dimension = 0;
    // A dimension of 0 marks the normal as absent from the source, while the mask still asks for
    // it.
    const UInt32 mask = (1 << kShaderChannelVertex) | (1 << kShaderChannelNormal);
    // Filled with -1, so the zeros checked in floats 3 and 5, part of the normal, can only come
    // from the call.
    std::vector<float> two(6, -1.0f);
    TransformVertices(world, data, 0, 1, mask, reinterpret_cast<UInt8*>(two.data()));
    EXPECT_EQ(0.0f, two[3]);
    EXPECT_EQ(0.0f, two[5]);

    // Sprites: the fixed normal and tangent through the rotation.
    SpriteVertex vertex{Vector3f(1, 0, 0), Vector2f(0.5f, 1)};
    // No indices are given, as only the vertices are transformed here.
    SpriteRenderData sprite{&vertex, 1, nullptr, 0};
    TransformSpriteVertices(world, sprite, 1, 63, ColorRGBA32(1, 2, 3, 4), out.data());
    // The corner (1, 0, 0) turns to (0, 1, 0) and then moves by 5 in x.
    EXPECT_EQ((std::vector<float>{5, 1, 0}), floatsAt(kShaderChannelVertex, 3));
    // A turn about z leaves a normal along z unchanged, while the tangent below, along x before
    // the turn, comes out along y.
    EXPECT_EQ((std::vector<float>{0, 0, -1}), floatsAt(kShaderChannelNormal, 3));
    EXPECT_EQ((std::vector<float>{0, 1, 0, -1}), floatsAt(kShaderChannelTangent, 4));
    // A sprite has a single uv, and the second texture coordinate receives it as well.
    EXPECT_EQ((std::vector<float>{0.5f, 1}), floatsAt(kShaderChannelTexCoord1, 2));
}

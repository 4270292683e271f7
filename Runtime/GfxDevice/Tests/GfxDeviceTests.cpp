/*
 * Exercises the base graphics device through RecordingGfxDevice, which lists the calls made on it,
 * so a test can compare call names and arguments as text. Other tests read state straight from the
 * device: built-in shader values, frame statistics, texture identifiers and the VBO list. Some
 * tests change process-wide state, such as the clock, the capability record, callbacks or the
 * device factory, and put it back before they end because later tests share the process. The
 * clock, plugin and factory hooks are plain functions, so they exchange values with their tests
 * through file-level variables.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"

namespace
{
// Rebuilds the vertices from the argument text of the recorded calls. The result keeps call order,
// which the shape tests need to group corners by face or triangle.
std::vector<Vector3f> RecordedImmediateVertices(const RecordingGfxDevice& device)
{
    std::vector<Vector3f> vertices;
    for (const RecordedCall& call : device.GetCalls())
        if (call.name == "ImmediateVertex")
        {
            Vector3f v;
            std::sscanf(call.arguments.c_str(), "%f, %f, %f", &v.x, &v.y, &v.z);
            vertices.push_back(v);
        }
    return vertices;
}
} // namespace

TEST(GfxDeviceTest, ConstructionSetsTheBuiltInValuesAndBaseFields)
{
    RecordingGfxDevice device;
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Compares addresses, not contents: the device must expose the very object that the
    // process-wide accessor returns.
    EXPECT_EQ(&GetBuiltinShaderParamValues(), &values) << "the device's values are the ones sheets read";
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        const Vector4f& v = values.GetVectorParam(i);
        // Only the eight consecutive light positions start with x at 1. Offsets 0 to 7 from
        // kShaderVecLightPosition0 expect 1, and offset 8 expects 0 again.
        float x = i >= kShaderVecLightPosition0 && i < kShaderVecLightPosition0 + 8 ? 1.0f : 0.0f;
        EXPECT_EQ(x, v.x) << "vector " << i;
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(0.0f, v.z);
        EXPECT_EQ(0.0f, v.w);
    }
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(0.0f, values.GetMatrixParam(i)[e]) << "matrix " << i;
    EXPECT_EQ(0.0f, values.GetScaleParam().w);

    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_FALSE(device.IsRecording());
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const GpuProgramParameters::BuiltinParamIndex* indices = device.GetBuiltinParamIndices(ShaderType(stage));
        ASSERT_NE(nullptr, indices);
        // Pointer equality inside the loop shows that every stage shares the record returned for
        // kShaderNone, so -1 in its entries holds for all stages.
        EXPECT_EQ(indices, device.GetBuiltinParamIndices(kShaderNone)) << "one default record for all stages";
        EXPECT_EQ(-1, indices[0].location);
        EXPECT_EQ(-1, indices[kBuiltinScaleRecord].constantBuffer);
    }
    EXPECT_EQ(49152, device.GetFrameStats().screenBytes);
    EXPECT_TRUE(device.GetVBOList().IsEmpty());
}

// The device replaces the process's built-in values for its lifetime only. The inner block ends
// that lifetime before the check.
TEST(GfxDeviceTest, DestroyingTheDevicePutsTheProcessValuesBack)
{
    // Kept for its address alone; it is not dereferenced once the device is gone.
    BuiltinShaderParamValues* inside;
    {
        RecordingGfxDevice device;
        inside = &device.GetBuiltinParamValues();
    }
    EXPECT_NE(inside, &GetBuiltinShaderParamValues());
}

// A negative argument keeps the value already stored. The total is pixels * (front + samples *
// (back + depth)), with 0 samples counting as one. In the second case back becomes 2 while front
// and depth stay 4, giving 1000 * (4 + 1 * 6) = 10000.
TEST(GfxDeviceTest, StatsScreenParamsKeepNegativeValues)
{
    struct Case
    {
        int back, front, depth, samples;
        int expectedTotal; // 100 x 10 pixels, previous values 4, 4, 4, 0
    };
    const Case cases[] = {
        {4, 4, 4, 0, 1000 * (4 + 1 * 8)},
        {2, -1, -1, -1, 1000 * (4 + 1 * 6)},
        {-1, -1, -1, 4, 1000 * (4 + 4 * 8)},
        {-1, 1, 0, 2, 1000 * (1 + 2 * 4)},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each case, so that kept values are the defaults and not those of the
        // case before.
        GfxDeviceStats stats;
        stats.SetScreenParams(100, 10, c.back, c.front, c.depth, c.samples);
        EXPECT_EQ(c.expectedTotal, stats.screenBytes) << c.back << " " << c.front << " " << c.depth << " " << c.samples;
        EXPECT_EQ(100, stats.screenWidth);
    }
}

TEST(GfxDeviceTest, SaveAndRestoreStatsCopyCountersAndFrameTime)
{
    RecordingGfxDevice device;
    GfxDeviceStats& stats = device.GetFrameStats();
    // The tick value needs more than 32 bits. A save or restore that lost the upper part would
    // give back 5.
    stats.AddDrawCall(10, 30, 0x100000005ull);
    // The arguments are primitives, vertices and draw calls. The call itself also counts as one
    // batch, which is why kBatches is 1 below.
    device.AddBatchingStats(4, 8, 2);
    stats.counters[GfxDeviceStats::kReportedCounter1] = 7;
    stats.clientFrameTime = 0.25f;
    stats.clientFrameWord = 3;
    device.SaveStats();
    const GfxDeviceStats& saved = device.GetSavedStats();
    EXPECT_EQ(1u, saved.counters[GfxDeviceStats::kDrawCalls]);
    EXPECT_EQ(10u, saved.counters[GfxDeviceStats::kPrimitives]);
    // One AddDrawCall adds its primitives to two separate counters, so both have to read 10.
    EXPECT_EQ(10u, saved.counters[GfxDeviceStats::kPrimitivesSecondTally]);
    EXPECT_EQ(30u, saved.counters[GfxDeviceStats::kVertices]);
    EXPECT_EQ(0x100000005ull, saved.GetTicks(GfxDeviceStats::kDrawTimeLow));
    EXPECT_EQ(1u, saved.counters[GfxDeviceStats::kBatches]);
    EXPECT_EQ(2u, saved.counters[GfxDeviceStats::kBatchedDrawCalls]);
    EXPECT_EQ(4u, saved.counters[GfxDeviceStats::kBatchedPrimitives]);
    EXPECT_EQ(8u, saved.counters[GfxDeviceStats::kBatchedVertices]);
    EXPECT_EQ(7u, saved.counters[GfxDeviceStats::kReportedCounter1]);
    EXPECT_EQ(0.25f, saved.clientFrameTime);
    EXPECT_EQ(3u, saved.clientFrameWord);

    // Both stats and saved are references into the device, so the checks after this see the live
    // state: the current figures drop to zero while the saved ones must stay.
    device.ResetFrameStats();
    EXPECT_EQ(0u, stats.counters[GfxDeviceStats::kDrawCalls]);
    EXPECT_EQ(1u, saved.counters[GfxDeviceStats::kDrawCalls]) << "reset touches the current figures only";
    device.RestoreStats();
    EXPECT_EQ(1u, stats.counters[GfxDeviceStats::kDrawCalls]);
    EXPECT_EQ(0x100000005ull, stats.GetTicks(GfxDeviceStats::kDrawTimeLow));
}

namespace
{
// The time StatsTestClock reports. The test sets it by hand, so elapsed times do not depend on how
// fast the test runs.
double s_StatsClockNow = 0;
double StatsTestClock()
{
    return s_StatsClockNow;
}
} // namespace

// Only time between a begin and its end counts. The frames last 0.25 and 0.5 seconds, which gives
// 0.75; including the pause from 10.25 to 11.0 would give 1.5.
TEST(GfxDeviceTest, ClientFrameTimeAddsUpAcrossFrames)
{
    RecordingGfxDevice device;
    // Must be in place before the first BeginFrameStats, which reads the clock for the frame's
    // start.
    SetTimeSinceStartupOverride(&StatsTestClock);
    GfxDeviceStats& stats = device.GetFrameStats();
    s_StatsClockNow = 10.0;
    device.BeginFrameStats();
    EXPECT_TRUE(stats.insideClientFrame);
    EXPECT_EQ(10.0, stats.clientFrameStart);
    s_StatsClockNow = 10.25;
    device.EndFrameStats();
    EXPECT_FALSE(stats.insideClientFrame);
    s_StatsClockNow = 11.0;
    device.BeginFrameStats();
    s_StatsClockNow = 11.5;
    device.EndFrameStats();
    // The override is process-wide, so it is removed before the test ends.
    SetTimeSinceStartupOverride(nullptr);
    EXPECT_FLOAT_EQ(0.75f, stats.clientFrameTime);
}

TEST(GfxDeviceTest, TextureIDsAreNeverRepeatedAcrossThreads)
{
    RecordingGfxDevice device;
    TextureID first = device.CreateTextureID();
    EXPECT_GT(first, 10);
    EXPECT_EQ(first + 1, device.CreateTextureID());
    // Frees an identifier before the threads start, so that any reuse would show up as a smallest
    // value below first + 2.
    device.FreeTextureID(first + 1);

    const int threads = 4, each = 2000;
    // Sized before the threads start. Each worker appends only to its own inner vector, so the
    // identifier source is the only thing they contend for and no lock is needed here.
    std::vector<std::vector<TextureID>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; ++i)
                ids[t].push_back(device.CreateTextureID());
        });
    for (std::thread& worker : workers)
        worker.join();
    std::set<TextureID> all;
    for (const std::vector<TextureID>& list : ids)
    {
        // Interleaving between threads is free, but each thread on its own must see its
        // identifiers rise.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        all.insert(list.begin(), list.end());
    }
    // The set drops duplicates, so 8000 entries prove that all 4 * 2000 identifiers differ.
    ASSERT_EQ(size_t(threads * each), all.size());
    EXPECT_EQ(first + 2, *all.begin()) << "a freed identifier is not handed out again";
    // Together with the smallest value this proves there are no gaps. If first were 11, the
    // workers would receive 13 to 8012.
    EXPECT_EQ(first + 1 + threads * each, *all.rbegin());
}

// An identifier without a registered name yields 0, and registering again replaces the name.
TEST(GfxDeviceTest, NativeTextureNamesByIdentifier)
{
    RecordingGfxDevice device;
    TextureID id = device.CreateTextureID();
    EXPECT_EQ(0u, device.GetNativeTextureID(id));
    device.RegisterNativeTexture(id, 17);
    EXPECT_EQ(17u, device.GetNativeTextureID(id));
    device.RegisterNativeTexture(id, 18);
    EXPECT_EQ(18u, device.GetNativeTextureID(id));
    // The lookup hook gives 0 even for an identifier that is registered at this point, and the
    // translation hook below hands its argument back unchanged.
    EXPECT_EQ(0u, device.LookupNativeTexture(id));
    EXPECT_EQ(5u, device.TranslateNativeTexture(5));
    // Removal goes through the shared map and not the device, yet the device's answer changes, so
    // it keeps no copy of its own.
    TextureIDMap::Get().Remove(id);
    EXPECT_EQ(0u, device.GetNativeTextureID(id));
}

TEST(GfxDeviceTest, InvertingTheProjectionFlipsItsYOnce)
{
    RecordingGfxDevice device;
    Matrix4x4f& projection = device.GetBuiltinParamValues().GetMatrixParam(kShaderMatProj);
    projection.SetPerspective(60, 1.5f, 0.3f, 100);
    // Gives the second affected element a value other than zero; with zero, a missing sign change
    // would pass unnoticed.
    projection[13] = 0.5f;
    const Matrix4x4f original = projection;
    device.SetInvertProjectionMatrix(true);
    // The repeated call is deliberate. A setter that negated on every call would restore the
    // original sign here.
    device.SetInvertProjectionMatrix(true);
    EXPECT_TRUE(device.GetInvertProjectionMatrix());
    // Elements 5 and 13 are the y row's scale and translation in column-major storage. Element 0
    // belongs to the x row and must stay as it was.
    EXPECT_EQ(-original[5], projection[5]);
    EXPECT_EQ(-original[13], projection[13]);
    EXPECT_EQ(original[0], projection[0]);
    EXPECT_EQ(-1.0f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(original[5], projection[5]);
    EXPECT_EQ(1.0f, device.GetBuiltinParamValues().GetVectorParam(kShaderVecProjectionParams).x);
}

TEST(GfxDeviceTest, WorldMatrixAndTypeAndInverseScale)
{
    RecordingGfxDevice device;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    // One call passes on two things in order: the matrix first, then the scale flags as a
    // normalisation setting and a backface flag.
    device.SetWorldMatrixAndType(world.GetPtr(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    EXPECT_EQ("SetWorldMatrix|SetNormalizationBackface", device.GetCallNames());
    EXPECT_EQ("2, true", device.GetCalls()[1].arguments);
    // Storage is column-major, so index 14 holds the z translation, here 3.
    EXPECT_EQ(3.0f, device.GetWorldMatrix()[14]);

    device.SetInverseScale(0.5f);
    const Vector4f& scale = device.GetBuiltinParamValues().GetScaleParam();
    // The inverse scale lives in w alone; x still has its initial zero.
    EXPECT_EQ(0.0f, scale.x);
    EXPECT_EQ(0.5f, scale.w);
}

TEST(GfxDeviceTest, RecordingOperationsAreRefused)
{
    RecordingGfxDevice device;
    LogCapture log;
    device.RecordSetBlendState();
    device.RecordSetMaterial();
    device.RecordSetColor();
    device.RecordEnableFog();
    int refused = 0;
    // The comparison adds 1 for each entry containing the message, so the total shows that every
    // one of the four calls was refused.
    for (const LogCapture::Entry& entry : log.Entries())
        refused += entry.message.find("GfxDevice does not support recording") != std::string::npos;
    EXPECT_EQ(4, refused);
    EXPECT_TRUE(device.GetCalls().empty());
}

TEST(GfxDeviceTest, ImmediateCubeHasFourCornersPerFaceAtScale)
{
    RecordingGfxDevice device;
    device.ImmediateShape(1, 2, 3, 0.5f, kShapeCube);
    const std::vector<RecordedCall>& calls = device.GetCalls();
    // One begin, one normal, 24 vertices and one end make 27, so a single normal serves all six
    // faces.
    ASSERT_EQ(27u, calls.size());
    EXPECT_EQ("ImmediateBegin", calls[0].name);
    EXPECT_EQ(std::to_string(int(kPrimitiveQuads)), calls[0].arguments);
    EXPECT_EQ("ImmediateNormal", calls[1].name);
    EXPECT_EQ("ImmediateEnd", calls.back().name);
    std::vector<Vector3f> corners = RecordedImmediateVertices(device);
    ASSERT_EQ(24u, corners.size());
    for (size_t face = 0; face < 6; ++face)
    {
        // The four corners of a face share one coordinate at centre +- scale.
        int shared = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float centre[3] = {1, 2, 3};
            // Indexes from x to reach y and z, which relies on the three floats lying next to each
            // other.
            float value = (&corners[face * 4].x)[axis];
            bool same = true;
            for (int k = 1; k < 4; ++k)
                same = same && (&corners[face * 4 + k].x)[axis] == value;
            // Scale is half the edge length: with centre x at 1 and scale 0.5, the two x faces lie
            // at 0.5 and 1.5. Exactly one axis may match, since a second would mean the face has
            // collapsed.
            if (same && std::fabs(std::fabs(value - centre[axis]) - 0.5f) < 1e-6f)
                ++shared;
        }
        EXPECT_EQ(1, shared) << "face " << face;
    }
}

TEST(GfxDeviceTest, ImmediateSphereIsADodecahedronAroundTheSphere)
{
    RecordingGfxDevice device;
    const Vector3f centre(1, -2, 0.5f);
    const float scale = 2;
    device.ImmediateShape(centre.x, centre.y, centre.z, scale, kShapeDodecahedron);
    EXPECT_EQ(std::to_string(int(kPrimitiveTriangles)), device.GetCalls()[0].arguments);
    std::vector<Vector3f> corners = RecordedImmediateVertices(device);
    // Twelve pentagons of three triangles each, with three corners per triangle, make 108.
    ASSERT_EQ(108u, corners.size());
    // For a regular dodecahedron the corner distance is about 1.258408 times the face distance.
    // With scale 2 the corners lie about 2.517 from the centre.
    for (const Vector3f& corner : corners)
        EXPECT_NEAR(scale * 1.258408f, Magnitude(corner - centre), 0.003f);
    for (size_t t = 0; t < corners.size(); t += 3)
    {
        Vector3f a = corners[t] - centre, b = corners[t + 1] - centre, c = corners[t + 2] - centre;
        Vector3f normal = Normalize(Cross(b - a, c - a));
        // The dot product is the signed distance of the face's plane from the centre. Requiring it
        // to be positive also checks that each triangle is wound to face outwards.
        EXPECT_NEAR(scale, Dot(normal, a), 0.01f) << "the face touches the sphere, triangle " << t / 3;
    }
}

TEST(GfxDeviceTest, UnknownImmediateShapeDrawsNothing)
{
    RecordingGfxDevice device;
    LogCapture log;
    // Forces a value outside the known shapes. The refusal has to come before ImmediateBegin,
    // because the call list must stay empty.
    device.ImmediateShape(0, 0, 0, 1, ImmediateShapeType(2));
    EXPECT_TRUE(HasLoggedError(log, "Unknown ImmediateShape"));
    EXPECT_TRUE(device.GetCalls().empty());
}

TEST(GfxDeviceTest, RenderTargetSizesUpToTheCapsMaximum)
{
    RecordingGfxDevice device;
    int max = gGraphicsCaps.maxRenderTextureSize;
    // The maximum itself is allowed, and each dimension is checked on its own: one pixel too many
    // in either is enough to fail.
    EXPECT_TRUE(device.IsValidRenderTargetSize(max, max));
    EXPECT_FALSE(device.IsValidRenderTargetSize(max + 1, 1));
    EXPECT_FALSE(device.IsValidRenderTargetSize(1, max + 1));
}

namespace
{
std::vector<int> s_PluginEvents;
void PluginCallback(int eventID)
{
    s_PluginEvents.push_back(eventID);
    GetGfxDevice().SetViewport(0, 0, eventID, 1); // marks where in the device's calls it ran
}
} // namespace

TEST(GfxDeviceTest, PluginEventsRunBetweenStateResets)
{
    // The scoped variant is needed because the callback reaches the device through GetGfxDevice()
    // and not through a parameter.
    ScopedRecordingGfxDevice device;
    s_PluginEvents.clear();
    AddPluginRenderEventCallback(&PluginCallback);
    IssuePluginRenderEvent(42);
    RemovePluginRenderEventCallback(&PluginCallback);
    IssuePluginRenderEvent(43);
    EXPECT_EQ(std::vector<int>{42}, s_PluginEvents);
    // Event 42 gives a state reset, the callback's viewport call and another reset. Event 43 comes
    // after the removal, so only its two resets remain.
    EXPECT_EQ("InvalidateState|SetViewport|InvalidateState|InvalidateState|InvalidateState", device->GetCallNames());
}

TEST(GfxDeviceTest, ReloadRunsTexturesThenShadersThenRenderTextures)
{
    std::string order;
    // The callbacks are kept in variables because removal passes the same function and user
    // pointer as registration.
    const GfxReloadCallback textures = [](void* o) { *static_cast<std::string*>(o) += "T"; };
    const GfxReloadCallback shaders = [](void* o) { *static_cast<std::string*>(o) += "S"; };
    const GfxReloadCallback renderTextures = [](void* o) { *static_cast<std::string*>(o) += "R"; };
    // Registered in the reverse order: the kinds' order still holds.
    AddGfxReloadCallback(kReloadRenderTextures, renderTextures, &order);
    AddGfxReloadCallback(kReloadShadersAndMaterials, shaders, &order);
    AddGfxReloadCallback(kReloadTextures, textures, &order);
    ReloadGraphicsResources(kReloadAll);
    ReloadGraphicsResources(kReloadRenderTextures | kReloadTextures);
    // The callbacks write to a local string, so they have to be unregistered before it goes out of
    // scope.
    RemoveGfxReloadCallback(kReloadRenderTextures, renderTextures, &order);
    RemoveGfxReloadCallback(kReloadShadersAndMaterials, shaders, &order);
    RemoveGfxReloadCallback(kReloadTextures, textures, &order);
    ReloadGraphicsResources(kReloadAll);
    // The full reload gives TSR and the partial one TR. The last reload adds nothing because no
    // callback is left.
    EXPECT_EQ("TSRTR", order);
}

TEST(GfxDeviceTest, VBORegistryHoldsTheLiveVBOs)
{
    RecordingGfxDevice device;
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    int linked = 0;
    for (auto* node = device.GetVBOList().Front(); node != nullptr; node = device.GetVBOList().Next(*node))
        ++linked;
    EXPECT_EQ(2, linked);
    EXPECT_EQ(b, device.GetVBOList().Front()->GetOwner()) << "new VBOs go to the head";
    device.DeleteVBO(b);
    EXPECT_EQ(a, device.GetVBOList().Front()->GetOwner());
    // Drops the calls made by creating and deleting, so the next comparison sees the reload alone.
    // Only one VBO is left, hence a single Recreate.
    device.ClearCalls();
    device.ReloadResources();
    EXPECT_EQ("ReloadResources|VBO.Recreate", device.GetCallNames());
    device.DeleteVBO(a);
    EXPECT_TRUE(device.GetVBOList().IsEmpty());
}

TEST(GfxDeviceTest, MaterialPropertiesAreCopiedForTheNextDraw)
{
    RecordingGfxDevice device;
    MaterialPropertyBlock block;
    block.properties.push_back({5, 1, 4, 0, 0, 0});
    for (float value : {1.0f, 2.0f, 3.0f, 4.0f})
        block.values.push_back(value);
    device.SetMaterialProperties(block);
    // Changes the caller's block after handing it over; the pending value must still be 1.
    block.values[0] = 9;
    ASSERT_EQ(1u, device.GetPendingProperties().properties.size());
    EXPECT_EQ(5, device.GetPendingProperties().properties[0].nameIndex);
    EXPECT_EQ(1.0f, device.GetPendingProperties().values[0]);
}

namespace
{
int s_ChooserLevel = 0;
// Remembers the device the factory made, so that the test can compare it with the current one and
// delete it.
RecordingGfxDevice* s_MadeDevice = nullptr;
GfxDevice* MakeRecordingDevice()
{
    return s_MadeDevice = new RecordingGfxDevice;
}
// Takes no argument, so the level to ask for comes from s_ChooserLevel, which the test sets before
// each initialisation.
GfxDevice* ChooseDeviceByLevel()
{
    return CreateGfxDeviceForAPILevel(s_ChooserLevel);
}
} // namespace

TEST(GfxDeviceTest, InitializationMakesTheDeviceOfTheContextsLevel)
{
    // Remembers the device that was current, if there was one, so that it can be put back at the
    // end.
    GfxDevice* previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    const GraphicsCaps savedCaps = gGraphicsCaps; // initialisation completes the process's record
    SetGfxDeviceFactory(3, &MakeRecordingDevice);
    SetGfxDeviceChooser(&ChooseDeviceByLevel);
    struct Case
    {
        int level;
        bool made;
    };
    // Only level 3 has a factory. It runs first, so the failing levels also show that no device is
    // present after an earlier success.
    for (const Case& c : {Case{3, true}, Case{2, false}, Case{1, false}, Case{4, false}})
    {
        s_ChooserLevel = c.level;
        s_MadeDevice = nullptr;
        EXPECT_EQ(c.made, InitializeGfxDevice()) << "level " << c.level;
        EXPECT_EQ(c.made, IsGfxDevicePresent());
        if (c.made)
        {
            EXPECT_EQ(s_MadeDevice, &GetGfxDevice());
        }
        // The test owns what the factory made. For the failing levels the pointer is still null
        // and the delete does nothing.
        delete s_MadeDevice;
    }
    SetGfxDeviceFactory(3, nullptr);
    SetGfxDeviceChooser(nullptr);
    // With no chooser installed, initialisation reports failure.
    EXPECT_FALSE(InitializeGfxDevice());
    SetGfxDevice(previous);
    gGraphicsCaps = savedCaps;
}

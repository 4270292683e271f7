// Halo records and their drawing: handles, the fade near the camera, the
// strip of 21 vertices per halo, layers, and the cases that draw nothing.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Tests/EffectsTestSupport.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"

namespace
{
// Checks how halo records are kept and how they become one triangle strip, on a device that
// records its calls. Each test starts with a fresh HaloManager from the fixture, fills it through
// AddHalo and UpdateHalo, has it draw, then reads the recorded calls and the raw vertex bytes back
// through this struct. Drawing needs a shader named "Hidden/Internal-Halo", so a test that expects
// vertices makes one first. Further tests follow the manager from outside: through the light
// services, in the camera manager's render queue and in its type tree, with the graphics settings'
// saved form beside it.
struct StripVertex
{
    float x, y, z;
    UInt32 color;
    float u, v;
};

class HaloTest : public effectstest::EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        m_Manager = CreateObjectFromCode<HaloManager>();
        Keep(m_Manager);
    }
    void TearDown() override
    {
        // The material is cached behind GetHaloMaterial and not handed to Keep, so it is deleted
        // here. The test that expects null before a shader exists relies on no material being left
        // from an earlier test.
        if (Material* material = GetHaloMaterial())
            DeleteObject(material);
        EffectsTest::TearDown();
    }
    // A halo at camera-space depth z (identity view) of size s.
    int AddHaloAt(float x, float z, float s, UInt32 layers = 1, ColorRGBA32 color = ColorRGBA32(200, 100, 50, 255))
    {
        const int handle = m_Manager->AddHalo();
        // AddHalo takes no arguments, so a record has its default look until this call. The three
        // colour channels differ, which makes a swapped channel show up in the vertex checks.
        m_Manager->UpdateHalo(handle, Vector3f(x, 0.0f, z), color, s, layers);
        return handle;
    }
    // Valid while the recorded vertex bytes stay unchanged. The struct has to match the strip's
    // layout exactly: 12 bytes of position, 4 of colour and 8 of texture coordinates, 24 per
    // vertex.
    const StripVertex* Vertices() { return reinterpret_cast<const StripVertex*>(m_Device->GetRecordingDynamicVBO().vertices.data()); }

    HaloManager* m_Manager = nullptr;
};

// A new handle is the last record's handle plus one. With 1 and 3 left the next is 4; once 4 is
// deleted the last is 3 again, so 4 is given out a second time. Handles are therefore unique among
// live records but not over time.
TEST_F(HaloTest, HandlesFollowTheLastRecordAndDeletesKeepTheOthers)
{
    EXPECT_EQ(m_Manager->AddHalo(), 1);
    EXPECT_EQ(m_Manager->AddHalo(), 2);
    EXPECT_EQ(m_Manager->AddHalo(), 3);
    const Halo& fresh = m_Manager->GetHalos()[0];
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layers, 1u);

    m_Manager->DeleteHalo(2);
    ASSERT_EQ(m_Manager->GetHalos().size(), 2u);
    EXPECT_EQ(m_Manager->GetHalos()[0].handle, 1);
    EXPECT_EQ(m_Manager->GetHalos()[1].handle, 3);
    EXPECT_EQ(m_Manager->AddHalo(), 4);
    m_Manager->DeleteHalo(4);
    EXPECT_EQ(m_Manager->AddHalo(), 4); // the deleted last handle comes back

    // An unknown handle is ignored by both calls. The records are 1, 3 and 4 at this point, and
    // their sizes must still be the default 1, not the 5 passed for handle 99.
    m_Manager->DeleteHalo(99);
    m_Manager->UpdateHalo(99, Vector3f(1, 2, 3), ColorRGBA32(1, 2, 3, 4), 5.0f, 8);
    EXPECT_EQ(m_Manager->GetHalos().size(), 3u);
    for (const Halo& halo : m_Manager->GetHalos())
        EXPECT_EQ(halo.size, 1.0f);
}

TEST_F(HaloTest, TheColourFadesInBetweenOneAndTwoRadii)
{
    struct Case
    {
        float z;
        UInt8 expected; // of a 255 channel
    } cases[] = {
        {-1.0f, 0},     // f = 0: 255 * 1 / 256
        {-1.5f, 128},   // f = round(127.5) = 128: 255 * 129 / 256
        {-1.75f, 191},  // f = round(191.25) = 191: 255 * 192 / 256
        {-2.0f, 255},   // full colour from two radii on
        {-7.0f, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        // The radius is 2 and the depth z * 2, so z counts in radii. For -1.5 the depth is -3, and
        // (3 / 2 - 1) * 255 = 127.5 rounds to 128; each channel is then multiplied by 129 and
        // divided by 256.
        const ColorRGBA32 faded = FadeHaloColor(ColorRGBA32(255, 255, 255, 255), c.z * 2.0f, 2.0f);
        EXPECT_EQ(faded.r, c.expected);
        EXPECT_EQ(faded.a, c.expected);
    }
    // Again f = 128, now on unequal channels: 100 * 129 / 256 gives 50 and 255 gives 128, while 0
    // stays 0. Alpha fades along with the colours.
    EXPECT_EQ(FadeHaloColor(ColorRGBA32(100, 0, 255, 255), -1.5f, 1.0f), ColorRGBA32(50, 0, 128, 128));
}

TEST_F(HaloTest, DrawsOneStripInCameraSpaceAndRestoresTheView)
{
    MakeNamedShader(effectstest::PassShader("Hidden/Internal-Halo"));
    AddHaloAt(1.0f, -4.0f, 2.0f);      // drawn at full colour
    AddHaloAt(0.0f, -1.0f, 2.0f);      // closer than its radius: skipped
    AddHaloAt(0.0f, -9.0f, 1.0f, 4);   // another layer: skipped
    // The translation 5, 6, 7 is a marker. None of it appears in the expected positions, so the
    // vertices do not depend on the device's old view matrix, and the same 16 floats must be back
    // after drawing.
    const float savedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    m_Device->SetViewMatrix(savedView);
    m_Device->ClearCalls();

    HaloView camera;
    // Layers are bit masks: the record on layer 4 has no bit in common with 1 | 2 = 3 and drops
    // out.
    camera.cullingMask = 1 | 2;
    m_Manager->RenderHalos(camera);

    RecordingDynamicVBO& vbo = m_Device->GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.channelMask, 13u);
    EXPECT_EQ(vbo.mode, kDrawTriangleStrip);
    EXPECT_EQ(vbo.releasedVertices, 21u);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 1u);
    const std::vector<RecordedCall>& calls = m_Device->GetCalls();
    EXPECT_EQ(calls.front().name, "DynamicVBO.GetChunk");
    // 63 is 3 records times 21 vertices: space is requested for the skipped halos too, before it
    // is known which will draw. The 21 vertices released above are those actually written.
    EXPECT_EQ(calls.front().arguments, "13, 63, 0, 1");
    EXPECT_EQ(std::memcmp(m_Device->GetViewMatrix(), savedView, sizeof(savedView)), 0);

    const StripVertex* v = Vertices();
    const UInt32 color = ColorRGBA32(200, 100, 50, 255).GetUInt32();
    // The halo sits at x = 1 with size 2, so its corners lie at 1 - 2 = -1 and 1 + 2 = 3. The
    // centre is 0.666 nearer the camera, a third of the size. Vertices 0 and 1 are the same point,
    // as are 2 and 18, which closes the ring.
    struct Expected
    {
        int index;
        float x, y, z, u, v;
    } expected[] = {
        {0, 1.0f, 0.0f, -4.0f + 0.666f, 0.5f, 0.5f}, // raised centre
        {1, 1.0f, 0.0f, -4.0f + 0.666f, 0.5f, 0.5f},
        {2, -1.0f, 0.0f, -4.0f, 0.0f, 0.5f},         // L
        {4, -1.0f, -2.0f, -4.0f, 0.0f, 0.0f},        // LB
        {10, 3.0f, 0.0f, -4.0f, 1.0f, 0.5f},         // R
        {16, -1.0f, 2.0f, -4.0f, 0.0f, 1.0f},        // LT
        {18, -1.0f, 0.0f, -4.0f, 0.0f, 0.5f},        // L closes the fan
        {20, 1.0f, 0.0f, -4.0f + 0.666f, 0.5f, 0.5f},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.index);
        EXPECT_FLOAT_EQ(v[e.index].x, e.x);
        EXPECT_FLOAT_EQ(v[e.index].y, e.y);
        EXPECT_FLOAT_EQ(v[e.index].z, e.z);
        EXPECT_EQ(v[e.index].u, e.u);
        EXPECT_EQ(v[e.index].v, e.v);
        EXPECT_EQ(v[e.index].color, color);
    }
}

TEST_F(HaloTest, TheMaterialIsMadeOnceHiddenFromTheShaderByName)
{
    EXPECT_EQ(GetHaloMaterial(), nullptr) << "no shader: no material";
    // The failed lookup above is not remembered: once the shader exists, the next call finds it
    // and makes the material, and later calls return that same pointer.
    Shader* shader = MakeNamedShader(effectstest::PassShader("Hidden/Internal-Halo"));
    Material* material = GetHaloMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), shader);
    EXPECT_EQ(material->GetHideFlags(), 13);
    EXPECT_EQ(GetHaloMaterial(), material);
}

TEST_F(HaloTest, GraphicsSettingsKeepTheirShaderListInTheFile)
{
    GraphicsSettings& settings = *CreateObjectFromCode<GraphicsSettings>();
    Keep(&settings);
    EXPECT_EQ(settings.GetClassID(), 30);
    EXPECT_EQ(m_Manager->GetClassID(), 127);
    // Two equal null references are added on purpose: the list keeps duplicates and empty entries,
    // and both must survive the round trip.
    settings.m_AlwaysIncludedShaders.push_back(GraphicsSettings::ShaderReference(0));
    settings.m_AlwaysIncludedShaders.push_back(GraphicsSettings::ShaderReference(0));
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(settings);
    // The count, then per element its file and path identifiers as two 32-bit ints.
    ASSERT_EQ(bytes.size(), 4u + 2u * 8u);
    UInt32 count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 2u);
    GraphicsSettings& copy = *CreateObjectFromCode<GraphicsSettings>();
    Keep(&copy);
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(copy.m_AlwaysIncludedShaders.size(), 2u);
    copy.Reset();
    EXPECT_EQ(copy.m_AlwaysIncludedShaders.size(), 2u) << "reset leaves the list";

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    settings.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Type, "GraphicsSettings");
    const TypeTree* shaders = TypeTree::FindByPath(tree, "m_AlwaysIncludedShaders");
    ASSERT_NE(shaders, nullptr);
    EXPECT_EQ(shaders->m_Type, "vector");
    ASSERT_EQ(shaders->m_Children.size(), 1u);
    EXPECT_EQ(shaders->m_Children.front().m_Name, "Array");
    // The element's description is the last child of "Array", hence back(). Its two int children
    // match the 8 bytes per element counted above.
    const TypeTree& element = shaders->m_Children.front().m_Children.back();
    EXPECT_EQ(element.m_Name, "data");
    EXPECT_EQ(element.m_Type, "PPtr<Shader>");
    ASSERT_EQ(element.m_Children.size(), 2u);
    EXPECT_EQ(element.m_Children.front().m_Name, "m_FileID");
    EXPECT_EQ(element.m_Children.front().m_Type, "int");
    EXPECT_EQ(element.m_Children.back().m_Name, "m_PathID");
    EXPECT_EQ(element.m_Children.back().m_Type, "int");

    TypeTree haloTree;
    TypeTreeBuilder haloBuilder(haloTree, 0);
    m_Manager->TransferTypeTree(haloBuilder);
    EXPECT_EQ(haloTree.m_Type, "HaloManager");
    EXPECT_TRUE(haloTree.m_Children.empty()) << "no fields of its own";
}

TEST_F(HaloTest, NothingIsDrawnWithoutShaderRecordsOrChunkOrWithAReplacementShader)
{
    // This halo would be drawn, so each step below has a single thing standing in its way. The
    // call counts are not cleared between steps and add up.
    AddHaloAt(0.0f, -5.0f, 1.0f);
    HaloView camera;
    m_Manager->RenderHalos(camera); // no "Hidden/Internal-Halo"
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.GetChunk"), 0u);

    MakeNamedShader(effectstest::PassShader("Hidden/Internal-Halo"));
    camera.hasReplacementShader = true;
    m_Manager->RenderHalos(camera);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.GetChunk"), 0u);

    camera.hasReplacementShader = false;
    // With shader and halo in order the manager gets as far as asking for a chunk. When that fails
    // it must stop there, since it has no memory to write vertices to.
    m_Device->GetRecordingDynamicVBO().failChunks = true;
    m_Manager->RenderHalos(camera);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.GetChunk"), 1u);
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.DrawChunk"), 0u);
}

TEST_F(HaloTest, OnlyTheFirst3120HalosAreConsidered)
{
    MakeNamedShader(effectstest::PassShader("Hidden/Internal-Halo"));
    for (int i = 0; i < HaloManager::kMaxHalos + 5; ++i)
        AddHaloAt(0.0f, -10.0f, 1.0f);
    m_Manager->RenderHalos(HaloView());
    // 3125 halos are added and 3120 * 21 = 65520 vertices come out; the last five records are kept
    // but not drawn.
    EXPECT_EQ(m_Device->GetRecordingDynamicVBO().releasedVertices, 65520u);
}

TEST_F(HaloTest, TheLightServicesRegisterHalosWithTheScenesManager)
{
    // The slot is shared by the whole process, so its old manager is put back at the end. The
    // checks in between are EXPECTs, which carry on after a failure, so the restoring line is
    // still reached.
    GameManager* saved = GetManagerPtrFromContext(kHaloManagerSlot);
    SetManagerPtrInContext(kHaloManagerSlot, m_Manager);
    LightServices& services = GetEffectLightServices();
    const int handle = services.AddHalo();
    EXPECT_EQ(handle, 1);
    services.UpdateHalo(handle, Vector3f(1, 2, 3), ColorRGBA32(9, 8, 7, 6), 4.0f, 2);
    EXPECT_EQ(m_Manager->GetHalos()[0].size, 4.0f);
    EXPECT_EQ(m_Manager->GetHalos()[0].layers, 2u);
    services.DeleteHalo(handle);
    EXPECT_TRUE(m_Manager->GetHalos().empty());
    SetManagerPtrInContext(kHaloManagerSlot, nullptr);
    // Real handles start at 1, which leaves 0 free to mean that no halo was made.
    EXPECT_EQ(services.AddHalo(), 0); // no manager: no halo
    SetManagerPtrInContext(kHaloManagerSlot, saved);
}
} // namespace

namespace
{
TEST_F(HaloTest, TheManagerDrawsAtQueue3000FromItsLoadToItsEnd)
{
    ASSERT_NE(GetCameraManagerPtr(), nullptr); // the graphics settings' class start made it
    auto count = [this] {
        int found = 0;
        // The list holds Renderable pointers, so the manager is cast to that base before
        // comparing. Counting the matches, instead of stopping at the first, exposes a double
        // registration.
        for (const auto& entry : GetCameraManager().GetRenderables())
            if (entry.second == static_cast<Renderable*>(m_Manager))
            {
                EXPECT_EQ(entry.first, 3000);
                ++found;
            }
        return found;
    };
    // Creating the manager has already registered it. PostLoad must then leave one entry, or the
    // halos would be drawn twice a frame.
    EXPECT_EQ(count(), 1);
    m_Manager->PostLoad(0);
    EXPECT_EQ(count(), 1);
    DeleteObject(m_Manager);
    const Renderable* gone = m_Manager;
    m_Manager = nullptr;
    // The queue stores plain pointers, so an entry left behind after the delete would be called on
    // a dead object.
    for (const auto& entry : GetCameraManager().GetRenderables())
        EXPECT_NE(entry.second, gone);
}
} // namespace

namespace
{
TEST_F(HaloTest, TheQueueCallbackDrawsForTheCurrentCameraWithItsCullingMask)
{
    MakeNamedShader(effectstest::PassShader("Hidden/Internal-Halo"));
    AddHaloAt(0.0f, -5.0f, 1.0f, 2);
    CameraCullingResults results;
    Renderable& renderable = *m_Manager;
    renderable.RenderRenderable(results); // no current camera
    EXPECT_EQ(m_Device->CountCalls("DynamicVBO.GetChunk"), 0u);

    // The camera has to be current, but the mask and the replacement shader are taken from the
    // culling results passed in, which is why the cases change just those.
    MakeCurrentCamera();
    struct Case
    {
        UInt32 mask;
        bool replacement;
        UInt32 vertices;
    } cases[] = {{2, false, 21}, {1, false, 0}, {2, true, 0}};
    Shader* replacement = MakeNamedShader(effectstest::PassShader("Test/Replacement"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        m_Device->ClearCalls();
        // A case that draws nothing may leave this count untouched, and without the reset it would
        // still read 21 from the first case.
        m_Device->GetRecordingDynamicVBO().releasedVertices = 0;
        results.parameters.cullingMask = c.mask;
        results.replacementShader = c.replacement ? replacement : nullptr;
        renderable.RenderRenderable(results);
        EXPECT_EQ(m_Device->GetRecordingDynamicVBO().releasedVertices, c.vertices);
    }
    results.replacementShader = nullptr;
}
} // namespace

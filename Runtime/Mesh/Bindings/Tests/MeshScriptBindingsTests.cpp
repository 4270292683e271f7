// The mesh bindings from managed code: the rows they register, the read
// guard's messages and empty results, what works on unreadable meshes, the
// channel getters, the index calls (SetIndices' argument order, set_triangles
// leaving one sub-mesh, GetTopology(-1)), the sub-mesh count and blend-shape
// refusals, script-made meshes and the device-state reset keeping matrices.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Bindings/MeshScriptBindings.h"
#include "Runtime/Mesh/Bindings/ResetGfxStateKeepingMatrices.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshCalls.h"
#include "ScriptApi/Rendering/MeshFilterCalls.h"
#include "ScriptApi/Rendering/RendererCalls.h"
#include "ScriptApi/Rendering/SkinnedMeshRendererCalls.h"

namespace EC = VelmoEngine::EngineCall;
using managed::Ref;
using ScriptMesh = VelmoEngine::Mesh;
using ScriptTopology = VelmoEngine::MeshTopology;

namespace meshscriptbindingstests
{
// The constructor does the work: it puts the mesh classes into the shared test declarations during
// static initialisation, before a fixture's SetUp runs.
struct MeshClassesForScripts
{
    MeshClassesForScripts() { scenetest::TestClassDeclarations().emplace(kMeshClassID, &DeclareMeshClasses); }
};
// Never read; it exists so that its constructor runs.
MeshClassesForScripts s_MeshClasses;

// The raised exception's class and message; empty when nothing was raised.
std::pair<std::string, std::string> Raised(const std::function<void()>& call)
{
    // Only managed exceptions are turned into a result. Any other C++ exception passes through and
    // fails the test.
    try
    {
        call();
    }
    catch (const managed::ThrownException& thrown)
    {
        return {std::string(thrown.GetException()->GetClass()->GetName()), thrown.GetException()->GetMessageUtf8()};
    }
    // Two empty strings, so a comparison with an expected class name fails when the call did not
    // raise.
    return {};
}

template<class T>
Ref<managed::Array<T>> ArrayOf(std::initializer_list<T> items)
{
    return managed::Array<T>::Create(items);
}

// Copies the elements into a vector so that a test can compare, and on failure print, the whole
// list at once. The array must not be null.
std::vector<int32_t> Ints(const Ref<managed::Array<int32_t>>& array)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < array->GetLength(); ++i)
        out.push_back(static_cast<const int32_t*>(array->GetData())[i]);
    return out;
}

// Runs each test with a started scripting runtime, the mesh calls registered and a recording
// device. The device is a member, so it is there before SetUp and goes only after TearDown, when
// the meshes made by the test have already been deleted.
class MeshScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the calls can be registered only once the scripting runtime
        // has started.
        MonoTest::SetUp();
        RegisterMeshScriptBindings();
    }
    void TearDown() override
    {
        // The last object made is deleted first, and all of them before the base tears down what
        // they were created under.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteObject(*it);
        MonoTest::TearDown();
    }

    // A script-made mesh (the test deletes it) with four vertices and the
    // quad's two triangles.
    Ref<ScriptMesh> MakeQuad()
    {
        Ref<ScriptMesh> mesh = ScriptMesh::Create();
        // Not an ASSERT, which GoogleTest allows only in functions returning void. The null test
        // below therefore guards the recording by hand.
        EXPECT_NE(mesh->m_CachedPtr, nullptr);
        if (mesh->m_CachedPtr != nullptr)
            m_Made.push_back(static_cast<Object*>(mesh->m_CachedPtr));
        using V3 = VelmoEngine::Vector3;
        // The vertices go in before the triangles that index them. They form a unit square in the
        // z = 0 plane, which is where the 0.5 centres and extents expected by the tests come from.
        mesh->set_vertices(ArrayOf<V3>({V3(0, 0, 0), V3(0, 1, 0), V3(1, 1, 0), V3(1, 0, 0)}));
        // Two triangles sharing the diagonal from 0 to 2: six indices in a single sub-mesh.
        mesh->set_triangles(ArrayOf<int32_t>({0, 1, 2, 0, 2, 3}));
        return mesh;
    }
    // For twins that have a native mesh, such as those from MakeQuad; the pointer is dereferenced
    // at once.
    static Mesh& NativeOf(const Ref<ScriptMesh>& twin) { return *static_cast<Mesh*>(twin->m_CachedPtr); }

    ScopedRecordingGfxDevice m_Device;
    // The native objects this test must delete, in the order they were made.
    std::vector<Object*> m_Made;
};

TEST_F(MeshScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    // The table sizes are fixed here on purpose, so adding or removing a call means changing the
    // matching number.
    EXPECT_EQ(std::size(EC::kMeshCalls), 45u);
    EXPECT_EQ(std::size(EC::kMeshFilterCalls), 4u);
    EXPECT_EQ(std::size(EC::kRendererCalls), 8u);
    EXPECT_EQ(std::size(EC::kSkinnedMeshRendererCalls), 15u);
    // Two spot checks that also pin the order of the tables, since they name a row by its
    // position.
    EXPECT_STREQ(EC::kMeshCalls[4].name, "VelmoEngine.Mesh::get_vertices");
    EXPECT_STREQ(EC::kSkinnedMeshRendererCalls[10].name, "VelmoEngine.SkinnedMeshRenderer::INTERNAL_get_localBounds");
    for (std::span<const EC::CallRow> table : {std::span<const EC::CallRow>(EC::kMeshCalls),
                                               std::span<const EC::CallRow>(EC::kMeshFilterCalls),
                                               std::span<const EC::CallRow>(EC::kRendererCalls),
                                               std::span<const EC::CallRow>(EC::kSkinnedMeshRendererCalls)})
        for (const EC::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            // Null means that nothing is registered under this name. The check is fatal because
            // the next line dereferences the pointer.
            ASSERT_NE(signature, nullptr);
            // Compares the type_info objects and not their addresses, as one type may have more
            // than one such object.
            EXPECT_TRUE(*signature == *row.signature);
        }
}

TEST_F(MeshScriptBindingsTest, ScriptMadeMeshesAreReadableAndTakeChannelsAndTriangles)
{
    Ref<ScriptMesh> mesh = MakeQuad();
    Mesh& native = NativeOf(mesh);
    EXPECT_EQ(native.GetVertexCount(), 4);
    EXPECT_TRUE(mesh->get_isReadable());
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    EXPECT_EQ(mesh->get_vertices()->GetLength(), 4);
    EXPECT_EQ(Ints(mesh->get_triangles()), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    const VelmoEngine::Bounds bounds = mesh->get_bounds();
    // The square runs from 0 to 1, so its centre is 0.5 and its extent, half the size, is 0.5 as
    // well.
    EXPECT_FLOAT_EQ(bounds.center.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds.extents.y, 0.5f);
    // A channel the mesh lacks reads as an empty array, not as zeros.
    EXPECT_EQ(mesh->get_normals()->GetLength(), 0);
    EXPECT_EQ(mesh->get_colors()->GetLength(), 0);
    mesh->RecalculateNormals();
    auto normals = mesh->get_normals();
    ASSERT_EQ(normals->GetLength(), 4);
    // A flat quad in the z = 0 plane has normals along z. The sign depends on the winding, so only
    // the length along z is compared.
    EXPECT_FLOAT_EQ(std::fabs(static_cast<const VelmoEngine::Vector3*>(normals->GetData())[0].z), 1.0f);
    using V2 = VelmoEngine::Vector2;
    // Written as uv2 and read back as uv1: both names reach the same channel. Reading the last
    // element shows that the whole array went through.
    mesh->set_uv2(ArrayOf<V2>({V2(1, 2), V2(3, 4), V2(5, 6), V2(7, 8)}));
    EXPECT_EQ(static_cast<const V2*>(mesh->get_uv1()->GetData())[3].y, 8.0f);
    mesh->Optimize(); // no effect
    EXPECT_EQ(native.GetVertexCount(), 4);
}

TEST_F(MeshScriptBindingsTest, UnreadableMeshesRefuseTheGuardedCallsWithTheirMessages)
{
    Ref<ScriptMesh> mesh = MakeQuad();
    Mesh& native = NativeOf(mesh);
    native.SetName("Locked");
    // Locked only after MakeQuad has filled the mesh, because the setters it uses are refused from
    // here on.
    native.SetIsReadable(false);
    EXPECT_FALSE(mesh->get_isReadable());
    EXPECT_EQ(mesh->get_canAccess(), mesh->get_isReadable());
    // The index setters get a real array, so the one message they log cannot be about a missing
    // array.
    auto ints = ArrayOf<int32_t>({0, 1, 2});
    struct Case
    {
        const char* message;
        std::function<int()> call; // the length of an array result, else -1
    };
    // The wording differs by kind: properties say "access" with the channel's name, methods say
    // "call" with their own name. Some names are shared: uv1 is reported as uv2, and both colour
    // forms as colors.
    const Case cases[] = {
        {"Not allowed to access vertices on mesh 'Locked'", [&] { return mesh->get_vertices()->GetLength(); }},
        {"Not allowed to access vertices on mesh 'Locked'", [&] { mesh->set_vertices(nullptr); return -1; }},
        {"Not allowed to access normals on mesh 'Locked'", [&] { return mesh->get_normals()->GetLength(); }},
        {"Not allowed to access normals on mesh 'Locked'", [&] { mesh->set_normals(nullptr); return -1; }},
        {"Not allowed to access tangents on mesh 'Locked'", [&] { return mesh->get_tangents()->GetLength(); }},
        {"Not allowed to access tangents on mesh 'Locked'", [&] { mesh->set_tangents(nullptr); return -1; }},
        {"Not allowed to access uv on mesh 'Locked'", [&] { return mesh->get_uv()->GetLength(); }},
        {"Not allowed to access uv on mesh 'Locked'", [&] { mesh->set_uv(nullptr); return -1; }},
        {"Not allowed to access uv2 on mesh 'Locked'", [&] { return mesh->get_uv2()->GetLength(); }},
        {"Not allowed to access uv2 on mesh 'Locked'", [&] { mesh->set_uv2(nullptr); return -1; }},
        {"Not allowed to access uv2 on mesh 'Locked'", [&] { return mesh->get_uv1()->GetLength(); }},
        {"Not allowed to access colors on mesh 'Locked'", [&] { return mesh->get_colors()->GetLength(); }},
        {"Not allowed to access colors on mesh 'Locked'", [&] { mesh->set_colors(nullptr); return -1; }},
        {"Not allowed to access colors on mesh 'Locked'", [&] { return mesh->get_colors32()->GetLength(); }},
        {"Not allowed to access colors on mesh 'Locked'", [&] { mesh->set_colors32(nullptr); return -1; }},
        {"Not allowed to access triangles on mesh 'Locked'", [&] { return mesh->get_triangles()->GetLength(); }},
        {"Not allowed to access triangles on mesh 'Locked'", [&] { mesh->set_triangles(ints); return -1; }},
        {"Not allowed to call RecalculateBounds() on mesh 'Locked'", [&] { mesh->RecalculateBounds(); return -1; }},
        {"Not allowed to call RecalculateNormals() on mesh 'Locked'", [&] { mesh->RecalculateNormals(); return -1; }},
        {"Not allowed to call GetTriangles() on mesh 'Locked'", [&] { return mesh->GetTriangles(0)->GetLength(); }},
        {"Not allowed to call SetTriangles() on mesh 'Locked'", [&] { mesh->SetTriangles(ints, 0); return -1; }},
        {"Not allowed to call GetIndices() on mesh 'Locked'", [&] { return mesh->GetIndices(0)->GetLength(); }},
        {"Not allowed to call SetIndices() on mesh 'Locked'",
         [&] { mesh->SetIndices(ints, ScriptTopology::Points, 0); return -1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new capture for each case, so the count below covers that one call.
        LogCapture log;
        const int length = c.call();
        // Setters give -1 and refused getters 0, an empty array and not null. A positive length
        // would mean that mesh data came through.
        EXPECT_TRUE(length == -1 || length == 0);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    }
    // None of the refused setters, those given null included, changed the mesh: four vertices and
    // six indices remain.
    EXPECT_EQ(native.GetVertexCount(), 4);
    EXPECT_EQ(native.GetTriangles().size(), 6u);

    // Counts, bounds, strips, skin data and the silent calls work without a message.
    LogCapture log;
    // From here to the end of the test one capture covers all the calls, so a single message from
    // any of them fails the last check.
    EXPECT_EQ(mesh->get_vertexCount(), 4);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(mesh->get_bounds().extents.x, 0.5f);
    // A strip needs two more indices than it has triangles, so two triangles take at least four.
    EXPECT_EQ(mesh->GetTriangleStrip(0)->GetLength() >= 4, true);
    EXPECT_EQ(mesh->get_boneWeights()->GetLength(), 0);
    EXPECT_EQ(mesh->get_bindposes()->GetLength(), 0);
    EXPECT_EQ(mesh->get_blendShapeCount(), 0);
    mesh->MarkDynamic();
    mesh->UploadMeshData(false);
    // MarkDynamic has not made the locked mesh dynamic, and it gave no message about it.
    EXPECT_FALSE(native.IsDynamic());
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

TEST_F(MeshScriptBindingsTest, ColourGettersConvertFromTheStoredFormat)
{
    Ref<ScriptMesh> mesh = MakeQuad();
    using C32 = VelmoEngine::Color32;
    using C = VelmoEngine::Color;
    // Bytes are divided by 255 when read as floats: 255 gives 1.0 and 51 gives 0.2.
    mesh->set_colors32(ArrayOf<C32>({C32(255, 0, 51, 255), C32(0, 0, 0, 0), C32(0, 0, 0, 0), C32(0, 0, 0, 0)}));
    auto floats = mesh->get_colors();
    ASSERT_EQ(floats->GetLength(), 4);
    // Refers into the managed array's own storage, so the array must stay referenced while it is
    // used.
    const C& first = static_cast<const C*>(floats->GetData())[0];
    EXPECT_FLOAT_EQ(first.r, 1.0f);
    EXPECT_FLOAT_EQ(first.b, 0.2f);
    mesh->set_colors(ArrayOf<C>({C(0, 1, 0, 0.5f), C(0, 0, 0, 0), C(0, 0, 0, 0), C(0, 0, 0, 0)}));
    auto bytes = mesh->get_colors32();
    ASSERT_EQ(bytes->GetLength(), 4);
    const C32& packed = static_cast<const C32*>(bytes->GetData())[0];
    EXPECT_EQ(int(packed.g), 255);
    // 0.5 times 255 is 127.5, which rounds up to 128; cutting off the fraction would give 127.
    EXPECT_EQ(int(packed.a), 128);
}

TEST_F(MeshScriptBindingsTest, IndexCallsKeepTheirSubMeshAndTopology)
{
    Ref<ScriptMesh> mesh = MakeQuad();
    Mesh& native = NativeOf(mesh);
    // Three sub-meshes, so that index 2 used below is the last valid one and 3 the first invalid
    // one.
    mesh->set_subMeshCount(3);
    // Managed order (indices, topology, sub-mesh).
    mesh->SetIndices(ArrayOf<int32_t>({0, 1, 1, 2}), ScriptTopology::Lines, 2);
    // 3 is the native topology number that the script's Lines arrives as.
    EXPECT_EQ(native.GetSubMesh(2).topology, 3);
    EXPECT_EQ(native.GetSubMesh(2).indexCount, 4u);
    EXPECT_EQ(mesh->GetTopology(2), ScriptTopology::Lines);
    EXPECT_EQ(Ints(mesh->GetIndices(2)), (std::vector<int32_t>{0, 1, 1, 2}));
    {
        LogCapture log;
        // One below the range, one just past the three sub-meshes, and the largest int. Each falls
        // back to Triangles and logs one message, hence three entries.
        for (int32_t index : {-1, 3, 0x7FFFFFFF})
            EXPECT_EQ(mesh->GetTopology(index), ScriptTopology::Triangles) << index;
        ASSERT_EQ(log.Count(), 3u);
        EXPECT_EQ(log.Entries()[0].message, "Failed getting topology. Submesh index is out of bounds.");
    }
    {
        LogCapture log;
        mesh->set_subMeshCount(-1);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "subMeshCount can't be set to negative value");
        // The negative count was refused as a whole, so the three sub-meshes are still there.
        EXPECT_EQ(mesh->get_subMeshCount(), 3);
    }
    // Sets the triangles of the whole mesh, so the three sub-meshes, the lines in the last one
    // included, give way to a single one.
    mesh->set_triangles(ArrayOf<int32_t>({0, 2, 3}));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(Ints(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 2, 3}));

    // A strip in, its triangles stored; the strip back covers the same triangles.
    mesh->SetTriangleStrip(ArrayOf<int32_t>({0, 1, 3, 2}), 0);
    // Odd strip positions swap their first two corners.
    EXPECT_EQ(Ints(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 3, 3, 1, 2}));
    // The strip {0, 1, 3, 2} holds the corners 0, 1, 3 and then 1, 3, 2, the second stored as 3,
    // 1, 2. The two triangles share the edge between 1 and 3, so they join again into four indices
    // instead of six.
    EXPECT_EQ(Ints(mesh->GetTriangleStrip(0)).size(), 4u);
}

TEST_F(MeshScriptBindingsTest, SkinDataAndBlendShapesGoThroughAsRecords)
{
    Ref<ScriptMesh> mesh = MakeQuad();
    Mesh& native = NativeOf(mesh);
    VelmoEngine::BoneWeight weight;
    weight.m_Weight0 = 1.0f;
    weight.m_BoneIndex0 = 1;
    // One record for each of the quad's four vertices.
    mesh->set_boneWeights(ArrayOf<VelmoEngine::BoneWeight>({weight, weight, weight, weight}));
    ASSERT_EQ(native.GetBoneWeights().size(), 4u);
    // Element 2 is read, not element 0, so a wrong record size would show as well as a wrong field
    // order.
    EXPECT_EQ(native.GetBoneWeights()[2].boneIndex[0], 1);
    EXPECT_EQ(mesh->get_boneWeights()->GetLength(), 4);
    VelmoEngine::Matrix4x4 pose;
    // Row 0, column 3 on the script side must be Get(0, 3) on the native side. A transposed copy
    // would put the 5 at (3, 0).
    pose.m03 = 5.0f;
    mesh->set_bindposes(ArrayOf<VelmoEngine::Matrix4x4>({pose, pose}));
    ASSERT_EQ(native.GetBindposeCount(), 2);
    EXPECT_EQ(native.GetBindposes()[1].Get(0, 3), 5.0f);

    MeshBlendShapeChannel channel;
    channel.name = "Smile";
    // The shape is added on the native mesh; the script calls below only read it.
    native.GetBlendShapeDataForWrite().channels.push_back(channel);
    EXPECT_EQ(mesh->get_blendShapeCount(), 1);
    EXPECT_EQ(mesh->GetBlendShapeName(0)->ToUtf8(), "Smile");
    EXPECT_EQ(mesh->GetBlendShapeIndex(managed::String::FromUtf8("Smile")), 0);
    // An unknown name is an ordinary answer of -1, while an index out of range, tested next,
    // raises.
    EXPECT_EQ(mesh->GetBlendShapeIndex(managed::String::FromUtf8("Frown")), -1);
    for (int32_t index : {-1, 1})
        EXPECT_EQ(Raised([&] { mesh->GetBlendShapeName(index); }),
                  (std::pair<std::string, std::string>{"ArgumentException", "Blend shape data index out of range."}));
}

TEST_F(MeshScriptBindingsTest, ClearKeepsOrDropsTheLayoutAndAGoneMeshRaises)
{
    Ref<ScriptMesh> mesh = MakeQuad();
    Mesh& native = NativeOf(mesh);
    // Without an argument the vertices go but the layout stays: the vertex channel is still there
    // with a count of 0, and so is one sub-mesh.
    mesh->Clear();
    EXPECT_EQ(native.GetVertexCount(), 0);
    EXPECT_TRUE(native.HasChannel(kMeshChannelVertex));
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    Ref<ScriptMesh> other = MakeQuad();
    // With false the layout goes too, so the mesh no longer has a vertex channel.
    other->Clear(false);
    EXPECT_FALSE(NativeOf(other).HasChannel(kMeshChannelVertex));

    // Created without a native mesh behind it, unlike the result of ScriptMesh::Create, so the
    // call finds nothing to work on and raises.
    Ref<ScriptMesh> unbound = managed::New<ScriptMesh>();
    EXPECT_EQ(Raised([&] { unbound->get_vertexCount(); }).first, "NullReferenceException");
}

TEST_F(MeshScriptBindingsTest, TheResetRestoresViewWorldAndProjection)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view, world, projection;
    // Each matrix then gets its own value in its own cell, so matrices that were mixed up while
    // being restored would show.
    view.SetIdentity();
    world.SetIdentity();
    projection.SetIdentity();
    view.Get(0, 3) = 1.0f;
    world.Get(1, 3) = 2.0f;
    projection.Get(2, 2) = -3.0f;
    // The view is set before the world because setting it resets the world matrix.
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(world.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
    // Drops the three calls just made, so the recorded names are those of the reset alone.
    m_Device->ClearCalls();
    ResetGfxStateKeepingMatrices();
    // The state forgotten first, then the matrices set back: the view (which resets the world) first.
    EXPECT_EQ(m_Device->GetCallNames(), "InvalidateState|SetViewMatrix|SetWorldMatrix|SetProjectionMatrix");
    LogCapture log;
    for (int i = 0; i < 20; ++i) // more than the stacks hold: each reset pops what it pushed
        ResetGfxStateKeepingMatrices();
    EXPECT_EQ(log.Count(), 0u) << log.Console();
    // The matrices are stored column by column, so the cell (row, column) is element column * 4 +
    // row: (0, 3) is 12, (1, 3) is 13 and (2, 2) is 10.
    EXPECT_EQ(device.GetViewMatrix()[12], 1.0f);
    EXPECT_EQ(device.GetWorldMatrix()[13], 2.0f);
    EXPECT_EQ(device.GetProjectionMatrix()[10], -3.0f);
}
} // namespace meshscriptbindingstests

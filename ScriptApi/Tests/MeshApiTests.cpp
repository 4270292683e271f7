// The mesh, mesh filter and renderer classes' managed code against fake engine calls: the constructors, the
// overload defaults (Clear keeps the layout, CombineMeshes merges and applies matrices), the older uv name, the
// managed argument order of SetIndices, records by pointer, the property kept for old scripts, and what the image
// declares.
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshCalls.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshFilterCalls.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Rendering/RendererCalls.h"
#include "ScriptApi/Rendering/SkinnedMeshRenderer.h"
#include "ScriptApi/Rendering/SkinnedMeshRendererCalls.h"
#include "ScriptApi/Rendering/SpriteRenderer.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using managed::Ref;
namespace ec = VelmoEngine::EngineCall;

namespace mesh_api_tests {

// The log that the fakes append to in call order. The tests compare the whole vector, so a
// missing, extra or reordered engine call fails them as surely as a wrong argument does. The
// lambdas capture nothing, which is why the log lives at namespace scope and not in the fixture.
std::vector<std::string> s_Calls;
// The array that the fake uv2 getter hands out and the fake setter compares by address, so a test
// can tell the same array from a copy.
Ref<managed::Array<Vector2>> s_Uv2;

// Sets up the image, an empty log, a fresh uv array and the fakes before each test. The fakes stay
// registered after the test; only the array is let go.
class MeshApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        s_Calls.clear();
        s_Uv2 = managed::Array<Vector2>::Create(2);
        // Notes only that a handle came in. It binds no native object to the handle, so a mesh
        // made here stays unbound for the whole test.
        ec::RegisterEngineCall(ec::Mesh_Internal_Create, [](managed::Object* self) {
            s_Calls.push_back(std::string("create ") + (self ? "self" : "null"));
        });
        ec::RegisterEngineCall(ec::Mesh_Clear, [](managed::Object*, bool keep) {
            s_Calls.push_back(std::string("clear ") + (keep ? "keep" : "drop"));
        });
        ec::RegisterEngineCall(ec::Mesh_CombineMeshes, [](managed::Object*, managed::Object* combine, bool merge,
                                                          bool matrices) {
            s_Calls.push_back(std::string("combine ") + (combine ? "set " : "null ") + (merge ? "merge " : "keep ") +
                              (matrices ? "matrices" : "plain"));
        });
        ec::RegisterEngineCall(ec::Mesh_get_uv2, [](managed::Object*) {
            s_Calls.push_back("get uv2");
            return s_Uv2;
        });
        ec::RegisterEngineCall(ec::Mesh_set_uv2, [](managed::Object*, managed::Object* value) {
            s_Calls.push_back(std::string("set uv2 ") + (value == s_Uv2.Get() ? "same" : "other"));
        });
        ec::RegisterEngineCall(ec::Mesh_SetIndices, [](managed::Object*, managed::Object*, int32_t topology,
                                                       int32_t submesh) {
            s_Calls.push_back("indices topology " + std::to_string(topology) + " submesh " + std::to_string(submesh));
        });
        // Answers 3 whatever the submesh, which the managed side has to turn into
        // MeshTopology::Lines.
        ec::RegisterEngineCall(ec::Mesh_GetTopology, [](managed::Object*, int32_t submesh) {
            s_Calls.push_back("topology " + std::to_string(submesh));
            return int32_t(3);
        });
        // Fills the caller's record with six different numbers, so a swapped field or axis shows.
        // It logs nothing, so reading the bounds leaves no entry in the expected calls.
        ec::RegisterEngineCall(ec::Mesh_INTERNAL_get_bounds, [](managed::Object*, Bounds* value) {
            value->center = Vector3(1, 2, 3);
            value->extents = Vector3(4, 5, 6);
        });
        // Takes one component from each half of the record: with center (1, 2, 3) and extents (4,
        // 5, 6) the entry is "bounds 2 6". The casts to int keep decimals out of the text.
        ec::RegisterEngineCall(ec::Mesh_INTERNAL_set_bounds, [](managed::Object*, const Bounds* value) {
            s_Calls.push_back("bounds " + std::to_string(int(value->center.y)) + " " +
                              std::to_string(int(value->extents.z)));
        });
        // Writes the extents alone and leaves the center as the caller passed it, so tests should
        // read only the extents from this getter.
        ec::RegisterEngineCall(ec::SkinnedMeshRenderer_INTERNAL_get_localBounds, [](managed::Object*, Bounds* value) {
            value->extents = Vector3(7, 8, 9);
        });
        ec::RegisterEngineCall(ec::SkinnedMeshRenderer_INTERNAL_set_localBounds,
                               [](managed::Object*, const Bounds* value) {
                                   s_Calls.push_back("local bounds " + std::to_string(int(value->extents.x)));
                               });
        ec::RegisterEngineCall(ec::SkinnedMeshRenderer_set_quality, [](managed::Object*, int32_t quality) {
            s_Calls.push_back("quality " + std::to_string(quality));
        });
        ec::RegisterEngineCall(ec::Renderer_set_sharedMaterials, [](managed::Object*, managed::Object* materials) {
            s_Calls.push_back(std::string("materials ") + (materials ? "set" : "null"));
        });
    }
    // Releases the array while the test is ending; a static reference would otherwise hold the
    // managed object until the next SetUp or the end of the process.
    void TearDown() override { s_Uv2 = nullptr; }
};

// Create runs the constructor, which makes the engine call with the new handle itself. The tests
// below use managed::New instead, and their logs show no "create" entry, so New alone does not
// reach the engine.
TEST_F(MeshApiTest, TheConstructorCreatesTheEngineMeshForTheNewHandle)
{
    Ref<Mesh> mesh = Mesh::Create();
    ASSERT_NE(mesh.Get(), nullptr);  // unbound in the fake, so it compares as null
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"create self"}));
}

// Each shorter overload must fill in true for what the caller left out. CombineMeshes(combine,
// false) is logged as "keep matrices": the given false goes to merge and the missing matrices flag
// becomes true, so the two flags cannot be mixed up unnoticed.
TEST_F(MeshApiTest, OverloadsPassTheirDefaults)
{
    Ref<Mesh> mesh = managed::New<Mesh>();
    auto combine = managed::Array<CombineInstance>::Create(1);
    mesh->Clear();
    mesh->Clear(false);
    mesh->CombineMeshes(combine);
    mesh->CombineMeshes(combine, false);
    mesh->CombineMeshes(combine, false, false);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"clear keep", "clear drop", "combine set merge matrices",
                                                 "combine set keep matrices", "combine set keep plain"}));
}

// Both uv1 accessors have to end in the uv2 engine calls. The getter must return the very array of
// the fake, and the setter must pass that same address on, hence "same" in the log.
TEST_F(MeshApiTest, TheOlderUvNameIsTheSecondSet)
{
    Ref<Mesh> mesh = managed::New<Mesh>();
    EXPECT_EQ(mesh->get_uv1().Get(), s_Uv2.Get());
    mesh->set_uv1(s_Uv2);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"get uv2", "set uv2 same"}));
}

TEST_F(MeshApiTest, SetIndicesPassesTopologyThenSubMeshAndGetTopologyAnswersTheEnum)
{
    Ref<Mesh> mesh = managed::New<Mesh>();
    // Topology and submesh both reach the engine as int32_t, so swapping them would still compile.
    // The different values 3 (Lines) and 2 expose a swap. The index array may be empty because the
    // fake ignores it.
    mesh->SetIndices(managed::Array<int32_t>::Create(0), MeshTopology::Lines, 2);
    // The submesh -1 is out of range on purpose: the managed method does no range check and hands
    // it to the engine as it is.
    EXPECT_EQ(mesh->GetTopology(-1), MeshTopology::Lines);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"indices topology 3 submesh 2", "topology -1"}));
}

TEST_F(MeshApiTest, BoundsTravelThroughPointers)
{
    Ref<Mesh> mesh = managed::New<Mesh>();
    // The result is a copy filled through the pointer. Passing it back to set_bounds makes the
    // full trip, so a field lost on either way would change the "bounds 2 6" entry.
    const Bounds bounds = mesh->get_bounds();
    EXPECT_EQ(bounds.center.z, 3.0f);
    EXPECT_EQ(bounds.extents.x, 4.0f);
    mesh->set_bounds(bounds);
    Ref<SkinnedMeshRenderer> skinned = managed::New<SkinnedMeshRenderer>();
    EXPECT_EQ(skinned->get_localBounds().extents.y, 8.0f);
    // The inner getter fills a new record with extents (7, 8, 9), and the setter logs the x of it,
    // giving "local bounds 7". Neither of the two reads is logged.
    skinned->set_localBounds(skinned->get_localBounds());
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"bounds 2 6", "local bounds 7"}));
}

// The setter ignores its value and the getter answers true even after false was set. The log
// starts at "quality 2", which shows that the constructor and both skinNormals accessors stay away
// from these engine calls.
TEST_F(MeshApiTest, SkinnedRendererKeepsTheOldSkinNormalsPropertyWithoutEngineCalls)
{
    Ref<SkinnedMeshRenderer> skinned = managed::New<SkinnedMeshRenderer>();
    skinned->Ctor();
    skinned->set_skinNormals(false);
    EXPECT_TRUE(skinned->get_skinNormals());
    skinned->set_quality(SkinQuality::Bone2);
    Ref<Renderer> renderer = skinned;
    // Called through the base class reference. A null array is passed on to the engine instead of
    // raising an exception on the managed side.
    renderer->set_sharedMaterials(nullptr);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"quality 2", "materials null"}));
}

TEST_F(MeshApiTest, TheImageDeclaresTheClassesWithTheirParentsAndMembers)
{
    const managed::Image* image = managed::Image::Find(kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    auto find = [image](const char* name) { return image->FindClass("VelmoEngine", name); };
    const managed::Class* renderer = find("Renderer");
    ASSERT_NE(renderer, nullptr);
    // Classes are compared by address, so the parent must be the one class object that the image
    // itself returns for that name.
    EXPECT_EQ(renderer->GetParent(), find("Component"));
    EXPECT_EQ(find("Mesh")->GetParent(), find("Object"));
    EXPECT_EQ(find("MeshFilter")->GetParent(), find("Component"));
    for (const char* child : {"MeshRenderer", "SkinnedMeshRenderer", "SpriteRenderer"})
    {
        // Stops the test before the next line would call GetParent on a class that was not found.
        ASSERT_NE(find(child), nullptr) << child;
        EXPECT_EQ(find(child)->GetParent(), renderer) << child;
    }
    EXPECT_EQ(managed::ClassOf<MeshRenderer>(), find("MeshRenderer"));
    struct Member
    {
        const char* klass;
        const char* name;
        // FindMethod looks up by name and parameter count, so overloads need an entry each: Clear
        // appears with 0 and with 1.
        int parameters;
        // With false the method must be absent. Renderer.get_sharedMaterials is the one such
        // entry, while its setter and get_materials are declared.
        bool declared;
    };
    for (const Member& m :
         {Member{"Mesh", ".ctor", 0, true}, Member{"Mesh", "Clear", 0, true}, Member{"Mesh", "Clear", 1, true},
          Member{"Mesh", "get_uv1", 0, true}, Member{"Mesh", "set_uv2", 1, true}, Member{"Mesh", "SetIndices", 3, true},
          Member{"Mesh", "CombineMeshes", 1, true}, Member{"Mesh", "CombineMeshes", 3, true},
          Member{"Mesh", "get_blendShapeCount", 0, true}, Member{"Mesh", "get_bounds", 0, true},
          Member{"MeshFilter", "get_sharedMesh", 0, true}, Member{"Renderer", "set_sharedMaterials", 1, true},
          Member{"Renderer", "get_sharedMaterials", 0, false}, Member{"Renderer", "get_materials", 0, true},
          Member{"SkinnedMeshRenderer", "get_skinNormals", 0, true}, Member{"SkinnedMeshRenderer", "BakeMesh", 1, true},
          Member{"SkinnedMeshRenderer", "get_localBounds", 0, true}, Member{"MeshRenderer", ".ctor", 0, true},
          Member{"SpriteRenderer", ".ctor", 0, true}})
        EXPECT_EQ(find(m.klass)->FindMethod(m.name, m.parameters) != nullptr, m.declared) << m.klass << "." << m.name;
}

// Needs no fixture, since it only reads the static tables and calls nothing through them.
TEST(MeshApiRows, EveryRowIsLeftToTheMeshModule)
{
    size_t rows = 0;
    // The tables are arrays of different lengths, so each is wrapped in a span to give the list a
    // single element type.
    for (std::span<const ec::CallRow> table : {std::span<const ec::CallRow>(ec::kMeshCalls),
                                               std::span<const ec::CallRow>(ec::kMeshFilterCalls),
                                               std::span<const ec::CallRow>(ec::kRendererCalls),
                                               std::span<const ec::CallRow>(ec::kSkinnedMeshRendererCalls)})
        for (const ec::CallRow& row : table)
        {
            EXPECT_TRUE(row.boundLater) << row.name;
            ++rows;
        }
    EXPECT_EQ(std::size(ec::kMeshCalls), 45u);
    // The sum is 72 rows, one term for each table in the order of the loop. Adding or removing a
    // row in any of the four tables means changing its number here.
    EXPECT_EQ(rows, 45u + 4u + 8u + 15u);
}

} // namespace mesh_api_tests

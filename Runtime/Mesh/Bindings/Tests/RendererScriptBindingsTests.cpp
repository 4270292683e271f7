// The renderer and mesh filter bindings from managed code: the material
// setters (slot 0 replaced, the list kept or made one long, a non-material
// element emptying its slot, a null array raising), the material getters,
// the mesh filter's shared and own meshes, and CombineMeshes' records.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Bindings/MeshScriptBindings.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/SpriteRenderer.h"
#include "ScriptApi/Rendering/Texture.h"

using managed::Ref;

namespace rendererscriptbindingstests
{
// Besides the mesh classes, these tests create materials and a texture, so the shader and texture
// classes are declared too. As this happens in a constructor, it is done before a test starts.
struct RendererClassesForScripts
{
    RendererClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses);
        scenetest::TestClassDeclarations().emplace(kShaderClassID, &DeclareShadersClasses);
        scenetest::TestClassDeclarations().emplace(kMeshClassID, &DeclareMeshClasses);
    }
};
RendererClassesForScripts s_RendererClasses;

using monotest::Raised;
using monotest::RaisedBy;

// Gives each test a game object with a filter and a renderer, plus three materials to tell slots
// apart. Tests reach the native side through the members and the script side through TwinOf.
class RendererScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        RegisterMeshScriptBindings();
        // The nullptr ends the list of component names.
        m_GameObject = CreateGameObject("Drawn", "MeshFilter", "MeshRenderer", nullptr);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // these pointers without checking them again.
        ASSERT_NE(m_GameObject, nullptr);
        m_Renderer = m_GameObject->QueryComponent<MeshRenderer>();
        m_Filter = m_GameObject->QueryComponent<MeshFilter>();
        ASSERT_NE(m_Renderer, nullptr);
        ASSERT_NE(m_Filter, nullptr);
        // Taken by reference to the pointer, so the loop fills the array itself.
        for (Material*& material : m_Materials)
            material = Make<Material>();
    }
    void TearDown() override
    {
        // The game object goes first, because its renderer and filter refer to the materials and
        // meshes deleted after it.
        DestroyObjectChecked(m_GameObject);
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteObject(*it);
        MonoTest::TearDown();
    }
    template<class T>
    T* Make()
    {
        // Recorded as soon as it is made, so a test that stops early still has its objects deleted
        // and must not delete them itself.
        T* object = CreateObjectFromCode<T>();
        m_Made.push_back(object);
        return object;
    }
    template<class R, class T>
    static Ref<R> TwinOf(T* object)
    {
        // Null when the twin is not of class R. The tests also compare twins by address, which
        // relies on an object giving the same twin each time.
        return Ref<R>(dynamic_cast<R*>(GetOrCreateScriptingObject(object)));
    }
    Ref<VelmoEngine::MeshRenderer> ScriptRenderer() { return TwinOf<VelmoEngine::MeshRenderer>(m_Renderer); }
    // The instance identifier in each material slot, 0 for an empty one. Comparing identifiers
    // shows exactly which material a slot refers to, without going through the getters under test.
    std::vector<int> Slots() const
    {
        std::vector<int> ids;
        for (int i = 0; i < m_Renderer->GetMaterialCount(); ++i)
            ids.push_back(m_Renderer->GetMaterial(i).GetInstanceID());
        return ids;
    }

    ScopedRecordingGfxDevice m_Device;
    GameObject* m_GameObject = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    MeshFilter* m_Filter = nullptr;
    Material* m_Materials[3] = {};
    std::vector<Object*> m_Made;
};

TEST_F(RendererScriptBindingsTest, MaterialSettersReplaceSlotZeroAndKeepOrMakeTheList)
{
    Ref<VelmoEngine::MeshRenderer> renderer = ScriptRenderer();
    Ref<VelmoEngine::Material> first = TwinOf<VelmoEngine::Material>(m_Materials[0]);
    // Starts from an empty list, the case where the getters have no slot 0 to read and must return
    // null.
    m_Renderer->SetMaterialCount(0);
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), nullptr); // no materials
    EXPECT_EQ(renderer->get_material().Get(), nullptr);
    renderer->set_material(first);
    // The setter made the empty list one long before filling slot 0.
    EXPECT_EQ(Slots(), (std::vector<int>{m_Materials[0]->GetInstanceID()}));

    m_Renderer->SetMaterialCount(3);
    for (int i = 0; i < 3; ++i)
        m_Renderer->SetMaterial(PPtr<Material>(m_Materials[i]), i);
    // With three slots the length is kept and only the first is replaced: materials {0, 1, 2}
    // become {2, 1, 2}.
    renderer->set_sharedMaterial(TwinOf<VelmoEngine::Material>(m_Materials[2]));
    EXPECT_EQ(Slots(), (std::vector<int>{m_Materials[2]->GetInstanceID(), m_Materials[1]->GetInstanceID(),
                                         m_Materials[2]->GetInstanceID()}));
    // The very same twin comes back, so the shared getter made no copy.
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), TwinOf<VelmoEngine::Material>(m_Materials[2]).Get());
    // Null empties slot 0 and does not remove it: the identifier is 0 and the list stays three
    // long.
    renderer->set_material(nullptr);
    EXPECT_EQ(Slots()[0], 0);
    EXPECT_EQ(Slots().size(), 3u);
    // One element for each slot, the empty one included.
    EXPECT_EQ(renderer->get_materials()->GetLength(), 3);
}

TEST_F(RendererScriptBindingsTest, SharedMaterialsTakeOneSlotPerElementAndRefuseANullArray)
{
    Ref<VelmoEngine::MeshRenderer> renderer = ScriptRenderer();
    Texture2D* texture = Make<Texture2D>();
    // Only element 0 is filled below; the other two stay null and must become empty slots, not
    // shorten the list.
    auto materials = VelmoEngine::Renderer::MaterialArray::Create(3);
    materials->SetObjectAt(0, TwinOf<VelmoEngine::Material>(m_Materials[1]));
    // An array of materials holding a texture (the runtime's slots take any engine object).
    auto objects = managed::Array<Ref<VelmoEngine::Object>>::Create(2);
    objects->SetObjectAt(0, TwinOf<VelmoEngine::Object>(texture));
    objects->SetObjectAt(1, TwinOf<VelmoEngine::Object>(m_Materials[0]));
    renderer->set_sharedMaterials(materials);
    EXPECT_EQ(Slots(), (std::vector<int>{m_Materials[1]->GetInstanceID(), 0, 0}));
    // Called directly because the script method takes an array of materials, and this is an array
    // of general engine objects.
    VelmoEngine::EngineCall::Renderer_set_sharedMaterials(renderer.Get(), objects.Get());
    // The list shrank from three to two with the array. The texture's slot holds 0 and not the
    // texture's identifier, while the material after it kept its place.
    EXPECT_EQ(Slots(), (std::vector<int>{0, m_Materials[0]->GetInstanceID()}));
    // A null array raises before the slot count is touched, so the two slots set above are still
    // there afterwards.
    EXPECT_EQ(RaisedBy([&] { renderer->set_sharedMaterials(nullptr); }),
              (std::pair<std::string, std::string>{"NullReferenceException", "material array is null"}));
    EXPECT_EQ(Slots().size(), 2u);
    EXPECT_TRUE(renderer->get_enabled());
    renderer->set_enabled(false);
    EXPECT_FALSE(m_Renderer->GetEnabled());
}

TEST_F(RendererScriptBindingsTest, ASpriteRenderersTwinTakesTheRendererCalls)
{
    // Not the fixture's object, so the test destroys it itself at the end.
    GameObject* sprite = CreateGameObject("Sprite", "SpriteRenderer", nullptr);
    ASSERT_NE(sprite, nullptr);
    SpriteRenderer* native = sprite->QueryComponent<SpriteRenderer>();
    ASSERT_NE(native, nullptr);
    Ref<VelmoEngine::SpriteRenderer> renderer = TwinOf<VelmoEngine::SpriteRenderer>(native);
    ASSERT_NE(renderer.Get(), nullptr);
    // The receiver is resolved as a Renderer, so the twin of a derived class works with the same
    // calls as a mesh renderer.
    renderer->set_sharedMaterial(TwinOf<VelmoEngine::Material>(m_Materials[1]));
    EXPECT_EQ(native->GetMaterial(0).GetInstanceID(), m_Materials[1]->GetInstanceID());
    renderer->set_enabled(false);
    EXPECT_FALSE(native->GetEnabled());
    DestroyObjectChecked(sprite);
}

TEST_F(RendererScriptBindingsTest, TheFilterHandsItsSharedMeshAndMakesItsOwnCopy)
{
    Mesh* mesh = Make<Mesh>();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(positions, 3);
    mesh->SetName("Shared");
    Ref<VelmoEngine::MeshFilter> filter = TwinOf<VelmoEngine::MeshFilter>(m_Filter);
    filter->set_sharedMesh(TwinOf<VelmoEngine::Mesh>(mesh));
    EXPECT_EQ(m_Filter->GetSharedMesh().GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(filter->get_sharedMesh().Get(), TwinOf<VelmoEngine::Mesh>(mesh).Get());
    // Reading mesh, unlike sharedMesh, gives the filter a copy of its own.
    Ref<VelmoEngine::Mesh> own = filter->get_mesh();
    ASSERT_NE(own.Get(), nullptr);
    Mesh* copy = static_cast<Mesh*>(own->m_CachedPtr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mesh);
    // The copy was made by the filter and not by Make, so it has to be recorded here to be deleted
    // with the rest.
    m_Made.push_back(copy);
    EXPECT_EQ(copy->GetVertexCount(), 3);
    EXPECT_EQ(filter->get_mesh().Get(), own.Get()); // the same copy on the next read
    // Null clears the filter's reference, whose identifier becomes 0; the copy itself is still
    // deleted in TearDown.
    filter->set_mesh(nullptr);
    EXPECT_EQ(m_Filter->GetSharedMesh().GetInstanceID(), 0);
}

TEST_F(RendererScriptBindingsTest, CombineMeshesResolvesEachInstancesMesh)
{
    Mesh* part = Make<Mesh>();
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    part->SetVertices(positions, 3);
    const UInt32 triangle[3] = {0, 1, 2};
    ASSERT_TRUE(part->SetIndices(triangle, 3, 0, kMeshTopologyTriangles, 0));
    Ref<VelmoEngine::Mesh> target = VelmoEngine::Mesh::Create();
    ASSERT_NE(target->m_CachedPtr, nullptr);
    m_Made.push_back(static_cast<Object*>(target->m_CachedPtr));
    auto instances = managed::Array<VelmoEngine::CombineInstance>::Create(2);
    // Points straight at the records inside the managed array, so changing an element later also
    // changes what the next CombineMeshes call gets.
    auto* elements = static_cast<VelmoEngine::CombineInstance*>(instances->GetData());
    for (int i = 0; i < 2; ++i)
    {
        // The record names its mesh by instance identifier, which the binding has to turn back
        // into a mesh.
        elements[i].m_MeshInstanceID = part->GetInstanceID();
        elements[i].m_Transform = VelmoEngine::Matrix4x4::get_identity();
        // The x translation: 0 for the first instance and 2 for the second.
        elements[i].m_Transform.m03 = float(i * 2);
    }
    target->CombineMeshes(instances);
    Mesh& combined = *static_cast<Mesh*>(target->m_CachedPtr);
    // Two instances of three vertices each, merged into one sub-mesh by default.
    EXPECT_EQ(combined.GetVertexCount(), 6);
    EXPECT_EQ(combined.GetSubMeshCount(), 1u);
    // Vertex 5 is the last corner of the second instance: its x of 1 moved by 2 gives 3.
    EXPECT_FLOAT_EQ(combined.GetVertices()[5].x, 3.0f);

    // An identifier that does not resolve reaches the combiner as a null mesh,
    // which it reports and leaves out; one sub-mesh per instance without merging.
    elements[1].m_MeshInstanceID = 987654;
    LogCapture log;
    target->CombineMeshes(instances, false, false);
    // At least one, as only the first message matters here.
    ASSERT_GE(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Combine mesh instance 1 is null.");
    // The result replaces the six vertices from before: three from the first instance and none
    // from the second, which nevertheless keeps its sub-mesh, so the count is 2.
    EXPECT_EQ(combined.GetVertexCount(), 3);
    EXPECT_EQ(combined.GetSubMeshCount(), 2u);
}
} // namespace rendererscriptbindingstests

// The skinned renderer bindings from managed code: bones in and out through
// the runtime's reference slots (a gone bone reads as null, a null array
// clears the list), the root bone, quality, the shared mesh, local bounds
// through pointers, and BakeMesh refusing a null mesh.
#include "Runtime/Mono/Tests/MonoTestSupport.h"


#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Bindings/MeshScriptBindings.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/SkinnedMeshRenderer.h"

using managed::Ref;

namespace skinnedscriptbindingstests
{
// Registration happens in the constructor of a static object, so the mesh classes are already
// declared when the first test's SetUp builds its scene.
struct SkinnedClassesForScripts
{
    SkinnedClassesForScripts() { scenetest::TestClassDeclarations().emplace(kMeshClassID, &DeclareMeshClasses); }
};
SkinnedClassesForScripts s_SkinnedClasses;

// Gives each test a game object with a skinned renderer and two separate bone objects. The tests
// drive the managed twins and check the native renderer, or the other way round.
class SkinnedScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first, because the bindings and the scene objects below are
        // built on what it prepares; TearDown undoes this in reverse.
        MonoTest::SetUp();
        RegisterMeshScriptBindings();
        m_GameObject = CreateGameObject("Skinned", "SkinnedMeshRenderer", nullptr);
        ASSERT_NE(m_GameObject, nullptr);
        m_Renderer = m_GameObject->QueryComponent<SkinnedMeshRenderer>();
        ASSERT_NE(m_Renderer, nullptr);
        for (GameObject*& bone : m_Bones)
            bone = CreateGameObject("Bone", "Transform", nullptr);
    }
    void TearDown() override
    {
        DestroyObjectChecked(m_GameObject);
        // A test that destroys a bone itself must null its slot, or the bone would be destroyed a
        // second time here.
        for (GameObject* bone : m_Bones)
            if (bone != nullptr)
                DestroyObjectChecked(bone);
        MonoTest::TearDown();
    }
    // T is deduced from the native pointer and R is named by the caller. If the managed object is
    // not an R, the dynamic_cast yields null, so a wrong pairing gives an empty reference and not
    // a mistyped one.
    template<class R, class T>
    static Ref<R> TwinOf(T* object)
    {
        return Ref<R>(dynamic_cast<R*>(GetOrCreateScriptingObject(object)));
    }
    // Dereferences the slot, so it must not be called for a bone that a test has already destroyed
    // and nulled.
    Transform* BoneTransform(int i) { return static_cast<Transform*>(m_Bones[i]->GetTransformComponent()); }

    ScopedRecordingGfxDevice m_Device;
    GameObject* m_GameObject = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    GameObject* m_Bones[2] = {};
};

TEST_F(SkinnedScriptBindingsTest, BonesGoInAndOutThroughReferenceSlots)
{
    Ref<VelmoEngine::SkinnedMeshRenderer> renderer = TwinOf<VelmoEngine::SkinnedMeshRenderer>(m_Renderer);
    // Three slots for two bones: slot 1 stays null on purpose, to show that a gap keeps its place
    // in the list and does not shift the later bones down.
    auto bones = VelmoEngine::SkinnedMeshRenderer::TransformArray::Create(3);
    bones->SetObjectAt(0, TwinOf<VelmoEngine::Transform>(BoneTransform(0)));
    bones->SetObjectAt(2, TwinOf<VelmoEngine::Transform>(BoneTransform(1)));
    renderer->set_bones(bones);
    ASSERT_EQ(m_Renderer->GetBones().size(), 3u);
    EXPECT_EQ(m_Renderer->GetBones()[0].GetInstanceID(), BoneTransform(0)->GetInstanceID());
    // Instance ID 0 stands for no object, which is how the empty slot arrives on the native side.
    EXPECT_EQ(m_Renderer->GetBones()[1].GetInstanceID(), 0);
    EXPECT_EQ(m_Renderer->GetBones()[2].GetInstanceID(), BoneTransform(1)->GetInstanceID());

    DestroyObjectChecked(m_Bones[1]);
    m_Bones[1] = nullptr;
    // The array keeps its length of 3 after the bone's destruction, so indices still match the
    // native list. Slot 1 was never set and slot 2 lost its object, and both read as null.
    Ref<VelmoEngine::SkinnedMeshRenderer::TransformArray> out = renderer->get_bones();
    ASSERT_EQ(out->GetLength(), 3);
    // Compares object addresses: the getter must hand back the one existing twin of the bone, not
    // a second wrapper for it.
    EXPECT_EQ(out->GetObjectAt(0).Get(), TwinOf<VelmoEngine::Transform>(BoneTransform(0)).Get());
    EXPECT_FALSE(out->GetObjectAt(1));
    EXPECT_FALSE(out->GetObjectAt(2)); // gone

    renderer->set_bones(nullptr);
    EXPECT_TRUE(m_Renderer->GetBones().empty());
    // The bone list is empty at this point, so this also shows that the root bone need not be one
    // of the listed bones.
    renderer->set_rootBone(TwinOf<VelmoEngine::Transform>(BoneTransform(0)));
    EXPECT_EQ(m_Renderer->GetRootBone().GetInstanceID(), BoneTransform(0)->GetInstanceID());
    EXPECT_EQ(renderer->get_rootBone().Get(), TwinOf<VelmoEngine::Transform>(BoneTransform(0)).Get());
    renderer->set_rootBone(nullptr);
    EXPECT_EQ(m_Renderer->GetRootBone().GetInstanceID(), 0);
}

TEST_F(SkinnedScriptBindingsTest, QualityMeshBoundsAndBaking)
{
    Ref<VelmoEngine::SkinnedMeshRenderer> renderer = TwinOf<VelmoEngine::SkinnedMeshRenderer>(m_Renderer);
    renderer->set_quality(VelmoEngine::SkinQuality::Bone2);
    // The enum crosses as its number: Bone2 reaches the native renderer as 2 and comes back as the
    // same enumerator.
    EXPECT_EQ(m_Renderer->GetQuality(), 2);
    EXPECT_EQ(renderer->get_quality(), VelmoEngine::SkinQuality::Bone2);
    Ref<VelmoEngine::Mesh> mesh = VelmoEngine::Mesh::Create();
    // Checked before use, because the comparison with GetMesh below would also succeed if both
    // pointers were null.
    ASSERT_NE(mesh->m_CachedPtr, nullptr);
    renderer->set_sharedMesh(mesh);
    EXPECT_EQ(m_Renderer->GetMesh(), mesh->m_CachedPtr);
    EXPECT_EQ(renderer->get_sharedMesh().Get(), mesh.Get());
    VelmoEngine::Bounds bounds;
    // All six numbers differ, so a swapped component or a centre mixed up with the extents would
    // show in the two checks below: 5 is the extent's y and 3 the centre's z.
    bounds.center = VelmoEngine::Vector3(1, 2, 3);
    bounds.extents = VelmoEngine::Vector3(4, 5, 6);
    renderer->set_localBounds(bounds);
    EXPECT_EQ(m_Renderer->GetStoredAABB().m_Extent.y, 5.0f);
    EXPECT_EQ(renderer->get_localBounds().center.z, 3.0f);
    renderer->set_updateWhenOffscreen(true);
    EXPECT_TRUE(m_Renderer->GetUpdateWhenOffscreen());
    // Nothing in this test sets skinNormals, so this checks the value that a newly created
    // renderer starts with.
    EXPECT_TRUE(renderer->get_skinNormals());
    // Starts false so that the test fails both when BakeMesh returns normally and when it throws a
    // managed exception of another class.
    bool raised = false;
    try
    {
        renderer->BakeMesh(nullptr);
    }
    catch (const managed::ThrownException& thrown)
    {
        raised = std::string(thrown.GetException()->GetClass()->GetName()) == "NullReferenceException";
    }
    EXPECT_TRUE(raised);
    // The renderer lets go of the mesh before the mesh is deleted. The mesh belongs to no game
    // object of the fixture, so TearDown would not destroy it.
    renderer->set_sharedMesh(nullptr);
    DeleteObject(static_cast<Object*>(mesh->m_CachedPtr));
}
// Mesh.bounds and localBounds called by name through their declarations: the setter stores, the getter answers
// what the C++ member answers.
TEST_F(SkinnedScriptBindingsTest, BoundsByNameAnswerAsTheMembers)
{
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    using managed::testing::FindDeclared;
    Ref<VelmoEngine::SkinnedMeshRenderer> renderer = TwinOf<VelmoEngine::SkinnedMeshRenderer>(m_Renderer);
    Ref<VelmoEngine::Mesh> mesh = VelmoEngine::Mesh::Create();
    VelmoEngine::Bounds bounds;
    bounds.center = VelmoEngine::Vector3(1, -2, 3);
    bounds.extents = VelmoEngine::Vector3(0.5f, 5, 6);
    // The same argument array serves twice: FindDeclared matches the setter against it, and Invoke
    // then passes it.
    const managed::Value value[] = {managed::testing::RecordArg(bounds)};
    struct Row
    {
        // A raw pointer taken from the references above, which must stay in scope while the rows
        // are used.
        managed::Object* self;
        std::function<VelmoEngine::Bounds()> member;
        const char* getter;
        const char* setter;
    };
    const Row rows[] = {
        {mesh.Get(), [&] { return mesh->get_bounds(); }, "get_bounds", "set_bounds"},
        {renderer.Get(), [&] { return renderer->get_localBounds(); }, "get_localBounds", "set_localBounds"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.getter);
        const managed::Method* set = FindDeclared(row.self->GetClass(), row.setter, value);
        // A failed assertion leaves the whole test, so set is not dereferenced when null and the
        // remaining rows do not run.
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set->Invoke(row.self, value));
        // Compared byte for byte without a tolerance, so the stored floats must come back
        // unchanged.
        EXPECT_EQ(BytesOf(row.member()), BytesOf(bounds));
        EXPECT_EQ(CallForBytes(row.self, row.getter, {}), BytesOf(row.member()));
    }
}

} // namespace skinnedscriptbindingstests

/*
 * Tests the free functions that create, search, message and describe game objects, along with the
 * tag and property name lookups beside them. The base fixture collects root objects and deletes
 * them after each test. One derived fixture swaps the global mesh, material, resource and physics
 * hooks for recording fakes, and another builds a small parent and child tree. The message probe
 * and the hook fakes report through static state, so a test has to clear or restore that state
 * itself or leave it to its fixture.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/Tests/StandInComponents.h"
#include "Runtime/Scene/Transform.h"

// Records every game object that receives "OnJointBreak", in order.
class RulesMessageProbe : public Component
{
    DECLARE_OBJECT_CLASS(RulesMessageProbe, Component, 70)
public:
    RulesMessageProbe(MemLabelId label, int mode) : Component(label, mode) {}
    // The handler is registered with a float parameter, which matches the MessageData::Float
    // payload the message test sends.
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnJointBreak, &OnJointBreak, kMessageParameterFloat); }
    static void OnJointBreak(Object& receiver, int, MessageData&)
    {
        // The cast is unchecked: the handler is registered under this class's ID, so the receiver
        // is a component of this class.
        GameObject* go = static_cast<Component&>(receiver).GetGameObject();
        Received().push_back(go->GetInstanceID());
        // The ID is recorded before the callback runs, so whatever the callback deactivates cannot
        // remove the current receiver from the list.
        if (s_OnReceive != nullptr)
            s_OnReceive(*go);
    }
    static std::vector<SInt32>& Received()
    {
        // A function-local static keeps its contents from one test to the next, so a test must
        // clear it before it sends.
        static std::vector<SInt32> received;
        return received;
    }
    // A plain function pointer, so only a lambda without captures can be stored here. It outlives
    // the test that sets it and must be put back to null.
    static inline void (*s_OnReceive)(GameObject& receiver) = nullptr;
};
IMPLEMENT_OBJECT_CLASS_INLINE(RulesMessageProbe)

namespace
{
using scenetest::DeleteGameObjectForTest;

static scenetest::SceneTestClass<Transform> s_UtilityTransform;
static scenetest::SceneTestClass<RulesMessageProbe> s_RulesMessageProbe;

// Returns the class IDs in slot order, so one comparison checks which components exist, how many
// there are and how they are ordered.
std::vector<int> ComponentClassesOf(const GameObject& go)
{
    std::vector<int> classes;
    for (int i = 0; i < go.GetComponentCount(); ++i)
        classes.push_back(go.GetComponentClassIDAtIndex(i));
    return classes;
}

// The game object must have a Transform: the query result is dereferenced without a null check.
Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.QueryComponentExactClassID(Transform::kClassID)); }

// Base fixture that owns the objects a test creates. Only roots may be tracked, because a child
// goes with its root and would otherwise be deleted a second time.
class GameObjectUtilityTest : public scenetest::SceneTest
{
protected:
    // Game objects deleted (with their hierarchies) at the end, roots only.
    GameObject* Track(GameObject* go)
    {
        // Returns its argument so that a creation call can be wrapped in place.
        m_Roots.push_back(go);
        return go;
    }
    void TearDown() override
    {
        // Runs from the last tracked root to the first. GoogleTest calls TearDown even when an
        // ASSERT has ended the test body early, so the objects are still deleted then.
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            DeleteGameObjectForTest(*it);
    }
    std::vector<GameObject*> m_Roots;
};

// --- Creation ----------------------------------------------------------------------

TEST_F(GameObjectUtilityTest, CreateGameObjectIsActiveWithItsComponentsInOrder)
{
    // The capture has to exist before the creation call, which is where the unknown class name is
    // reported.
    LogCapture log;
    // The variadic name list ends at nullptr. Three names go in and one is unknown, yet three
    // components come out, because the Rigidbody pulls in a Transform ahead of itself.
    GameObject* go = Track(CreateGameObject("Player", "Rigidbody", "NoSuchThing", "BoxCollider", nullptr));
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "Player");
    EXPECT_TRUE(go->IsActive());
    EXPECT_TRUE(go->IsSelfActive());
    // The Transform comes as the Rigidbody's requirement.
    EXPECT_EQ(ComponentClassesOf(*go), (std::vector<int>{Transform::kClassID, Rigidbody::kClassID, BoxCollider::kClassID}));
    // Exactly one entry: the unknown name is reported once and skipped, and the BoxCollider after
    // it is still added.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("Can't add component because class 'NoSuchThing' doesn't exist!"));
}

TEST_F(GameObjectUtilityTest, CreateGameObjectWithHideFlagsActivatesOnlyWhenAsked)
{
    GameObject* hidden = Track(CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", "Camera", nullptr));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_EQ(hidden->GetHideFlags(), 1);
    // Slot 1 is the Camera, so this shows that the hide flags reach the components as well as the
    // game object.
    EXPECT_EQ(hidden->GetComponentPtrAtIndex(1)->GetHideFlags(), 1);
    EXPECT_EQ(ComponentClassesOf(*hidden), (std::vector<int>{Transform::kClassID, Camera::kClassID}));

    // With nullptr as the first name the list is empty. No Transform is added by default, so the
    // component count stays 0.
    GameObject* shown = Track(CreateGameObjectWithHideFlags("Shown", true, 2, nullptr));
    EXPECT_TRUE(shown->IsActive());
    EXPECT_EQ(shown->GetComponentCount(), 0);
}

// --- Primitives ------------------------------------------------------------------------

class FakePhysics : public IPhysics
{
public:
    // Physics fake in which only the capsule height setter has an effect. The other methods return
    // zero vectors or null, or do nothing.
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(); }
    Vector3f GetGravity() override { return Vector3f(); }
    PhysicsMesh* CreatePhysicsMeshFromStream(CookedMeshStream&, PhysicsMeshKind) override { return nullptr; }
    void ReleaseTriangleMesh(PhysicsMesh*) override {}
    void ReleaseConvexMesh(PhysicsMesh*) override {}
    // Writes straight to the collider, so a test can read back the height that primitive creation
    // asked for.
    void SetCapsuleColliderHeight(CapsuleCollider& collider, float height) override { collider.height = height; }
    PhysicsMesh* CookAndCreateMesh(Mesh*, PhysicsMeshKind, const Matrix4x4f&, int) override { return nullptr; }
    CookedMeshStream* CookMeshToStream(Mesh*, PhysicsMeshKind) override { return nullptr; }
    void DeleteCookedStream(CookedMeshStream*) override {}
};

// Built-in meshes and the default material are asset-bundle stand-ins named
// after what they stand for.
class PrimitiveTest : public GameObjectUtilityTest
{
protected:
    // Installs the fakes after saving what was there before. Each saved pointer is put back in
    // TearDown, so a hook added here needs a matching restore there.
    void SetUp() override
    {
        GameObjectUtilityTest::SetUp();
        // The nested fakes hold no pointer to the fixture and reach it through this static, so it
        // must be set before any of them is called.
        s_Current = this;
        m_DefaultMaterial = MakeAsset("Default-Material");
        // The getter returns a reference, so the address of the current hooks can be kept and
        // handed back to the setter later.
        m_SavedMeshFilters = &GetMeshFilterHooks();
        SetMeshFilterHooks(&m_MeshFilters);
        m_SavedMaterials = &GetMaterialHooks();
        SetMaterialHooks(&m_Materials);
        m_SavedBuiltins = &GetBuiltinResourceHooks();
        SetBuiltinResourceHooks(&m_Builtins);
        m_SavedPhysics = GetIPhysics();
        SetIPhysics(&m_Physics);
    }
    void TearDown() override
    {
        // The fakes are members of this fixture, so the globals must stop pointing at them before
        // the fixture is destroyed.
        SetIPhysics(m_SavedPhysics);
        SetMeshFilterHooks(m_SavedMeshFilters);
        SetMaterialHooks(m_SavedMaterials);
        SetBuiltinResourceHooks(m_SavedBuiltins);
        // Game objects go before the assets, so the filters and renderers are gone before the
        // meshes and material they refer to are deleted.
        GameObjectUtilityTest::TearDown();
        for (Object* asset : m_Assets)
            DeleteObject(asset);
        s_Current = nullptr;
    }
    Object* MakeAsset(const char* name)
    {
        // Only the name and the identity of the object matter to these tests, so one asset class
        // serves for meshes and material alike.
        Object* asset = ProduceObject(AssetBundle::kClassID, 0, kMemBaseObject, 0);
        asset->SetName(name);
        // The list owns the asset and TearDown deletes it, so a test must not delete one itself.
        m_Assets.push_back(asset);
        return asset;
    }

    struct FakeBuiltinResources final : BuiltinResourceHooks
    {
        Object* GetBuiltinResource(int classID, const char* fileName) override
        {
            // Logged as class ID, space, file name, for example "43 Cube.fbx". This happens before
            // the missing-mesh check, so a request that yields null is recorded too.
            s_Current->m_Requested.push_back(std::to_string(classID) + " " + fileName);
            if (std::string(fileName) == "Quad.fbx")
                return nullptr;  // a missing built-in mesh
            return s_Current->MakeAsset(fileName);
        }
    };
    struct FakeMeshFilters final : MeshFilterHooks
    {
        void SetMeshFilterSharedMesh(Component& filter, Object* mesh) override
        {
            static_cast<MeshFilter&>(filter).sharedMesh = mesh;
        }
    };
    struct FakeMaterials final : MaterialHooks
    {
        Object* GetDefaultMaterial() override { return s_Current->m_DefaultMaterial; }
        void SetRendererMaterial(Component& renderer, int index, Object* material) override
        {
            // Only index 0 is stored; a material set at another index is ignored.
            if (index == 0)
                static_cast<Renderer&>(renderer).material0 = material;
        }
    };

    // One pointer is enough because tests in a process run one after another, each with its own
    // fixture object.
    static inline PrimitiveTest* s_Current = nullptr;
    FakePhysics m_Physics;
    IPhysics* m_SavedPhysics = nullptr;
    FakeMeshFilters m_MeshFilters;
    MeshFilterHooks* m_SavedMeshFilters = nullptr;
    FakeMaterials m_Materials;
    MaterialHooks* m_SavedMaterials = nullptr;
    FakeBuiltinResources m_Builtins;
    BuiltinResourceHooks* m_SavedBuiltins = nullptr;
    Object* m_DefaultMaterial = nullptr;
    std::vector<Object*> m_Assets;
    std::vector<std::string> m_Requested;
};

TEST_F(PrimitiveTest, CubeHasItsMeshFittedColliderAndDefaultMaterial)
{
    GameObject* cube = Track(CreatePrimitive(kPrimitiveCube));
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->GetName(), "Cube");
    EXPECT_TRUE(cube->IsActive());
    // This must be an ASSERT: the casts below pick components by slot, and with another order they
    // would read an object as the wrong type.
    ASSERT_EQ(ComponentClassesOf(*cube), (std::vector<int>{Transform::kClassID, MeshFilter::kClassID, BoxCollider::kClassID,
                                                   MeshRenderer::kClassID}));
    // Comparing the whole list also proves that the mesh was requested only once.
    EXPECT_EQ(m_Requested, (std::vector<std::string>{"43 Cube.fbx"}));
    Object* mesh = static_cast<MeshFilter*>(cube->GetComponentPtrAtIndex(1))->sharedMesh;
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "Cube.fbx");
    BoxCollider* collider = static_cast<BoxCollider*>(cube->GetComponentPtrAtIndex(2));
    EXPECT_EQ(collider->resetCount, 3);        // two while added, one to fit the mesh
    EXPECT_EQ(collider->lastPostLoadMode, 0);  // ResetObjectToDefaults
    // Compares pointers, so the renderer must hold the very object the material hook returned.
    EXPECT_EQ(static_cast<Renderer*>(cube->GetComponentPtrAtIndex(3))->material0, m_DefaultMaterial);
}

TEST_F(PrimitiveTest, EveryTypeHasItsNameColliderAndMesh)
{
    struct Case
    {
        int type;
        const char* name;
        int colliderClassID;
        const char* mesh;
    };
    // The types are written as plain numbers, so renumbering the primitive constants fails here.
    // Keep the quad last: the check after the loop finds it through m_Roots.back().
    const Case cases[] = {
        {0, "Sphere", SphereCollider::kClassID, "New-Sphere.fbx"},
        {1, "Capsule", CapsuleCollider::kClassID, "New-Capsule.fbx"},
        {2, "Cylinder", CapsuleCollider::kClassID, "New-Cylinder.fbx"},
        {3, "Cube", BoxCollider::kClassID, "Cube.fbx"},
        {4, "Plane", MeshCollider::kClassID, "New-Plane.fbx"},
        {5, "Quad", MeshCollider::kClassID, "Quad.fbx"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Requests pile up within one test, so without this the second case would also see the
        // sphere's mesh.
        m_Requested.clear();
        GameObject* go = Track(CreatePrimitive(c.type));
        ASSERT_NE(go, nullptr);
        EXPECT_STREQ(go->GetName(), c.name);
        EXPECT_EQ(ComponentClassesOf(*go), (std::vector<int>{Transform::kClassID, MeshFilter::kClassID, c.colliderClassID,
                                                     MeshRenderer::kClassID}));
        EXPECT_EQ(m_Requested, (std::vector<std::string>{std::string("43 ") + c.mesh}));
    }
    // The quad's built-in mesh is missing: its slot stays empty.
    EXPECT_EQ(static_cast<MeshFilter*>(m_Roots.back()->GetComponentPtrAtIndex(1))->sharedMesh, nullptr);
}

TEST_F(PrimitiveTest, CapsuleAndCylinderGetHeightTwoSphereIsLeftAsCreated)
{
    for (int type : {kPrimitiveCapsule, kPrimitiveCylinder})
    {
        GameObject* go = Track(CreatePrimitive(type));
        CapsuleCollider* capsule = static_cast<CapsuleCollider*>(go->QueryComponent(CapsuleCollider::kClassID));
        ASSERT_NE(capsule, nullptr);
        // The value 2 arrives through FakePhysics. A capsule left alone has height 1, as the test
        // without physics shows.
        EXPECT_EQ(capsule->height, 2.0f);
        // Two resets come from adding the component. A cube's collider reaches three because it is
        // reset once more to fit the mesh.
        EXPECT_EQ(capsule->resetCount, 2);  // not reset again
    }
    GameObject* sphere = Track(CreatePrimitive(kPrimitiveSphere));
    SphereCollider* collider = static_cast<SphereCollider*>(sphere->QueryComponent(SphereCollider::kClassID));
    EXPECT_EQ(collider->resetCount, 2);
    // Mode 4 is what adding the component leaves behind. A further reset like the cube's would
    // have changed it to 0.
    EXPECT_EQ(collider->lastPostLoadMode, 4);
}

TEST_F(PrimitiveTest, WithoutPhysicsOrHooksTheSlotsStayEmpty)
{
    // Removes the fakes that SetUp installed. TearDown still restores the hooks saved before them,
    // so nothing needs undoing here.
    SetIPhysics(nullptr);
    SetMeshFilterHooks(nullptr);
    SetMaterialHooks(nullptr);
    SetBuiltinResourceHooks(nullptr);
    GameObject* capsule = Track(CreatePrimitive(kPrimitiveCapsule));
    ASSERT_NE(capsule, nullptr);
    // The object is still built with all its components, but with no physics interface the height
    // keeps its initial 1.
    EXPECT_EQ(static_cast<CapsuleCollider*>(capsule->GetComponentPtrAtIndex(2))->height, 1.0f);
    EXPECT_EQ(static_cast<MeshFilter*>(capsule->GetComponentPtrAtIndex(1))->sharedMesh, nullptr);
    EXPECT_EQ(static_cast<Renderer*>(capsule->GetComponentPtrAtIndex(3))->material0, nullptr);
}

TEST_F(PrimitiveTest, OtherTypesCreateNothing)
{
    // With no output array the call is used just for its count, taken here as a baseline for the
    // comparison below.
    const int gameObjects = FindAllDerivedObjects(GameObject::kClassID, nullptr, false);
    // 6 is one past the quad and -1 one below the sphere, so both ends of the valid range 0 to 5
    // are covered.
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    // An unchanged count shows that no half-built game object was left behind when null was
    // returned.
    EXPECT_EQ(FindAllDerivedObjects(GameObject::kClassID, nullptr, false), gameObjects);
    EXPECT_TRUE(m_Requested.empty());
}

// --- Finds --------------------------------------------------------------------------------

TEST_F(GameObjectUtilityTest, FindGameObjectWithTagSkipsUntaggedAndInactive)
{
    const UInt16 kTag = 20777;
    Track(CreateGameObject("Untagged", "Transform", nullptr));
    GameObject* inactive = Track(CreateGameObject("Inactive", "Transform", nullptr));
    inactive->SetTag(kTag);
    inactive->Deactivate(0);
    // The only object carrying the tag so far is inactive, so it must not be returned.
    EXPECT_EQ(FindGameObjectWithTag(kTag), nullptr);
    // Tag 0 means untagged and matches nothing, even though an active untagged object exists at
    // this point.
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);

    GameObject* first = Track(CreateGameObject("First", "Transform", nullptr));
    first->SetTag(kTag);
    GameObject* second = Track(CreateGameObject("Second", "Transform", nullptr));
    second->SetTag(kTag);
    // The list runs from the most recently linked game object.
    EXPECT_EQ(FindGameObjectWithTag(kTag), second);
    dynamic_array<GameObject*> all(kMemTempAlloc);
    FindGameObjectsWithTag(kTag, all);
    EXPECT_EQ(std::vector<GameObject*>(all.begin(), all.end()), (std::vector<GameObject*>{second, first}));
    dynamic_array<GameObject*> untagged(kMemTempAlloc);
    FindGameObjectsWithTag(0, untagged);
    EXPECT_TRUE(untagged.empty());
}

TEST_F(GameObjectUtilityTest, FindMainCameraSkipsADisabledCamera)
{
    // Created first on purpose for the check: the search meets newer objects earlier, so it must
    // pass the disabled camera and the object without a camera before it reaches this one.
    GameObject* enabled = Track(CreateGameObject("Enabled", "Camera", nullptr));
    enabled->SetTag(kMainCameraTag);
    GameObject* noCamera = Track(CreateGameObject("NoCamera", "Transform", nullptr));
    noCamera->SetTag(kMainCameraTag);
    GameObject* disabled = Track(CreateGameObject("Disabled", "Camera", nullptr));
    disabled->SetTag(kMainCameraTag);
    static_cast<Camera*>(disabled->QueryComponent(Camera::kClassID))->SetEnabled(false);
    GameObject* untagged = Track(CreateGameObject("Untagged", "Camera", nullptr));
    (void)untagged;

    EXPECT_EQ(FindMainCamera(), enabled->QueryComponent(Camera::kClassID));
    // The untagged camera is still enabled, so the null result shows there is no fallback to a
    // camera without the tag.
    static_cast<Camera*>(enabled->QueryComponent(Camera::kClassID))->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr);
}

// root (Rigidbody) -> a (BoxCollider, inactive) -> a1 (BoxCollider, own flag set)
//                  -> b (SphereCollider)
class HierarchyTest : public GameObjectUtilityTest
{
protected:
    void SetUp() override
    {
        GameObjectUtilityTest::SetUp();
        // Only the root is tracked; the other three become its descendants below and are deleted
        // with it.
        root = Track(CreateGameObject("Root", "Rigidbody", nullptr));
        a = CreateGameObject("A", "BoxCollider", nullptr);
        a1 = CreateGameObject("A1", "BoxCollider", nullptr);
        b = CreateGameObject("B", "SphereCollider", nullptr);
        // The order of the SetParent calls matters: A is attached to the root before B, and the
        // child searches expect A's branch first.
        TransformOf(*a).SetParent(&TransformOf(*root));
        TransformOf(*a1).SetParent(&TransformOf(*a));
        TransformOf(*b).SetParent(&TransformOf(*root));
        // Deactivating A also makes A1 inactive in the hierarchy, while A1's own flag stays set.
        a->Deactivate(0);
    }
    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* a1 = nullptr;
    GameObject* b = nullptr;
};

// Renders each component as "Owner:Class", for example "A:BoxCollider", so one comparison covers
// owner, type and order.
std::vector<std::string> OwnerNames(const dynamic_array<Component*>& components)
{
    std::vector<std::string> names;
    for (Component* component : components)
        names.push_back(component->GetGameObject()->GetName() + std::string(":") + component->GetClassName());
    return names;
}

TEST_F(HierarchyTest, GetComponentsInChildrenWithAndWithoutInactive)
{
    ASSERT_FALSE(a1->IsActive());
    dynamic_array<Component*> all(kMemTempAlloc);
    // Asking for the base class Collider matches both box and sphere colliders. The walk is depth
    // first, so A1 comes before B, and the root adds nothing because it has no collider.
    GetComponentsInChildren(*root, true, Collider::kClassID, all);
    EXPECT_EQ(OwnerNames(all), (std::vector<std::string>{"A:BoxCollider", "A1:BoxCollider", "B:SphereCollider"}));

    dynamic_array<Component*> active(kMemTempAlloc);
    GetComponentsInChildren(*root, false, Collider::kClassID, active);
    EXPECT_EQ(OwnerNames(active), (std::vector<std::string>{"B:SphereCollider"}));

    dynamic_array<Component*> transforms(kMemTempAlloc);
    // This variant takes no activity argument: it returns inactive objects too, and the starting
    // object comes first.
    GetComponentsInChildrenUnchecked(*root, Transform::kClassID, transforms);
    EXPECT_EQ(OwnerNames(transforms),
              (std::vector<std::string>{"Root:Transform", "A:Transform", "A1:Transform", "B:Transform"}));

    dynamic_array<Component*> fromInactive(kMemTempAlloc);
    // A is inactive itself, so a search for active components that starts there returns nothing,
    // not even A's own collider.
    GetComponentsInChildren(*a, false, Collider::kClassID, fromInactive);
    EXPECT_TRUE(fromInactive.empty());
}

TEST_F(HierarchyTest, FindComponentInParentsWalksUpTheChain)
{
    // The walk goes A1, A, root. Two of these are inactive, so activity plays no part in a parent
    // search.
    EXPECT_EQ(FindComponentInParents(*a1, Rigidbody::kClassID), root->QueryComponent(Rigidbody::kClassID));
    // The search begins at the object itself and accepts derived classes, so A1's own BoxCollider
    // answers a request for Collider.
    EXPECT_EQ(FindComponentInParents(*a1, Collider::kClassID), a1->QueryComponent(BoxCollider::kClassID));
    // The exact variant rejects derived classes, and nothing on the chain is of class Collider
    // itself.
    EXPECT_EQ(FindExactComponentInParents(*a1, Collider::kClassID), nullptr);
    EXPECT_EQ(FindExactComponentInParents(*b, SphereCollider::kClassID), b->QueryComponent(SphereCollider::kClassID));
    // B's chain is B and then the root. The box colliders sit on a sibling branch and are not
    // visited.
    EXPECT_EQ(FindComponentInParents(*b, BoxCollider::kClassID), nullptr);

    // Without a Transform there is no parent chain to follow, and the search must return null
    // instead of failing.
    GameObject* bare = Track(CreateGameObject("Bare", nullptr));
    EXPECT_EQ(FindComponentInParents(*bare, Transform::kClassID), nullptr);
}

// --- Messages -------------------------------------------------------------------------------

TEST_F(GameObjectUtilityTest, SendMessageToEveryoneGoesInAscendingInstanceIDOrder)
{
    std::vector<GameObject*> created;
    for (const char* name : {"One", "Two", "Three", "Four"})
        created.push_back(Track(CreateGameObject(name, "RulesMessageProbe", nullptr)));
    // "Two" is inactive before the message is sent, so it must not receive it at all.
    created[1]->Deactivate(0);

    // The first receiver (the lowest ID: the last created) deactivates "One".
    static GameObject* s_ToDeactivate = nullptr;
    // A static local can be used by the lambda below without a capture, which keeps the lambda
    // convertible to a function pointer.
    s_ToDeactivate = created[0];
    RulesMessageProbe::s_OnReceive = [](GameObject& receiver) {
        // Acts once: the pointer is cleared after the first use, and "One" would not deactivate
        // itself if it were the receiver.
        if (s_ToDeactivate != nullptr && &receiver != s_ToDeactivate)
        {
            s_ToDeactivate->Deactivate(0);
            s_ToDeactivate = nullptr;
        }
    };
    RulesMessageProbe::Received().clear();
    SendMessageToEveryone(kOnJointBreak, MessageData::Float(1.0f));
    RulesMessageProbe::s_OnReceive = nullptr;

    // Later objects have lower IDs, so the order is Four, Three, Two, One. Four receives and
    // deactivates One, Three receives, and Two and One are skipped as inactive. Activity is
    // therefore checked at delivery, not just when the receivers are gathered.
    EXPECT_EQ(RulesMessageProbe::Received(), (std::vector<SInt32>{created[3]->GetInstanceID(), created[2]->GetInstanceID()}));
}

// --- Descriptions, tags, property names ---------------------------------------------------------

TEST_F(GameObjectUtilityTest, ObjectDescriptions)
{
    // A texture is not a game object, so it is not tracked and has to be deleted by hand below.
    Object* grass = ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, 0);
    grass->SetName("Grass");
    EXPECT_EQ(GetObjectDescription(grass), "Grass (VelmoEngine.Texture2D)");
    DeleteObject(grass);
    EXPECT_EQ(GetObjectDescription(nullptr), "null");

    GameObject* go = Track(CreateGameObject("Hero", "Rigidbody", nullptr));
    EXPECT_EQ(GetObjectDescription(go), "Hero (VelmoEngine.GameObject)");
    // A component is described by its game object's name followed by its own class.
    EXPECT_EQ(GetObjectDescription(go->QueryComponent(Rigidbody::kClassID)), "Hero (VelmoEngine.Rigidbody)");
}

TEST_F(GameObjectUtilityTest, ScriptComponentsAreDescribedAndFoundByTheirScriptClass)
{
    scenetest::FakeScriptingBridge bridge;
    scenetest::FakeScriptClass base;
    base.name = "MonoBehaviour";
    // The classes form the chain Tower, Unit, MonoBehaviour. Only Unit has a namespace, which is
    // why the descriptions read "Tower" but "Game.Unit".
    scenetest::FakeScriptClass unit;
    unit.name = "Unit";
    unit.nameSpace = "Game";
    unit.base = &base;
    scenetest::FakeScriptClass tower;
    tower.name = "Tower";
    tower.base = &unit;
    scenetest::FakeScript unitScript;
    unitScript.klass = &unit;
    scenetest::FakeScript towerScript;
    towerScript.klass = &tower;
    bridge.AddScript(unitScript);
    bridge.AddScript(towerScript);

    GameObject* go = Track(CreateGameObject("Hero", "Transform", nullptr));
    Component* towerComponent = AddComponent(*go, MonoBehaviour::kClassID, scenetest::ToScriptingClass(&tower), nullptr);
    ASSERT_NE(towerComponent, nullptr);
    EXPECT_EQ(GetObjectDescription(towerComponent), "Hero (Tower)");
    EXPECT_EQ(CastToMonoBehaviour(towerComponent), towerComponent);
    EXPECT_EQ(CastToMonoBehaviour(go), nullptr);
    EXPECT_EQ(CastToMonoBehaviour(nullptr), nullptr);

    // A script also matches components of derived classes: Tower derives from Unit, so looking for
    // Unit finds the Tower component.
    EXPECT_EQ(FindComponentByClassOrScript(*go, MonoBehaviour::kClassID, scenetest::ToMonoScript(&unitScript)), towerComponent);
    // For MonoBehaviour the class ID alone is not enough; without a script nothing is found. A
    // built-in class such as Transform needs no script.
    EXPECT_EQ(FindComponentByClassOrScript(*go, MonoBehaviour::kClassID, nullptr), nullptr);
    EXPECT_EQ(FindComponentByClassOrScript(*go, Transform::kClassID, nullptr), go->GetComponentPtrAtIndex(0));
    // A script component without an instance is passed over, so the lookup that succeeded above
    // now returns null.
    static_cast<MonoBehaviour*>(towerComponent)->hasInstance = false;
    EXPECT_EQ(FindComponentByClassOrScript(*go, MonoBehaviour::kClassID, scenetest::ToMonoScript(&unitScript)), nullptr);

    Component* unitComponent = AddComponent(*go, MonoBehaviour::kClassID, scenetest::ToScriptingClass(&unit), nullptr);
    EXPECT_EQ(GetObjectDescription(unitComponent), "Hero (Game.Unit)");
    // The match does not run from base to derived: Unit is not a Tower. The real Tower component
    // is still without an instance, so it cannot answer either.
    EXPECT_EQ(FindComponentByClassOrScript(*go, MonoBehaviour::kClassID, scenetest::ToMonoScript(&towerScript)), nullptr);
}

TEST_F(GameObjectUtilityTest, UnknownTagRaisesTheEngineException)
{
    {
        // The inner scope limits the bridge's lifetime. While it exists an unknown tag raises a
        // script exception, and after it ends the same text is logged as an error.
        scenetest::FakeScriptingBridge bridge;
        EXPECT_EQ(StringToTagChecked("NoSuchTag"), -1);
        EXPECT_EQ(bridge.raisedExceptions, (std::vector<std::string>{"Tag: NoSuchTag is not defined!"}));
        // The known-tag check runs only when the tag table holds this tag at 5. It then confirms
        // that a successful lookup adds no second exception.
        if (StringToTag("MainCamera") == 5)
        {
            EXPECT_EQ(StringToTagChecked("MainCamera"), 5);
            EXPECT_EQ(bridge.raisedExceptions.size(), 1u);
        }
    }
    LogCapture log;
    EXPECT_EQ(StringToTagChecked("NoSuchTag"), -1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Tag: NoSuchTag is not defined!");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
}

TEST_F(GameObjectUtilityTest, PropertyNamesAreInternedAsUTF8)
{
    struct InterningHooks final : PropertyNameInterning
    {
        std::vector<std::string> interned;
        int InternPropertyName(const char* name) override
        {
            interned.push_back(name);
            // IDs start at 100 and grow by one per call: the first push makes the size 1, and 1 +
            // 99 = 100. The expected IDs below therefore also count the calls.
            return static_cast<int>(interned.size()) + 99;
        }
    };
    PropertyNameInterning* saved = &GetPropertyNameInterning();
    InterningHooks hooks;
    SetPropertyNameInterning(&hooks);

    const std::u16string ascii = u"_MainTex";
    // The accented letter becomes two UTF-8 bytes. The emoji is a surrogate pair in UTF-16 and
    // must be joined into one four-byte sequence, not converted half by half.
    const std::u16string accented = u"_F\u00e4rbe\U0001F600";
    // An unpaired surrogate has no UTF-8 form and is replaced by U+FFFD, the bytes EF BF BD. The
    // literal is split so that the "b" is not read as another hex digit of the escape.
    const std::u16string lone = u"a\xD800" u"b";
    // A long name has to arrive whole, with all 300 characters and no truncation.
    const std::u16string longName(300, u'x');
    EXPECT_EQ(PropertyNameToID(ascii.data(), ascii.size()), 100);
    EXPECT_EQ(PropertyNameToID(accented.data(), accented.size()), 101);
    EXPECT_EQ(PropertyNameToID(lone.data(), lone.size()), 102);
    EXPECT_EQ(PropertyNameToID(longName.data(), longName.size()), 103);
    EXPECT_EQ(PropertyNameToID(u"", 0), 104);
    // A null pointer gives -1 without reaching the hook, while a zero length with a valid pointer
    // is interned. The list below thus has five entries for six calls.
    EXPECT_EQ(PropertyNameToID(nullptr, 0), -1);
    EXPECT_EQ(hooks.interned, (std::vector<std::string>{"_MainTex", "_F\xC3\xA4rbe\xF0\x9F\x98\x80", "a\xEF\xBF\xBD" "b",
                                                     std::string(300, 'x'), ""}));

    // With no interning hook installed a valid name also yields -1.
    SetPropertyNameInterning(nullptr);
    EXPECT_EQ(PropertyNameToID(ascii.data(), ascii.size()), -1);
    // The saved hook must go back before the test ends, since later tests share this global.
    SetPropertyNameInterning(saved);
}
} // namespace

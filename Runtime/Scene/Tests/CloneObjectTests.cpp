/*
 * Clones game objects, single components and assets, then compares the copies with their sources.
 * Two small classes defined here carry a value and a reference, so the tests can see that
 * references inside the cloned set move to the copies while references out of it stay. The probe
 * component also keeps a shared journal of its PostLoad calls, which shows what a clone's state is
 * at the moment it wakes. The fixture tracks what the tests create by instance ID and destroys it
 * at the end. The last test exercises the ID remap table on its own.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Tests/StandInComponents.h"
#include "Runtime/Scene/Transform.h"

// A component with a value and a reference, journaling its PostLoad calls
// with what it sees then (mode, game-object name, world x).
class CloneProbe : public Component
{
    DECLARE_OBJECT_CLASS(CloneProbe, Component, 77)
public:
    CloneProbe(MemLabelId label, int mode) : Component(label, mode) {}
    void PostLoad(int mode) override
    {
        Component::PostLoad(mode);
        GameObject* go = GetGameObject();
        // A probe without a game object or transform is still logged, with "-" for the name or 0
        // for the position.
        Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
        // World position, not local: a child at 10 under a root at 1 is logged as 11.
        const float x = transform != nullptr ? transform->GetPosition().x : 0.0f;
        Journal().push_back("PostLoad " + std::to_string(mode) + " " + (go != nullptr ? go->GetName() : "-") + " " +
                            std::to_string(static_cast<int>(x)));
    }
    // One journal is shared by sources and clones and lives for the whole process, so it has to be
    // cleared before a step whose lines are to be compared.
    static std::vector<std::string>& Journal()
    {
        static std::vector<std::string> journal;
        return journal;
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base class's fields go first. Cloning copies through this method, so a field that is
        // not transferred here would keep its default in the clone.
        Super::Transfer(transfer);
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(target, "m_Target");
    }

    int value = 0;
    PPtr<Object> target;
};
IMPLEMENT_OBJECT_CLASS_INLINE(CloneProbe)

// A named asset with a payload and a reference.
class CloneTestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(CloneTestAsset, NamedObject, 79)
public:
    CloneTestAsset(MemLabelId label, int mode) : NamedObject(label, mode) {}
    // Keeps only the latest mode. The initial -1 tells an object that was never woken apart from
    // one woken with mode 0.
    void PostLoad(int mode) override { lastPostLoadMode = mode; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(payload, "m_Payload");
        transfer.Transfer(other, "m_Other");
    }

    std::vector<int> payload;
    PPtr<Object> other;
    int lastPostLoadMode = -1;
};
IMPLEMENT_OBJECT_CLASS_INLINE(CloneTestAsset)

namespace
{
scenetest::SceneTestClass<Transform> s_TransformClass;
scenetest::SceneTestClass<CloneProbe> s_CloneProbeClass;
scenetest::SceneTestClass<NamedObject> s_NamedObjectClass;
scenetest::SceneTestClass<CloneTestAsset> s_CloneTestAssetClass;

typedef std::vector<std::string> Lines;

class CloneObjectTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        scenetest::SceneTest::SetUp();
        // Lines left by an earlier test would otherwise show up in this one.
        CloneProbe::Journal().clear();
    }
    void TearDown() override
    {
        // Holds IDs rather than pointers, since a tracked child may already be gone along with its
        // parent; the lookup then gives null and the entry is skipped. Going backwards reaches
        // later objects, such as clones and children, first.
        for (auto it = m_Tracked.rbegin(); it != m_Tracked.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
            {
                // A tracked component stands for its whole game object, so that is what gets
                // destroyed.
                if (Component* component = CastToComponent(object); component != nullptr && component->GetGameObject() != nullptr)
                    object = component->GetGameObject();
                DestroyObjectChecked(object, true);
            }
    }

    template<class T>
    T* Track(T* object)
    {
        // Null passes straight through, so a test can wrap a clone call in Track and assert on the
        // result afterwards.
        if (object != nullptr)
            m_Tracked.push_back(object->GetInstanceID());
        return object;
    }

    GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = Track(CreateObjectFromCode<GameObject>());
        go->SetName(name);
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        // Parent first, position second, so the given position ends up as the local one under that
        // parent.
        if (parent != nullptr)
            transform->SetParent(parent->QueryComponent<Transform>(), Transform::kLocalPositionStays);
        transform->SetLocalPosition(position);
        go->Activate();
        return go;
    }

    CloneProbe* AttachProbe(GameObject& go, int value)
    {
        CloneProbe* probe = CreateObjectFromCode<CloneProbe>();
        probe->value = value;
        // The transform was attached when the object was made, so the first probe lands at index 1
        // and the next at index 2. The tests fetch clones by these indices.
        go.AttachComponent(*probe);
        return probe;
    }

    static Transform* TransformOf(GameObject* go) { return go->QueryComponent<Transform>(); }

    std::vector<SInt32> m_Tracked;
};
} // namespace

TEST_F(CloneObjectTest, HierarchyIsCopiedWithInternalReferencesRemapped)
{
    CloneTestAsset* asset = Track(CreateObjectFromCode<CloneTestAsset>());
    // Gives the root a parent that is not cloned, to show that the copy does not join it.
    GameObject* outside = MakeGameObject("Outside");
    GameObject* root = MakeGameObject("Root", outside, Vector3f(1, 2, 3));
    GameObject* child = MakeGameObject("Child", root);
    CloneProbe* rootProbe = AttachProbe(*root, 7);
    CloneProbe* assetUser = AttachProbe(*root, 8);
    CloneProbe* childProbe = AttachProbe(*child, 9);
    rootProbe->target = childProbe;     // inside the hierarchy
    assetUser->target = asset;          // outside: an asset
    childProbe->target = root;          // inside: the root game object
    // Non-zero on the source, so the 0 found on the clone shows that the flags are reset and not
    // merely copied.
    root->SetHideFlags(4);

    GameObject* clone = Track(CastToGameObject(CloneObject(*root)));
    ASSERT_NE(nullptr, clone);
    ASSERT_NE(root, clone);
    EXPECT_STREQ("Root(Clone)", clone->GetName());
    EXPECT_EQ(0, clone->GetHideFlags());

    // Same shape: components in order, one child, no parent for the root.
    ASSERT_EQ(3, clone->GetComponentCount());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(root->GetComponentClassIDAtIndex(i), clone->GetComponentClassIDAtIndex(i));
        EXPECT_EQ(clone, clone->GetComponentPtrAtIndex(i)->GetGameObject());
        EXPECT_EQ(0, clone->GetComponentPtrAtIndex(i)->GetHideFlags());
    }
    Transform* cloneTransform = TransformOf(clone);
    EXPECT_EQ(nullptr, cloneTransform->GetParent());
    // Still 1: the clone was not added as a second child beside its source.
    EXPECT_EQ(1, TransformOf(outside)->GetChildrenCount());
    EXPECT_EQ(Vector3f(1, 2, 3), cloneTransform->GetLocalPosition());
    ASSERT_EQ(1, cloneTransform->GetChildrenCount());
    Transform* childCloneTransform = cloneTransform->GetChild(0);
    EXPECT_EQ(cloneTransform, childCloneTransform->GetParent());
    GameObject* childClone = childCloneTransform->GetGameObject();
    ASSERT_NE(nullptr, childClone);
    EXPECT_NE(child, childClone);
    EXPECT_STREQ("Child", childClone->GetName());
    ASSERT_EQ(2, childClone->GetComponentCount());

    auto* rootProbeClone = static_cast<CloneProbe*>(clone->GetComponentPtrAtIndex(1));
    auto* assetUserClone = static_cast<CloneProbe*>(clone->GetComponentPtrAtIndex(2));
    auto* childProbeClone = static_cast<CloneProbe*>(childClone->GetComponentPtrAtIndex(1));
    EXPECT_EQ(7, rootProbeClone->value);
    EXPECT_EQ(8, assetUserClone->value);
    EXPECT_EQ(9, childProbeClone->value);
    // The heart of the test: the source points to its child's probe, and the clone must point to
    // the child clone's probe. The asset was not cloned, so that reference keeps its ID.
    EXPECT_EQ(childProbeClone->GetInstanceID(), rootProbeClone->target.GetInstanceID());
    EXPECT_EQ(asset->GetInstanceID(), assetUserClone->target.GetInstanceID());
    EXPECT_EQ(clone->GetInstanceID(), childProbeClone->target.GetInstanceID());

    // The source is untouched.
    EXPECT_EQ(childProbe->GetInstanceID(), rootProbe->target.GetInstanceID());
    EXPECT_EQ(root->GetInstanceID(), childProbe->target.GetInstanceID());
    EXPECT_EQ(TransformOf(outside), TransformOf(root)->GetParent());
    EXPECT_STREQ("Root", root->GetName());
}

TEST_F(CloneObjectTest, CloningAComponentCopiesItsGameObjectAndReturnsThatComponentsClone)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", root);
    GameObject* grandChild = MakeGameObject("GrandChild", child);
    CloneProbe* probe = AttachProbe(*child, 5);
    // Only the child and what lies below it are cloned, so the root counts as outside although it
    // is the parent.
    probe->target = root; // outside of what is cloned
    AttachProbe(*grandChild, 6);

    Object* result = CloneObject(*probe);
    ASSERT_NE(nullptr, result);
    // The call has to return the matching component in the copy, not the game object that was
    // copied with it.
    auto* probeClone = dynamic_cast<CloneProbe*>(result);
    ASSERT_NE(nullptr, probeClone);
    ASSERT_NE(probe, probeClone);
    GameObject* childClone = Track(probeClone->GetGameObject());
    ASSERT_NE(nullptr, childClone);
    EXPECT_STREQ("Child(Clone)", childClone->GetName());
    EXPECT_EQ(2, childClone->GetComponentCount());
    EXPECT_EQ(nullptr, TransformOf(childClone)->GetParent());
    ASSERT_EQ(1, TransformOf(childClone)->GetChildrenCount());
    GameObject* grandChildClone = TransformOf(childClone)->GetChild(0)->GetGameObject();
    EXPECT_STREQ("GrandChild", grandChildClone->GetName());
    EXPECT_NE(grandChild, grandChildClone);
    // Not remapped: this still names the source root, which has no copy.
    EXPECT_EQ(root->GetInstanceID(), probeClone->target.GetInstanceID());
    EXPECT_EQ(1, TransformOf(root)->GetChildrenCount());
}

TEST_F(CloneObjectTest, ClonesWakeWithModeFourAfterRenamingAndPlacement)
{
    GameObject* root = MakeGameObject("Root", nullptr, Vector3f(1, 0, 0));
    GameObject* child = MakeGameObject("Child", root, Vector3f(10, 0, 0));
    AttachProbe(*root, 1);
    AttachProbe(*child, 2);
    // Drops whatever the setup logged, leaving only lines from the clones.
    CloneProbe::Journal().clear();

    GameObject* clone = Track(CastToGameObject(CloneObject(*root)));
    ASSERT_NE(nullptr, clone);
    std::vector<std::string> lines = CloneProbe::Journal();
    // Sorted because the order in which clones wake is not part of this check.
    std::sort(lines.begin(), lines.end());
    // The root is already renamed when it wakes, and its child keeps its plain name. The child's
    // 11 is 1 + 10, so the parent link is in place by then too.
    EXPECT_EQ(Lines({"PostLoad 4 Child 11", "PostLoad 4 Root(Clone) 1"}), lines);

    CloneProbe::Journal().clear();
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0, 0.5f, 0));
    GameObject* placed = Track(CastToGameObject(InstantiateObject(*root, Vector3f(5, 0, 0), rotation)));
    ASSERT_NE(nullptr, placed);
    lines = CloneProbe::Journal();
    ASSERT_EQ(2u, lines.size());
    // The root wakes at 5 instead of its source's 1, so it is placed before PostLoad runs. Only
    // this line is looked for, because the child's x also depends on the rotation.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "PostLoad 4 Root(Clone) 5"));
    Transform* transform = TransformOf(placed);
    EXPECT_NEAR(5.0f, transform->GetPosition().x, 1e-4f);
    // A quaternion and its negative describe the same rotation, so the dot product may be near 1
    // or -1.
    EXPECT_NEAR(1.0f, std::fabs(Dot(rotation, transform->GetRotation())), 1e-4f);

    // Instantiating a component places its game object.
    CloneProbe* childProbe = static_cast<CloneProbe*>(child->GetComponentPtrAtIndex(1));
    auto* placedProbe = static_cast<CloneProbe*>(InstantiateObject(*childProbe, Vector3f(-3, 0, 0), Quaternionf::identity()));
    ASSERT_NE(nullptr, placedProbe);
    // The call returned the component's clone, but cleanup needs the game object that came with
    // it.
    Track(placedProbe->GetGameObject());
    EXPECT_NEAR(-3.0f, TransformOf(placedProbe->GetGameObject())->GetPosition().x, 1e-4f);
}

TEST_F(CloneObjectTest, CloningAnAssetCopiesThatOneObject)
{
    CloneTestAsset* other = Track(CreateObjectFromCode<CloneTestAsset>());
    CloneTestAsset* asset = Track(CreateObjectFromCode<CloneTestAsset>());
    asset->SetName("Sword");
    asset->payload = {3, 1, 4, 1, 5};
    asset->other = other;
    // Taken before cloning; a rise of exactly 1 afterwards shows that the referenced asset was not
    // copied along.
    const int before = FindAllDerivedObjects(CloneTestAsset::kClassID, nullptr, false);

    auto* clone = Track(static_cast<CloneTestAsset*>(CloneObject(*asset)));
    ASSERT_NE(nullptr, clone);
    EXPECT_NE(asset, clone);
    EXPECT_EQ(CloneTestAsset::kClassID, clone->GetClassID());
    EXPECT_STREQ("Sword(Clone)", clone->GetName());
    EXPECT_STREQ("Sword", asset->GetName());
    EXPECT_EQ(asset->payload, clone->payload);
    EXPECT_EQ(other->GetInstanceID(), clone->other.GetInstanceID());
    EXPECT_EQ(4, clone->lastPostLoadMode);
    EXPECT_EQ(before + 1, FindAllDerivedObjects(CloneTestAsset::kClassID, nullptr, false));

    // A payload larger than one block goes through the block writer whole.
    asset->payload.assign(1000, 7);
    auto* big = Track(static_cast<CloneTestAsset*>(CloneObject(*asset)));
    EXPECT_EQ(asset->payload, big->payload);
}

TEST_F(CloneObjectTest, ScriptComponentCloneTakesTheSourcesScriptClass)
{
    scenetest::FakeScriptingBridge bridge;
    scenetest::FakeScriptClass mover;
    mover.name = "Mover";
    GameObject* go = MakeGameObject("Ship");
    MonoBehaviour* script = CreateObjectFromCode<MonoBehaviour>();
    // Set on the source before cloning; the clone must end up with the same class handle, not one
    // of its own.
    script->scriptClass = scenetest::ToScriptingClass(&mover);
    go->AttachComponent(*script);

    auto* clone = static_cast<MonoBehaviour*>(CloneObject(*script));
    ASSERT_NE(nullptr, clone);
    Track(clone->GetGameObject());
    EXPECT_EQ(scenetest::ToScriptingClass(&mover), clone->scriptClass);
}

TEST(TempRemapTableTest, SortedUniqueAndRemapsOnlyItsSources)
{
    TempRemapTable table;
    // Inserted out of order; reading by index below gives the pairs in ascending order of their
    // source ID.
    table.Insert(30, -300);
    table.Insert(10, -100);
    table.Insert(20, -200);
    table.Insert(10, -999); // a second insertion keeps the first pair
    ASSERT_EQ(3u, table.Size());
    EXPECT_EQ(TempRemapTable::Pair(10, -100), table[0]);
    EXPECT_EQ(TempRemapTable::Pair(20, -200), table[1]);
    EXPECT_EQ(TempRemapTable::Pair(30, -300), table[2]);

    RemapFunctorTempRemapTable functor(table);
    EXPECT_EQ(-200, functor.GenerateInstanceID(20, 0));
    // 25 lies between two known sources and comes back unchanged, so only an exact match is
    // remapped. The same goes for 0, and a non-zero second argument makes no difference to the
    // results.
    EXPECT_EQ(25, functor.GenerateInstanceID(25, 0));
    EXPECT_EQ(0, functor.GenerateInstanceID(0, 0x41));
    EXPECT_EQ(-300, functor.GenerateInstanceID(30, 0x41));
}

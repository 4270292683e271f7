/*
 * Checks a Transform's parent and child links: activation through the tree, reparenting, sibling
 * order, change messages, path lookup, repair of broken links and the serialized bytes. MakeNode
 * builds game objects with a transform and, on request, a TransformChangeProbe, whose message
 * handler stores the integers it receives for a test to compare. Building and posing nodes can
 * itself send messages, so tests clear a probe's record just before the step they measure. The
 * journal and the deactivation hook are static and outlive a test, so the fixture resets them.
 * TearDown then deletes whatever the fixture tracked, newest first.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Runtime/Core/Transfer/MemoryCacheWriter.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"

// Records every "OnTransformChanged" it receives; can run a callback while
// its game object deactivates (that is, inside the activation walk).
class TransformChangeProbe : public Component
{
    DECLARE_OBJECT_CLASS(TransformChangeProbe, Component, 34)
public:
    TransformChangeProbe(MemLabelId label, int mode) : Component(label, mode) {}
    // Registered with an int parameter, which is why OnChanged may read the message with GetInt().
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnTransformChanged, &OnChanged, kMessageParameterInt); }
    static void OnChanged(Object& receiver, int, MessageData& data)
    {
        // The handler is static and gets the receiver as a plain Object; the cast relies on the
        // registration being for this class's kClassID.
        auto& self = static_cast<TransformChangeProbe&>(receiver);
        self.received.push_back(data.GetInt());
        // The per-probe vector cannot show the order between different probes, so the same value
        // also goes to one shared list as "name:value", for example "TfCast1:77".
        Journal().push_back(std::string(self.GetName()) + ":" + std::to_string(data.GetInt()));
    }
    // Calls the hook from within the deactivation of the owning game object, which lets a test
    // attempt a hierarchy change while that walk is still running. With a null hook it does
    // nothing.
    void Deactivate(int) override
    {
        if (s_OnDeactivate != nullptr)
            s_OnDeactivate(*this);
    }
    static std::vector<std::string>& Journal()
    {
        static std::vector<std::string> journal;
        return journal;
    }
    // One hook serves all probes, so while it is set, deactivating any probe's game object runs
    // it.
    static inline void (*s_OnDeactivate)(TransformChangeProbe&) = nullptr;
    std::vector<int> received;
};
IMPLEMENT_OBJECT_CLASS_INLINE(TransformChangeProbe)

namespace
{
scenetest::SceneTestClass<Transform> s_TransformClass;
scenetest::SceneTestClass<TransformChangeProbe> s_ProbeClass;

// Compares axis by axis with a strict bound. A NaN on either side makes the comparison false, so
// it cannot pass as near.
bool Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-4f)
{
    return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon && std::fabs(a.z - b.z) < epsilon;
}
// Same rotation (q and -q are the same).
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-4f)
{
    // Needs unit quaternions: their dot product is 1 or -1 for the same rotation. For q = (0, 0,
    // 0, 1) and -q the dot is -1, and | |-1| - 1 | = 0 passes. Two equal quaternions of length 2
    // would give 4 and fail.
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) < epsilon;
}

class TransformHierarchyTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        TransformChangeProbe::Journal().clear();
        TransformChangeProbe::s_OnDeactivate = nullptr;
    }
    void TearDown() override
    {
        // Cleared before anything is dismantled, so that no probe can run a test's callback on
        // objects that are being deleted.
        TransformChangeProbe::s_OnDeactivate = nullptr;
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            // A test may have deleted the object itself. The stored pointer may then dangle, so it
            // is only compared with the result of the ID lookup and not dereferenced until the two
            // match.
            if (Object::IDToPointer(it->second) != it->first)
                continue;
            if (it->first->GetClassID() == GameObject::kClassID)
                for (GameObject* go = static_cast<GameObject*>(it->first); go->GetComponentCount() > 0;)
                {
                    // Components made by MakeNode are not tracked themselves, so they are deleted
                    // here through their game object. Taking the last index each time leaves the
                    // remaining indices unchanged and removes the transform, attached first, after
                    // the probe.
                    const int last = go->GetComponentCount() - 1;
                    Component* component = go->GetComponentPtrAtIndex(last);
                    go->RemoveComponentAtIndex(last);
                    if (component != nullptr)
                        DeleteObject(component);
                }
            DeleteObject(it->first);
        }
    }

    // An active (by default) game object with a transform under parent and,
    // when asked, a probe.
    GameObject* MakeNode(const char* name, Transform* parent = nullptr, TransformChangeProbe** probe = nullptr, bool activate = true)
    {
        GameObject* go = CreateObjectFromCode<GameObject>(4, kMemBaseObject);
        go->SetName(name);
        Track(go);
        // The transform must be attached before TransformOf can be used for the parent link. The
        // probe comes after that link, so it does not record the initial SetParent.
        go->AttachComponent(*Produce<Transform>());
        if (parent != nullptr)
            TransformOf(go)->SetParent(parent);
        if (probe != nullptr)
        {
            *probe = Produce<TransformChangeProbe>();
            go->AttachComponent(**probe);
        }
        // Done last, when the parent link and the components are in place. With activate false the
        // node stays inactive and can serve as an inactive parent.
        if (activate)
            go->Activate();
        return go;
    }
    // Makes a transform without a game object. It is tracked directly, since no game object would
    // delete it in TearDown.
    Transform* MakeBareTransform()
    {
        Transform* t = Produce<Transform>();
        Track(t);
        return t;
    }
    static Transform* TransformOf(GameObject* go) { return static_cast<Transform*>(go->GetTransformComponent()); }

private:
    // Does not track the result. The caller must either pass it to Track or attach it to a tracked
    // game object, otherwise TearDown will not delete it.
    template<class T> T* Produce()
    {
        T* object = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, 0));
        object->Reset();
        return object;
    }
    void Track(Object* object) { m_Objects.emplace_back(object, object->GetInstanceID()); }
    // The instance ID is kept beside the pointer so that TearDown can tell whether the object
    // still exists.
    std::vector<std::pair<Object*, SInt32>> m_Objects;
};

// Copies with memcpy because the offset need not be aligned for T. There is no bounds check: at +
// sizeof(T) must not exceed the buffer size, which the caller checks first.
template<class T> T ReadAt(const dynamic_array<UInt8>& bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}
} // namespace

TEST_F(TransformHierarchyTest, ActivationWalkFollowsRealTransforms)
{
    GameObject* root = MakeNode("TfActRoot");
    GameObject* child = MakeNode("TfActChild", TransformOf(root));
    GameObject* grandchild = MakeNode("TfActGrandchild", TransformOf(child));
    EXPECT_EQ(TransformOf(root), TransformOf(child)->GetParent());
    EXPECT_TRUE(grandchild->IsActive());

    // Deactivating the root makes its descendants inactive but leaves their own flag set. That is
    // why activating the root alone brings the grandchild back.
    root->Deactivate(0);
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(grandchild->IsActive());
    EXPECT_TRUE(child->IsSelfActive());
    root->Activate();
    EXPECT_TRUE(grandchild->IsActive());

    // Re-parenting under an inactive game object re-evaluates the state.
    GameObject* inactive = MakeNode("TfActInactive", nullptr, nullptr, false);
    // Only the child's link changes here, yet the grandchild must follow, so the new state has to
    // travel down the moved subtree.
    EXPECT_TRUE(TransformOf(child)->SetParent(TransformOf(inactive)));
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(grandchild->IsActive());
    // As a root the child has no parent to hold it inactive, so its own flag, still set, decides
    // again.
    EXPECT_TRUE(TransformOf(child)->SetParent(nullptr));
    EXPECT_TRUE(grandchild->IsActive());
}

TEST_F(TransformHierarchyTest, SetParentKeepingWorldPoseNotifiesInOrder)
{
    GameObject* oldParent = MakeNode("TfOld");
    TransformOf(oldParent)->SetLocalPosition(Vector3f(1, 2, 3));
    TransformOf(oldParent)->SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)));
    GameObject* newParent = MakeNode("TfNew");
    TransformOf(newParent)->SetLocalPosition(Vector3f(-4, 0, 2));
    TransformOf(newParent)->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.5f)));
    // Keeping the world scale under this parent requires a changed local scale: a world scale of 1
    // needs a local 0.5, as 2 * 0.5 = 1. A uniform scale also avoids the shear that a non-uniform
    // one would produce together with the rotations.
    TransformOf(newParent)->SetLocalScale(Vector3f(2, 2, 2));

    TransformChangeProbe* probe = nullptr;
    TransformChangeProbe* grandProbe = nullptr;
    Transform* t = TransformOf(MakeNode("TfMoved", TransformOf(oldParent), &probe));
    MakeNode("TfMovedChild", t, &grandProbe);
    t->SetLocalPosition(Vector3f(0.5f, -1, 7));
    t->SetLocalRotation(EulerToQuaternion(Vector3f(1.0f, 0.0f, 0.25f)));
    // The world pose is read before the move, as the reference for the checks after it.
    const Vector3f position = t->GetPosition();
    const Quaternionf rotation = t->GetRotation();
    const Vector3f scale = t->GetLossyScale();
    probe->received.clear();
    grandProbe->received.clear();

    ASSERT_TRUE(t->SetParent(TransformOf(newParent)));
    // Keeping the world pose rewrites the local values, which sends 2, 1 and 0x0B one by one; 0x20
    // for the new parent follows last.
    EXPECT_EQ((std::vector<int>{2, 1, 0x0B, 0x20}), probe->received);
    // Descendants get the same sequence with the position bit 1 or-ed in: 2 | 1 = 3, 1 stays 1,
    // 0x0B already contains it, and 0x20 | 1 = 0x21.
    EXPECT_EQ((std::vector<int>{3, 1, 0x0B, 0x21}), grandProbe->received);
    EXPECT_TRUE(Near(position, t->GetPosition()));
    EXPECT_TRUE(SameRotation(rotation, t->GetRotation()));
    EXPECT_TRUE(Near(scale, t->GetLossyScale()));
    // The link is held on both sides, so the old parent's list must lose the child and the new
    // parent's list must gain it.
    EXPECT_EQ(0, TransformOf(oldParent)->GetChildrenCount());
    EXPECT_EQ(t, TransformOf(newParent)->GetChild(0));

    // Without option 1 the local values stay and 0x2B is sent once.
    const Vector3f local = t->GetLocalPosition();
    probe->received.clear();
    ASSERT_TRUE(t->SetParent(TransformOf(oldParent), Transform::kLocalPositionStays));
    // 0x2B is 0x0B | 0x20, so the pose change and the parent change arrive together in one
    // message.
    EXPECT_EQ((std::vector<int>{0x2B}), probe->received);
    EXPECT_EQ(local, t->GetLocalPosition());

    // Option 8: nothing is sent.
    probe->received.clear();
    // The world pose is still kept here, a path that sent four messages above; the extra option
    // suppresses them while the link itself is changed.
    ASSERT_TRUE(t->SetParent(nullptr, Transform::kWorldPositionStays | Transform::kDisableTransformMessage));
    EXPECT_TRUE(probe->received.empty());
    EXPECT_EQ(nullptr, t->GetParent());
}

TEST_F(TransformHierarchyTest, RefusedReparenting)
{
    GameObject* a = MakeNode("TfCycleA");
    GameObject* b = MakeNode("TfCycleB", TransformOf(a));
    GameObject* c = MakeNode("TfCycleC", TransformOf(b));
    {
        LogCapture log;
        // c is a descendant of a, so this link would close the loop a, b, c, a. The next line
        // tries the shortest loop, a transform under itself. Both return false without logging.
        EXPECT_FALSE(TransformOf(a)->SetParent(TransformOf(c)));
        EXPECT_FALSE(TransformOf(a)->SetParent(TransformOf(a)));
        EXPECT_EQ(0u, log.Count());
    }
    EXPECT_EQ(nullptr, TransformOf(a)->GetParent());
    EXPECT_EQ(1, TransformOf(a)->GetChildrenCount());

    // Being destroyed: refused without a message.
    GameObject* doomed = MakeNode("TfDoomed");
    // The object still exists after this call but is marked as going away. It is then refused both
    // as the child and as the new parent.
    doomed->WillDestroyGameObject();
    {
        LogCapture log;
        EXPECT_FALSE(TransformOf(doomed)->SetParent(TransformOf(a)));
        EXPECT_FALSE(TransformOf(c)->SetParent(TransformOf(doomed)));
        EXPECT_EQ(0u, log.Count());
    }
    EXPECT_EQ(TransformOf(b), TransformOf(c)->GetParent());
}

namespace
{
// The hook is a plain function pointer and cannot capture anything, so the test passes the
// transform to move and its target through these variables and reads the outcome from
// s_MoveResult.
Transform* s_MoveDuringWalk = nullptr;
Transform* s_MoveTarget = nullptr;
bool s_MoveResult = true;
void MoveDuringWalk(TransformChangeProbe&)
{
    s_MoveResult = s_MoveDuringWalk->SetParent(s_MoveTarget);
}
} // namespace

TEST_F(TransformHierarchyTest, ReparentingDuringActivationWalkIsRefused)
{
    // The refusal must hold whichever end is walking. If oldParentWalks is set, the moved node
    // starts under the walking object and tries to leave it; otherwise it starts under the other
    // one and tries to enter.
    struct Case { const char* name; bool oldParentWalks; };
    for (Case k : {Case{"old parent walking", true}, Case{"new parent walking", false}})
    {
        TransformChangeProbe* probe = nullptr;
        GameObject* walking = MakeNode("TfWalking", nullptr, &probe);
        GameObject* other = MakeNode("TfOther");
        GameObject* moved = MakeNode("TfMovedInWalk", k.oldParentWalks ? TransformOf(walking) : TransformOf(other));
        s_MoveDuringWalk = TransformOf(moved);
        s_MoveTarget = k.oldParentWalks ? TransformOf(other) : TransformOf(walking);
        // Starts as true so that a hook that is never called fails the check below instead of
        // passing by accident.
        s_MoveResult = true;
        TransformChangeProbe::s_OnDeactivate = &MoveDuringWalk;
        LogCapture log;
        // The walk reaches the probe's Deactivate, which calls MoveDuringWalk and so SetParent
        // before this call returns.
        walking->Deactivate(0);
        TransformChangeProbe::s_OnDeactivate = nullptr;
        EXPECT_FALSE(s_MoveResult) << k.name;
        // Unlike the refusals for loops and for objects being destroyed, this one is logged.
        EXPECT_TRUE(log.Contains("Cannot change GameObject hierarchy while activating or deactivating the parent.")) << k.name;
        EXPECT_EQ(k.oldParentWalks ? TransformOf(walking) : TransformOf(other), TransformOf(moved)->GetParent()) << k.name;
    }
}

TEST_F(TransformHierarchyTest, SiblingOrder)
{
    // The index is used by kIndex alone. The order string gives the children's names from first to
    // last after the move.
    struct Case { int mover; int op; int index; const char* order; bool notified; };
    enum { kIndex, kFirst, kLast };
    // Indices are clamped: 5 moves B to the end and -1 to the front. The index counts places after
    // the mover is taken out: A to 1 leaves B, C and inserts between them, giving BAC. Setting the
    // current index again still notifies, whereas SetAsFirstSibling and SetAsLastSibling stay
    // silent when the child is already there.
    const Case cases[] = {
        {1, kIndex, 5, "ACB", true},   {1, kIndex, -1, "BAC", true}, {0, kIndex, 1, "BAC", true},
        {1, kIndex, 1, "ABC", true},   {0, kFirst, 0, "ABC", false}, {2, kLast, 0, "ABC", false},
        {2, kFirst, 0, "CAB", true},   {0, kLast, 0, "BCA", true},
    };
    for (const Case& k : cases)
    {
        // A new parent per case makes the order start from ABC, whatever the previous case did.
        GameObject* parent = MakeNode("TfSiblings");
        TransformChangeProbe* probes[3] = {};
        const char* names[3] = {"A", "B", "C"};
        Transform* children[3];
        for (int i = 0; i < 3; ++i)
            children[i] = TransformOf(MakeNode(names[i], TransformOf(parent), &probes[i]));
        probes[k.mover]->received.clear();
        Transform* mover = children[k.mover];
        if (k.op == kIndex)
            mover->SetSiblingIndex(k.index);
        else if (k.op == kFirst)
            mover->SetAsFirstSibling();
        else
            mover->SetAsLastSibling();
        std::string order;
        for (int i = 0; i < 3; ++i)
            order += TransformOf(parent)->GetChild(i)->GetName();
        const std::string label = std::string(names[k.mover]) + " op " + std::to_string(k.op) + " " + std::to_string(k.index);
        EXPECT_EQ(k.order, order) << label;
        EXPECT_EQ(k.notified ? std::vector<int>{0x20} : std::vector<int>{}, probes[k.mover]->received) << label;
        // The names are single letters, so a letter's position in the order string equals the
        // sibling index: in "ACB", B is at 2.
        EXPECT_EQ((int)std::string(k.order).find(names[k.mover]), mover->GetSiblingIndex()) << label;
    }

    // On a root nothing happens.
    TransformChangeProbe* probe = nullptr;
    Transform* root = TransformOf(MakeNode("TfSiblingRoot", nullptr, &probe));
    probe->received.clear();
    root->SetSiblingIndex(5);
    root->SetSiblingIndex(-1);
    EXPECT_TRUE(probe->received.empty());
    EXPECT_EQ(0, root->GetSiblingIndex());
}

TEST_F(TransformHierarchyTest, ChangesReachDescendantsWithPositionAdded)
{
    GameObject* parent = MakeNode("TfNotifyParent");
    TransformChangeProbe* childProbe = nullptr;
    TransformChangeProbe* grandProbe = nullptr;
    Transform* child = TransformOf(MakeNode("TfNotifyChild", TransformOf(parent), &childProbe));
    MakeNode("TfNotifyGrand", child, &grandProbe);
    // The parent has no probe and its child has one, so listening is decided per game object and
    // not inherited from a descendant.
    EXPECT_FALSE(TransformOf(parent)->IsListeningForChanges());
    EXPECT_TRUE(child->IsListeningForChanges());
    childProbe->received.clear();
    grandProbe->received.clear();

    // Fills the matrix cache and then clears the changed mark, so that the two checks at the end
    // of this part can only pass through the setters in between.
    TransformOf(parent)->GetLocalToWorldMatrix();
    TransformOf(parent)->SetHasChanged(false);
    TransformOf(parent)->SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
    TransformOf(parent)->SetLocalScale(Vector3f(1, 2, 3));
    // Rotating or scaling a parent also moves what hangs below it, so position is added: rotation
    // 2 | 1 = 3, and 0x0B already has that bit.
    EXPECT_EQ((std::vector<int>{3, 0x0B}), childProbe->received);
    EXPECT_EQ((std::vector<int>{3, 0x0B}), grandProbe->received);
    // The parent has no listener: nothing sent, but invalidated and marked.
    EXPECT_TRUE(TransformOf(parent)->GetHasChanged());
    EXPECT_FALSE(TransformOf(parent)->IsTransformMatrixCached());

    // Broadcast: this game object, then depth first.
    TransformChangeProbe* rootProbe = nullptr;
    GameObject* root = MakeNode("TfCastRoot", nullptr, &rootProbe);
    // childProbe is passed merely to request a probe and is overwritten by each call. The results
    // are read from the journal, which keeps the order across objects.
    GameObject* first = MakeNode("TfCast1", TransformOf(root), &childProbe);
    MakeNode("TfCast11", TransformOf(first), &childProbe);
    MakeNode("TfCast2", TransformOf(root), &childProbe);
    TransformChangeProbe::Journal().clear();
    MessageData data = MessageData::Int(77);
    // A broadcast delivers the value as given: 77 reaches each probe unchanged.
    TransformOf(root)->BroadcastMessageAny(kOnTransformChanged, data);
    EXPECT_EQ((std::vector<std::string>{"TfCastRoot:77", "TfCast1:77", "TfCast11:77", "TfCast2:77"}), TransformChangeProbe::Journal());
}

TEST_F(TransformHierarchyTest, FindByPath)
{
    GameObject* root = MakeNode("TfFindRoot");
    Transform* a = TransformOf(MakeNode("A", TransformOf(root)));
    Transform* b = TransformOf(MakeNode("B", TransformOf(root)));
    Transform* c = TransformOf(MakeNode("C", a));
    Transform* dots = TransformOf(MakeNode("..x", a));
    Transform* r = TransformOf(root);

    struct Case { Transform* from; const char* path; Transform* expected; };
    // The empty path is the start itself, ".." climbs one level and gives null above a root, and a
    // trailing slash is ignored. Segments must match whole names, so "..x" is an ordinary child
    // name and "Ax" does not find A. A leading slash restarts at the top of the tree, whose own
    // name must be the first segment.
    const Case cases[] = {
        {a, "", a},          {a, "..", r},          {a, "../B", b},       {a, "../../x", nullptr},
        {r, "A/C", c},       {r, "A/", a},          {r, "A/X", nullptr},  {r, "X", nullptr},
        {a, "..x", dots},    {r, "..", nullptr},    {r, "Ax", nullptr},
        {a, "/TfFindRoot/A/C", c},                  {a, "/A/C", nullptr}, // rooted: A has a parent
        {c, "/TfFindRoot", r},                      {c, "/TfFindRootX", nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, k.from->Find(k.path)) << k.path;

    // Unrooted search may begin at any active game object; the name must be
    // the whole first segment.
    EXPECT_EQ(c, FindActiveTransformWithPath("TfFindRoot/A/C"));
    EXPECT_EQ(r, FindActiveTransformWithPath("/TfFindRoot/"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("TfFindRootA/C"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("/"));
    EXPECT_EQ(nullptr, FindActiveTransformWithPath(nullptr));

    // Inactive results are not found.
    TransformOf(root)->GetChild(0)->GetGameObject()->Deactivate(0);
    EXPECT_EQ(nullptr, FindActiveTransformWithPath("TfFindRoot/A/C"));
    EXPECT_EQ(c, r->Find("A/C"));
}

TEST_F(TransformHierarchyTest, FindStopsBeyondTwoThousandLevels)
{
    // Unattached transforms are all named "Transform".
    Transform* top = MakeBareTransform();
    Transform* t = top;
    // Gives top a single chain of 2001 descendants. One child per level means that a path of n
    // segments can only name the transform n levels down.
    for (int i = 0; i < 2001; ++i)
    {
        Transform* next = MakeBareTransform();
        ASSERT_TRUE(next->SetParent(t));
        t = next;
    }
    auto pathOf = [](int segments) {
        std::string path;
        for (int i = 0; i < segments; ++i)
            path += i == 0 ? "Transform" : "/Transform";
        return path;
    };
    // With 2000 segments the search ends at depth 2000, the parent of t. With 2001 it would name t
    // itself, which exists, so the null comes from the limit and not from a missing child.
    EXPECT_EQ(t->GetParent(), top->Find(pathOf(2000).c_str()));
    EXPECT_EQ(nullptr, top->Find(pathOf(2001).c_str()));
    // The limit concerns path lookup; depth, root and ancestry still work across all 2001 levels.
    EXPECT_EQ(2001, t->GetDepth());
    EXPECT_EQ(top, &t->GetRoot());
    EXPECT_TRUE(t->IsChildOf(*top));
    EXPECT_FALSE(top->IsChildOf(*t));
}

TEST_F(TransformHierarchyTest, CheckConsistencyRepairs)
{
    Transform* parent = MakeBareTransform();
    Transform* gone = MakeBareTransform();
    // The ID is saved before deletion so that the list can later hold a reference to an object
    // that no longer exists.
    const SInt32 goneID = gone->GetInstanceID();
    DeleteObject(gone);
    Transform* foreign = MakeBareTransform();
    Transform* elsewhere = MakeBareTransform();
    // SetParentInternal sets the child's side of the link alone and does not touch the parent's
    // list, which allows the inconsistent states below to be built.
    foreign->SetParentInternal(elsewhere);
    Transform* twice = MakeBareTransform();
    twice->SetParentInternal(parent);
    Transform* kept = MakeBareTransform();
    kept->SetParentInternal(parent);

    // Filled directly with six entries: one missing, twice three times, foreign and kept.
    TransformComList& list = parent->GetChildrenInternal();
    LazyReference<Transform> missing;
    missing.SetInstanceID(goneID);
    list.push_back(missing);
    list.push_back(LazyReference<Transform>(twice));
    list.push_back(LazyReference<Transform>(foreign));
    list.push_back(LazyReference<Transform>(twice));
    list.push_back(LazyReference<Transform>(kept));
    list.push_back(LazyReference<Transform>(twice));

    Transform* orphan = MakeBareTransform(); // names parent, not listed there
    orphan->SetParentInternal(parent);
    // Checking the child adds it to the list of the parent it names, which makes seven entries.
    // This happens before the log capture starts, so it does not affect the message count.
    orphan->CheckConsistency();
    ASSERT_EQ(7u, list.size());

    LogCapture log;
    parent->CheckConsistency();
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child can't be loaded"));
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child has another parent"));
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"));
    // One message for each kind of damage: the two extra links to twice are reported together.
    EXPECT_EQ(3u, log.Count());
    // Of seven entries the missing one, foreign and two repeats of twice are dropped, leaving
    // three. The first link to twice is the one kept, since it still precedes kept.
    ASSERT_EQ(3, parent->GetChildrenCount());
    EXPECT_EQ(twice, parent->GetChild(0));
    EXPECT_EQ(kept, parent->GetChild(1));
    EXPECT_EQ(orphan, parent->GetChild(2));
    foreign->SetParentInternal(nullptr); // elsewhere never listed it

    // Non-finite values become 0; the rotation is normalised.
    Transform* t = MakeBareTransform();
    t->SetLocalPosition(Vector3f(NAN, 1, INFINITY));
    t->SetRotationSilently(Quaternionf(0, 0, 0, 2)); // stored as given
    t->CheckConsistency();
    // Repair works per component: NaN and infinity become 0 while the valid 1 survives. The
    // rotation of length 2 is divided by its length, 2 / 2 = 1.
    EXPECT_EQ(Vector3f(0, 1, 0), t->GetLocalPosition());
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t->GetLocalRotation());

    // A circular parent chain is broken.
    Transform* x = MakeBareTransform();
    Transform* y = MakeBareTransform();
    x->SetParentInternal(y);
    y->SetParentInternal(x);
    // The lists are filled to agree with the parent links, so the loop itself is the one thing
    // wrong here.
    x->GetChildrenInternal().push_back(LazyReference<Transform>(y));
    y->GetChildrenInternal().push_back(LazyReference<Transform>(x));
    log.Clear();
    x->CheckConsistency();
    EXPECT_EQ(nullptr, x->GetParent());
    EXPECT_EQ(0, y->GetChildrenCount());
    // The loop is cut at x alone: x is now a root at depth 0 and y is still its child at depth 1,
    // so the sum is 1.
    EXPECT_EQ(1, x->GetDepth() + y->GetDepth());
}

TEST_F(TransformHierarchyTest, SerializedForm)
{
    GameObject* go = MakeNode("TfSerialized");
    Transform* t = TransformOf(go);
    Transform* father = TransformOf(MakeNode("TfFather"));
    t->SetParent(father, Transform::kLocalPositionStays);
    Transform* c1 = TransformOf(MakeNode("TfC1", t));
    Transform* c2 = TransformOf(MakeNode("TfC2", t));
    // Already of unit length, 0.36 + 0.64 = 1, so normalising would not alter the values compared
    // below.
    t->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    t->SetLocalPosition(Vector3f(1, 2, 3));
    t->SetLocalScale(Vector3f(4, 5, 6));

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    t->TransferTypeTree(builder);
    EXPECT_EQ("Transform", tree.m_Type);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // The order matters as well as the names, because the byte offsets checked further down follow
    // it.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale", "m_Children", "m_Father"}), names);
    struct Expect { const char* path; const char* type; UInt32 flags; };
    for (Expect e : {Expect{"m_LocalRotation", "Quaternionf", 2048}, Expect{"m_LocalRotation.w", "float", 0},
                     Expect{"m_LocalPosition", "Vector3f", 2048}, Expect{"m_LocalScale.z", "float", 0},
                     Expect{"m_Children", "vector", 0x10041}, Expect{"m_Children.Array", "Array", 0},
                     Expect{"m_Children.Array.data", "PPtr<Transform>", 0},
                     Expect{"m_Children.Array.data.m_FileID", "int", 1}, Expect{"m_Father", "PPtr<Transform>", 0x10001},
                     Expect{"m_Father.m_PathID", "int", 1}})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, e.path);
        ASSERT_NE(nullptr, node) << e.path;
        EXPECT_EQ(e.type, node->m_Type) << e.path;
        // Only the listed bits are compared; an expected 0 therefore demands nothing of the node's
        // flags.
        EXPECT_EQ(e.flags, node->m_MetaFlag & e.flags) << e.path;
    }
    EXPECT_EQ(4u, TypeTree::FindByPath(tree, "m_LocalRotation")->m_Children.size());

    // m_GameObject, ten floats, count + two children, father.
    dynamic_array<UInt8> bytes = WriteObjectToBytes(*t, 0);
    // The sum is 76 bytes. The floats fill 8 to 47, the child count sits at 48, the children start
    // at 52 and 60, and the father at 68. A reference takes 8 bytes, with the instance ID first.
    ASSERT_EQ(8u + 40u + 4u + 16u + 8u, bytes.size());
    const float expected[10] = {0, 0.6f, 0, 0.8f, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(expected[i], ReadAt<float>(bytes, 8 + 4 * i)) << i;
    EXPECT_EQ(2, ReadAt<SInt32>(bytes, 48));
    EXPECT_EQ(c1->GetInstanceID(), ReadAt<SInt32>(bytes, 52));
    EXPECT_EQ(0, ReadAt<SInt32>(bytes, 56));
    EXPECT_EQ(c2->GetInstanceID(), ReadAt<SInt32>(bytes, 60));
    EXPECT_EQ(father->GetInstanceID(), ReadAt<SInt32>(bytes, 68));
    // 76 less 20 for the child list and 8 for the father leaves 48. Cloning also drops the first 8
    // bytes, which leaves the ten floats.
    EXPECT_EQ(48u, WriteObjectToBytes(*t, 0x40).size());          // references skipped
    EXPECT_EQ(40u, WriteObjectToBytes(*t, kTransferCloningOption).size());

    // Read round trip: values, scale kind, unresolved references.
    Transform* copy = MakeBareTransform();
    ReadObjectFromBytes(*copy, bytes, 0);
    EXPECT_EQ(t->GetLocalRotation(), copy->GetLocalRotation());
    EXPECT_EQ(t->GetLocalPosition(), copy->GetLocalPosition());
    EXPECT_EQ(t->GetLocalScale(), copy->GetLocalScale());
    EXPECT_EQ(kNonUniformScaleTransform, copy->GetScaleKind());
    ASSERT_EQ(2, copy->GetChildrenCount());
    // Must be checked before GetChild and GetParent, which resolve the references they return.
    // Reading alone stores just the IDs.
    EXPECT_FALSE(copy->GetChildrenInternal()[0].IsResolved());
    EXPECT_FALSE(copy->GetParentReference().IsResolved());
    EXPECT_EQ(c2, copy->GetChild(1));
    EXPECT_TRUE(copy->GetChildrenInternal()[1].IsResolved());
    EXPECT_EQ(father, copy->GetParent());
    EXPECT_EQ(go, copy->GetGameObject());
    // The copy is not listed by anybody; keep the originals' links intact.
    copy->SetParentInternal(nullptr);
    copy->GetChildrenInternal().clear();
    copy->SetGameObjectInternal(nullptr);

    // Remapping visits the children (0x10041) and the father (0x10001).
    struct Functor : GenerateIDFunctor
    {
        // Returns the ID unchanged, so the remapping leaves t's references as they are and merely
        // records the order and flags of the visits.
        SInt32 GenerateInstanceID(SInt32 id, UInt32 flags) override
        {
            seen.emplace_back(id, flags);
            return id;
        }
        std::vector<std::pair<SInt32, UInt32>> seen;
    } functor;
    ReferenceRemapper remapper(0, false);
    remapper.SetFunctor(&functor);
    t->TransferRemap(remapper);
    ASSERT_EQ(4u, functor.seen.size()); // m_GameObject, two children, father
    EXPECT_EQ(c1->GetInstanceID(), functor.seen[1].first);
    EXPECT_EQ(0x10041u, functor.seen[1].second & 0x10041u);
    EXPECT_EQ(father->GetInstanceID(), functor.seen[3].first);
    // Masked with 0x10041 rather than 0x10001, so this also proves that the father lacks the 0x40
    // bit that the children carry.
    EXPECT_EQ(0x10001u, functor.seen[3].second & 0x10041u);
}

/*
 * Exercises the destruction of components, game objects and assets: which requests are refused, in
 * what order callbacks and deletions happen, and how delayed and batched deletion work. Probe
 * components write their callbacks to one static journal, and watched objects add a line there
 * when they are deleted, so a test can compare whole sequences. The fixture empties the journal
 * before a test and afterwards destroys tracked objects that are still alive. To check that an
 * object is gone, a test saves its instance ID first, because the pointer dangles once the
 * destruction succeeds.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Tests/StandInComponents.h"
#include "Runtime/Scene/Transform.h"

// Journals its WillDestroy and Deactivate calls and can run a callback in each.
class DestroyProbe : public Component
{
    DECLARE_OBJECT_CLASS(DestroyProbe, Component, 76)
public:
    DestroyProbe(MemLabelId label, int mode) : Component(label, mode) {}
    // The handler is registered under the probe's own class ID, so a kOnLayersChanged message sent
    // through a game object reaches the probes attached to it.
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChanged, 0); }
    static void OnLayersChanged(Object& receiver, int, MessageData&)
    {
        // The downcast relies on InitializeClass having registered this handler for DestroyProbe
        // only.
        auto& self = static_cast<DestroyProbe&>(receiver);
        Journal().push_back("OnLayersChanged " + self.tag);
        // The callback comes last because it may destroy the game object and this probe with it.
        // Nothing may touch self after it returns; the same holds for the callback in Deactivate.
        if (self.onMessage)
            self.onMessage(self);
    }
    void WillDestroy() override
    {
        Journal().push_back("WillDestroy " + tag);
        if (onWillDestroy)
            onWillDestroy(*this);
    }
    // The mode goes into the journal line, which lets tests tell the two paths apart: a component
    // destroyed by itself is expected to log 2, one that goes with its game object 3.
    void Deactivate(int mode) override
    {
        Journal().push_back("Deactivate " + std::to_string(mode) + " " + tag);
        if (onDeactivate)
            onDeactivate(*this);
    }
    // One journal serves all probes and outlives them, so the lines of a deleted probe can still
    // be read. It is created on first use and keeps its content between tests unless SetUp clears
    // it.
    static std::vector<std::string>& Journal()
    {
        static std::vector<std::string> journal;
        return journal;
    }

    std::string tag;
    std::function<void(DestroyProbe&)> onWillDestroy;
    std::function<void(DestroyProbe&)> onDeactivate;
    std::function<void(DestroyProbe&)> onMessage;
};
IMPLEMENT_OBJECT_CLASS_INLINE(DestroyProbe)

namespace
{
scenetest::SceneTestClass<Transform> s_DestroyTransformClass;
scenetest::SceneTestClass<DelayedCallManager> s_DelayedCallManagerClass;
scenetest::SceneTestClass<DestroyProbe> s_DestroyProbeClass;

typedef std::vector<std::string> Lines;

// Takes an ID and not a pointer, so it can be asked about an object whose memory is already freed.
bool IsAlive(SInt32 instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

class DestroyObjectTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        scenetest::SceneTest::SetUp();
        DestroyProbe::Journal().clear();
    }

    void TearDown() override
    {
        // This must come first: a test that ended early with immediate destruction disabled would
        // otherwise have the destructions below refused, and the switch would stay on for the next
        // test.
        SetDisableImmediateDestruction(false);
        LogCapture quiet; // the asset bundle's refusal
        // Roots last: a tracked child may have become a root of its own.
        for (auto it = m_Tracked.rbegin(); it != m_Tracked.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
            {
                // The class test stands before the cast, since the tracked object may be a game
                // object or an asset, for which GetGameObject through a Component pointer would be
                // invalid.
                if (IsDerivedFromClassID(object->GetClassID(), Component::kClassID) &&
                    static_cast<Component*>(object)->GetGameObject() != nullptr)
                    continue; // goes with its game object
                // True skips the dependency check, so a leftover component cannot be kept alive by
                // another one that requires it.
                DestroyObjectChecked(object, true);
                // The object is looked up again by its ID, because the pointer from the loop
                // dangles if the destruction went through. Only an object that refused it is still
                // found and deleted directly.
                if (IsAlive(*it))
                    DeleteObject(Object::IDToPointer(*it)); // an asset bundle
            }
    }

    // Remembers the instance ID and not the pointer, so TearDown simply finds nothing for an
    // object the test has destroyed itself. The argument is returned so that a creation can be
    // wrapped in the call.
    template<class T>
    T* Track(T* object)
    {
        m_Tracked.push_back(object->GetInstanceID());
        return object;
    }

    // An active game object with a transform, under parent when given.
    GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = Track(CreateObjectFromCode<GameObject>());
        go->SetName(name);
        Transform* transform = CreateObjectFromCode<Transform>();
        // The transform is attached first and takes index 0, so whatever a test adds starts at
        // index 1. Component counts in the tests include it.
        go->AttachComponent(*transform);
        // The parent needs a transform of its own, which holds for game objects made by this
        // function.
        if (parent != nullptr)
            transform->SetParent(parent->QueryComponent<Transform>());
        // Tests depend on the active state: a component attached to an active game object gets a
        // Deactivate call when it is destroyed, one on an inactive game object does not.
        go->Activate();
        return go;
    }

    // The component is not tracked, because it goes with its game object when TearDown destroys
    // that.
    template<class T>
    T* Attach(GameObject& go)
    {
        T* component = CreateObjectFromCode<T>();
        go.AttachComponent(*component);
        return component;
    }

    DestroyProbe* AttachProbe(GameObject& go, const std::string& tag)
    {
        DestroyProbe* probe = Attach<DestroyProbe>(go);
        // The tag is set after attaching, so a line journalled during the attach itself ends in an
        // empty tag.
        probe->tag = tag;
        return probe;
    }

    // Journals "deleted <label>" when the object is deleted (its destroyed
    // event comes right before its destructor, in deletion order).
    void WatchDeletion(Object& object, const std::string& label)
    {
        m_Labels.push_back(label);
        // The event keeps a raw pointer to the label, so the label must stay at its address until
        // the object is deleted. The fixture owns the labels, and TearDown destroys tracked
        // objects while they still exist.
        object.AddEvent(&OnDeleted, &m_Labels.back());
    }
    static void OnDeleted(void* userData, Object*, int eventType)
    {
        if (eventType == kWillDestroyEvent)
            DestroyProbe::Journal().push_back("deleted " + *static_cast<std::string*>(userData));
    }

    // Filters by the start of the line and keeps the order, so one kind of event can be compared
    // on its own even when several kinds are interleaved in the journal.
    Lines JournalLinesStartingWith(const std::string& prefix)
    {
        Lines lines;
        // compare clips the range to the line's length, so a line shorter than the prefix just
        // fails to match.
        for (const std::string& line : DestroyProbe::Journal())
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }

    // IDs in order of creation. Parents are made before their children, so the backward walk in
    // TearDown reaches the children first.
    std::vector<SInt32> m_Tracked;
    // A deque and not a vector: push_back leaves earlier elements where they are, while a vector
    // could move them and break the pointers held by the deletion events.
    std::deque<std::string> m_Labels;
};

const char* const kMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectActivating = "Cannot destroy GameObject while it is being activated or deactivated.";
} // namespace

// --- CanRemoveComponent ------------------------------------------------------

TEST_F(DestroyObjectTest, DependantsBlockRemovalAndAreNamedInListOrder)
{
    // Every case gets a fresh game object, and the answer of CanRemoveComponent is then checked
    // against what DestroyObjectChecked really does.
    struct Case
    {
        std::vector<int> classes;   // attached in this order, beside the transform
        int removed;                // index into classes
        const char* expected;       // null: removable
    };
    const Case cases[] = {
        {{MeshRenderer::kClassID, TextMesh::kClassID}, 0, "Can't remove MeshRenderer because TextMesh depends on it"},
        {{Rigidbody::kClassID, HingeJoint::kClassID, FixedJoint::kClassID}, 0,
         "Can't remove Rigidbody because HingeJoint, FixedJoint depends on it"},
        // The filter requires AudioBehaviour itself, not the derived AudioSource.
        {{AudioSource::kClassID, AudioLowPassFilter::kClassID}, 0, nullptr},
        // Another component of the same kind still serves the dependant.
        {{MeshRenderer::kClassID, MeshRenderer::kClassID, TextMesh::kClassID}, 0, nullptr},
        // Nothing depends on the dependant.
        {{MeshRenderer::kClassID, TextMesh::kClassID}, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeGameObject("Holder");
        std::vector<Component*> components;
        for (int classID : c.classes)
        {
            // The class is known only as a number here, so ProduceObject is used in place of the
            // CreateObjectFromCode template, and the component is reset before it is attached.
            Component* component = static_cast<Component*>(ProduceObject(classID, 0, kMemBaseObject, 0));
            component->Reset();
            go->AttachComponent(*component);
            components.push_back(component);
        }
        Component* removed = components[c.removed];
        const SInt32 removedID = removed->GetInstanceID();

        // The old text shows that the string is written in both outcomes: it becomes the reason on
        // a refusal and empty when removal is allowed.
        EngineString error = "stale";
        EXPECT_EQ(c.expected == nullptr, CanRemoveComponent(*removed, &error));
        EXPECT_EQ(c.expected != nullptr ? c.expected : "", error);

        LogCapture log;
        DestroyObjectChecked(removed);
        if (c.expected != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.expected));
            EXPECT_TRUE(IsAlive(removedID));
            // The transform holds index 0, so classes[0] sits at index 1. A refused component must
            // keep its place in the list.
            EXPECT_EQ(go->GetComponentIndex(removed), c.removed + 1);
        }
        else
        {
            EXPECT_EQ(0u, log.Count()) << log.Console();
            EXPECT_FALSE(IsAlive(removedID));
            // The transform plus the listed classes, less the removed one, equals the number of
            // classes. With two MeshRenderers and a TextMesh that is 1 + 3 - 1 = 3.
            EXPECT_EQ(static_cast<int>(c.classes.size()), go->GetComponentCount());
        }
    }
}

// The sender's list goes with its game object: reading on would read freed
// memory (the sanitizer build reports it).
TEST_F(DestroyObjectTest, AnEngineMessageStopsAtTheReceiverThatDestroysItsGameObject)
{
    GameObject* go = MakeGameObject("Sender");
    DestroyProbe* first = AttachProbe(*go, "first");
    AttachProbe(*go, "second");
    const SInt32 id = go->GetInstanceID();
    // The sender is destroyed while SendMessageAny is still going through its components. This
    // probe was attached before the other, so the second one was still waiting for the message.
    first->onMessage = [](DestroyProbe& self) { DestroyObjectChecked(self.GetGameObject()); };
    // Drops lines written during the set-up, so the counts below cover this one message.
    DestroyProbe::Journal().clear();
    MessageData data;
    go->SendMessageAny(kOnLayersChanged, data);
    EXPECT_FALSE(IsAlive(id));
    const Lines& journal = DestroyProbe::Journal();
    EXPECT_EQ(1, std::count(journal.begin(), journal.end(), "OnLayersChanged first"));
    EXPECT_EQ(0, std::count(journal.begin(), journal.end(), "OnLayersChanged second"));
}

TEST_F(DestroyObjectTest, SkippingTheCheckRemovesADependency)
{
    GameObject* go = MakeGameObject("Holder");
    Component* renderer = Attach<MeshRenderer>(*go);
    Attach<TextMesh>(*go);
    const SInt32 id = renderer->GetInstanceID();
    DestroyObjectChecked(renderer, true);
    EXPECT_FALSE(IsAlive(id));
    // The transform and the TextMesh remain; the TextMesh stays attached although the renderer it
    // depends on is gone.
    EXPECT_EQ(2, go->GetComponentCount());
}

TEST_F(DestroyObjectTest, TransformIsNeverRemovable)
{
    // Nothing else is attached, so the refusal comes from the component being a transform and not
    // from a dependant.
    GameObject* go = MakeGameObject("Hero");
    Transform* transform = go->QueryComponent<Transform>();
    const char* expected =
        "Can't destroy Transform component of 'Hero'. If you want to destroy the game object, please call 'Destroy' on the "
        "game object instead. Destroying the transform component is not allowed.";
    EngineString error;
    EXPECT_FALSE(CanRemoveComponent(*transform, &error));
    EXPECT_EQ(expected, error);

    LogCapture log;
    DestroyObjectChecked(transform);
    EXPECT_TRUE(log.Contains(expected));
    EXPECT_EQ(transform, go->QueryComponent<Transform>());
}

TEST_F(DestroyObjectTest, ComponentNotListedByItsGameObjectIsRefusedWithoutText)
{
    GameObject* go = MakeGameObject("Holder");
    DestroyProbe* stray = Track(CreateObjectFromCode<DestroyProbe>());
    // Sets only the component's link to the game object. The game object's own list does not
    // contain it, which is the mismatch under test.
    stray->SetGameObjectInternal(go);
    EngineString error = "untouched";
    // A refusal need not come with a reason: the result is false while the text keeps its old
    // value. Callers must go by the return value and not by whether the string is empty.
    EXPECT_FALSE(CanRemoveComponent(*stray, &error));
    EXPECT_EQ("untouched", error);
    LogCapture log;
    DestroyObjectChecked(stray);
    EXPECT_EQ(1u, log.Count());
    EXPECT_TRUE(IsAlive(stray->GetInstanceID()));
    // Without this the probe would leak: TearDown skips a component that names a game object,
    // expecting it to go with that object, but this one is not in the list.
    stray->SetGameObjectInternal(nullptr);
}

TEST_F(DestroyObjectTest, ScriptDependenciesAndDisplayNames)
{
    scenetest::FakeScriptingBridge bridge;
    scenetest::FakeScriptClass rigidbodyClass, monoBehaviourClass, engine, mover;
    rigidbodyClass.name = "Rigidbody";
    rigidbodyClass.nameSpace = "VelmoEngine";
    monoBehaviourClass.name = "MonoBehaviour";
    monoBehaviourClass.nameSpace = "VelmoEngine";
    engine.name = "Engine";
    engine.base = &monoBehaviourClass;
    mover.name = "Mover";
    mover.base = &monoBehaviourClass;
    // One requirement names a built-in class and the other a script class. The mapping of
    // Rigidbody below lets the first be matched with the native component on the game object.
    mover.required = {&rigidbodyClass, &engine};
    bridge.MapClassID(Rigidbody::kClassID, rigidbodyClass);
    bridge.MapClassID(MonoBehaviour::kClassID, monoBehaviourClass);

    GameObject* go = MakeGameObject("Ship");
    Rigidbody* body = Attach<Rigidbody>(*go);
    MonoBehaviour* engineScript = CreateObjectFromCode<MonoBehaviour>();
    engineScript->scriptClass = scenetest::ToScriptingClass(&engine);
    go->AttachComponent(*engineScript);
    MonoBehaviour* moverScript = CreateObjectFromCode<MonoBehaviour>();
    moverScript->scriptClass = scenetest::ToScriptingClass(&mover);
    go->AttachComponent(*moverScript);

    EXPECT_EQ("Mover (Script)", GetComponentDisplayName(*moverScript));
    EXPECT_EQ("Rigidbody", GetComponentDisplayName(*body));

    EngineString error;
    EXPECT_FALSE(CanRemoveComponent(*body, &error));
    EXPECT_EQ("Can't remove Rigidbody because Mover (Script) depends on it", error);
    EXPECT_FALSE(CanRemoveComponent(*engineScript, &error));
    EXPECT_EQ("Can't remove Engine (Script) because Mover (Script) depends on it", error);
    EXPECT_TRUE(CanRemoveComponent(*moverScript, &error));

    // A second engine script serves the mover: either one may go.
    MonoBehaviour* spareEngine = CreateObjectFromCode<MonoBehaviour>();
    spareEngine->scriptClass = scenetest::ToScriptingClass(&engine);
    go->AttachComponent(*spareEngine);
    EXPECT_TRUE(CanRemoveComponent(*engineScript, &error));
    EXPECT_EQ("", error);

    // A script component already on its way out is not destroyed again.
    moverScript->beingDestroyed = true;
    LogCapture log;
    DestroyObjectChecked(moverScript);
    EXPECT_TRUE(log.Contains(kMultipleTimes));
    EXPECT_TRUE(IsAlive(moverScript->GetInstanceID()));
    // The flag was set by hand, so it is put back before TearDown destroys the game object that
    // holds the script.
    moverScript->beingDestroyed = false;
}

// --- Component destruction ---------------------------------------------------------

TEST_F(DestroyObjectTest, ComponentIsDeactivatedWarnedRemovedAndDeleted)
{
    GameObject* go = MakeGameObject("Holder");
    DestroyProbe* probe = AttachProbe(*go, "P");
    WatchDeletion(*probe, "P");
    DestroyObjectChecked(probe);
    EXPECT_EQ(Lines({"Deactivate 2 P", "WillDestroy P", "deleted P"}), DestroyProbe::Journal());
    EXPECT_EQ(1, go->GetComponentCount());

    // Inactive: no deactivation.
    DestroyProbe::Journal().clear();
    // The game object is switched off before the second probe is attached, so that probe is never
    // active and gets no Deactivate on its way out.
    go->Deactivate(0);
    DestroyProbe* quiet = AttachProbe(*go, "Q");
    DestroyObjectChecked(quiet);
    EXPECT_EQ(Lines({"WillDestroy Q"}), DestroyProbe::Journal());
    EXPECT_EQ(1, go->GetComponentCount());
}

TEST_F(DestroyObjectTest, ComponentDestroyedByItsOwnCallbackEndsQuietly)
{
    GameObject* go = MakeGameObject("Holder");
    DestroyProbe* probe = AttachProbe(*go, "P");
    const SInt32 id = probe->GetInstanceID();
    probe->onDeactivate = [](DestroyProbe& self) {
        // Cleared before the nested destruction, which deactivates the probe again; left in place,
        // the callback would call itself without end.
        self.onDeactivate = nullptr;
        DestroyObjectChecked(&self);
    };
    LogCapture log;
    DestroyObjectChecked(probe);
    EXPECT_EQ(0u, log.Count()) << log.Console();
    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(1, go->GetComponentCount());
    // The second Deactivate comes from the nested call, which also finishes the job. The outer
    // call must notice that the probe is gone, so there is a single WillDestroy and nothing in the
    // log.
    EXPECT_EQ(Lines({"Deactivate 2 P", "Deactivate 2 P", "WillDestroy P"}), DestroyProbe::Journal());
}

TEST_F(DestroyObjectTest, ComponentWithoutGameObjectIsWarnedAndDeleted)
{
    DestroyProbe* probe = CreateObjectFromCode<DestroyProbe>();
    probe->tag = "Loose";
    const SInt32 id = probe->GetInstanceID();
    DestroyObjectChecked(probe);
    EXPECT_FALSE(IsAlive(id));
    EXPECT_EQ(Lines({"WillDestroy Loose"}), DestroyProbe::Journal());
    // A null pointer is accepted and ignored.
    DestroyObjectChecked(nullptr);
}

// --- Hierarchy destruction -------------------------------------------------------------

TEST_F(DestroyObjectTest, HierarchyIsDeletedChildrenFirstComponentsBeforeTheirGameObject)
{
    GameObject* outside = MakeGameObject("Outside");
    GameObject* root = MakeGameObject("Root", outside);
    GameObject* a = MakeGameObject("A", root);
    GameObject* a1 = MakeGameObject("A1", a);
    GameObject* b = MakeGameObject("B", root);
    std::vector<SInt32> ids;
    for (GameObject* go : {root, a, a1, b})
    {
        DestroyProbe* probe = AttachProbe(*go, go->GetName());
        // The game object, its transform and its probe are watched separately, so the journal
        // shows the order inside one game object as well as between them.
        WatchDeletion(*go, go->GetName());
        WatchDeletion(*go->QueryComponent<Transform>(), std::string(go->GetName()) + ".transform");
        WatchDeletion(*probe, std::string(go->GetName()) + ".probe");
        ids.insert(ids.end(), {go->GetInstanceID(), go->QueryComponent<Transform>()->GetInstanceID(), probe->GetInstanceID()});
    }

    DestroyObjectChecked(root);

    // Deactivation walks children first; preparation runs parents first.
    EXPECT_EQ(Lines({"Deactivate 3 A1", "Deactivate 3 A", "Deactivate 3 B", "Deactivate 3 Root"}),
              JournalLinesStartingWith("Deactivate"));
    // The kinds are filtered and compared one by one, so this test does not fix how deactivations,
    // warnings and deletions follow one another.
    EXPECT_EQ(Lines({"WillDestroy Root", "WillDestroy A", "WillDestroy A1", "WillDestroy B"}),
              JournalLinesStartingWith("WillDestroy"));
    // The last line for any game object is its own, after its components in list order: transform
    // at 0, then the probe. A1 is finished before A, and the whole of A before its sibling B.
    EXPECT_EQ(Lines({"deleted A1.transform", "deleted A1.probe", "deleted A1", "deleted A.transform", "deleted A.probe",
                     "deleted A", "deleted B.transform", "deleted B.probe", "deleted B", "deleted Root.transform",
                     "deleted Root.probe", "deleted Root"}),
              JournalLinesStartingWith("deleted"));
    for (SInt32 id : ids)
        EXPECT_FALSE(IsAlive(id));
    // The surviving parent must not keep a link to the deleted child.
    EXPECT_EQ(0, outside->QueryComponent<Transform>()->GetChildrenCount());
}

TEST_F(DestroyObjectTest, DestroyingFromInsideOnDestroyIsRefused)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", root);
    const SInt32 rootID = root->GetInstanceID();
    const SInt32 childID = child->GetInstanceID();
    DestroyProbe* probe = AttachProbe(*child, "C");
    DestroyProbe* sibling = AttachProbe(*child, "S");
    // Four requests from inside the running destruction: the probe's own game object, the root
    // where it began, the probe itself and another component beside it. All lie within the
    // hierarchy being destroyed.
    probe->onWillDestroy = [root, sibling](DestroyProbe& self) {
        DestroyObjectChecked(self.GetGameObject());
        DestroyObjectChecked(root);
        DestroyObjectChecked(&self);
        DestroyObjectChecked(sibling);
    };

    LogCapture log;
    DestroyObjectChecked(root);
    // One message for each of the four requests and none besides. The refusals do not stop the
    // outer destruction, which still deletes root and child.
    EXPECT_EQ(4u, log.Count()) << log.Console();
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(kMultipleTimes, entry.message);
    EXPECT_FALSE(IsAlive(rootID));
    EXPECT_FALSE(IsAlive(childID));
}

TEST_F(DestroyObjectTest, DestroyingDuringActivationIsRefused)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* first = MakeGameObject("First", root);
    GameObject* second = MakeGameObject("Second", root);
    DestroyProbe* probe = AttachProbe(*first, "F");
    probe->onDeactivate = [first, second](DestroyProbe& self) {
        DestroyObjectChecked(first);   // in its own walk
        DestroyObjectChecked(second);  // its parent is in its walk
        DestroyObjectChecked(&self);
    };

    LogCapture log;
    root->Deactivate(0);
    EXPECT_TRUE(log.Contains(kGameObjectActivating));
    EXPECT_TRUE(log.Contains("Cannot destroy Component while GameObject is being activated or deactivated."));
    // Two refusals for game objects and one for the component. The second game object is refused
    // although its own walk is not running, because its parent's is.
    EXPECT_EQ(3u, log.Count()) << log.Console();
    EXPECT_TRUE(IsAlive(first->GetInstanceID()));
    EXPECT_TRUE(IsAlive(second->GetInstanceID()));
    EXPECT_TRUE(IsAlive(probe->GetInstanceID()));
    // The callback is removed so that it cannot fire again while TearDown destroys the hierarchy.
    probe->onDeactivate = nullptr;
}

TEST_F(DestroyObjectTest, DescendantInItsActivationWalkSurvivesAsARoot)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* walker = MakeGameObject("Walker", parent);
    const SInt32 parentID = parent->GetInstanceID();
    DestroyProbe* probe = AttachProbe(*walker, "W");
    probe->onDeactivate = [parent](DestroyProbe& self) {
        self.onDeactivate = nullptr;
        DestroyObjectChecked(parent);
    };

    LogCapture log;
    // The walk starts at the walker and not at its parent, so the parent itself is free to be
    // destroyed. Only the walker is refused, which spares it from the deletion and leaves it
    // without a parent.
    walker->Deactivate(0);
    EXPECT_FALSE(IsAlive(parentID));
    ASSERT_TRUE(IsAlive(walker->GetInstanceID()));
    EXPECT_TRUE(log.Contains(kGameObjectActivating));
    Transform* transform = walker->QueryComponent<Transform>();
    EXPECT_EQ(nullptr, transform->GetParent());
    EXPECT_TRUE(IsAlive(probe->GetInstanceID()));
}

// A WillDestroy that adds a component to its own game object: the add is
// refused, and the destruction deletes everything without overrunning the list.
TEST_F(DestroyObjectTest, AddingComponentsDuringDestructionIsRefusedAndCannotOverrunTheList)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", root);
    // These IDs are collected before the probes are attached, so each probe made later has to be
    // added by hand. With 2 game objects, 2 transforms, 2 probes and 40 extras, 46 IDs are checked
    // at the end.
    std::vector<SInt32> ids = {root->GetInstanceID(), child->GetInstanceID()};
    for (GameObject* go : {root, child})
        for (int i = 0; i < go->GetComponentCount(); ++i)
            ids.push_back(go->GetComponentPtrAtIndex(i)->GetInstanceID());

    DestroyProbe* adder = AttachProbe(*root, "Adder");
    ids.push_back(adder->GetInstanceID());
    // A non-null marker that is never dereferenced. Finding null afterwards proves that the
    // callback ran and that AddComponent returned null.
    Component* refused = reinterpret_cast<Component*>(1);
    EngineString refusal;
    // Capturing locals by reference is fine here because the destruction, and with it this
    // callback, runs before the test function returns.
    adder->onWillDestroy = [&refused, &refusal](DestroyProbe& self) {
        refused = AddComponent(*self.GetGameObject(), Rigidbody::kClassID, nullptr, &refusal);
    };

    // A child's WillDestroy attaches more to the root after the root was
    // counted: the collection must grow.
    DestroyProbe* sneaky = AttachProbe(*child, "Sneaky");
    ids.push_back(sneaky->GetInstanceID());
    sneaky->onWillDestroy = [root, &ids](DestroyProbe&) {
        for (int i = 0; i < 40; ++i)
        {
            DestroyProbe* extra = CreateObjectFromCode<DestroyProbe>();
            ids.push_back(extra->GetInstanceID());
            // Attaches directly, without the AddComponent call that refuses the other probe's
            // request, so the root's list really grows by 40 while the destruction is under way.
            root->AttachComponentQuiet(*extra);
        }
    };

    DestroyObjectChecked(root);
    EXPECT_EQ(nullptr, refused);
    EXPECT_FALSE(refusal.empty());
    for (SInt32 id : ids)
        EXPECT_FALSE(IsAlive(id)) << id;
}

// --- Refusals and delayed destruction ------------------------------------------------------

TEST_F(DestroyObjectTest, ImmediateDestructionDisabledIsRefusedButDelayedDestructionRunsLater)
{
    GameObject* go = MakeGameObject("Target");
    DestroyProbe* probe = AttachProbe(*go, "P");
    const SInt32 id = go->GetInstanceID();

    // A global switch and not a property of the object, so it affects game objects and components
    // alike until it is reset.
    SetDisableImmediateDestruction(true);
    LogCapture log;
    DestroyObjectChecked(go);
    DestroyObjectChecked(probe);
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
                             "event callbacks or OnValidate. You must use Destroy instead."));
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted during physics trigger/contact, animation "
                             "event callbacks or OnValidate. You must use Destroy instead."));
    EXPECT_TRUE(IsAlive(id));
    EXPECT_TRUE(IsAlive(probe->GetInstanceID()));

    // Accepted while immediate destruction is disabled, because it only schedules a call. The
    // object stays alive until a pass of the manager runs that call.
    DestroyObjectDelayed(go, 0.0f);
    EXPECT_TRUE(IsAlive(id));
    // Reset before the pass, since the destruction itself takes place in there.
    SetDisableImmediateDestruction(false);
    // A delay of 0 is due at the next pass whose mask shares a bit with the call's mode, so this
    // one pass is enough.
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_FALSE(IsAlive(id));

    // A delayed call for an object that is gone by then does nothing.
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    DestroyObjectDelayed(texture, 0.0f);
    DeleteObject(texture);
    DestroyObjectDelayed(nullptr, 0.0f);
    GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
}

TEST_F(DestroyObjectTest, AssetBundleIsRefusedOtherAssetsAreDeletedAtOnce)
{
    // Tracked because the refusal leaves it alive; TearDown then removes it with DeleteObject.
    AssetBundle* bundle = Track(CreateObjectFromCode<AssetBundle>());
    LogCapture log;
    DestroyObjectChecked(bundle);
    EXPECT_TRUE(log.Contains(
        "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle."));
    EXPECT_TRUE(IsAlive(bundle->GetInstanceID()));

    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    const SInt32 id = texture->GetInstanceID();
    DestroyObjectChecked(texture);
    EXPECT_FALSE(IsAlive(id));
}

// --- Batch deletion ----------------------------------------------------------------------------

TEST_F(DestroyObjectTest, DeleteObjectListGrowsSkipsNullsAndFreesTheList)
{
    // Room is reserved for one entry while six are added, so the list has to grow on the way.
    ObjectDeletionList list(1);
    std::vector<SInt32> ids;
    for (int i = 0; i < 3; ++i)
    {
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        ids.push_back(texture->GetInstanceID());
        list.Add(texture);
        list.Add(nullptr);
    }
    // Null entries take up a place like any other: three textures and three nulls make six. They
    // are skipped only on deletion.
    EXPECT_EQ(6u, list.GetSize());
    EXPECT_GE(list.GetCapacity(), 6u);
    DeleteObjectList(list);
    EXPECT_EQ(0u, list.GetSize());
    for (SInt32 id : ids)
        EXPECT_FALSE(IsAlive(id));
}

// Around the inline entries: reserved or not, filled up to them, one past, many past.
TEST_F(DestroyObjectTest, DeleteObjectListKeepsEveryEntryInlineAndSpilled)
{
    const struct
    {
        UInt32 reserved, count;
    } cases[] = {{0, 0}, {0, 8}, {0, 9}, {3, 40}, {20, 5}, {20, 21}};
    for (const auto& c : cases)
    {
        ObjectDeletionList list(c.reserved);
        std::vector<SInt32> ids;
        for (UInt32 i = 0; i < c.count; ++i)
        {
            // Indices 1, 4, 7 and so on are null. With a count of 9 that gives 3 nulls and 6
            // textures.
            Texture2D* texture = i % 3 == 1 ? nullptr : CreateObjectFromCode<Texture2D>();
            if (texture != nullptr)
                ids.push_back(texture->GetInstanceID());
            list.Add(texture);
        }
        ASSERT_EQ(c.count, list.GetSize()) << c.reserved << " " << c.count;
        // Both bounds matter: reserving 20 for 5 entries must leave room for at least 20, while
        // reserving 3 for 40 must end with at least 40.
        EXPECT_GE(list.GetCapacity(), std::max(c.count, c.reserved)) << c.reserved << " " << c.count;
        // The second index moves on only for real textures, which keeps ids in step with the list:
        // entry 0 matches ids[0], entry 1 is null, entry 2 matches ids[1].
        for (UInt32 i = 0, at = 0; i < c.count; ++i)
            if (i % 3 == 1)
                EXPECT_EQ(nullptr, list[i]);
            else
                EXPECT_EQ(ids[at++], list[i]->GetInstanceID()) << c.count << " " << i;
        DeleteObjectList(list);
        EXPECT_EQ(0u, list.GetSize());
        for (SInt32 id : ids)
            EXPECT_FALSE(IsAlive(id));
        // Usable again after the release.
        Texture2D* again = CreateObjectFromCode<Texture2D>();
        const SInt32 againID = again->GetInstanceID();
        list.Add(again);
        DeleteObjectList(list);
        EXPECT_FALSE(IsAlive(againID));
    }
}

// An unload frees a child before its parent: the parent's destructor may not reach the freed child, and the
// transforms outside the batch are left without the freed ones.
TEST_F(DestroyObjectTest, DeleteObjectListFreesAChildBeforeItsParent)
{
    // A chain of four: root, parent, child, leaf. Only the middle two go into the batch, so there
    // is a survivor above it and one below it whose links must be cut.
    Transform* root = CreateObjectFromCode<Transform>();
    Transform* parent = CreateObjectFromCode<Transform>();
    Transform* child = CreateObjectFromCode<Transform>();
    Transform* leaf = CreateObjectFromCode<Transform>();
    ASSERT_TRUE(parent->SetParent(root));
    ASSERT_TRUE(child->SetParent(parent));
    ASSERT_TRUE(leaf->SetParent(child));
    const SInt32 parentID = parent->GetInstanceID(), childID = child->GetInstanceID();
    // As loaded from a file: the child's link to its parent not yet resolved, the parent's to the child resolved.
    const_cast<LazyReference<Transform>&>(child->GetParentReference()).SetInstanceID(parentID);
    ObjectDeletionList list(2);
    // The child is added before its parent, which gives the deletion order under test.
    list.Add(child);
    list.Add(parent);
    DeleteObjectList(list);
    EXPECT_FALSE(IsAlive(parentID));
    EXPECT_FALSE(IsAlive(childID));
    EXPECT_EQ(0, root->GetChildrenCount());
    EXPECT_EQ(nullptr, leaf->GetParent());
    // The two survivors are not tracked by the fixture, so the test destroys them itself.
    DestroyObjectChecked(leaf);
    DestroyObjectChecked(root);
}

TEST_F(DestroyObjectTest, DeleteObjectsByInstanceIDSkipsUnloadedIDs)
{
    Texture2D* first = CreateObjectFromCode<Texture2D>();
    Texture2D* second = CreateObjectFromCode<Texture2D>();
    Texture2D* gone = CreateObjectFromCode<Texture2D>();
    const SInt32 goneID = gone->GetInstanceID();
    DeleteObject(gone);
    // Two live objects enclose a zero and the ID of a deleted object, so the entry after the gaps
    // shows that the loop goes on past them.
    const SInt32 ids[] = {first->GetInstanceID(), 0, goneID, second->GetInstanceID()};
    DeleteObjectsByInstanceID(ids, 4);
    EXPECT_FALSE(IsAlive(ids[0]));
    EXPECT_FALSE(IsAlive(ids[3]));
    // With a null array the count of 3 must not lead to a read.
    DeleteObjectsByInstanceID(nullptr, 3);
}

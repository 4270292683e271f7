/*
 * Lets tests drive game objects and components without the scene runtime. A call on a GameObject
 * travels through registered message handlers, virtual overrides or the installed scene hooks into
 * the test classes, which append text to one shared journal or update counters that tests read.
 * The runtime is built once and stays for the whole process, whereas the fixture resets the
 * journal and the static probes before each test. Objects made by the fixture or handed to Adopt
 * are deleted after the test; anything else is left to the test.
 */
#pragma once
// Test support for game objects, components and messages: the engine
// start-up steps once per process (EnsureGameObjectRuntime), test component
// classes with message handlers, a test transform with a plain parent/child
// hierarchy installed through SceneHooks, and an event journal.
//
// Class IDs used here: 4 for TestTransform (only when nothing else in the
// process registers 4: the real Transform lives in Runtime/Scene, which
// CoreTests does not link), and 171-174 for the test components.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/SceneHooks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace gotest
{
// What the test components saw, in order: "PostLoad 8 A", "Deactivate 0 B",
// "OnLayersChanged A", ...
inline std::vector<std::string>& Journal()
{
    // As a static inside an inline function, the journal is one object shared by all source files
    // that include this header.
    static std::vector<std::string> journal;
    return journal;
}
inline void Record(const std::string& entry) { Journal().push_back(entry); }
inline size_t CountInJournal(const std::string& entry)
{
    return (size_t)std::count(Journal().begin(), Journal().end(), entry);
}
// Gives "(none)" for a component without a game object, so recording also works before attaching
// and after removal.
inline const char* NameOf(const Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr ? go->GetName() : "(none)";
}
} // namespace gotest

// A transform with a plain pointer hierarchy (no serialized hierarchy).
class TestTransform : public Component
{
    DECLARE_OBJECT_CLASS(TestTransform, Component, 4)
public:
    TestTransform(MemLabelId label, int mode) : Component(label, mode) {}
    // Unlinks in both directions, so parent and child may be deleted in either order without
    // leaving a dangling pointer. The children's links are cleared directly, so their game objects
    // are not told about it.
    ~TestTransform() override
    {
        SetParent(nullptr);
        for (TestTransform* child : m_Children)
            child->m_Parent = nullptr;
    }
    void SetParent(TestTransform* parent)
    {
        // The old link goes before the new one is added. Setting the same parent again therefore
        // leaves one entry, moved to the end of the child list.
        if (m_Parent != nullptr)
        {
            auto& siblings = m_Parent->m_Children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        }
        m_Parent = parent;
        if (parent != nullptr)
            parent->m_Children.push_back(this);
        // Comes after both lists are updated, because the game object re-evaluates its active
        // state from the new parent. An unattached transform has nobody to tell.
        if (GetGameObject() != nullptr)
            GetGameObject()->TransformParentHasChanged();
    }
    TestTransform* m_Parent = nullptr;
    std::vector<TestTransform*> m_Children;
    // Counts calls of the detach hook, including calls for a transform that had no parent.
    int m_DetachCount = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(TestTransform)

// Records wake-ups and deactivations, handles three engine messages.
class MessageTestComponent : public Component
{
    DECLARE_OBJECT_CLASS(MessageTestComponent, Component, 171)
public:
    MessageTestComponent(MemLabelId label, int mode) : Component(label, mode) {}
    // The last argument states which parameter the handler expects: 0 for none, a class ID for an
    // object, kMessageParameterInt for an integer. This runs from InitializeAllClasses, so the
    // message registry must exist by then.
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChanged, 0);
        RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponent, Component::kClassID);
        RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, kMessageParameterInt);
    }
    void PostLoad(int mode) override
    {
        Component::PostLoad(mode);
        gotest::Record("PostLoad " + std::to_string(mode) + " " + gotest::NameOf(*this));
        // Mode 8 is what a component gets when woken on an active game object; attaching to an
        // inactive one gives mode 0. The result is kept as an int so that the initial -1 still
        // means nothing was observed, apart from 0 for inactive and 1 for active. A later wake-up
        // overwrites it.
        if (s_ObserveActive != nullptr && mode == 8)
            m_ObservedActiveAtWake = s_ObserveActive->IsActive();
    }
    // The journal entry is written before the callback runs, so whatever the callback triggers is
    // recorded after it.
    void Deactivate(int mode) override
    {
        gotest::Record("Deactivate " + std::to_string(mode) + " " + gotest::NameOf(*this));
        if (s_OnDeactivate != nullptr)
            s_OnDeactivate(*this);
    }
    // Shared by all instances. The fixture resets it in SetUp, not in TearDown, so a callback is
    // still installed while the objects of its test are being deleted.
    static inline void (*s_OnDeactivate)(MessageTestComponent&) = nullptr;
    void WillDestroy() override { gotest::Record(std::string("WillDestroy ") + gotest::NameOf(*this)); }
    // Hands out whatever the test stored in m_Supported. Set that before attaching, so that the
    // game object's combined mask includes it.
    UInt32 GetSupportedMessages() override { return m_Supported; }
    // Keeps the last mask and a call count, because a repeated notification with an unchanged mask
    // would not show in the mask alone.
    void SupportedMessagesDidChange(UInt32 mask) override { m_ToldMask = mask; ++m_ToldCount; }

    static void OnLayersChanged(Object& receiver, int, MessageData&)
    {
        gotest::Record(std::string("OnLayersChanged ") + receiver.GetName());
    }
    static void OnDidAddComponent(Object& receiver, int, MessageData& data)
    {
        // The downcast holds because the handler is registered for this class and reached by it
        // and its subclasses. The counter rises before the callback, so a callback sees its own
        // message counted.
        auto& self = static_cast<MessageTestComponent&>(receiver);
        ++self.m_AddedSeen;
        if (self.m_OnAdd)
            self.m_OnAdd(self, data);
    }
    static void OnTransformChanged(Object& receiver, int, MessageData& data)
    {
        auto& self = static_cast<MessageTestComponent&>(receiver);
        // GetInt matches the integer parameter given at registration. Both fields are written
        // before the callback so that it can read them.
        self.m_LastTransformChange = data.GetInt();
        ++self.m_TransformChangedSeen;
        if (self.m_OnTransformChanged)
            self.m_OnTransformChanged(self);
    }

    static inline GameObject* s_ObserveActive = nullptr;
    UInt32 m_Supported = 0;
    UInt32 m_ToldMask = 0;
    int m_ToldCount = 0;
    int m_AddedSeen = 0;
    int m_TransformChangedSeen = 0;
    int m_LastTransformChange = 0;
    int m_ObservedActiveAtWake = -1;
    void (*m_OnAdd)(MessageTestComponent&, MessageData&) = nullptr;
    void (*m_OnTransformChanged)(MessageTestComponent&) = nullptr;
};
IMPLEMENT_OBJECT_CLASS_INLINE(MessageTestComponent)

// Inherits OnDidAddComponent and OnTransformChanged; its own OnLayersChanged wins.
class DerivedMessageTestComponent : public MessageTestComponent
{
    DECLARE_OBJECT_CLASS(DerivedMessageTestComponent, MessageTestComponent, 172)
public:
    DerivedMessageTestComponent(MemLabelId label, int mode) : MessageTestComponent(label, mode) {}
    // Hides the base version instead of calling it. The base registers its three handlers under ID
    // 171, and this adds a single entry under 172.
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnLayersChanged, &OwnLayersChanged, 0); }
    static void OwnLayersChanged(Object& receiver, int, MessageData&)
    {
        gotest::Record(std::string("Derived OnLayersChanged ") + receiver.GetName());
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(DerivedMessageTestComponent)

// Registers "OnTriggerEnter" (a Collider message) with an integer parameter.
class MismatchTestComponent : public Component
{
    DECLARE_OBJECT_CLASS(MismatchTestComponent, Component, 173)
public:
    MismatchTestComponent(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        // Both registrations take place before FinalizeMessageHandlers, whose console output
        // EnsureGameObjectRuntime keeps in finalizeLog.
        RegisterMessageHandler(kClassID, kOnTriggerEnter, &Handler, kMessageParameterInt);
        RegisterMessageHandler(kClassID, kOnTriggerExit, &Handler, 56);
    }
    static void Handler(Object& receiver, int messageID, MessageData&)
    {
        gotest::Record(std::string("Mismatch ") + GetMessageHandlers().GetMessageName(messageID));
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(MismatchTestComponent)

// A stand-in for the script component: one general handler, and a can-handle
// answer that says yes to "OnBecameVisible" and "OnTransformChanged" only.
class GeneralHandlerTestComponent : public Component
{
    DECLARE_OBJECT_CLASS(GeneralHandlerTestComponent, Component, 174)
public:
    GeneralHandlerTestComponent(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass() { RegisterAllMessagesHandler(kClassID, &General, &CanHandle); }
    static void General(Object&, int messageID, MessageData&)
    {
        gotest::Record(std::string("General ") + GetMessageHandlers().GetMessageName(messageID));
    }
    // Answers by message ID and records nothing, so asking whether a message can be handled leaves
    // the journal unchanged. General would record any message it is given, including ones refused
    // here.
    static bool CanHandle(Object&, int messageID, MessageData&)
    {
        return messageID == kOnBecameVisible.messageID || messageID == kOnTransformChanged.messageID;
    }
};
IMPLEMENT_OBJECT_CLASS_INLINE(GeneralHandlerTestComponent)

namespace gotest
{
// The test transform's hierarchy and a small rule set, as the scene runtime would answer.
class TestSceneHooks : public SceneHooks
{
public:
    // The hooks cast without a check, which holds only while class ID 4 belongs to TestTransform.
    // Tests that rely on them start with GOTEST_REQUIRE_TRANSFORM. A root transform gives null.
    Component* GetTransformParent(Component& transform) override { return static_cast<TestTransform&>(transform).m_Parent; }
    int GetTransformChildCount(Component& transform) override
    {
        return (int)static_cast<TestTransform&>(transform).m_Children.size();
    }
    Component* GetTransformChild(Component& transform, int index) override
    {
        // The index is not checked; callers keep it from 0 to the child count minus one.
        return static_cast<TestTransform&>(transform).m_Children[index];
    }
    void DetachTransformKeepingWorldPose(Component& transform) override
    {
        auto& t = static_cast<TestTransform&>(transform);
        // Unlinks by hand instead of calling SetParent, so the game object is not notified and no
        // active-state walk starts in the middle of a repair.
        ++t.m_DetachCount;
        if (t.m_Parent != nullptr)
        {
            auto& siblings = t.m_Parent->m_Children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
            t.m_Parent = nullptr;
        }
    }
    // Follows the order used by the fixture: produce, reset, attach. The component is not tracked,
    // so a test that triggers this has to Adopt the result. Null means the class could not be
    // produced.
    Component* AddComponentForClass(GameObject& gameObject, int classID) override
    {
        Component* component = static_cast<Component*>(ProduceObject(classID, 0, kMemBaseObject, 0));
        if (component == nullptr)
            return nullptr;
        component->Reset();
        gameObject.AttachComponent(*component);
        return component;
    }
    // The rule works in one direction: asking about the mismatch class adds nothing to the list.
    void GetConflictingClasses(int classID, dynamic_array<SInt32>& out) override
    {
        // The general-handler class conflicts with the mismatch class.
        if (classID == GeneralHandlerTestComponent::kClassID)
            out.push_back(MismatchTestComponent::kClassID);
    }
};

inline TestSceneHooks& SceneHooksForTests()
{
    static TestSceneHooks s_Hooks;
    return s_Hooks;
}

inline void InstallSceneHooks()
{
    SetSceneHooks(&SceneHooksForTests());
}

struct RuntimeState
{
    bool testTransformRegistered = false;
    std::string finalizeLog; // what FinalizeMessageHandlers reported
};

template<class T>
void DeclareIfFree()
{
    if (FindClassInfo(T::kClassID) == nullptr)
        DeclareClass<T>();
}

// Once per process: declares every class (the central list, then GameObject,
// Component and the test classes where nobody declared them), registers
// them, creates the message registry, initialises the classes (handlers are
// registered here) and finalises the registry.
inline const RuntimeState& EnsureGameObjectRuntime()
{
    static RuntimeState state;
    static bool done = false;
    if (done)
        return state;
    // Set before the steps run, so a nested call returns at once instead of starting them again.
    done = true;

    DeclareAllClasses();
    RegisterAllClasses();
    // Asked after the central classes are registered and before TestTransform is declared. Asked
    // later, the lookup would find TestTransform itself and the flag would be wrong.
    state.testTransformRegistered = FindClassInfo(kTransformClassID) == nullptr;
    DeclareIfFree<GameObject>();
    DeclareIfFree<Component>();
    if (state.testTransformRegistered)
        DeclareClass<TestTransform>();
    DeclareClass<MessageTestComponent>();
    DeclareClass<DerivedMessageTestComponent>();
    DeclareClass<MismatchTestComponent>();
    DeclareClass<GeneralHandlerTestComponent>();
    // Second pass, for the classes declared since the first one.
    RegisterAllClasses();

    CreateMessageHandlers();
    InitializeAllClasses();
    PostInitializeAllClasses();
    {
        // The inner scope ends the capture right after finalising, so the text has to be copied
        // into state first. Log output of later steps is not caught by it.
        LogCapture log;
        FinalizeMessageHandlers();
        state.finalizeLog = log.Console();
    }
    InstallSceneHooks();
    return state;
}

// Fixture base: the runtime, an empty journal, and the objects made through
// Make* deleted at the end.
class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const RuntimeState& state = EnsureGameObjectRuntime();
        m_HasTestTransform = state.testTransformRegistered;
        // Clearing at the start also drops anything recorded while the previous test's objects
        // were deleted.
        Journal().clear();
        MessageTestComponent::s_ObserveActive = nullptr;
        MessageTestComponent::s_OnDeactivate = nullptr;
    }
    // A test may already have deleted some objects. Each stored pointer is used only if the
    // instance ID saved when it was tracked still resolves to that same address.
    void TearDown() override
    {
        // Components first (detached), then game objects.
        for (Object* object : m_Components)
            if (Object::IDToPointer(m_Ids[object]) == object)
            {
                auto* component = static_cast<Component*>(object);
                GameObject* go = component->GetGameObject();
                if (go != nullptr && Object::IDToPointer(go->GetInstanceID()) == go)
                {
                    // The index is -1 when the owner does not list the component, a state the
                    // repair tests create on purpose. Removal is then skipped, since it would only
                    // log an error.
                    int index = go->GetComponentIndex(component);
                    if (index >= 0)
                        go->RemoveComponentAtIndex(index);
                }
                // The component has normally lost its owner by now, so the destructor of a
                // TestTransform finds no game object to notify.
                DeleteObject(object);
            }
        for (Object* object : m_GameObjects)
            if (Object::IDToPointer(m_Ids[object]) == object)
                DeleteObject(object);
    }

    GameObject* MakeGameObject(const char* name)
    {
        // The new object has no components and stays inactive until the test activates it.
        GameObject* go = CreateObjectFromCode<GameObject>(4, kMemBaseObject);
        go->SetName(name);
        Track(go, m_GameObjects);
        return go;
    }
    // The component comes back reset but unattached. T must be a concrete class that
    // EnsureGameObjectRuntime has declared, because the result is used without a null check.
    template<class T> T* MakeComponent()
    {
        T* component = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, 0));
        component->Reset();
        Track(component, m_Components);
        return component;
    }
    // A game object with a transform and a MessageTestComponent.
    GameObject* MakeNode(const char* name, TestTransform* parent = nullptr, MessageTestComponent** probe = nullptr)
    {
        // The transform is attached before SetParent, since only then is there a game object to
        // hear about the new parent. The probe comes last, at index 1, and is made after the
        // transform, which matters to tests that compare instance IDs.
        GameObject* go = MakeGameObject(name);
        TestTransform* transform = MakeComponent<TestTransform>();
        go->AttachComponent(*transform);
        transform->SetParent(parent);
        MessageTestComponent* component = MakeComponent<MessageTestComponent>();
        go->AttachComponent(*component);
        if (probe != nullptr)
            *probe = component;
        return go;
    }
    static TestTransform* TransformOf(GameObject* go) { return static_cast<TestTransform*>(go->GetTransformComponent()); }
    // Objects made elsewhere (repairs) that the fixture should delete.
    void Adopt(Object* object, bool isComponent) { Track(object, isComponent ? m_Components : m_GameObjects); }

    bool m_HasTestTransform = false;

private:
    void Track(Object* object, std::vector<Object*>& list)
    {
        list.push_back(object);
        // The ID is stored next to the pointer so that TearDown can test for a live object without
        // dereferencing it.
        m_Ids[object] = object->GetInstanceID();
    }
    std::vector<Object*> m_Components;
    std::vector<Object*> m_GameObjects;
    std::map<Object*, SInt32> m_Ids;
};
} // namespace gotest

// GTEST_SKIP returns from the enclosing function, so this belongs directly in the body of a test
// whose fixture is GameObjectTest. The do/while makes it a single statement that takes a
// semicolon.
#define GOTEST_REQUIRE_TRANSFORM()                                                               \
    do {                                                                                         \
        if (!m_HasTestTransform)                                                                 \
            GTEST_SKIP() << "class ID 4 is registered by another class in this process";         \
    } while (0)

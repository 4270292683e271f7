/*
 * Supplies test classes that record what the persistent manager does to them, and the fixture that
 * sets up and clears away a manager for each test. Constructors and destructors keep a set of live
 * objects, and the post-load methods append to one event list; a single mutex guards both, since
 * objects may also be loaded on another thread. SetUp registers the classes before it creates the
 * manager. TearDown walks the live set twice, once before and once after the manager is deleted,
 * so that objects a test leaves behind are freed.
 */
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"
#include <cstdio>
#include <unistd.h>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace pmtest
{
namespace
{
// Guards s_Events and s_Live. A std::mutex cannot be locked twice by one thread, so a function
// that holds it must not call another one here that takes it.
std::mutex s_Lock;
std::vector<PostLoadEvent> s_Events;
std::set<Object*> s_Live;
}

void TestPersistentObject::Record(SInt32 id, int mode)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Events.push_back(PostLoadEvent{id, mode});
}

void TestPersistentObject::TrackLive(Object* object, bool alive)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    if (alive)
        s_Live.insert(object);
    else
        s_Live.erase(object);
}

std::function<void(TestPersistentObject&)> TestPersistentObject::s_OnPostLoadThreaded;

TestPersistentObject::TestPersistentObject(MemLabelId label, int mode)
    : Object(label, mode)
{
    TrackLive(this, true);
}

TestPersistentObject::~TestPersistentObject()
{
    TrackLive(this, false);
}

TestPersistentComponent::TestPersistentComponent(MemLabelId label, int mode)
    : Component(label, mode)
{
    TestPersistentObject::TrackLive(this, true);
}

TestPersistentComponent::~TestPersistentComponent()
{
    TestPersistentObject::TrackLive(this, false);
}

template<class TransferFunction>
void TestPersistentComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}

IMPLEMENT_OBJECT_CLASS(TestPersistentComponent)

void TestPersistentComponent::PostLoad(int mode)
{
    Component::PostLoad(mode);
    TestPersistentObject::Record(GetInstanceID(), mode);
}

template<class TransferFunction>
void TestPersistentObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Reference, "m_Reference");
    // The extra field comes last, so m_Value and m_Reference keep their places with or without it.
    if (m_PerInstanceLayout && m_HasExtraField)
        transfer.Transfer(m_Extra, "m_Extra");
}

IMPLEMENT_OBJECT_CLASS(TestPersistentObject)

void TestPersistentObject::PostLoad(int mode)
{
    Record(GetInstanceID(), mode);
}

void TestPersistentObject::PostLoadThreaded()
{
    Record(GetInstanceID(), -1);
    // Called after Record has released the lock, so a hook may itself take or clear the events.
    if (s_OnPostLoadThreaded)
        s_OnPostLoadThreaded(*this);
}

std::vector<PostLoadEvent> TestPersistentObject::TakeEvents()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    std::vector<PostLoadEvent> events;
    // Taking and emptying happen under one lock, so an event recorded by another thread meanwhile
    // is neither lost nor returned twice.
    events.swap(s_Events);
    return events;
}

void TestPersistentObject::ClearEvents()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Events.clear();
}

std::set<Object*> TestPersistentObject::LiveObjects()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    // Returns a copy, so callers can destroy objects while they loop over it, although each
    // destructor erases from s_Live.
    return s_Live;
}

void TestPersistentObject::EnsureRegistered()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    objtest::EnsureObjectRuntime();
    DeclareClass<TestPersistentObject>();
    DeclareClass<TestPersistentComponent>();
    RegisterAllClasses();
}

void PersistentManagerTest::SetUp()
{
    TestPersistentObject::EnsureRegistered();
    m_Folder = MakeTemporaryFolder("pm");
    ASSERT_FALSE(m_Folder.empty());
    m_Manager = VELMO_NEW(PathNamePersistentManager, kMemSerialization)(2);
    TestPersistentObject::ClearEvents();
    TestPersistentObject::s_OnPostLoadThreaded = nullptr;
}

void PersistentManagerTest::TearDown()
{
    // The hook may refer to local variables of the test body, which has ended by now.
    TestPersistentObject::s_OnPostLoadThreaded = nullptr;
    // Registered objects leave the map; objects a test left unregistered
    // (read on a loading thread) are freed directly.
    for (Object* object : TestPersistentObject::LiveObjects())
    {
        // Objects with ID 0, or whose ID does not lead back to them, are left for the second loop.
        // The others are deleted while the manager still exists, because deleting a persistent
        // object goes through it.
        if (object->GetInstanceID() != 0 && Object::IDToPointer(object->GetInstanceID()) == object)
            DeleteObject(object);
    }
    VELMO_DELETE(m_Manager, kMemSerialization);
    m_Manager = nullptr;
    for (Object* object : TestPersistentObject::LiveObjects())
        Object::DestroyAndFree(object);
    TestPersistentObject::ClearEvents();
    RemoveTemporaryFolder(m_Folder);
}

std::string PersistentManagerTest::WriteFile(const std::string& name, const FileBuilder& builder)
{
    std::vector<UInt8> bytes = builder.Build();
    std::string path = PathOf(name);
    // An ASSERT would not compile here, as it returns without a value; a failed write is recorded
    // and the path is still returned.
    EXPECT_TRUE(WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), path));
    return path;
}
}

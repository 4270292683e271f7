#pragma once
// Test support for objects and the class registry: test classes, a fake
// persistent manager that counts calls, and EnsureObjectRuntime, which
// declares and registers the classes once per process. It runs no other
// start-up step: the message registry is created and finalised once per
// process by the game-object fixture (GameObjectTestSupport.h), which may
// add classes of its own first, and re-running RegisterAllClasses is safe.
//
// Class IDs used here (free in the engine's class table): 7 ObjectTestAbstract
// (abstract, base Object), 10 ObjectTestConcrete (base 7), 12 ObjectTestLeaf
// (base 10), 14 ObjectTestEditor (base EditorExtension); 15 and 16 are
// declared by single tests (the duplicate-declaration message, phases).
#include <gtest/gtest.h>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace objtest
{
// What the test objects saw, in order ("destructor", ...).
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}
inline void Record(const std::string& entry) { Journal().push_back(entry); }
} // namespace objtest

class ObjectTestAbstract : public Object
{
    DECLARE_OBJECT_CLASS(ObjectTestAbstract, Object, 7)
public:
    ObjectTestAbstract(MemLabelId label, int mode) : Object(label, mode) {}
    virtual int Kind() const = 0;
};
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(ObjectTestAbstract)

class ObjectTestConcrete : public ObjectTestAbstract
{
    DECLARE_OBJECT_CLASS(ObjectTestConcrete, ObjectTestAbstract, 10)
public:
    ObjectTestConcrete(MemLabelId label, int mode) : ObjectTestAbstract(label, mode), m_CreationMode(mode) {}
    ~ObjectTestConcrete() override
    {
        // Called after the object left the map (its instance ID is 0 by then).
        objtest::Record("destructor " + std::to_string(GetInstanceID()) + " " +
                        (Object::IDToPointer(m_IDWhenDeleted) == nullptr ? "unregistered" : "registered"));
    }
    int Kind() const override { return 1; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Reference, "m_Reference");
    }

    int m_CreationMode;
    int m_Value = 0;
    PPtr<Object> m_Reference;
    SInt32 m_IDWhenDeleted = 0; // set by tests before deleting
};
IMPLEMENT_OBJECT_CLASS_INLINE(ObjectTestConcrete)

class ObjectTestLeaf : public ObjectTestConcrete
{
    DECLARE_OBJECT_CLASS(ObjectTestLeaf, ObjectTestConcrete, 12)
public:
    ObjectTestLeaf(MemLabelId label, int mode) : ObjectTestConcrete(label, mode) {}
    int Kind() const override { return 2; }
};
IMPLEMENT_OBJECT_CLASS_INLINE(ObjectTestLeaf)

class ObjectTestEditor : public EditorExtension
{
    DECLARE_OBJECT_CLASS(ObjectTestEditor, EditorExtension, 14)
public:
    ObjectTestEditor(MemLabelId label, int mode) : EditorExtension(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(ObjectTestEditor)

namespace objtest
{
// Once per process: the engine's classes and the test classes, registered.
inline void EnsureObjectRuntime()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    DeclareAllClasses();
    DeclareClass<ObjectTestAbstract>();
    DeclareClass<ObjectTestConcrete>();
    DeclareClass<ObjectTestLeaf>();
    DeclareClass<ObjectTestEditor>();
    RegisterAllClasses();
}

// A persistent manager that counts calls and serves objects from a table.
// Install with ScopedPersistentManager.
class FakePersistentManager : public PersistentManagerInterface
{
public:
    Object* ReadObject(SInt32 instanceID) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        ++readObjectCalls;
        lastID = instanceID;
        auto found = m_Objects.find(instanceID);
        return found != m_Objects.end() ? found->second : nullptr;
    }
    Object* ReadObjectThreaded(SInt32 instanceID) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        ++readObjectThreadedCalls;
        lastID = instanceID;
        threadedCallOnMainThread = CurrentThreadIsMainThread();
        auto found = m_Objects.find(instanceID);
        return found != m_Objects.end() ? found->second : nullptr;
    }
    bool IsObjectAvailable(SInt32 instanceID) override
    {
        ++isObjectAvailableCalls;
        lastID = instanceID;
        return m_Objects.count(instanceID) != 0;
    }
    void MakeObjectUnpersistent(SInt32 instanceID, int mode) override
    {
        ++makeUnpersistentCalls;
        lastID = instanceID;
        lastMode = mode;
        if (onMakeUnpersistent)
            onMakeUnpersistent(instanceID);
    }
    void InstanceIDToLocalIdentifier(SInt32 instanceID, SInt32& fileID, SInt32& pathID) override
    {
        ++translateCalls;
        fileID = 1;
        pathID = instanceID * 10;
    }
    SInt32 LocalIdentifierToInstanceID(SInt32 fileID, SInt32 pathID) override
    {
        ++translateCalls;
        return fileID * 1000 + pathID;
    }

    void Serve(SInt32 instanceID, Object* object) { m_Objects[instanceID] = object; }
    int TotalCalls() const
    {
        return readObjectCalls + readObjectThreadedCalls + isObjectAvailableCalls + makeUnpersistentCalls + translateCalls;
    }

    std::atomic<int> readObjectCalls{0};
    std::atomic<int> readObjectThreadedCalls{0};
    std::atomic<int> isObjectAvailableCalls{0};
    std::atomic<int> makeUnpersistentCalls{0};
    std::atomic<int> translateCalls{0};
    std::atomic<SInt32> lastID{0};
    std::atomic<int> lastMode{-1};
    std::atomic<bool> threadedCallOnMainThread{false};
    void (*onMakeUnpersistent)(SInt32 instanceID) = nullptr;

private:
    std::mutex m_Lock;
    std::map<SInt32, Object*> m_Objects;
};

class ScopedPersistentManager
{
public:
    explicit ScopedPersistentManager(PersistentManagerInterface* manager) : m_Previous(GetPersistentManagerInterface())
    {
        SetPersistentManagerInterface(manager);
    }
    ~ScopedPersistentManager() { SetPersistentManagerInterface(m_Previous); }

private:
    PersistentManagerInterface* m_Previous;
};

// Fixture base: the runtime, an empty journal, and every object made with
// Make deleted at the end (when still registered).
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectRuntime();
        Journal().clear();
    }
    void TearDown() override
    {
        for (auto [object, id] : m_Made)
            if (id != 0 && Object::IDToPointer(id) == object)
                DeleteObject(object);
    }
    template<class T> T* Make(MemLabelId label = kMemBaseObject)
    {
        T* object = static_cast<T*>(ProduceObject(T::kClassID, 0, label, kCreateObjectDefault));
        if (object != nullptr)
            m_Made.emplace_back(object, object->GetInstanceID());
        return object;
    }

private:
    std::vector<std::pair<Object*, SInt32>> m_Made;
};
} // namespace objtest

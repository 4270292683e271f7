/*
 * Checks how the manager context's slots get filled: from objects in a serialized file, from
 * objects already loaded, or from code when neither has one. The small manager classes here carry
 * fixed class IDs and note each Reset and PostLoad, the latter in one shared journal. A test
 * typically writes a file or makes objects, narrows the slots to the classes it cares about, runs
 * a loader, then compares slots, returned error text, log and journal. The context is
 * process-wide, so the fixture copies it first and puts it back last, after deleting the objects
 * the test made.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>
#include "Platform/Apple/Tests/TemporaryFolder.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/PersistentManagerTestSupport.h"

namespace
{
// (instance ID, mode) of every PostLoad of the classes below, in call order.
std::vector<std::pair<SInt32, int>>& PostLoads()
{
    // One journal serves every instantiation of the template below, so calls on different classes
    // keep their relative order. It outlives a test, which is why SetUp clears it.
    static std::vector<std::pair<SInt32, int>> journal;
    return journal;
}

// Base is the level or global manager class under test. Both overrides replace the inherited ones
// without calling them, so a manager of these classes does nothing but record.
template<class Base>
class RecordingManager : public Base
{
public:
    RecordingManager(MemLabelId label, int mode) : Base(label, mode) {}
    void Reset() override { ++m_Resets; }
    // The this-> is required: Base is a template parameter, so an unqualified GetInstanceID would
    // not be looked up in it.
    void PostLoad(int mode) override { PostLoads().push_back({this->GetInstanceID(), mode}); }
    int m_Resets = 0;
};

// DECLARE_OBJECT_CLASS is given Base, not RecordingManager<Base>, as the parent, so the recording
// layer stays out of the declared class hierarchy. The static object at the end exists once per
// class, because the class name is pasted into its own.
#define MANAGER_TEST_CLASS(Name, Base, ID)                                       \
    class Name : public RecordingManager<Base>                                   \
    {                                                                            \
        DECLARE_OBJECT_CLASS(Name, Base, ID)                                     \
    public:                                                                      \
        Name(MemLabelId label, int mode) : RecordingManager<Base>(label, mode) {} \
    };                                                                           \
    IMPLEMENT_OBJECT_CLASS_INLINE(Name)                                          \
    scenetest::SceneTestClass<Name> s_Declare##Name;

// Stand-ins of the level managers, under their names and IDs.
MANAGER_TEST_CLASS(SceneSettings, LevelGameManager, 29)
MANAGER_TEST_CLASS(RenderSettings, LevelGameManager, 104)
MANAGER_TEST_CLASS(HaloManager, LevelGameManager, 127)
MANAGER_TEST_CLASS(LightmapSettings, LevelGameManager, 157)
MANAGER_TEST_CLASS(NavMeshSettings, LevelGameManager, 196)
// Global test managers, put into slots by the tests.
MANAGER_TEST_CLASS(ManagerTestGlobalB, GlobalGameManager, 87)

class ManagerTestGlobalA : public RecordingManager<GlobalGameManager>
{
    DECLARE_OBJECT_CLASS(ManagerTestGlobalA, GlobalGameManager, 86)
public:
    ManagerTestGlobalA(MemLabelId label, int mode) : RecordingManager<GlobalGameManager>(label, mode) {}
    // The order of fields here is the file layout. ManagerObject writes only the value as the
    // object's data, so nothing may be transferred ahead of m_Value without changing that helper
    // as well.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
    }
    // Zero marks an object that was not read from a file; the files use 5 and 6 to tell two
    // objects of this class apart.
    SInt32 m_Value = 0;
};
IMPLEMENT_OBJECT_CLASS_INLINE(ManagerTestGlobalA)
scenetest::SceneTestClass<ManagerTestGlobalA> s_DeclareManagerTestGlobalA;

// An abstract class cannot be instantiated, so a slot with class ID 97 stays empty even after the
// loader falls back to making the manager from code. That is how the tests reach the "Missing"
// message.
class ManagerTestAbstractGlobal : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ManagerTestAbstractGlobal, GlobalGameManager, 97)
public:
    ManagerTestAbstractGlobal(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
};
IMPLEMENT_ABSTRACT_OBJECT_CLASS_INLINE(ManagerTestAbstractGlobal)
scenetest::SceneTestClass<ManagerTestAbstractGlobal> s_DeclareManagerTestAbstractGlobal;

// TearDown deletes the instances of these classes. A new class that tests instantiate has to be
// added, or its objects live on into later tests; 97 is left out because it is abstract and has no
// instances.
const int kTestClassIDs[] = {29, 104, 127, 157, 196, 86, 87};

// An object of a serialized file; a ManagerTestGlobalA stores its value.
pmtest::FileObject ManagerObject(SInt32 localIdentifier, UInt16 classID, SInt32 value = 0)
{
    pmtest::FileObject object{localIdentifier, classID, {}};
    // Objects of the other classes get empty data, and their value argument is ignored.
    if (classID == ManagerTestGlobalA::kClassID)
        pmtest::PutU32(object.data, static_cast<UInt32>(value), false);
    return object;
}

// The PostLoad modes one object received.
std::vector<int> ModesOf(SInt32 instanceID)
{
    // Kept in call order with repeats, so comparing with {0} proves one single call and not just
    // that mode 0 occurred.
    std::vector<int> modes;
    for (const auto& [id, mode] : PostLoads())
        if (id == instanceID)
            modes.push_back(mode);
    return modes;
}

// Tests run in a sandbox of the manager context: the slots they do not name
// get class ID -1 (every loader then skips or empties them), and the whole
// context is restored afterwards, so the managers of other tests stay as
// they are.
class ManagerContextTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // This is a copy by value, taken before a test can change a slot. It holds the managers'
        // pointers, not copies of the managers themselves.
        m_Saved = GetManagerContext();
        PostLoads().clear();
        // Only a persistent manager made here is destroyed in TearDown; one that already existed
        // belongs to someone else and is left running.
        if (GetPersistentManagerPtr() == nullptr)
        {
            InitPersistentManager();
            m_OwnsPersistentManager = true;
        }
        m_Folder = MakeTemporaryFolder("managers");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        for (int classID : kTestClassIDs)
        {
            // The search also returns objects of derived classes, hence the exact class check
            // before deleting. Collecting into a list first keeps the deletion apart from the
            // search.
            dynamic_array<Object*> objects(kMemTempAlloc);
            FindAllDerivedObjectPointers(classID, &objects, false);
            for (Object* object : objects)
                if (object->GetClassID() == classID)
                    DeleteObject(object);
        }
        // Slots may still point at managers deleted just above, so the context must be overwritten
        // before anything reads it again.
        GetManagerContext() = m_Saved;
        if (m_OwnsPersistentManager)
            CleanupPersistentManager();
        for (const std::string& path : m_Files)
            DeleteFileOrDirectory(path);
        RemoveTemporaryFolder(m_Folder);
    }

    // Every slot -1 but the given ones.
    void OnlySlots(std::initializer_list<std::pair<int, int>> slots)
    {
        // Only the class IDs change. The manager pointers stay in their slots until a loader
        // replaces or clears them, which lets a test check what a loader does with a leftover
        // pointer.
        ManagerContext& context = GetManagerContext();
        for (SInt32& classID : context.m_ManagerClassIDs)
            classID = -1;
        for (auto [slot, classID] : slots)
            context.m_ManagerClassIDs[slot] = classID;
    }
    // The level slots keep their classes; the global ones get -1.
    void OnlyLevelSlots()
    {
        // Global slots come first, from 0 to kGlobalManagerCount - 1, and the level slots follow
        // them up to kManagerCount.
        for (int slot = 0; slot < kGlobalManagerCount; ++slot)
            GetManagerContext().m_ManagerClassIDs[slot] = -1;
    }

    std::string WriteFile(const std::string& name, const std::vector<pmtest::FileObject>& objects)
    {
        pmtest::FileBuilder builder;
        builder.objects = objects;
        std::vector<UInt8> bytes = builder.Build();
        std::string path = m_Folder + "/" + name;
        // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), static_cast<SInt32>(bytes.size()), path));
        m_Files.push_back(path);
        return path;
    }
    // The file need not exist for this: one test asks for an ID under a path it never wrote and
    // still gets one.
    SInt32 IDOf(const std::string& path, SInt32 localIdentifier)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localIdentifier);
    }
    // The cast relies on T being the class registered under T::kClassID. The new object has not
    // been Reset, so a nonzero m_Resets comes from the loader being tested.
    template<class T> T* Make()
    {
        return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, 0));
    }

    ManagerContext m_Saved;
    bool m_OwnsPersistentManager = false;
    std::string m_Folder;
    std::vector<std::string> m_Files;
};
} // namespace

TEST_F(ManagerContextTest, TheSlotWithoutAClassStaysEmpty)
{
    // "NetworkManager" names no class.
    EXPECT_EQ(-1, m_Saved.m_ManagerClassIDs[kNetworkManagerSlot]);
    EXPECT_EQ(nullptr, m_Saved.m_Managers[kNetworkManagerSlot]);
    EXPECT_EQ(RenderSettings::kClassID, m_Saved.m_ManagerClassIDs[kRenderSettingsSlot]);
    EXPECT_EQ(SceneSettings::kClassID, m_Saved.m_ManagerClassIDs[kSceneSettingsSlot]);

    GetManagerContext().m_ManagerClassIDs[kTimeManagerSlot] = -1; // keep the time manager out of it
    ObjectAwakeQueue queue(kMemTempAlloc);
    SetupLevelManagers(queue);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(kNetworkManagerSlot));
    EXPECT_EQ(-1, GetManagerContext().m_ManagerClassIDs[kNetworkManagerSlot]);
}

TEST_F(ManagerContextTest, CollectGlobalManagersInFile)
{
    // The class 87 object comes first on purpose: the list must be sorted by class ID, while the
    // two objects of class 86 keep their file order. Local identifiers 1, 2, 3 therefore come out
    // as 2, 3, 1.
    const std::string path = WriteFile("mainData", {ManagerObject(1, 87), ManagerObject(2, 86, 5), ManagerObject(3, 86, 6),
                                                    ManagerObject(4, 104), ManagerObject(5, 1)});
    FileManagerList managers(kMemTempAlloc);
    CollectGlobalManagersInFile(path, managers);
    ASSERT_EQ(3u, managers.size()); // the level manager and the game object are not global managers
    EXPECT_EQ(86, managers[0].classID);
    EXPECT_EQ(86, managers[1].classID);
    EXPECT_EQ(87, managers[2].classID);
    EXPECT_EQ(IDOf(path, 2), managers[0].instanceID);
    EXPECT_EQ(IDOf(path, 3), managers[1].instanceID);
    EXPECT_EQ(IDOf(path, 1), managers[2].instanceID);
    // With two entries of class 86 the lookup gives the first, local identifier 2. Class 104 is in
    // the file but was filtered out, and 90 is nowhere in it; both give 0.
    EXPECT_EQ(IDOf(path, 2), FindManagerInFileList(managers, 86));
    EXPECT_EQ(IDOf(path, 1), FindManagerInFileList(managers, 87));
    EXPECT_EQ(0, FindManagerInFileList(managers, 104));
    EXPECT_EQ(0, FindManagerInFileList(managers, 90));

    FileManagerList none(kMemTempAlloc);
    // A file that does not exist yields an empty list instead of an error.
    CollectGlobalManagersInFile(m_Folder + "/missing", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ManagerContextTest, LoadEarlyGlobalManagers)
{
    const std::string path = WriteFile("mainData", {ManagerObject(1, 87), ManagerObject(2, 86, 5), ManagerObject(3, 86, 6)});
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> slots;
        std::string file;
        std::string error;
    };
    // The number after i= is the position in the loader's own order, not the slot: slot 10 is at
    // position 2 and slot 6 at 3, so 10 is tried before 6. Only the first failure is reported;
    // without a file every slot would fail, yet just #0 is named.
    const Case cases[] = {
        {"all found", {{0, 86}, {1, 87}, {10, 86}, {6, 87}, {11, 86}}, path, ""},
        {"unregistered slot class", {{0, 86}, {1, 87}, {6, 87}, {11, 86}}, path,
         "Could..... not preload global game manager #10   i=2"},
        {"class not in the file", {{0, 86}, {1, 87}, {10, 86}, {6, 97}, {11, 86}}, path,
         "Could..... not preload global game manager #6   i=3"},
        {"no file", {{0, 86}, {1, 87}, {10, 86}, {6, 87}, {11, 86}}, m_Folder + "/absent",
         "Could..... not preload global game manager #0   i=0"},
    };
    for (const Case& c : cases)
    {
        // OnlySlots takes an initializer list, which cannot be built from the vector in the case,
        // so it clears all slots and the loop sets the wanted ones.
        OnlySlots({});
        for (auto [slot, classID] : c.slots)
            GetManagerContext().m_ManagerClassIDs[slot] = classID;
        EXPECT_EQ(c.error, LoadEarlyGlobalManagers(c.file)) << c.name;
    }
    // The first case: the object found first of the two of class 86 is used everywhere.
    OnlySlots({{0, 86}, {1, 87}, {10, 86}, {6, 87}, {11, 86}});
    ASSERT_EQ("", LoadEarlyGlobalManagers(path));
    auto* first = static_cast<ManagerTestGlobalA*>(GetManagerPtrFromContext(0));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(IDOf(path, 2), first->GetInstanceID());
    EXPECT_EQ(5, first->m_Value);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(first, GetManagerPtrFromContext(10));
    EXPECT_EQ(first, GetManagerPtrFromContext(11));
    ASSERT_NE(nullptr, GetManagerPtrFromContext(1));
    EXPECT_EQ(IDOf(path, 1), GetManagerPtrFromContext(1)->GetInstanceID());
    // Checked after all the cases, so it also shows that none of the earlier runs loaded the
    // second object of class 86.
    EXPECT_EQ(nullptr, Object::IDToPointer(IDOf(path, 3))); // the second one is not loaded
}

TEST_F(ManagerContextTest, PlayerLoadGlobalManagersMakesMissingOnesFromCode)
{
    const std::string path = WriteFile("mainData", {ManagerObject(2, 86, 5)});
    // Class 86 is in the file and class 87 is not, so slot 3 is loaded and slot 4 has to be made
    // from code.
    OnlySlots({{3, 86}, {4, 87}});
    RenderSettings* stray = Make<RenderSettings>();
    SetManagerPtrInContext(5, stray); // a slot without a class is emptied

    LogCapture log;
    EXPECT_EQ("", PlayerLoadGlobalManagers(path));
    EXPECT_EQ("Loading manager failed, creating from code 87\n", log.Console());

    auto* loaded = static_cast<ManagerTestGlobalA*>(GetManagerPtrFromContext(3));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(IDOf(path, 2), loaded->GetInstanceID());
    EXPECT_EQ(5, loaded->m_Value);
    auto* made = static_cast<ManagerTestGlobalB*>(GetManagerPtrFromContext(4));
    ASSERT_NE(nullptr, made);
    EXPECT_FALSE(made->IsPersistent());
    // An object made at run time gets a negative instance ID, while IDs for objects in files are
    // positive.
    EXPECT_LT(made->GetInstanceID(), 0);
    // A manager made from code is Reset once and then gets PostLoad with mode 0, because no stored
    // data ever initializes it.
    EXPECT_EQ(1, made->m_Resets);
    EXPECT_STREQ("ManagerTestGlobalB", made->GetName());
    EXPECT_EQ(std::vector<int>{0}, ModesOf(made->GetInstanceID()));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(5));

    // The counters have skipped the reserved identifiers.
    EXPECT_LE(Object::GetRuntimeInstanceIDCounter(), Object::kReservedInstanceIDFloor);
    // Run-time IDs count down and file IDs count up, so the reserved range is left on both sides.
    // These are bounds and not exact values, as objects made earlier in the process may have moved
    // the counters further.
    RenderSettings* next = Make<RenderSettings>();
    EXPECT_LE(next->GetInstanceID(), -10002);
    EXPECT_GE(IDOf(m_Folder + "/other", 1), 10000);
}

TEST_F(ManagerContextTest, PlayerLoadGlobalManagersFailures)
{
    const std::string path = WriteFile("mainData", {ManagerObject(2, 86, 5), ManagerObject(3, 86, 6)});
    {
        // A manager class that cannot be made: missing.
        OnlySlots({{3, 97}});
        LogCapture log;
        // The fallback is logged first and the class is reported missing only once that has failed
        // too. Each complaint starts with its own space, hence two after the colon.
        EXPECT_EQ("PlayerLoadGlobalManagers:  Missing ManagerTestAbstractGlobal\n", PlayerLoadGlobalManagers(path));
        EXPECT_EQ("Loading manager failed, creating from code 97\n", log.Console());
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(3));
    }
    {
        // The second object of the class is loaded too: too many.
        ASSERT_NE(nullptr, PPtr<Object>::Dereference(IDOf(path, 3)));
        OnlySlots({{3, 86}, {4, 97}});
        LogCapture log;
        EXPECT_EQ("PlayerLoadGlobalManagers:  Too many instances of ManagerTestGlobalA Missing ManagerTestAbstractGlobal\n",
                  PlayerLoadGlobalManagers(path));
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(3));
    }
}

TEST_F(ManagerContextTest, CollectManagersFromLoadedObjects)
{
    // Class 6 is GlobalGameManager, the base of both global test classes, so slot 5 matches three
    // objects: one A and two B.
    OnlySlots({{3, 86}, {4, 87}, {5, 6}, {17, 29}, {18, 104}});
    ManagerTestGlobalA* a = Make<ManagerTestGlobalA>();
    Make<ManagerTestGlobalB>();
    Make<ManagerTestGlobalB>();
    Make<SceneSettings>();
    Make<SceneSettings>();
    SetManagerPtrInContext(18, a); // every slot is rebuilt

    // Slot 5 takes every global manager (they all derive from its class);
    // the level slots report nothing.
    EXPECT_EQ(" Too many instances of ManagerTestGlobalB Too many instances of GlobalGameManager",
              CollectManagersFromLoadedObjects());
    EXPECT_EQ(a, GetManagerPtrFromContext(3));
    // Two candidates leave a slot empty instead of picking one. Slot 17 is in the same position
    // with its two SceneSettings but adds no text.
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(4));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(5));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(17));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(18));

    // The two ManagerTestGlobalB objects still exist, but no slot names their class any more, so
    // they are not counted as duplicates.
    OnlySlots({{3, 86}, {18, 104}});
    EXPECT_EQ("", CollectManagersFromLoadedObjects()); // a missing level manager is no error
    EXPECT_EQ(a, GetManagerPtrFromContext(3));
}

TEST_F(ManagerContextTest, SetupLevelManagersMakesMissingOnesFromCodeSilently)
{
    OnlyLevelSlots();
    GameManager* keptGlobal = GetManagerPtrFromContext(kTimeManagerSlot);
    ObjectAwakeQueue queue(kMemTempAlloc);
    LogCapture log;
    SetupLevelManagers(queue);
    // Unlike PlayerLoadGlobalManagers, which logs each manager it creates from code, a level
    // without stored managers is a normal case and logs nothing.
    EXPECT_EQ(0u, log.Count());
    EXPECT_EQ("", log.Console());
    for (int slot = kSceneSettingsSlot; slot < kManagerCount; ++slot)
    {
        GameManager* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(nullptr, manager) << slot;
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[slot], manager->GetClassID());
        EXPECT_STREQ(ManagerContext::GetSlotClassName(slot), manager->GetName());
    }
    auto* render = static_cast<RenderSettings*>(GetManagerPtrFromContext(kRenderSettingsSlot));
    EXPECT_EQ(1, render->m_Resets);
    EXPECT_EQ(std::vector<int>{0}, ModesOf(render->GetInstanceID()));
    EXPECT_EQ(keptGlobal, GetManagerPtrFromContext(kTimeManagerSlot)); // class -1: left as it is

    // A second setup keeps the managers now loaded.
    SetupLevelManagers(queue);
    EXPECT_EQ(render, GetManagerPtrFromContext(kRenderSettingsSlot));
}

TEST_F(ManagerContextTest, SetupLevelManagersTakesTheSceneManagers)
{
    OnlyLevelSlots();
    RenderSettings* r1 = Make<RenderSettings>();
    RenderSettings* r2 = Make<RenderSettings>();
    SceneSettings* scene = Make<SceneSettings>();
    ManagerTestGlobalA* asset = Make<ManagerTestGlobalA>();
    RenderSettings* gone = Make<RenderSettings>();
    ObjectAwakeQueue queue(kMemTempAlloc);
    // r2 is deliberately not queued: it counts as a duplicate later but must not be woken.
    queue.Add(*r1);
    queue.Add(*gone);
    queue.Add(*scene);
    DeleteObject(gone); // no longer resolves: not woken
    PostLoads().clear();

    LogCapture log;
    // Missing managers made from code add their own entries with mode 0 after the woken ones, so
    // only the first two entries are compared. scene was made after r1 and so has the lower ID and
    // comes first.
    SetupLevelManagers(queue);
    // Woken with mode 3 in instance-ID order (the later object has the lower ID).
    ASSERT_GE(PostLoads().size(), 2u);
    typedef std::vector<std::pair<SInt32, int>> Journal;
    const Journal expected = {{scene->GetInstanceID(), 3}, {r1->GetInstanceID(), 3}};
    EXPECT_EQ(expected, Journal(PostLoads().begin(), PostLoads().begin() + 2));
    EXPECT_TRUE(ModesOf(r2->GetInstanceID()).empty()); // not in the queue
    EXPECT_EQ(0u, queue.GetBucketSize(0));

    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("Multiple managers are loaded of type: RenderSettings", log.Entries()[0].message);
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    // The duplicate with the lower address wins, and the slot is filled despite the error.
    // std::less is used because a plain < on pointers to unrelated objects has no guaranteed
    // order.
    RenderSettings* first = std::less<RenderSettings*>()(r1, r2) ? r1 : r2;
    EXPECT_EQ(first, GetManagerPtrFromContext(kRenderSettingsSlot));
    EXPECT_EQ(scene, GetManagerPtrFromContext(kSceneSettingsSlot));
    EXPECT_NE(nullptr, GetManagerPtrFromContext(kHaloManagerSlot));
    EXPECT_EQ(0, asset->m_Resets);
}

TEST_F(ManagerContextTest, DestroyLevelManagersEmptiesTheirSlots)
{
    OnlyLevelSlots();
    ObjectAwakeQueue queue(kMemTempAlloc);
    SetupLevelManagers(queue);
    ManagerTestGlobalA* global = Make<ManagerTestGlobalA>();
    SetManagerPtrInContext(kAudioManagerSlot, global);

    dynamic_array<SInt32> ids(kMemTempAlloc);
    // The IDs are taken before the managers are destroyed, since afterwards the pointers can no
    // longer be asked for them. They come in slot order, one for each of the five level slots.
    CollectLevelManagerInstanceIDs(ids);
    ASSERT_EQ(5u, ids.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetManagerPtrFromContext(kSceneSettingsSlot + i)->GetInstanceID(), ids[i]);

    DestroyLevelManagers();
    for (int slot = kSceneSettingsSlot; slot < kManagerCount; ++slot)
        EXPECT_EQ(nullptr, GetManagerPtrFromContext(slot)) << slot;
    for (SInt32 id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // A manager in a global slot must survive, both as an object and in its slot.
    EXPECT_EQ(global, GetManagerPtrFromContext(kAudioManagerSlot));

    dynamic_array<SInt32> none(kMemTempAlloc);
    // Empty slots add no ID, not even a 0.
    CollectLevelManagerInstanceIDs(none);
    EXPECT_TRUE(none.empty());
    DestroyLevelManagers(); // nothing left: nothing happens
}

/*
 * Exercises the abstract manager classes and the process-wide table of manager slots. Two concrete
 * test classes are declared so that managers can be produced by class ID, put into slots and
 * deleted again. The fixture registers the classes, copies the slot table before each test and
 * writes the copy back afterwards, so slot changes do not reach the next test. Managers themselves
 * are not tracked: a test that makes one also deletes it.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Tests/ObjectTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

namespace
{
class GameManagerTestGlobal : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GameManagerTestGlobal, GlobalGameManager, 22)
public:
    GameManagerTestGlobal(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(GameManagerTestGlobal)

class GameManagerTestLevel : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(GameManagerTestLevel, LevelGameManager, 24)
public:
    GameManagerTestLevel(MemLabelId label, int mode) : LevelGameManager(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(GameManagerTestLevel)

class GameManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objtest::EnsureObjectRuntime();
        // Declarations outlast a single test, and SetUp runs before each one. The lookup keeps a
        // class from being declared a second time.
        if (FindClassInfo(GameManagerTestGlobal::kClassID) == nullptr)
            DeclareClass<GameManagerTestGlobal>();
        if (FindClassInfo(GameManagerTestLevel::kClassID) == nullptr)
            DeclareClass<GameManagerTestLevel>();
        if (FindClassInfo(TagManager::kClassID) == nullptr)
            DeclareClass<TagManager>();
        RegisterAllClasses();
        InitializeAllClasses();
        // This is a copy, not a reference, taken once the classes are initialised. TearDown
        // assigns it back over the live table.
        m_Saved = GetManagerContext();
    }
    void TearDown() override { GetManagerContext() = m_Saved; }

    // The cast is unchecked, so T must be the class registered under T::kClassID. The caller has
    // to pass the result to DeleteObject.
    template<class T> T* Make() { return static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, 0)); }

    ManagerContext m_Saved;
};
} // namespace

TEST_F(GameManagerTest, BaseClasses)
{
    struct Expect { int classID; const char* name; int base; };
    // Abstract classes are registered with a name and a base like others, yet ProduceObject
    // returns null for them. Both derived rows name 9, the ID of the first row, as their base.
    for (Expect e : {Expect{9, "GameManager", 0}, Expect{6, "GlobalGameManager", 9}, Expect{3, "LevelGameManager", 9}})
    {
        const ClassInfo* info = FindClassInfo(e.classID);
        ASSERT_NE(nullptr, info) << e.name;
        EXPECT_EQ(e.name, info->className);
        EXPECT_TRUE(info->isAbstract);
        EXPECT_EQ(e.base, GetSuperClassID(e.classID));
        EXPECT_EQ(nullptr, ProduceObject(e.classID, 0, kMemBaseObject, 0));
    }
}

TEST_F(GameManagerTest, ManagersAreNamedAfterTheirClassAndTransferNothing)
{
    GameManagerTestGlobal* global = Make<GameManagerTestGlobal>();
    GameManagerTestLevel* level = Make<GameManagerTestLevel>();
    EXPECT_STREQ("GameManagerTestGlobal", global->GetName());
    EXPECT_STREQ("GameManagerTestLevel", level->GetName());
    global->SetName("Other"); // the name is the class's
    EXPECT_STREQ("GameManagerTestGlobal", global->GetName());
    EXPECT_EQ(22, global->GetClassID());

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // Building the tree from an object that transfers no fields leaves just the root node, typed
    // with the class name and without children.
    level->TransferTypeTree(builder);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("GameManagerTestLevel", tree.m_Type);
    EXPECT_TRUE(tree.m_Children.empty());

    // The hooks do nothing in the base.
    global->NetworkQuitHook();
    global->NetworkFrameHook();
    DeleteObject(global);
    DeleteObject(level);
}

TEST_F(GameManagerTest, InitializeClassIDsLooksSlotsUpByName)
{
    ManagerContext& context = GetManagerContext();
    // The planted 55 shows that a slot whose class name is not registered is overwritten with -1
    // instead of keeping its old ID.
    context.m_ManagerClassIDs[kNetworkManagerSlot] = 55;
    context.InitializeClassIDs();
    EXPECT_EQ(TagManager::kClassID, context.m_ManagerClassIDs[kTagManagerSlot]);
    EXPECT_EQ(-1, context.m_ManagerClassIDs[kNetworkManagerSlot]); // no class of that name
    for (int slot = 0; slot < kManagerCount; ++slot)
        EXPECT_EQ(StringToClassID(ManagerContext::GetSlotClassName(slot)), context.m_ManagerClassIDs[slot]) << slot;

    // The loop above compares the table with itself through the name lookup and would still pass
    // if two names were swapped. These rows tie sample indices to literal names.
    struct Slot { int slot; const char* name; };
    for (Slot s : {Slot{0, "PlayerSettings"}, Slot{2, "TagManager"}, Slot{5, "MonoManager"}, Slot{13, "NetworkManager"},
                   Slot{16, "Physics2DSettings"}, Slot{17, "SceneSettings"}, Slot{18, "RenderSettings"},
                   Slot{21, "NavMeshSettings"}})
        EXPECT_STREQ(s.name, ManagerContext::GetSlotClassName(s.slot));
    // An index past the named slots yields an empty string, not null; EXPECT_STREQ would fail on
    // null.
    EXPECT_STREQ("", ManagerContext::GetSlotClassName(22));
}

TEST_F(GameManagerTest, DestroyingAManagerEmptiesEverySlotHoldingIt)
{
    GameManagerTestGlobal* manager = Make<GameManagerTestGlobal>();
    GameManagerTestLevel* other = Make<GameManagerTestLevel>();
    SetManagerPtrInContext(3, manager);
    // The same manager sits in slots 3 and 12, so clearing just the first match on deletion would
    // leave slot 12 pointing at a dead object. Slot 19 holds a different manager and must survive.
    SetManagerPtrInContext(12, manager);
    SetManagerPtrInContext(19, other);
    EXPECT_EQ(manager, GetManagerPtrFromContext(3));
    EXPECT_EQ(manager, &GetManagerFromContext(12));
    DeleteObject(manager);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(3));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(12));
    EXPECT_EQ(other, GetManagerPtrFromContext(19));
    // A slot can also be emptied by hand. Here that happens before its manager is deleted.
    SetManagerPtrInContext(19, nullptr);
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(19));
    DeleteObject(other);
}

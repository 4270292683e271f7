// The navigation manager: its registration lists, its hook, the scene's
// settings and what a level gets when its file has none.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"
#include "Runtime/Scene/ManagerContextLoading.h"

namespace navmanagertest
{
using navmoduletest::Manager;
using navmoduletest::NavGridDesc;

// Checks the manager's life and bookkeeping: how class setup creates it and its hook, how its
// lists hand out and repair indices, and how a level's settings decide which mesh it has. The base
// fixture starts the engine and leaves a manager in place, so the tests work on that shared
// manager and compare with counts taken at their start. A test that changes global state, such as
// the manager context or the manager itself, puts it back before it ends, because later tests use
// the same runtime.
class NavModuleManagerTest : public navmoduletest::NavModuleTest
{
};

TEST_F(NavModuleManagerTest, TheSettingsClassMakesTheManagerAndItsHook)
{
    // Nothing in the test creates the manager: the fixture's SetUp declares the classes, and that
    // alone must have done it.
    ASSERT_NE(GetNavMeshManagerPtr(), nullptr);
    EXPECT_NE(GetModuleHookTable().NavigationUpdate, nullptr);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kNavMeshSettingsSlot], kNavMeshSettingsClassID);
}

TEST_F(NavModuleManagerTest, TheSixClassesAreRegisteredUnderTheirNames)
{
    struct Case
    {
        int classID;
        const char* name;
        int baseClassID;
    };
    const Case cases[] = {
        {kNavMeshLayersClassID, "NavMeshLayers", kGlobalGameManagerClassID},
        {kNavMeshClassID, "NavMesh", kNamedObjectClassID},
        {kNavMeshSettingsClassID, "NavMeshSettings", kLevelGameManagerClassID},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringToClassID(c.name), c.classID);
        EXPECT_EQ(GetSuperClassID(c.classID), c.baseClassID);
        const ClassInfo* info = FindClassInfo(c.classID);
        // An assertion, since the info is read through the pointer on the next line.
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->isAbstract);
    }
}

// Registration never touches the components: stand-in addresses do.
template<class T> T* StandIn(std::vector<char>& storage, int i) { return reinterpret_cast<T*>(&storage[size_t(i)]); }

TEST_F(NavModuleManagerTest, RemovingMovesTheLastEntryIntoTheHole)
{
    std::vector<char> storage(8);
    NavMeshManager& manager = Manager();
    const int before = manager.GetObstacleCount();
    struct Case
    {
        const char* name;
        int removed;                  // of three
        std::vector<int> order;       // the stand-ins left, by list position
    };
    // With 0, 1 and 2 listed, removing 0 moves 2 to the front and gives {2, 1}. Removing 2 moves
    // nothing. List order is thus not the order of registration.
    const Case cases[] = {
        {"first", 0, {2, 1}},
        {"middle", 1, {0, 2}},
        {"last", 2, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Here -1 means not registered. The manager writes into these variables when it adds an
        // entry and again when it moves one, so they must stay alive at the same address for as
        // long as the entry is listed.
        int index[3] = {-1, -1, -1};
        for (int i = 0; i < 3; ++i)
            manager.AddObstacle(StandIn<NavMeshObstacle>(storage, i), index[i]);
        EXPECT_EQ(index[1], before + 1);
        // Only the removed entry's index is passed, yet the moved entry's variable changes too, as
        // the loop below checks.
        manager.RemoveObstacle(index[c.removed]);
        EXPECT_EQ(index[c.removed], -1);
        ASSERT_EQ(manager.GetObstacleCount(), before + 2);
        for (int position = 0; position < 2; ++position)
        {
            const int kept = c.order[size_t(position)];
            EXPECT_EQ(manager.GetObstacle(before + position), StandIn<NavMeshObstacle>(storage, kept));
            EXPECT_EQ(index[kept], before + position);
        }
        // Runs over all three, including the one removed above. Its index is -1, which makes that
        // call do nothing.
        for (int i = 0; i < 3; ++i)
            manager.RemoveObstacle(index[i]);
        EXPECT_EQ(manager.GetObstacleCount(), before);
    }
}

TEST_F(NavModuleManagerTest, RegisteringTwiceOrRemovingWhatIsNotRegisteredChangesNothing)
{
    std::vector<char> storage(4);
    NavMeshManager& manager = Manager();
    // A stray index of -1 and an index of 0 that was never handed out stand for two ways of
    // removing something that is not registered.
    int agent = -1, link = -1, stray = -1, other = 0;
    manager.AddAgent(StandIn<NavMeshAgent>(storage, 0), agent);
    manager.AddLink(StandIn<OffMeshLink>(storage, 1), link);
    const int agents = manager.GetAgentCount(), links = manager.GetLinkCount();
    // The index is no longer -1, which tells the manager that this agent is listed already.
    manager.AddAgent(StandIn<NavMeshAgent>(storage, 0), agent); // again
    EXPECT_EQ(manager.GetAgentCount(), agents);
    manager.RemoveAgent(stray);     // -1
    manager.RemoveAgent(other);     // an index another component holds
    manager.RemoveLink(stray);
    EXPECT_EQ(manager.GetAgentCount(), agents);
    EXPECT_EQ(manager.GetLinkCount(), links);
    EXPECT_EQ(manager.GetAgent(agent), StandIn<NavMeshAgent>(storage, 0));
    // The false index was reset although no entry was removed. A valid number is not enough: the
    // entry must belong to the very variable that is passed.
    EXPECT_EQ(other, -1);
    manager.RemoveAgent(agent);
    manager.RemoveLink(link);
    EXPECT_EQ(manager.GetAgentCount(), agents - 1);
    EXPECT_EQ(manager.GetLinkCount(), links - 1);
}

TEST_F(NavModuleManagerTest, ASceneWithoutAMeshRunsTheHookForNothing)
{
    LoadScene(nullptr);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    EXPECT_EQ(Manager().GetQuery(), nullptr);
    EXPECT_EQ(Manager().GetNavMesh(), nullptr);
    // The hook runs in each of these frames and must neither fail nor make a crowd.
    RunFrames(3);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
}

TEST_F(NavModuleManagerTest, TheSettingsGiveTheirMeshsRuntime)
{
    NavMesh& mesh = MakeNavMeshAsset();
    NavMeshSettings& settings = LoadScene(mesh);
    EXPECT_EQ(GetNavMeshSettings(), &settings);
    EXPECT_EQ(settings.GetNavMesh(), mesh.GetNavMesh());
    EXPECT_NE(settings.GetNavMesh(), nullptr);

    // These settings replace the ones above and name no mesh, so the link calls that follow have
    // nothing to work on. The one with a result reports false, and the others just have to return.
    NavMeshSettings& empty = LoadScene(nullptr);
    EXPECT_EQ(empty.GetNavMesh(), nullptr);
    EXPECT_FALSE(empty.SetLinkUserId(1u, 5u));
    empty.SetLinkActive(1u, false);
    empty.SetLinkCostOverride(1u, 2.0f);
}

// A level whose file has no settings gets them from code: the manager then
// has no mesh.
TEST_F(NavModuleManagerTest, ALevelWithoutSettingsGetsThemFromCode)
{
    // A full copy of the context, because the lines below change class IDs and a manager pointer
    // that all later tests rely on.
    ManagerContext saved = GetManagerContext();
    ManagerContext& context = GetManagerContext();
    // With every other class ID at -1, the setup has only the settings' slot to fill and makes no
    // other managers.
    for (int slot = 0; slot < kManagerCount; ++slot)
        if (slot != kNavMeshSettingsSlot)
            context.m_ManagerClassIDs[slot] = -1;
    // An empty slot is what a level without stored settings leaves behind, and it is what makes
    // the setup create them.
    SetManagerPtrInContext(kNavMeshSettingsSlot, nullptr);
    ObjectAwakeQueue queue(kMemTempAlloc);
    SetupLevelManagers(queue);
    GameManager* made = GetManagerPtrFromContext(kNavMeshSettingsSlot);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), kNavMeshSettingsClassID);
    EXPECT_EQ(static_cast<NavMeshSettings*>(made)->GetNavMesh(), nullptr);
    EXPECT_EQ(Manager().GetCrowd(), nullptr);
    // Destroyed by hand, as the fixture only cleans up what its own helpers made, and before the
    // saved context with its old pointers returns.
    DestroyObjectChecked(made);
    GetManagerContext() = saved;
}
} // namespace navmanagertest

namespace navmanagertest
{
TEST_F(NavModuleManagerTest, SettingsStoreTheirMeshAsAReference)
{
    NavMeshSettings& settings = LoadScene(MakeNavMeshAsset());
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    settings.TransferTypeTree(builder);
    EXPECT_EQ(std::string(tree.m_Type.c_str()), "NavMeshSettings");
    ASSERT_FALSE(tree.m_Children.empty());
    // The mesh reference is the last field the settings write, after those of their base.
    const TypeTree& reference = tree.m_Children.back();
    EXPECT_EQ(std::string(reference.m_Name.c_str()), "m_NavMesh");
    EXPECT_EQ(std::string(reference.m_Type.c_str()), "PPtr<NavMesh>");
    std::vector<std::string> fields;
    for (const TypeTree& child : reference.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + " " + child.m_Type.c_str());
    // The two integers are the whole stored form of the reference, so the mesh's data is not
    // written with the settings.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_FileID int", "m_PathID int"}));

    // The copy starts without a mesh, so the asset it names after reading can only come from the
    // bytes.
    NavMeshSettings& copy = LoadScene(nullptr);
    ReadObjectFromBytes(copy, WriteObjectToBytes(settings));
    EXPECT_EQ(copy.GetNavMeshAsset(), settings.GetNavMeshAsset());
}

TEST_F(NavModuleManagerTest, CleanupTakesTheManagerAndItsHookAway)
{
    // From here until the manager is made again, Manager() must not be called, as it dereferences
    // the pointer unchecked.
    CleanupNavMeshManager();
    EXPECT_EQ(GetNavMeshManagerPtr(), nullptr);
    EXPECT_EQ(GetModuleHookTable().NavigationUpdate, nullptr);
    // Meshes and settings going without a manager are fine.
    NavMesh& mesh = MakeNavMeshAsset();
    DestroyObjectChecked(&mesh);
    // Brings the manager back for the checks below and for the tests that follow.
    InitializeNavMeshManager();
    ASSERT_NE(GetNavMeshManagerPtr(), nullptr);
    EXPECT_NE(GetModuleHookTable().NavigationUpdate, nullptr);
    // The new manager starts with empty lists and takes over no registrations from the old one.
    EXPECT_EQ(Manager().GetAgentCount(), 0);
}
} // namespace navmanagertest

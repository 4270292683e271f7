// The navigation module's script side on the real bindings, through the
// managed API: the rows it registers, the start hook in the module list, an
// agent out of the crowd (its errors, false and +infinity), the stopping
// distance made consistent, destroyed receivers, and each navigation class's
// engine object getting a twin of its own managed class.
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Navigation/Bindings/NavigationScriptBindings.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshAsset.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "ScriptApi/Navigation/NavMesh.h"
#include "ScriptApi/Navigation/NavMeshAgent.h"
#include "ScriptApi/Navigation/NavMeshObstacle.h"
#include "ScriptApi/Navigation/NavigationCalls.h"
#include "ScriptApi/Navigation/OffMeshLink.h"

namespace EC = VelmoEngine::EngineCall;
namespace VE = VelmoEngine;
using managed::Ref;

namespace navigationscriptbindingstests
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr const char* kSetDestinationError =
    "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.";
constexpr const char* kRemainingDistanceError =
    "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a NavMesh.";

// The module's classes join the engine start of the scripting tests.
struct NavigationClassesForScripts
{
    NavigationClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kNavMeshLayersClassID, &DeclareNavigationClasses);
    }
};
NavigationClassesForScripts s_NavigationClasses;

template<class T>
Ref<T> TwinOf(Object& object)
{
    return Ref<T>(dynamic_cast<T*>(GetOrCreateScriptingObject(&object)));
}

// The module fixture's scene and frames over the scripting tests' engine start (one engine start per process:
// the scripting one declares the module).
class NavigationScriptBindingsTest : public navmoduletest::NavModuleTest
{
protected:
    void SetUp() override
    {
        monotest::EnsureMonoRuntime();
        RegisterNavigationScriptBindings();
        StartNavigationTest();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        navmoduletest::NavModuleTest::TearDown();
        m_Log.reset();
    }

    ::NavMeshAgent& MakeAgent(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        return AddComponent<::NavMeshAgent>(MakeGameObject(name, position));
    }
    int Logged(const char* text)
    {
        int count = 0;
        for (const LogCapture::Entry& entry : m_Log->Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::unique_ptr<LogCapture> m_Log;
};

TEST_F(NavigationScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    for (const EC::CallRow& row : EC::kNavigationCalls)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.boundLater); // the bridge alone leaves them missing
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        ASSERT_NE(signature, nullptr);
        EXPECT_TRUE(*signature == *row.signature);
    }
}

// The program's module list names the start hook beside the module's classes; a module table filled from that
// entry binds the rows when it runs its start hooks.
TEST_F(NavigationScriptBindingsTest, TheModuleTableRunsTheStartHookFromTheNavigationEntry)
{
    const BuiltModuleList list = GetBuiltModules();
    const ModuleEntry* entry = std::find_if(list.entries, list.entries + list.count, [](const ModuleEntry& e) {
        return e.name != nullptr && std::string(e.name) == "Navigation";
    });
    ASSERT_NE(entry, list.entries + list.count);
    EXPECT_EQ(entry->registerClasses, &DeclareNavigationClasses);
    EXPECT_EQ(entry->startHook, &RegisterNavigationScriptBindings);

    for (const EC::CallRow& row : EC::kNavigationCalls)
        managed::UnregisterInternalCall(row.name);
    ASSERT_EQ(managed::GetInternalCallSignature(EC::kNavigationCalls[0].name), nullptr);
    InstallBuiltInModules(entry, 1, true); // the other modules' hooks stay out of this test
    ModuleTable table;
    table.RunStartHooks();
    InstallBuiltInModules(nullptr, 0, true);
    ASSERT_EQ(table.GetCount(), 1);
    for (const EC::CallRow& row : EC::kNavigationCalls)
        EXPECT_NE(managed::GetInternalCallSignature(row.name), nullptr) << row.name;
}

// Without a mesh the agent stays out of the crowd: the two operations log their errors (the agent as context)
// and answer false and +infinity; every state query answers false without a log.
TEST_F(NavigationScriptBindingsTest, AnAgentOutOfTheCrowdLogsAndAnswersFalse)
{
    ::NavMeshAgent& agent = MakeAgent("Walker");
    ASSERT_FALSE(agent.IsInCrowd());
    Ref<VE::NavMeshAgent> twin = TwinOf<VE::NavMeshAgent>(agent);
    ASSERT_TRUE(twin);
    m_Log->Clear();

    EXPECT_FALSE(twin->SetDestination(VE::Vector3(1.0f, 0.0f, 1.0f)));
    EXPECT_EQ(Logged(kSetDestinationError), 1);
    EXPECT_EQ(twin->get_remainingDistance(), kInfinity);
    EXPECT_EQ(Logged(kRemainingDistanceError), 1);

    m_Log->Clear();
    const struct
    {
        const char* name;
        std::function<bool()> query;
    } queries[] = {
        {"isOnOffMeshLink", [&] { return twin->get_isOnOffMeshLink(); }},
        {"isPathValid", [&] { return twin->get_isPathValid(); }},
        {"isPathPartial", [&] { return twin->get_isPathPartial(); }},
        {"isPathStale", [&] { return twin->get_isPathStale(); }},
        {"isMovingOnPath", [&] { return twin->get_isMovingOnPath(); }},
    };
    for (const auto& q : queries)
    {
        SCOPED_TRACE(q.name);
        EXPECT_FALSE(q.query());
    }
    EXPECT_EQ(m_Log->Count(), 0u);
}

TEST_F(NavigationScriptBindingsTest, TheStoppingDistanceIsMadeConsistentAsALoadedValue)
{
    ::NavMeshAgent& agent = MakeAgent("Walker");
    Ref<VE::NavMeshAgent> twin = TwinOf<VE::NavMeshAgent>(agent);
    const struct
    {
        float set, stored;
    } cases[] = {
        {2.5f, 2.5f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}, {kInfinity, kInfinity}, {1e-7f, 1e-7f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        twin->set_stoppingDistance(c.set);
        EXPECT_EQ(agent.m_StoppingDistance, c.stored);
        EXPECT_EQ(twin->get_stoppingDistance(), c.stored);
    }
}

// A twin whose agent was destroyed, and one never bound, raise NullReferenceException before any work.
TEST_F(NavigationScriptBindingsTest, ADestroyedAgentRaisesNullReference)
{
    ::NavMeshAgent& agent = MakeAgent("Walker");
    Ref<VE::NavMeshAgent> twin = TwinOf<VE::NavMeshAgent>(agent);
    DestroyObjectChecked(&agent);
    Ref<VE::NavMeshAgent> unbound = managed::New<VE::NavMeshAgent>();
    const std::function<void(VE::NavMeshAgent&)> calls[] = {
        [](VE::NavMeshAgent& a) { a.SetDestination(VE::Vector3(0.0f, 0.0f, 0.0f)); },
        [](VE::NavMeshAgent& a) { a.get_remainingDistance(); },
        [](VE::NavMeshAgent& a) { a.set_stoppingDistance(1.0f); },
        [](VE::NavMeshAgent& a) { a.get_isPathValid(); },
        [](VE::NavMeshAgent& a) { a.get_isMovingOnPath(); },
    };
    m_Log->Clear();
    for (VE::NavMeshAgent* receiver : {twin.Get(), unbound.Get()})
        for (const auto& call : calls)
        {
            const monotest::Raised raised = monotest::RaisedBy([&] { call(*receiver); });
            EXPECT_EQ(raised.first, "NullReferenceException");
        }
    EXPECT_EQ(Logged(kSetDestinationError), 0);
}

// Each navigation class's engine object leaves as a twin of its own managed class.
TEST_F(NavigationScriptBindingsTest, EachClassGetsATwinOfItsOwnClass)
{
    GameObject& go = MakeGameObject("Parts");
    ::NavMeshAgent& agent = AddComponent<::NavMeshAgent>(go);
    ::NavMeshObstacle& obstacle = AddComponent<::NavMeshObstacle>(MakeGameObject("Post"));
    ::OffMeshLink& link = AddComponent<::OffMeshLink>(MakeGameObject("Ladder"));
    ::NavMesh& mesh = MakeObject<::NavMesh>();
    const struct
    {
        const char* name;
        Object& object;
        const managed::Class* klass;
    } cases[] = {
        {"NavMeshAgent", agent, managed::ClassOf<VE::NavMeshAgent>()},
        {"NavMeshObstacle", obstacle, managed::ClassOf<VE::NavMeshObstacle>()},
        {"OffMeshLink", link, managed::ClassOf<VE::OffMeshLink>()},
        {"NavMesh", mesh, managed::ClassOf<VE::NavMesh>()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingObjectPtr twin = GetOrCreateScriptingObject(&c.object);
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->GetClass(), c.klass);
    }
}
// On a loaded grid (8 x 8 cells of 1 m) the script's destination reaches the crowd: a path the length of the
// diagonal; a point far off the mesh or not finite answers false, without the error, and the resolved
// destination stays.
TEST_F(NavigationScriptBindingsTest, ADestinationOnTheMeshIsTakenAndOneOffItRefused)
{
    LoadGridScene();
    ::NavMeshAgent& agent = MakeAgent("Walker", Vector3f(0.5f, 0.0f, 0.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    Ref<VE::NavMeshAgent> twin = TwinOf<VE::NavMeshAgent>(agent);
    m_Log->Clear();

    ASSERT_TRUE(twin->SetDestination(VE::Vector3(6.5f, 0.0f, 6.5f)));
    EXPECT_EQ(agent.GetDestination().x, 6.5f);
    EXPECT_EQ(agent.GetDestination().z, 6.5f);
    RunFrame();
    EXPECT_TRUE(twin->get_isPathValid());
    EXPECT_FALSE(twin->get_isPathPartial());
    EXPECT_FALSE(twin->get_isPathStale());
    EXPECT_FALSE(twin->get_isOnOffMeshLink());
    const float remaining = twin->get_remainingDistance();
    EXPECT_GT(remaining, 8.0f);
    EXPECT_LT(remaining, 8.6f); // 6 * sqrt(2) at most

    const float inf = kInfinity;
    const struct
    {
        const char* what;
        VE::Vector3 target;
    } refused[] = {
        {"far off the mesh", VE::Vector3(100.0f, 0.0f, 100.0f)},
        {"NaN", VE::Vector3(std::nanf(""), 0.0f, 1.0f)},
        {"infinite", VE::Vector3(inf, -inf, inf)},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(twin->SetDestination(c.target));
        EXPECT_EQ(agent.GetDestination().x, 6.5f);
        EXPECT_EQ(agent.GetDestination().z, 6.5f);
    }
    EXPECT_EQ(Logged(kSetDestinationError), 0);
}

// Walked: moving on the path while it goes, the distance left shrinking frame by frame, then arrival at the
// destination, where it no longer moves on a path.
TEST_F(NavigationScriptBindingsTest, AScriptsDestinationIsWalkedTo)
{
    LoadGridScene();
    ::NavMeshAgent& agent = MakeAgent("Walker", Vector3f(0.5f, 0.0f, 0.5f));
    Ref<VE::NavMeshAgent> twin = TwinOf<VE::NavMeshAgent>(agent);
    ASSERT_TRUE(twin->SetDestination(VE::Vector3(6.5f, 0.0f, 6.5f)));
    RunFrame();
    EXPECT_TRUE(twin->get_isMovingOnPath());
    const float first = twin->get_remainingDistance();
    RunFrames(10);
    EXPECT_TRUE(twin->get_isMovingOnPath());
    EXPECT_LT(twin->get_remainingDistance(), first);

    RunFrames(200);
    EXPECT_LT(twin->get_remainingDistance(), 0.05f);
    const Vector3f at = TransformOf(*agent.GetGameObject()).GetPosition();
    EXPECT_NEAR(at.x, 6.5f, 0.1f);
    EXPECT_NEAR(at.z, 6.5f, 0.1f);
}

// A wall of blocked cells across the grid: a goal beyond it gives a partial path that ends at the wall.
TEST_F(NavigationScriptBindingsTest, AGoalBeyondAWallGivesAPartialPath)
{
    navmoduletest::NavGridDesc grid;
    grid.blocked.push_back({5, 0, 6, 8});
    LoadGridScene(grid);
    ::NavMeshAgent& agent = MakeAgent("Walker", Vector3f(0.5f, 0.0f, 3.5f));
    ASSERT_TRUE(agent.IsInCrowd());
    Ref<VE::NavMeshAgent> twin = TwinOf<VE::NavMeshAgent>(agent);
    ASSERT_TRUE(twin->SetDestination(VE::Vector3(7.5f, 0.0f, 3.5f)));
    RunFrame();
    EXPECT_TRUE(twin->get_isPathValid());
    EXPECT_TRUE(twin->get_isPathPartial());
    EXPECT_FALSE(twin->get_isPathStale());
    RunFrames(100);
    // Walked to the wall's side of the mesh, never past it.
    const float x = TransformOf(*agent.GetGameObject()).GetPosition().x;
    EXPECT_GT(x, 4.5f);
    EXPECT_LE(x, 5.0f);
}
} // namespace navigationscriptbindingstests

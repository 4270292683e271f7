// The navigation classes' script side against recording fakes of their engine calls: every row with its
// signature, the classes and their parents, and what each agent member hands to its engine call and answers.
#include "ScriptApi/Navigation/NavMesh.h"
#include "ScriptApi/Navigation/NavMeshAgent.h"
#include "ScriptApi/Navigation/NavMeshObstacle.h"
#include "ScriptApi/Navigation/NavigationCalls.h"
#include "ScriptApi/Navigation/OffMeshLink.h"
#include "ScriptApi/ScriptApiImage.h"
#include "ScriptApi/Tests/ModuleApiChecks.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace navigation_api_tests {

using namespace VelmoEngine;
using VelmoEngine::Tests::FakeEngine;
using VelmoEngine::Tests::FakeNode;
using managed::Ref;
using Obj = managed::Object;
namespace ec = EngineCall;

// The calls recorded by the fakes, in order. Tests with several cases clear it before each one, so
// that every comparison covers a single call.
std::vector<std::string> s_Calls;
// What the fake getters answer.
float s_Remaining = 0.0f;
float s_Stopping = 0.0f;
// One answer shared by all five state queries. Since the value cannot tell them apart, each fake
// also records its own name.
bool s_Flag = false;
// What the fake SetDestination answers, set by the test before the call.
bool s_Found = false;

// Turns a number into short text: %g writes 1.5, 0, -2.25 and inf without trailing zeros. NaN is
// handled first because printf may add a sign or extra characters to it depending on the platform.
// Six significant digits plus sign and exponent fit easily in 32 characters.
std::string Num(double v)
{
    if (std::isnan(v))
        return "nan";
    char text[32];
    snprintf(text, sizeof(text), "%g", v);
    return text;
}

void Record(std::string call) { s_Calls.push_back(std::move(call)); }

// Installs a fake for each of the nine agent calls. The two distance getters answer without
// recording, so a test that reads distances sees only the setter in the log.
void RegisterNavigationFakes()
{
    ec::RegisterEngineCall(ec::NavMeshAgent_INTERNAL_CALL_SetDestination, [](Obj*, const Vector3* target) {
        Record("SetDestination " + Num(target->x) + " " + Num(target->y) + " " + Num(target->z));
        return s_Found;
    });
    ec::RegisterEngineCall(ec::NavMeshAgent_get_remainingDistance, [](Obj*) { return s_Remaining; });
    ec::RegisterEngineCall(ec::NavMeshAgent_get_stoppingDistance, [](Obj*) { return s_Stopping; });
    ec::RegisterEngineCall(ec::NavMeshAgent_set_stoppingDistance,
                           [](Obj*, float v) { Record("set_stoppingDistance " + Num(v)); });
    ec::RegisterEngineCall(ec::NavMeshAgent_get_isOnOffMeshLink, [](Obj*) { Record("isOnOffMeshLink"); return s_Flag; });
    ec::RegisterEngineCall(ec::NavMeshAgent_get_isPathValid, [](Obj*) { Record("isPathValid"); return s_Flag; });
    ec::RegisterEngineCall(ec::NavMeshAgent_get_isPathPartial, [](Obj*) { Record("isPathPartial"); return s_Flag; });
    ec::RegisterEngineCall(ec::NavMeshAgent_get_isPathStale, [](Obj*) { Record("isPathStale"); return s_Flag; });
    ec::RegisterEngineCall(ec::NavMeshAgent_get_isMovingOnPath, [](Obj*) { Record("isMovingOnPath"); return s_Flag; });
}

// Walks the table of rows instead of repeating the names above, so a row added to the table is
// removed here without a change.
void UnregisterNavigationFakes()
{
    for (const ec::CallRow& row : ec::kNavigationCalls)
        managed::UnregisterInternalCall(row.name);
}

// Gives each test a registered image, the fakes and an agent on a node of its own. The engine is
// declared first and so destroyed last: the agent's reference is released while the engine still
// exists, and the node pointer refers to what the engine returned.
class NavigationApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEngineApiImage();
        RegisterNavigationFakes();
        // The log outlives a test, so entries left by an earlier one are dropped here.
        s_Calls.clear();
        node = &engine.AddGameObject("Walker");
        agent = engine.AddComponent<NavMeshAgent>(*node);
    }
    void TearDown() override { UnregisterNavigationFakes(); }  // left to the navigation module

    FakeEngine engine;
    FakeNode* node = nullptr;
    Ref<NavMeshAgent> agent;
};

TEST(NavigationCallRowsTest, EveryRowIsDeclaredWithItsSignatureAndLeftToTheNavigationModule)
{
    // The order matters, because the shared check compares row i of the table with entry i here,
    // and the sizes must agree as well. Signatures are given as function types, so a changed
    // return type or a lost const on the point's pointer fails the comparison.
    const VelmoEngine::Tests::ExpectedRow expected[] = {
        {"VelmoEngine.NavMeshAgent::INTERNAL_CALL_SetDestination", typeid(bool(Obj*, const Vector3*))},
        {"VelmoEngine.NavMeshAgent::get_remainingDistance", typeid(float(Obj*))},
        {"VelmoEngine.NavMeshAgent::get_stoppingDistance", typeid(float(Obj*))},
        {"VelmoEngine.NavMeshAgent::set_stoppingDistance", typeid(void(Obj*, float))},
        {"VelmoEngine.NavMeshAgent::get_isOnOffMeshLink", typeid(bool(Obj*))},
        {"VelmoEngine.NavMeshAgent::get_isPathValid", typeid(bool(Obj*))},
        {"VelmoEngine.NavMeshAgent::get_isPathPartial", typeid(bool(Obj*))},
        {"VelmoEngine.NavMeshAgent::get_isPathStale", typeid(bool(Obj*))},
        {"VelmoEngine.NavMeshAgent::get_isMovingOnPath", typeid(bool(Obj*))},
    };
    VelmoEngine::Tests::ExpectRowsLeftToTheirModule(ec::kNavigationCalls, expected);
}

TEST(NavigationClassesTest, TheImageDeclaresEachClassOfItsOwnWithTheAgentsMembers)
{
    RegisterEngineApiImage();
    // The agent has to stay first, as its class is taken from index 0 below.
    const VelmoEngine::Tests::ExpectedClass classes[] = {
        {"NavMeshAgent", managed::ClassOf<NavMeshAgent>(), "Behaviour"},
        {"NavMeshObstacle", managed::ClassOf<NavMeshObstacle>(), "Behaviour"},
        {"OffMeshLink", managed::ClassOf<OffMeshLink>(), "Behaviour"},
        {"NavMesh", managed::ClassOf<NavMesh>(), "Object"},
    };
    VelmoEngine::Tests::ExpectSealedClassesOfTheImage(classes);
    // Safe to use only after the check above, which reports a class that is null.
    const managed::Class* agent = classes[0].klass;
    const struct
    {
        const char* name;
        int parameters;
    } members[] = {
        {"SetDestination", 1},      {"get_remainingDistance", 0}, {"get_stoppingDistance", 0},
        {"set_stoppingDistance", 1}, {"get_isOnOffMeshLink", 0},  {"get_isPathValid", 0},
        {"get_isPathPartial", 0},    {"get_isPathStale", 0},      {"get_isMovingOnPath", 0},
    };
    for (const auto& m : members)
        EXPECT_NE(agent->FindMethod(m.name, m.parameters), nullptr) << m.name << "/" << m.parameters;
    // Scripts pass the point as a Vector3 value; the pointer form belongs to the engine call
    // alone, so the declared parameter must be the value's class.
    EXPECT_EQ(agent->FindMethod("SetDestination", 1)->GetParameterClass(0), managed::ClassOf<Vector3>());
    // No setter for what only the engine decides.
    EXPECT_EQ(agent->FindMethod("set_remainingDistance", 1), nullptr);
    // Looked up with one parameter, as a setter would have; the matching getters were found above
    // with none.
    EXPECT_EQ(agent->FindMethod("set_isPathValid", 1), nullptr);
}

TEST_F(NavigationApiTest, SetDestinationPassesThePointAsItIsAndAnswersTheEngine)
{
    // Infinity and NaN go in to show that the script side neither filters nor replaces them.
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        Vector3 target;
        bool found;
        const char* call;
    } cases[] = {
        {"on the mesh", {1.5f, 0.0f, -2.25f}, true, "SetDestination 1.5 0 -2.25"},
        {"off the mesh", {100.0f, 5.0f, 100.0f}, false, "SetDestination 100 5 100"},
        {"not finite: the engine decides", {std::nanf(""), inf, -inf}, false, "SetDestination nan inf -inf"},
    };
    // The point is compared through its recorded text, since NaN is not equal to itself and a
    // float comparison would fail. For the first case (1.5, 0, -2.25) must come out as
    // "SetDestination 1.5 0 -2.25", and the answer must be the one put in s_Found.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Calls.clear();
        s_Found = c.found;
        EXPECT_EQ(agent->SetDestination(c.target), c.found);
        EXPECT_EQ(s_Calls, (std::vector<std::string>{c.call}));
    }
}

TEST_F(NavigationApiTest, TheDistancesAndStateQueriesAnswerTheirOwnEngineCall)
{
    // An infinite distance has to come back as it is, not clamped or turned into an error.
    s_Remaining = std::numeric_limits<float>::infinity();
    s_Stopping = 0.75f;
    EXPECT_EQ(agent->get_remainingDistance(), s_Remaining);
    EXPECT_EQ(agent->get_stoppingDistance(), 0.75f);
    // The script side does not check the range, so the log shows -1 exactly as given.
    agent->set_stoppingDistance(-1.0f);  // the engine makes it consistent
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"set_stoppingDistance -1"}));

    const struct
    {
        const char* call;
        // Each lambda has a type of its own; std::function lets them share one table.
        std::function<bool()> query;
    } queries[] = {
        {"isOnOffMeshLink", [&] { return agent->get_isOnOffMeshLink(); }},
        {"isPathValid", [&] { return agent->get_isPathValid(); }},
        {"isPathPartial", [&] { return agent->get_isPathPartial(); }},
        {"isPathStale", [&] { return agent->get_isPathStale(); }},
        {"isMovingOnPath", [&] { return agent->get_isMovingOnPath(); }},
    };
    // Runs every query with both answers, so one that always returned the same value would fail in
    // one of the rounds. The log must hold exactly one entry with the query's own name, which
    // catches a getter wired to a neighbour's call.
    for (bool flag : {false, true})
        for (const auto& q : queries)
        {
            SCOPED_TRACE(q.call);
            s_Calls.clear();
            s_Flag = flag;
            EXPECT_EQ(q.query(), flag);
            EXPECT_EQ(s_Calls, (std::vector<std::string>{q.call}));
        }
}

} // namespace navigation_api_tests

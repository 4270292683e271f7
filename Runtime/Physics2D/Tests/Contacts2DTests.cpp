// The contact filter, the fold of fixture contacts into collider pairs, the
// module's own sensor pairs and the six messages dispatched after each step,
// observed by a probe component on every game object involved.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

// Records every 2D message its game object receives.
class Contacts2DProbe : public Component
{
    DECLARE_OBJECT_CLASS(Contacts2DProbe, Component, 177)
public:
    // The strings are copies, so an entry can be compared after the receiver has gone. The
    // collider is a plain pointer, so it may only be compared or used while that collider still
    // exists.
    struct Event
    {
        std::string receiver;  // the game object's name
        std::string message;
        const Collider2D* other;  // the other side's collider
        UInt8 side;               // collisions: 1 when A receives
    };

    Contacts2DProbe(MemLabelId label, int mode) : Component(label, mode) {}
    // One handler serves the six identifiers. It can tell them apart only by the message ID it is
    // handed, which it turns back into a name.
    static void InitializeClass()
    {
        for (MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D,
                                           &kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
            RegisterMessageHandler(kClassID, *message, &OnMessage, 0);
    }
    // The payload kind selects how to read the data: collision messages carry a Collision2DReport,
    // the others carry the other collider directly. The payload is copied into an Event first, so
    // the test callback never handles the message data itself.
    static void OnMessage(Object& receiver, int messageID, MessageData& data)
    {
        Event event;
        event.receiver = static_cast<Component&>(receiver).GetGameObject()->GetName();
        event.message = GetMessageHandlers().GetMessageName(messageID);
        if (data.kind == kMessageParameterCollision2D)
        {
            const Collision2DReport& report = *data.GetPointer<Collision2DReport>();
            event.side = report.side;
            // Side 1 means A receives, so the other side is colliderB. With side 0 it is
            // colliderA.
            event.other = report.side ? report.colliderB : report.colliderA;
        }
        else
        {
            event.side = 0;
            event.other = data.GetPointer<Collider2D>();
        }
        // The entry goes in before the callback runs, so a callback can recognise the first
        // delivery by a journal size of 1.
        Journal().push_back(event);
        if (s_OnReceive)
            s_OnReceive(event);
    }
    // One journal is shared by the probes of the whole scene, which keeps deliveries to different
    // objects in their overall order. It outlives a test, hence the clearing in SetUp.
    static std::vector<Event>& Journal()
    {
        static std::vector<Event> journal;
        return journal;
    }
    // Called synchronously from inside the message handler, so a test can change the scene halfway
    // through a dispatch. Empty means record only.
    static inline std::function<void(const Event&)> s_OnReceive;
};
IMPLEMENT_OBJECT_CLASS_INLINE(Contacts2DProbe)

namespace contacts2dtests
{
scenetest::SceneTestClass<Contacts2DProbe> s_ProbeClass;

typedef std::map<std::string, int> Counts;  // "receiver:message" -> deliveries

enum BodyKind
{
    kNoBody,
    kKinematic,
    kDynamic,
    kFloating,  // dynamic without gravity
};

class Contacts2DTest : public physics2dtest::Physics2DTest
{
public:
    // The base fixture is set up before the contact module is installed. The journal and the
    // callback are static, so anything a previous test left there would otherwise count in this
    // one.
    void SetUp() override
    {
        Physics2DTest::SetUp();
        InstallPhysics2DContacts();
        Contacts2DProbe::Journal().clear();
        Contacts2DProbe::s_OnReceive = nullptr;
    }
    void TearDown() override
    {
        // Tests install lambdas that capture their own locals or the fixture by reference. The
        // callback is dropped before the base teardown so that a message sent from there cannot
        // reach a dead capture.
        Contacts2DProbe::s_OnReceive = nullptr;
        Physics2DTest::TearDown();
    }

    // A game object with a probe, an optional body and the collider type given.
    template<class ColliderT = BoxCollider2D>
    GameObject& MakeActor(const char* name, const Vector3f& position, BodyKind body, bool trigger,
                          Transform* parent = nullptr)
    {
        GameObject& go = MakeGameObject(name, position, Quaternionf::identity(), parent);
        // Names are the lookup keys for Actor and MoveActor. A second actor with the same name
        // would replace the first in this map, so tests that build many actors number them.
        m_Actors[name] = &go;
        AddComponent<Contacts2DProbe>(go);
        if (body != kNoBody)
        {
            Rigidbody2D& rigidbody = AddComponent<Rigidbody2D>(go);
            // Only kKinematic sets the flag. kDynamic and kFloating both leave the body dynamic,
            // and kFloating then gets gravity scale 0, so it stays where a test puts it unless a
            // contact or a velocity moves it.
            rigidbody.SetIsKinematic(body == kKinematic);
            if (body == kFloating)
                rigidbody.SetGravityScale(0.0f);
        }
        ColliderT& collider = AddComponent<ColliderT>(go);
        if (trigger)
            collider.SetIsTrigger(true);
        return go;
    }

    // at() throws for a name that MakeActor never registered, so a misspelt name fails at once
    // instead of yielding a null object.
    GameObject& Actor(const char* name) { return *m_Actors.at(name); }
    // Moves through the transform, not through the body. For a collider without a body this leads
    // to its fixtures being rebuilt, which several tests rely on.
    void MoveActor(const char* name, const Vector3f& position) { TransformOf(Actor(name)).SetPosition(position); }
    // The query result is dereferenced unchecked, here and in BodyOf: the object must carry the
    // component itself, not on a parent or child.
    static Collider2D& ColliderOf(GameObject& go) { return *go.QueryComponent<Collider2D>(); }
    static Rigidbody2D& BodyOf(GameObject& go) { return *go.QueryComponent<Rigidbody2D>(); }

    // Folds the journal into totals, losing order and the other collider. A message that never
    // arrived has no key, so comparing whole maps catches unexpected messages as well as missing
    // ones. It returns a fresh map, so indexing the result with an absent key gives 0 and leaves
    // the journal alone.
    static Counts Delivered()
    {
        Counts counts;
        for (const Contacts2DProbe::Event& event : Contacts2DProbe::Journal())
            ++counts[event.receiver + ":" + event.message];
        return counts;
    }
    static void ClearJournal() { Contacts2DProbe::Journal().clear(); }

    std::map<std::string, GameObject*> m_Actors;
};

// --- The edge cases as a table ---------------------------------------------

struct EdgeCase
{
    const char* name;
    // The test is passed in as an argument because the table is built before any fixture exists
    // for a lambda to capture.
    std::function<void(Contacts2DTest&)> build;
    int stepsBefore;
    std::function<void(Contacts2DTest&)> action;  // between the two runs; may be empty
    int stepsAfter;
    Counts expected;  // over both runs
};

// GoogleTest finds this by argument lookup and prints the row's name in place of the raw bytes of
// the struct.
void PrintTo(const EdgeCase& row, std::ostream* os) { *os << row.name; }

class Contacts2DEdgeCaseTest : public Contacts2DTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(Contacts2DEdgeCaseTest, DeliversExactlyTheExpectedMessages)
{
    const EdgeCase& row = GetParam();
    row.build(*this);
    RunFixedSteps(row.stepsBefore);
    if (row.action)
        row.action(*this);
    // The journal is not cleared between the two runs, so the expected counts add up both.
    RunFixedSteps(row.stepsAfter);
    EXPECT_EQ(Delivered(), row.expected);
}

const EdgeCase kEdgeCases[] = {
    {"StaticAndKinematicNeverTouch",
     [](Contacts2DTest& t) {
         // The boxes overlap by 0.8 units, so distance is not what keeps them silent. Box2D makes
         // no contact between two bodies when neither is dynamic.
         t.MakeActor("K", Vector3f(0, 0, 0), kKinematic, false);
         t.MakeActor("S", Vector3f(0.2f, 0, 0), kNoBody, false);
     },
     3, nullptr, 0, {}},
    // The collider on the rigid body's game object hears each message once.
    {"StaticAndKinematicTouchThroughATrigger",
     [](Contacts2DTest& t) {
         // The same placement with a trigger: the first of the three steps sends the enter and the
         // other two send stays, giving 1 and 2 for each side.
         t.MakeActor("K", Vector3f(0, 0, 0), kKinematic, false);
         t.MakeActor("S", Vector3f(0.2f, 0, 0), kNoBody, true);
     },
     3, nullptr, 0,
     {{"K:OnTriggerEnter2D", 1}, {"K:OnTriggerStay2D", 2}, {"S:OnTriggerEnter2D", 1}, {"S:OnTriggerStay2D", 2}}},
    {"TwoKinematicBodiesThroughATrigger",
     [](Contacts2DTest& t) {
         t.MakeActor("K1", Vector3f(0, 0, 0), kKinematic, true);
         t.MakeActor("K2", Vector3f(0.2f, 0, 0), kKinematic, false);
     },
     2, nullptr, 0,
     {{"K1:OnTriggerEnter2D", 1}, {"K1:OnTriggerStay2D", 1}, {"K2:OnTriggerEnter2D", 1}, {"K2:OnTriggerStay2D", 1}}},
    {"MovingATouchingTriggerOnlyStays",
     [](Contacts2DTest& t) {
         // Four steps in total: one enter, then three stays. The move between steps 2 and 3
         // rebuilds the trigger's fixtures, and the counts show that this causes neither an exit
         // nor a second enter.
         t.MakeActor("S", Vector3f(0, 0, 0), kNoBody, true);
         t.MakeActor("D", Vector3f(0.1f, 0, 0), kFloating, false);
     },
     2, [](Contacts2DTest& t) { t.MoveActor("S", Vector3f(0.05f, 0, 0)); }, 2,
     {{"D:OnTriggerEnter2D", 1}, {"D:OnTriggerStay2D", 3}, {"S:OnTriggerEnter2D", 1}, {"S:OnTriggerStay2D", 3}}},
    {"MovingATouchingColliderOnlyStays",
     [](Contacts2DTest& t) {
         // The faces meet at y = 0.5, and a shift of 0.001 along x keeps them in touch. As with
         // the trigger above, the rebuilt pair continues with stays.
         t.MakeActor("G", Vector3f(0, 0, 0), kNoBody, false);
         t.MakeActor("D", Vector3f(0, 1.0f, 0), kDynamic, false);
     },
     2, [](Contacts2DTest& t) { t.MoveActor("G", Vector3f(0.001f, 0, 0)); }, 2,
     {{"D:OnCollisionEnter2D", 1}, {"D:OnCollisionStay2D", 3}, {"G:OnCollisionEnter2D", 1}, {"G:OnCollisionStay2D", 3}}},
    // The fixtures go while the collider is disabled: the pair ends silently.
    {"DisablingATouchingTriggerEndsWithoutExit",
     [](Contacts2DTest& t) {
         // Both messages come from the first two steps. The two steps after disabling add nothing,
         // not even an exit.
         t.MakeActor("S", Vector3f(0, 0, 0), kNoBody, true);
         t.MakeActor("D", Vector3f(0.1f, 0, 0), kFloating, false);
     },
     2, [](Contacts2DTest& t) { Contacts2DTest::ColliderOf(t.Actor("S")).SetEnabled(false); }, 2,
     {{"D:OnTriggerEnter2D", 1}, {"D:OnTriggerStay2D", 1}, {"S:OnTriggerEnter2D", 1}, {"S:OnTriggerStay2D", 1}}},
    {"LeavingATriggerExits",
     [](Contacts2DTest& t) {
         // Step 1 sends the enter. The visitor then jumps 5 units away, step 2 sends the exit, and
         // step 3 shows that the exit is not repeated.
         t.MakeActor("S", Vector3f(0, 0, 0), kNoBody, true);
         t.MakeActor("D", Vector3f(0.1f, 0, 0), kFloating, false);
     },
     1, [](Contacts2DTest& t) { t.MoveActor("D", Vector3f(5, 0, 0)); }, 2,
     {{"D:OnTriggerEnter2D", 1}, {"D:OnTriggerExit2D", 1}, {"S:OnTriggerEnter2D", 1}, {"S:OnTriggerExit2D", 1}}},
};

// The row name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EdgeCases, Contacts2DEdgeCaseTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// --- The sensor record ------------------------------------------------------

// Stock Box2D updates sensors before the solver, one step late.
TEST_F(Contacts2DTest, BodyEnteringASensorGetsTheEnterInThatStepsDispatch)
{
    MakeActor("S", Vector3f(0, 0, 0), kNoBody, true);
    GameObject& falling = MakeActor("D", Vector3f(0, 1.6f, 0), kDynamic, false);
    // Box2D gives each polygon a skin of 0.01, and shapes count as touching once their skins
    // overlap, so contact begins slightly before the faces meet.
    const float kTouching = 2.0f * 0.01f;  // the two boxes' skins
    bool entered = false;
    for (int step = 0; step < 60 && !entered; ++step)
    {
        RunFixedSteps(1);
        // Lower face of the falling box minus the upper face of the trigger, both with half height
        // 0.5. At the start this is (1.6 - 0.5) - 0.5 = 0.6.
        const float gap = (BodyOf(falling).GetBodyPosition().y - 0.5f) - 0.5f;
        entered = Delivered()["D:OnTriggerEnter2D"] == 1;
        // Compared in each step, not just at the end: an enter that comes one step early fails
        // just like one that comes one step late.
        EXPECT_EQ(entered, gap < kTouching) << "step " << step << ", gap " << gap;
    }
    EXPECT_TRUE(entered);
}

TEST_F(Contacts2DTest, KinematicTriggerPassingOverAStaticColliderEntersStaysAndExits)
{
    GameObject& mover = MakeActor("K", Vector3f(-3, 0, 0), kKinematic, true);
    MakeActor("S", Vector3f(0, 0, 0), kNoBody, false);
    // A kinematic body keeps this velocity, so it crosses at 0.1 units per step. The boxes overlap
    // for about 2 units of travel, roughly 20 steps, which leaves a wide margin over the limit of
    // 5 stays below.
    BodyOf(mover).SetVelocity(Vector2f(5, 0));
    RunFixedSteps(60);  // 6 units: over the static box and past it
    for (const char* name : {"K", "S"})
    {
        SCOPED_TRACE(name);
        // Runs of the same message shrink to one entry, so the expected list does not depend on
        // the exact number of stays. A pair that flickered would still show up, as enter, stay,
        // exit, enter and so on.
        std::vector<std::string> sequence;  // repeats collapsed
        int stays = 0;
        for (const Contacts2DProbe::Event& event : Contacts2DProbe::Journal())
        {
            if (event.receiver != name)
                continue;
            stays += event.message == "OnTriggerStay2D";
            if (sequence.empty() || sequence.back() != event.message)
                sequence.push_back(event.message);
        }
        EXPECT_EQ(sequence, (std::vector<std::string>{"OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerExit2D"}));
        EXPECT_GT(stays, 5);
    }
    // After the exit the listener must hold no sensor pair. A leftover record would point at a
    // pair that no longer overlaps.
    EXPECT_EQ(GetCollisionListener2D().GetSensorPairCount(), 0u);
}

// The record never outlives the fixtures: a rebuild ends the pair's sensor
// records before the fixtures go, the next step begins them again.
TEST_F(Contacts2DTest, DestroyingFixturesEndsTheirSensorRecordsFirst)
{
    GameObject& trigger = MakeActor("S", Vector3f(0, 0, 0), kNoBody, true);
    GameObject& visitor = MakeActor("D", Vector3f(0.1f, 0, 0), kFloating, false);
    RunFixedSteps(1);
    ASSERT_EQ(GetCollisionListener2D().GetSensorPairCount(), 1u);
    ColliderOf(trigger).DestroyFixtures(true);
    // Checked right after the call, with no step in between: the record has to end during the
    // destruction itself.
    EXPECT_EQ(GetCollisionListener2D().GetSensorPairCount(), 0u);
    // The collider pair's report outlives the sensor record. It waits in the rebuilt state with no
    // touching fixtures, which is how the next step can tell a rebuild from a real separation.
    const Collision2DReport* report = GetCollisionListener2D().FindReport(&ColliderOf(trigger), &ColliderOf(visitor));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->state, kCollision2DRebuilt);
    EXPECT_EQ(report->touchingCount, 0);
    ColliderOf(trigger).Recreate(true, nullptr);
    ClearJournal();
    RunFixedSteps(1);
    EXPECT_EQ(GetCollisionListener2D().GetSensorPairCount(), 1u);
    // Because the report was kept, the recreated fixtures continue the old pair: each side hears
    // one stay and no new enter.
    EXPECT_EQ(Delivered(), (Counts{{"D:OnTriggerStay2D", 1}, {"S:OnTriggerStay2D", 1}}));
}

// Three disjoint squares: at least three pieces, each its own fixture.
TEST_F(Contacts2DTest, PolygonPiecesTouchingOneCircleFoldIntoOnePair)
{
    GameObject& poly = MakeActor<PolygonCollider2D>("P", Vector3f(0, 0, 0), kNoBody, true);
    PolygonCollider2D& polygon = *poly.QueryComponent<PolygonCollider2D>();
    polygon.SetPathCount(3);
    for (int i = 0; i < 3; ++i)
    {
        // Centres at -1.1, 0 and 1.1 with half width 0.5 leave gaps of 0.1, so the squares cannot
        // be merged into fewer pieces.
        const float x = 1.1f * static_cast<float>(i - 1);
        const Vector2f square[] = {Vector2f(x - 0.5f, -0.5f), Vector2f(x + 0.5f, -0.5f), Vector2f(x + 0.5f, 0.5f),
                                   Vector2f(x - 0.5f, 0.5f)};
        polygon.SetPath(i, square, 4);
    }
    ASSERT_GE(polygon.GetFixtures().size(), 3u);
    GameObject& ball = MakeActor<CircleCollider2D>("C", Vector3f(0, 0, 0), kFloating, false);
    // The outer squares start 0.6 from the centre, so a radius of 1.5 reaches into all three.
    ball.QueryComponent<CircleCollider2D>()->SetRadius(1.5f);

    RunFixedSteps(1);
    const Collision2DReport* report = GetCollisionListener2D().FindReport(&polygon, &ColliderOf(ball));
    ASSERT_NE(report, nullptr);
    // The report counts each touching fixture, yet each side gets a single enter. The count is
    // compared with the actual number of fixtures because a path may be cut into more than one
    // piece.
    EXPECT_EQ(report->touchingCount, static_cast<int>(polygon.GetFixtures().size()));
    EXPECT_EQ(Delivered(), (Counts{{"C:OnTriggerEnter2D", 1}, {"P:OnTriggerEnter2D", 1}}));

    // Only the right square still touched: no exit yet.
    ball.QueryComponent<CircleCollider2D>()->SetRadius(0.3f);
    // The circle now spans 1.5 to 2.1 in x. The right square ends at 1.6 and still overlaps it,
    // while the middle one ends at 0.5 and does not.
    MoveActor("C", Vector3f(1.8f, 0, 0));
    ClearJournal();
    RunFixedSteps(1);
    EXPECT_EQ(Delivered(), (Counts{{"C:OnTriggerStay2D", 1}, {"P:OnTriggerStay2D", 1}}));

    // The circle's left edge is now at 4.7, clear of the last square. Only when the touching count
    // has dropped to nothing does the pair exit.
    MoveActor("C", Vector3f(5, 0, 0));
    ClearJournal();
    RunFixedSteps(1);
    EXPECT_EQ(Delivered(), (Counts{{"C:OnTriggerExit2D", 1}, {"P:OnTriggerExit2D", 1}}));
}

// Collision and trigger alike: a pair that begins and ends between two
// dispatches leaves nothing to report, also when the visitor leaves by a
// transform move (its collider rebuilt before the enter was ever sent).
TEST_F(Contacts2DTest, PairBeginningAndEndingBetweenDispatchesSendsNothing)
{
    int round = 0;
    for (bool trigger : {false, true})
        for (bool byTransform : {false, true})
        {
            SCOPED_TRACE(std::string(trigger ? "trigger" : "collision") + (byTransform ? ", transform" : ", body"));
            // The increment happens here, so the suffix below is already one higher: the first
            // round uses y = 0 and the names S1 and D1.
            const float y = 5.0f * static_cast<float>(round++);  // apart from the other rounds' objects
            const std::string suffix = std::to_string(round);
            GameObject& ground = MakeActor(("S" + suffix).c_str(), Vector3f(0, y, 0), kNoBody, trigger);
            GameObject& visitor = MakeActor(("D" + suffix).c_str(), Vector3f(10, y, 0), kFloating, false);
            // The body variant writes to the Box2D body directly and leaves the collider's
            // fixtures in place. The transform variant goes through the engine and rebuilds them.
            auto moveVisitor = [&](float x) {
                if (byTransform)
                    TransformOf(visitor).SetPosition(Vector3f(x, y, 0));
                else
                    BodyOf(visitor).GetBody()->SetTransform(b2Vec2(x, y), 0.0f);
            };
            // Runs the world step and the hook that follows it, but not the dispatch. Reports are
            // therefore updated while no message goes out, which a normal fixed step would not
            // allow.
            auto worldStepWithoutDispatch = [] {
                GetPhysics2DWorld()->Step(0.02f, 8, 3);
                GetPhysics2DContactHooks().afterWorldStep();
            };
            moveVisitor(0.1f);
            worldStepWithoutDispatch();
            const Collision2DReport* report = GetCollisionListener2D().FindReport(&ColliderOf(ground), &ColliderOf(visitor));
            ASSERT_NE(report, nullptr);
            // The enter is recorded but not yet sent. This proves the pair really began, so the
            // silence checked later is not just a missed contact.
            EXPECT_EQ(report->state, kCollision2DEntered);
            moveVisitor(10.0f);
            worldStepWithoutDispatch();
            // Only the body variant has to drop the report at once. The transform variant is
            // checked after the full step below, when the report must be gone in both.
            if (!byTransform)
                EXPECT_EQ(GetCollisionListener2D().FindReport(&ColliderOf(ground), &ColliderOf(visitor)), nullptr);
            RunFixedSteps(1);
            // The journal is not cleared between rounds, so this also confirms that the earlier
            // rounds' objects are still silent.
            EXPECT_EQ(Delivered(), Counts{});
            EXPECT_EQ(GetCollisionListener2D().FindReport(&ColliderOf(ground), &ColliderOf(visitor)), nullptr);
        }
}

// Enough pairs to outgrow the pair table, then every other one ended: the
// table moves entries as it erases, and each remaining pair must still be found.
TEST_F(Contacts2DTest, ManyPairsSurviveGrowthAndErasureInTheMiddle)
{
    constexpr int kPairs = 80;
    std::vector<std::string> names;
    for (int i = 0; i < kPairs; ++i)
    {
        // Pairs sit 3 units apart with boxes 1 unit wide, so each S touches only its own D and the
        // number of reports equals the number of pairs.
        const float x = 3.0f * static_cast<float>(i);
        names.push_back("S" + std::to_string(i));
        MakeActor(names.back().c_str(), Vector3f(x, 0, 0), kNoBody, false);
        names.push_back("D" + std::to_string(i));
        MakeActor(names.back().c_str(), Vector3f(x, 0.5f, 0), kFloating, false);
    }
    RunFixedSteps(1);
    ASSERT_EQ(GetCollisionListener2D().GetReportCount(), static_cast<size_t>(kPairs));
    // Lifts the visitors with odd numbers far away, which ends 40 of the 80 pairs, spread evenly
    // among those that remain.
    for (int i = 1; i < kPairs; i += 2)
        MoveActor(("D" + std::to_string(i)).c_str(), Vector3f(3.0f * i, 50.0f, 0));
    ClearJournal();
    // Two steps, so the exits are sent and the ended reports are gone from the table before the
    // count.
    RunFixedSteps(2);
    EXPECT_EQ(GetCollisionListener2D().GetReportCount(), static_cast<size_t>(kPairs / 2));
    // New pairs take the places the erased ones left.
    for (int i = 0; i < kPairs / 2; ++i)
    {
        const float x = 3.0f * static_cast<float>(i);
        MakeActor(("T" + std::to_string(i)).c_str(), Vector3f(x, -50.0f, 0), kNoBody, false);
        MakeActor(("E" + std::to_string(i)).c_str(), Vector3f(x, -49.5f, 0), kFloating, false);
    }
    RunFixedSteps(1);
    EXPECT_EQ(GetCollisionListener2D().GetReportCount(), static_cast<size_t>(kPairs));
    // Covers the three steps since the journal was cleared. The checks below use count(), which
    // tells whether a key exists and not how often the message came: a remaining pair can hear
    // several stays and still give 1.
    const Counts delivered = Delivered();
    for (int i = 0; i < kPairs; ++i)
    {
        const std::string s = "S" + std::to_string(i), d = "D" + std::to_string(i);
        const Collision2DReport* report = GetCollisionListener2D().FindReport(&ColliderOf(Actor(s.c_str())), &ColliderOf(Actor(d.c_str())));
        SCOPED_TRACE(s);
        if (i % 2 == 0)
        {
            // The report is looked up by its two colliders, so an entry lost or misplaced while
            // others were erased shows up here as null.
            ASSERT_NE(report, nullptr);
            EXPECT_EQ(report->state, kCollision2DStaying);
            EXPECT_EQ(delivered.count(s + ":OnCollisionStay2D"), 1u);
        }
        else
        {
            EXPECT_EQ(report, nullptr);
            EXPECT_EQ(delivered.count(s + ":OnCollisionExit2D"), 1u);
        }
    }
}

// A body at rest against a body at rest hears no stay; against the shared
// static body (no rigid body there) it keeps hearing them.
TEST_F(Contacts2DTest, RestingBodiesStopStayingButAPairWithTheStaticBodyKeepsStaying)
{
    GameObject& ground = MakeActor("G", Vector3f(0, 0, 0), kNoBody, false);
    ground.QueryComponent<BoxCollider2D>()->SetSize(Vector2f(10, 1));
    GameObject& lower = MakeActor("A", Vector3f(0, 1.0f, 0), kDynamic, false);
    GameObject& upper = MakeActor("B", Vector3f(0, 2.0f, 0), kDynamic, false);
    // Stops as soon as both bodies rest. The 300 steps are only an upper limit, and the assertion
    // below fails if they were not enough.
    for (int step = 0; step < 300 && !(BodyOf(lower).IsResting() && BodyOf(upper).IsResting()); ++step)
        RunFixedSteps(1);
    ASSERT_TRUE(BodyOf(lower).IsResting() && BodyOf(upper).IsResting());
    ClearJournal();
    RunFixedSteps(3);
    // Three steps give three stays for A and G. B has no key at all, which shows that the pair of
    // A and B, both resting, stayed silent.
    EXPECT_EQ(Delivered(), (Counts{{"A:OnCollisionStay2D", 3}, {"G:OnCollisionStay2D", 3}}));
}

// --- Dispatch ----------------------------------------------------------------

class Contacts2DDeleteStopsTest : public Contacts2DTest, public ::testing::WithParamInterface<bool>
{
};

// Rigid bodies on parents, colliders on children: four receivers per report.
TEST_P(Contacts2DDeleteStopsTest, DeactivatingTheOtherSideInTheFirstReceiverStopsTheRestOnlyWhenSet)
{
    GetPhysics2DSettings().m_DeleteStopsCallbacks = GetParam();
    GameObject& upper = MakeGameObject("PA", Vector3f(0, 1.0f, 0));
    AddComponent<Contacts2DProbe>(upper);
    AddComponent<Rigidbody2D>(upper);
    GameObject& lower = MakeGameObject("PB", Vector3f(0, 0, 0));
    AddComponent<Contacts2DProbe>(lower);
    // The lower body is kinematic so that it does not fall, while the upper one stays dynamic,
    // because Box2D needs at least one dynamic body for a contact.
    AddComponent<Rigidbody2D>(lower).SetIsKinematic(true);
    // The children have no body of their own, so their colliders belong to the parent's body. That
    // separates the body's game object from the collider's and gives two receivers on each side.
    MakeActor("CA", Vector3f(0, 1.0f, 0), kNoBody, false, &TransformOf(upper));
    MakeActor("CB", Vector3f(0, 0, 0), kNoBody, false, &TransformOf(lower));

    std::vector<std::string> receivers;
    Contacts2DProbe::s_OnReceive = [&](const Contacts2DProbe::Event& event) {
        receivers.push_back(event.receiver);
        // The receiver is pushed first, so a size of 1 means the first delivery. Later deliveries
        // must not switch off anything else.
        if (receivers.size() == 1)  // rigid body A: take side B away
            (event.receiver == "PA" ? lower : upper).SetActive(0);
    };
    RunFixedSteps(1);
    ASSERT_FALSE(receivers.empty());
    // Which body becomes side A is not assumed. The first receiver defines it, and the other three
    // names follow from that.
    const std::string a = receivers[0], b = a == "PA" ? "PB" : "PA";
    const std::string ca = a == "PA" ? "CA" : "CB", cb = a == "PA" ? "CB" : "CA";
    // When set, the rest of the report is dropped after the first receiver. Otherwise the order is
    // body A, collider A, body B, collider B, even though side B has been deactivated by then.
    if (GetParam())
        EXPECT_EQ(receivers, (std::vector<std::string>{a}));
    else
        EXPECT_EQ(receivers, (std::vector<std::string>{a, ca, b, cb}));
    for (const Contacts2DProbe::Event& event : Contacts2DProbe::Journal())
        EXPECT_EQ(event.message, "OnCollisionEnter2D");
}

INSTANTIATE_TEST_SUITE_P(DeleteStopsCallbacks, Contacts2DDeleteStopsTest, ::testing::Bool());

// What the first receiver of a step's reports does to the collider both reports share.
struct SharedColliderCase
{
    const char* name;
    // A plain function pointer is enough here, since the actions capture nothing and get the test
    // as an argument.
    void (*act)(Contacts2DTest& test);
};

void PrintTo(const SharedColliderCase& row, std::ostream* os) { *os << row.name; }

class Contacts2DSharedColliderTest : public Contacts2DTest, public ::testing::WithParamInterface<SharedColliderCase>
{
};

// A static collider between two floating bodies: two reports share it. Once
// the first receiver blanks both, the other report delivers nothing at all.
TEST_P(Contacts2DSharedColliderTest, ABlankedReportReachesNoReceiver)
{
    GetPhysics2DSettings().m_DeleteStopsCallbacks = true;
    MakeActor("M", Vector3f(0, 0, 0), kNoBody, false);
    // L and R touch M at x = -0.5 and x = 0.5 and are a full unit apart, so the step yields
    // exactly two reports, both including M.
    MakeActor("L", Vector3f(-1.0f, 0, 0), kFloating, false);
    MakeActor("R", Vector3f(1.0f, 0, 0), kFloating, false);
    Contacts2DProbe::s_OnReceive = [this](const Contacts2DProbe::Event&) {
        if (Contacts2DProbe::Journal().size() == 1)
            GetParam().act(*this);
    };
    RunFixedSteps(1);
    // Two reports with two receivers each would make four deliveries. Only the one that triggered
    // the action may remain.
    ASSERT_EQ(Contacts2DProbe::Journal().size(), 1u);
    EXPECT_EQ(Contacts2DProbe::Journal()[0].message, "OnCollisionEnter2D");
}

INSTANTIATE_TEST_SUITE_P(
    Blanking, Contacts2DSharedColliderTest,
    ::testing::Values(SharedColliderCase{"Deactivated", [](Contacts2DTest& t) { t.Actor("M").SetActive(0); }},
                      // A static collider's fixtures are rebuilt when it moves.
                      SharedColliderCase{"Rebuilt", [](Contacts2DTest& t) { t.MoveActor("M", Vector3f(0, 0.01f, 0)); }}),
    [](const ::testing::TestParamInfo<SharedColliderCase>& info) { return std::string(info.param.name); });

// The A side hears the B side's collider with side 1, the B side the A side's with side 0.
TEST_F(Contacts2DTest, EachSideHearsTheOtherSidesCollider)
{
    GameObject& ground = MakeActor("G", Vector3f(0, 0, 0), kNoBody, false);
    GameObject& box = MakeActor("D", Vector3f(0, 1.0f, 0), kDynamic, false);
    RunFixedSteps(1);
    ASSERT_EQ(Contacts2DProbe::Journal().size(), 2u);
    for (const Contacts2DProbe::Event& event : Contacts2DProbe::Journal())
        EXPECT_EQ(event.other, &ColliderOf(event.receiver == "G" ? box : ground)) << event.receiver;
    // Compares the two sides with each other instead of with fixed values, since it is not known
    // which collider becomes A.
    EXPECT_NE(Contacts2DProbe::Journal()[0].side, Contacts2DProbe::Journal()[1].side);
}

// The report's normal runs from A to B and its relative velocity is B's minus A's.
TEST_F(Contacts2DTest, CollisionReportHoldsTheManifoldFromAToB)
{
    GameObject& ground = MakeActor("G", Vector3f(0, 0, 0), kNoBody, false);
    GameObject& box = MakeActor("D", Vector3f(0, 1.2f, 0), kDynamic, false);
    BodyOf(box).SetVelocity(Vector2f(0, -3));
    const Collision2DReport* report = nullptr;
    // Looks after each step and stops at the first report, while the box is still closing in. The
    // gap of 0.2 closes at 3 units per second or more, so a few steps suffice.
    for (int step = 0; step < 20 && report == nullptr; ++step)
    {
        RunFixedSteps(1);
        report = GetCollisionListener2D().FindReport(&ColliderOf(ground), &ColliderOf(box));
    }
    ASSERT_NE(report, nullptr);
    // Two boxes meeting face to face give a manifold of two points.
    ASSERT_EQ(report->pointCount, 2);
    const bool groundIsA = report->colliderA == &ColliderOf(ground);
    // The ground has no rigid body, so its side of the report holds null.
    EXPECT_EQ(report->rigidbodyA, groundIsA ? nullptr : &BodyOf(box));
    const float up = groundIsA ? 1.0f : -1.0f;  // from A toward B
    EXPECT_NEAR(report->normal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(report->normal.y, up, 1e-4f);
    // Multiplying by the sign makes both orders read the same. With the ground as A, the velocity
    // is about -3 times 1; with the box as A, it is about +3 times -1. Either way the result is
    // well below -1.
    EXPECT_LT(report->relativeVelocity.y * up, -1.0f);  // B and A closing along the normal
    for (const Vector2f& point : report->points)
        EXPECT_NEAR(point.y, 0.5f, 0.05f);
}

// --- The filter ----------------------------------------------------------------

struct FilterCase
{
    const char* name;
    BodyKind visitor;  // kinematic: the module's pairs; floating: Box2D's
    bool layersIgnored;
    bool pairIgnored;
    bool entered;
};

void PrintTo(const FilterCase& row, std::ostream* os) { *os << row.name; }

class Contacts2DFilterTest : public Contacts2DTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(Contacts2DFilterTest, LayerMatrixAndIgnoredPairsDecide)
{
    const FilterCase& row = GetParam();
    GameObject& trigger = MakeActor("S", Vector3f(0, 0, 0), kNoBody, true);
    GameObject& visitor = MakeActor("V", Vector3f(0.2f, 0, 0), row.visitor, false);
    // The trigger stays on layer 0, so the matrix entry that matters is the one for layers 0 and
    // 8.
    visitor.SetLayer(8);
    Physics2DSettings& settings = GetPhysics2DSettings();
    if (row.layersIgnored)
    {
        // The pair is cleared in both rows, bit 8 of row 0 and bit 0 of row 8, so the result does
        // not depend on which layer is looked up first.
        settings.m_LayerCollisionMatrix[0] &= ~(1u << 8);
        settings.m_LayerCollisionMatrix[8] &= ~1u;
    }
    if (row.pairIgnored)
        GetPhysics2DManager()->InsertIgnoredCollisionForTests(&ColliderOf(trigger), &ColliderOf(visitor));
    RunFixedSteps(1);
    // A blocked pair leaves no key, and indexing the returned map then gives 0.
    EXPECT_EQ(Delivered()["V:OnTriggerEnter2D"], row.entered ? 1 : 0);
}

// Each rule is tried with both kinds of visitor, because their pairs are found by different code
// and each path has to apply the filter. The first row of each kind shows that the placement does
// touch when nothing is ignored.
const FilterCase kFilterCases[] = {
    {"KinematicCollides", kKinematic, false, false, true},
    {"KinematicLayersIgnored", kKinematic, true, false, false},
    {"KinematicPairIgnored", kKinematic, false, true, false},
    {"DynamicCollides", kFloating, false, false, true},
    {"DynamicLayersIgnored", kFloating, true, false, false},
    {"DynamicPairIgnored", kFloating, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Filter, Contacts2DFilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });
} // namespace contacts2dtests

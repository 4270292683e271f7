#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Tests/TestBehaviour.h"
#include "Runtime/Scene/TimeManager.h"

static scenetest::SceneTestClass<TimeManager> s_TimeManager;
static scenetest::SceneTestClass<DelayedCallManager> s_DelayedCallManager;
static scenetest::SceneTestClass<Behaviour> s_DelayedBehaviour;
static scenetest::SceneTestClass<TestBehaviour> s_DelayedTestBehaviour;

namespace
{
typedef std::vector<std::string> Names;
typedef DelayedCallManager DCM;

double s_Clock = 0.0;
double TestClock() { return s_Clock; }

Names s_Journal;

// The user data of a test call: its label, what happened to it, and an
// optional action run inside the function.
struct Probe
{
    explicit Probe(const char* name) : label(name) {}
    std::string label;
    int calls = 0;
    int cleanups = 0;
    Object* seenObject = nullptr;
    std::function<void()> action;
};

void RecordCall(Object* object, void* userData)
{
    Probe* probe = static_cast<Probe*>(userData);
    ++probe->calls;
    probe->seenObject = object;
    s_Journal.push_back(probe->label);
    if (probe->action)
        probe->action();
}

void OtherCall(Object* object, void* userData) { RecordCall(object, userData); }
void ThirdCall(Object* object, void* userData) { RecordCall(object, userData); }

void CountCleanup(void* userData) { ++static_cast<Probe*>(userData)->cleanups; }

bool LabelEquals(void* userData, void* argument)
{
    return static_cast<Probe*>(userData)->label == static_cast<const char*>(argument);
}

class DelayedCallTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        scenetest::SceneTest::SetUp();
        s_Journal.clear();
        s_Clock = 1000.0;
        SetTimeSinceStartupOverride(&TestClock);
        GetTimeManager().ResetTime();
        // The manager under test is our own, so other tests' calls do not mix in.
        m_Manager = static_cast<DCM*>(ProduceObject(DCM::kClassID, 0, kMemBaseObject, 0));
        m_Object = CreateObjectFromCode<GameObject>();
    }
    void TearDown() override
    {
        // The probes live on the test's stack: a record left here would hand
        // a dead probe to its clean-up.
        if (m_Manager != nullptr)
        {
            EXPECT_EQ(0u, m_Manager->GetCallCount());
        }
        DeleteObject(m_Manager);
        DeleteObject(m_Object);
        SetTimeSinceStartupOverride(nullptr);
        GetTimeManager().ResetTime();
    }

    // Clean-ups of the remaining records run now, while the probes live.
    void DeleteManager()
    {
        DeleteObject(m_Manager);
        m_Manager = nullptr;
    }

    double Now() const { return GetTimeManager().GetCurTime(); }

    // Advances the game clock by at least seconds, one 0.1 s frame at a time.
    void Advance(double seconds)
    {
        const double target = Now() + seconds;
        while (Now() < target - 1e-6)
        {
            s_Clock += 0.1;
            GetTimeManager().Update();
        }
    }

    void Schedule(Probe& probe, float delay, int mode, float repeatRate = 0.0f, DCM::DelayedCallFunction* function = &RecordCall,
                  Object* object = nullptr)
    {
        m_Manager->CallDelayed(function, object != nullptr ? object : m_Object, delay, &probe, repeatRate, &CountCleanup, mode);
    }

    // One frame's passes, each logged into the journal as "<pass>" before it runs.
    void RunFrame()
    {
        TimeManager& time = GetTimeManager();
        s_Clock += 0.1;
        time.Update();
        Pass("startup", DCM::kRunStartupFrame);
        while (time.StepFixedTime())
            Pass("fixed", DCM::kRunFixedFrameRate);
        Pass("update", DCM::kRunDynamicFrameRate);
        Pass("late", DCM::kRunDynamicFrameRate);
        Pass("end", DCM::kEndOfFrame);
    }
    void Pass(const char* name, int mask)
    {
        s_Journal.push_back(std::string("<") + name + ">");
        m_Manager->Update(mask);
    }

    DCM* m_Manager = nullptr;
    GameObject* m_Object = nullptr;
};
} // namespace

TEST_F(DelayedCallTest, ManagerSitsInItsSlot)
{
    DCM* global = GetDelayedCallManagerPtr();
    ASSERT_NE(nullptr, global);
    EXPECT_EQ(global, &GetDelayedCallManager());
    EXPECT_EQ(98, global->GetClassID());
    EXPECT_STREQ("DelayedCallManager", global->GetName());
}

TEST_F(DelayedCallTest, EmptyPassOnlyCountsThePass)
{
    EXPECT_EQ(0, m_Manager->GetPassCount());
    m_Manager->Update(0xFF);
    m_Manager->Update(0xFF);
    EXPECT_EQ(2, m_Manager->GetPassCount());
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallTest, ZeroDelayRunsAtTheNextPassOfItsMode)
{
    Probe first{"first"};
    Probe marker{"marker"};
    Probe second{"second"};
    // Scheduled by a running call: due already, and placed behind the pass's
    // cursor (the marker), but not run in the pass in progress.
    first.action = [&] { Schedule(second, 0.0f, DCM::kRunDynamicFrameRate); };
    Schedule(first, -10.0f, DCM::kRunDynamicFrameRate);
    Schedule(marker, -5.0f, DCM::kRunDynamicFrameRate);

    m_Manager->Update(DCM::kRunStartupFrame | DCM::kEndOfFrame); // no bit in common
    EXPECT_EQ(0, first.calls);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(1, first.cleanups);
    EXPECT_EQ(1, marker.calls);
    EXPECT_EQ(0, second.calls);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(1, second.calls);
    EXPECT_EQ(first.seenObject, m_Object);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallTest, YieldNullInAfterUpdatePassRunsInNextFramesAfterUpdatePass)
{
    Probe coroutine{"resumed"};
    Probe step{"stepped"};
    bool scheduled = false;
    // The first step runs in the after-Update pass and yields null.
    step.action = [&] {
        if (!scheduled && s_Journal.size() >= 2 && s_Journal[s_Journal.size() - 2] == "<update>")
        {
            scheduled = true;
            Schedule(coroutine, 0.0f, DCM::kRunDynamicFrameRate | DCM::kWaitForNextFrame);
        }
    };
    Schedule(step, 0.0f, DCM::kRunDynamicFrameRate);
    RunFrame();
    RunFrame();
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(1, coroutine.calls);
    // Frame n: stepped after the updates, nothing after the late updates.
    // Frame n + 1: resumed after the updates.
    Names journal = s_Journal;
    std::vector<std::string> passesAroundResume;
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i] == "resumed")
            passesAroundResume.push_back(journal[i - 1]);
    EXPECT_EQ(Names({"<update>"}), passesAroundResume);
    // The resumed step came in the second frame: exactly one "<late>" precedes it.
    size_t lateBefore = 0;
    for (const std::string& entry : journal)
    {
        if (entry == "resumed")
            break;
        if (entry == "<late>")
            ++lateBefore;
    }
    EXPECT_EQ(1u, lateBefore);
}

TEST_F(DelayedCallTest, DueTimeOrderWithTiesInSchedulingOrder)
{
    Probe c{"c"}, a1{"a1"}, b{"b"}, a2{"a2"}, start{"start"}, later{"later"};
    Schedule(c, 0.3f, DCM::kRunDynamicFrameRate);
    Schedule(a1, 0.1f, DCM::kRunDynamicFrameRate);
    Schedule(b, 0.2f, DCM::kRunDynamicFrameRate);
    Schedule(a2, 0.1f, DCM::kRunDynamicFrameRate);
    Schedule(start, -10.0f, 7);
    Schedule(later, 5.0f, DCM::kRunDynamicFrameRate);

    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(Names({"start"}), s_Journal);
    Advance(0.5);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(Names({"start", "a1", "a2", "b", "c"}), s_Journal);
    EXPECT_EQ(0, later.calls);
    EXPECT_EQ(1u, m_Manager->GetCallCount());
    DeleteManager();
}

TEST_F(DelayedCallTest, CallOfGoneObjectIsDroppedAndCleanedUpOnce)
{
    Probe gone{"gone"}, none{"none"};
    GameObject* target = CreateObjectFromCode<GameObject>();
    Schedule(gone, 0.0f, DCM::kRunDynamicFrameRate, 0.0f, &RecordCall, target);
    m_Manager->CallDelayed(&RecordCall, nullptr, 0.0f, &none, 0.0f, &CountCleanup, DCM::kRunDynamicFrameRate);
    DeleteObject(target);

    m_Manager->Update(DCM::kRunStartupFrame); // not eligible yet: kept
    EXPECT_EQ(0, gone.cleanups);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(0, gone.calls);
    EXPECT_EQ(1, gone.cleanups);
    EXPECT_EQ(0, none.calls);
    EXPECT_EQ(1, none.cleanups);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

// The resolver's answer is the object the function gets; a null answer
// leaves it to the instance-ID look-up, so a gone object is still dropped.
Object* s_Vouched = nullptr;
Object* VouchFor(void*) { return s_Vouched; }

TEST_F(DelayedCallTest, AResolverAnswersTheObjectAndNullFallsBackToTheLookUp)
{
    Probe vouched{"vouched"}, gone{"gone"};
    GameObject* target = CreateObjectFromCode<GameObject>();
    s_Vouched = m_Object;
    m_Manager->CallDelayed(&RecordCall, m_Object, 0.0f, &vouched, 0.0f, &CountCleanup, DCM::kRunDynamicFrameRate,
                           &VouchFor);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(1, vouched.calls);
    EXPECT_EQ(m_Object, vouched.seenObject);

    s_Vouched = nullptr;
    m_Manager->CallDelayed(&RecordCall, target, 0.0f, &gone, 0.0f, &CountCleanup, DCM::kRunDynamicFrameRate,
                           &VouchFor);
    DeleteObject(target);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(0, gone.calls);
    EXPECT_EQ(1, gone.cleanups);
}

TEST_F(DelayedCallTest, CancellingOneObjectLeavesTheOthersCallsInOrder)
{
    GameObject* other = CreateObjectFromCode<GameObject>();
    Probe a{"a"}, b{"b"}, c{"c"}, d{"d"};
    Schedule(a, 0.0f, DCM::kRunDynamicFrameRate, 0.0f, &RecordCall, other);
    Schedule(b, 0.0f, DCM::kRunDynamicFrameRate);
    Schedule(c, 0.0f, DCM::kRunDynamicFrameRate, 0.0f, &RecordCall, other);
    Schedule(d, 0.5f, DCM::kRunDynamicFrameRate);
    m_Manager->CancelCallDelayed(other, &RecordCall, nullptr, nullptr);
    m_Manager->CancelCallDelayed(other, &RecordCall, nullptr, nullptr);  // nothing left of it
    EXPECT_EQ(1, a.cleanups);
    EXPECT_EQ(1, c.cleanups);
    EXPECT_EQ(2u, m_Manager->GetCallCount());
    Advance(1.0);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ((Names{"b", "d"}), s_Journal);
    DeleteObject(other);
}

TEST_F(DelayedCallTest, OneShotIsOutOfTheSetWhileItRuns)
{
    Probe probe{"p"};
    size_t countInside = 99;
    probe.action = [&] { countInside = m_Manager->GetCallCount(); };
    Schedule(probe, 0.0f, DCM::kRunDynamicFrameRate);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(0u, countInside);
}

TEST_F(DelayedCallTest, CancellingTheRecordUnderTheCursorFromInsideAFunction)
{
    Probe a{"a"}, b{"b"}, c{"c"};
    a.action = [&] { m_Manager->CancelCallDelayed(m_Object, &OtherCall, nullptr, nullptr); };
    Schedule(a, 0.0f, DCM::kRunDynamicFrameRate);
    Schedule(b, 0.0f, DCM::kRunDynamicFrameRate, 0.0f, &OtherCall);
    Schedule(c, 0.0f, DCM::kRunDynamicFrameRate);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(Names({"a", "c"}), s_Journal);
    EXPECT_EQ(0, b.calls);
    EXPECT_EQ(1, b.cleanups);
}

TEST_F(DelayedCallTest, CancellingTheOnlyCallOfItsDueTimeUnderTheCursor)
{
    // The cursor moves on to the next due time's first call.
    Probe a{"a"}, b{"b"}, c{"c"}, d{"d"};
    a.action = [&] { m_Manager->CancelCallDelayed(m_Object, &OtherCall, nullptr, nullptr); };
    Schedule(a, 0.1f, DCM::kRunDynamicFrameRate);
    Schedule(b, 0.2f, DCM::kRunDynamicFrameRate, 0.0f, &OtherCall);
    Schedule(c, 0.3f, DCM::kRunDynamicFrameRate);
    Schedule(d, 0.3f, DCM::kRunDynamicFrameRate);
    Advance(0.5);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(Names({"a", "c", "d"}), s_Journal);
    EXPECT_EQ(0, b.calls);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallTest, CancelCallDelayedMatchesObjectFunctionAndPredicate)
{
    GameObject* other = CreateObjectFromCode<GameObject>();
    Probe walk{"walk"}, run{"run"}, walk2{"walk"}, otherObject{"walk"}, otherFunction{"walk"};
    Schedule(walk, 1.0f, DCM::kRunDynamicFrameRate);
    Schedule(run, 1.0f, DCM::kRunDynamicFrameRate);
    Schedule(walk2, 2.0f, DCM::kRunDynamicFrameRate);
    Schedule(otherObject, 1.0f, DCM::kRunDynamicFrameRate, 0.0f, &RecordCall, other);
    Schedule(otherFunction, 1.0f, DCM::kRunDynamicFrameRate, 0.0f, &OtherCall);

    m_Manager->CancelCallDelayed(m_Object, &RecordCall, &LabelEquals, const_cast<char*>("walk"));
    EXPECT_EQ(1, walk.cleanups);
    EXPECT_EQ(1, walk2.cleanups);
    EXPECT_EQ(0, run.cleanups);
    EXPECT_EQ(0, otherObject.cleanups);
    EXPECT_EQ(0, otherFunction.cleanups);
    EXPECT_EQ(3u, m_Manager->GetCallCount());

    // Without a predicate: every call of the object with that function.
    m_Manager->CancelCallDelayed(m_Object, &RecordCall, nullptr, nullptr);
    EXPECT_EQ(1, run.cleanups);
    EXPECT_EQ(2u, m_Manager->GetCallCount());
    m_Manager->CancelCallDelayed(other, &RecordCall, nullptr, nullptr);
    DeleteObject(other);
    DeleteManager();
}

TEST_F(DelayedCallTest, CancelCallDelayed2RemovesBothFunctions)
{
    Probe one{"one"}, two{"two"}, three{"three"};
    Schedule(one, 1.0f, DCM::kRunDynamicFrameRate, 0.0f, &RecordCall);
    Schedule(two, 0.5f, DCM::kRunDynamicFrameRate, -1.0f, &OtherCall);
    Schedule(three, 1.0f, DCM::kRunDynamicFrameRate, 0.0f, &ThirdCall);
    m_Manager->CancelCallDelayed2(m_Object, &RecordCall, &OtherCall);
    EXPECT_EQ(1, one.cleanups);
    EXPECT_EQ(1, two.cleanups);
    EXPECT_EQ(0, three.cleanups);
    EXPECT_EQ(1u, m_Manager->GetCallCount());
    DeleteManager();
}

TEST_F(DelayedCallTest, CleanupThatCancelsTheNextRecordDuringACancellation)
{
    Probe a{"a"}, b{"b"}, c{"c"};
    // a's clean-up cancels b, the record the cancellation walk would visit next.
    struct Chain
    {
        static void Cleanup(void* userData)
        {
            Probe* probe = static_cast<Probe*>(userData);
            ++probe->cleanups;
            if (probe->action)
                probe->action();
        }
    };
    a.action = [&] { m_Manager->CancelCallDelayed(m_Object, &OtherCall, nullptr, nullptr); };
    m_Manager->CallDelayed(&RecordCall, m_Object, 1.0f, &a, 0.0f, &Chain::Cleanup, DCM::kRunDynamicFrameRate);
    Schedule(b, 1.0f, DCM::kRunDynamicFrameRate, 0.0f, &OtherCall);
    Schedule(c, 1.0f, DCM::kRunDynamicFrameRate);
    m_Manager->CancelCallDelayed(m_Object, &RecordCall, nullptr, nullptr);
    EXPECT_EQ(1, a.cleanups);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(1, c.cleanups);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallTest, RepeatingCalls)
{
    Probe every{"every"}, rate{"rate"};
    Schedule(every, 0.0f, DCM::kRunDynamicFrameRate, -1.0f);
    Schedule(rate, 0.25f, DCM::kRunDynamicFrameRate, 0.25f);
    for (int i = 0; i < 3; ++i)
        m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(3, every.calls); // a rate of -1: due at every pass of its mode
    EXPECT_EQ(0, rate.calls);

    Advance(1.0);
    s_Journal.clear();
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    // The next due time (0.5) lands before the cursor (the end): once per pass.
    EXPECT_EQ(Names({"every", "rate"}), s_Journal);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(2, rate.calls);
    EXPECT_EQ(0, rate.cleanups);
    EXPECT_EQ(2u, m_Manager->GetCallCount());
    m_Manager->CancelCallDelayed(m_Object, &RecordCall, nullptr, nullptr);
    EXPECT_EQ(1, rate.cleanups);
    EXPECT_EQ(1, every.cleanups);
}

TEST_F(DelayedCallTest, RepeatingCallLandingBehindTheCursorRunsAgainInThePass)
{
    Probe rate{"rate"}, marker{"marker"};
    Schedule(rate, 0.25f, DCM::kRunDynamicFrameRate, 0.25f);
    Schedule(marker, 0.4f, DCM::kRunDynamicFrameRate);
    Advance(0.8);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    // 0.25 runs with the cursor on the marker (0.4); its copy at 0.5 lands
    // behind it and is due, so it runs again; the copy at 0.75 lands before
    // the cursor (the end) and waits for the next pass.
    EXPECT_EQ(Names({"rate", "marker", "rate"}), s_Journal);
    s_Journal.clear();
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(Names({"rate"}), s_Journal);
    DeleteManager();
}

// The finished record's memory goes to the first call its function schedules.
TEST_F(DelayedCallTest, OneShotsSchedulingFromTheirFunctionRunOncePerPass)
{
    Probe self{"self"}, fork{"fork"}, a{"a"}, b{"b"};
    self.action = [&] {
        if (self.calls < 3)
            Schedule(self, 0.0f, DCM::kRunDynamicFrameRate);
    };
    fork.action = [&] {
        Schedule(a, 0.0f, DCM::kRunDynamicFrameRate);
        Schedule(b, 0.0f, DCM::kRunDynamicFrameRate);
    };
    Schedule(self, 0.0f, DCM::kRunDynamicFrameRate);
    Schedule(fork, 0.0f, DCM::kRunDynamicFrameRate);
    const Names expected[] = {{"self", "fork"}, {"self", "a", "b"}, {"self"}, {}};
    for (const Names& pass : expected)
    {
        s_Journal.clear();
        m_Manager->Update(DCM::kRunDynamicFrameRate);
        EXPECT_EQ(pass, s_Journal);
    }
    EXPECT_EQ(3, self.cleanups);
    EXPECT_EQ(1, a.cleanups);
    EXPECT_EQ(1, b.cleanups);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

namespace
{
bool JournalAndMatch(void* userData, void*)
{
    s_Journal.push_back("cancel " + static_cast<Probe*>(userData)->label);
    return true;
}
} // namespace

// Scheduling the running call again keeps its record: it must act as a new
// CallDelayed of the same call would.
TEST_F(DelayedCallTest, TheRunningCallScheduledAgain)
{
    Probe self{"self"}, other{"other"};
    bool first = false, second = false, wrongData = true, wrongFunction = true;
    size_t countAfter = 0;
    self.action = [&] {
        // Its own earlier cancellation does not reach the running call.
        m_Manager->CancelCallDelayed(m_Object, &RecordCall, &LabelEquals, const_cast<char*>("self"));
        wrongData = m_Manager->CallRunningAgain(&RecordCall, &other, 0.0f, DCM::kRunDynamicFrameRate);
        wrongFunction = m_Manager->CallRunningAgain(&OtherCall, &self, 0.0f, DCM::kRunDynamicFrameRate);
        first = m_Manager->CallRunningAgain(&RecordCall, &self, 0.0f, DCM::kRunDynamicFrameRate);
        second = m_Manager->CallRunningAgain(&RecordCall, &self, 0.0f, DCM::kRunDynamicFrameRate);
        countAfter = m_Manager->GetCallCount();
    };
    EXPECT_FALSE(m_Manager->CallRunningAgain(&RecordCall, &self, 0.0f, DCM::kRunDynamicFrameRate));  // no pass
    EXPECT_EQ(0u, m_Manager->GetCallCount());
    Schedule(self, 0.0f, DCM::kRunDynamicFrameRate);
    Schedule(other, 5.0f, DCM::kRunDynamicFrameRate);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(wrongData);
    EXPECT_FALSE(wrongFunction);
    EXPECT_EQ(2u, countAfter);
    EXPECT_EQ(1, self.cleanups);  // the finished call's, as for a new call
    EXPECT_EQ(Names{"self"}, s_Journal);  // not again in the same pass

    // It now sits behind the object's other call and runs at the next pass;
    // scheduled again there, it is an ordinary call, cancelled after that one.
    s_Journal.clear();
    self.action = [&] { m_Manager->CallRunningAgain(&RecordCall, &self, 0.0f, DCM::kRunDynamicFrameRate); };
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(2, self.cleanups);
    m_Manager->CancelCallDelayed(m_Object, &RecordCall, &JournalAndMatch, nullptr);
    EXPECT_EQ((Names{"self", "cancel other", "cancel self"}), s_Journal);
    EXPECT_EQ(3, self.cleanups);
    EXPECT_EQ(1, other.cleanups);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

// A pass steps over the rest of a due time's calls once it meets one made
// during the pass, unless a repeating call was put back behind them.
TEST_F(DelayedCallTest, RepeatingCallPutBehindACallOfThePassStillRunsAgain)
{
    Probe early{"early"}, rate{"rate"}, marker{"marker"}, late{"late"};
    Advance(0.8);
    const float delay = static_cast<float>(0.5 - Now());
    ASSERT_EQ(0.5f, static_cast<float>(Now() + delay));  // the same due time as the repeat's copy
    early.action = [&] { Schedule(late, delay, DCM::kRunDynamicFrameRate); };
    Schedule(early, -0.7f, DCM::kRunDynamicFrameRate);
    m_Manager->CallDelayed(&RecordCall, m_Object, static_cast<float>(0.25 - Now()), &rate, 0.25f, &CountCleanup,
                           DCM::kRunDynamicFrameRate);
    Schedule(marker, -0.4f, DCM::kRunDynamicFrameRate);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(Names({"early", "rate", "marker", "rate"}), s_Journal);
    s_Journal.clear();
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(Names({"late", "rate"}), s_Journal);  // the copy at 0.75
    DeleteManager();
}

TEST_F(DelayedCallTest, RepeatingWithNextFrameBitRunsOncePerFrame)
{
    Probe probe{"p"};
    Schedule(probe, 0.1f, DCM::kRunDynamicFrameRate | DCM::kWaitForNextFrame, 0.01f);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(0, probe.calls);
    Advance(0.5);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(1, probe.calls);
    s_Clock += 0.1;
    GetTimeManager().Update();
    m_Manager->Update(DCM::kRunDynamicFrameRate);
    EXPECT_EQ(2, probe.calls);
    DeleteManager();
}

TEST_F(DelayedCallTest, DestroyingTheManagerCleansUpEachRemainingCallOnce)
{
    Probe onlyNextFrameBit{"8"}, unusedBit{"64"}, future{"future"}, noCleanupData{"x"};
    Schedule(onlyNextFrameBit, 0.0f, DCM::kWaitForNextFrame);
    Schedule(unusedBit, 0.0f, 64);
    Schedule(future, 100.0f, DCM::kRunDynamicFrameRate);
    m_Manager->CallDelayed(&RecordCall, m_Object, 0.0f, nullptr, 0.0f, &CountCleanup, 64); // no user data: no clean-up
    m_Manager->CallDelayed(&RecordCall, m_Object, 0.0f, &noCleanupData, 0.0f, nullptr, 64);
    for (int i = 0; i < 3; ++i)
        RunFrame();
    EXPECT_EQ(0, onlyNextFrameBit.calls);
    EXPECT_EQ(0, unusedBit.calls);
    EXPECT_EQ(5u, m_Manager->GetCallCount());

    DeleteObject(m_Manager);
    m_Manager = nullptr;
    EXPECT_EQ(1, onlyNextFrameBit.cleanups);
    EXPECT_EQ(1, unusedBit.cleanups);
    EXPECT_EQ(1, future.cleanups);
    EXPECT_EQ(0, noCleanupData.cleanups);
}

TEST_F(DelayedCallTest, NotANumberIsRefused)
{
    Probe delay{"d"}, rate{"r"};
    LogCapture log;
    Schedule(delay, std::nanf(""), DCM::kRunDynamicFrameRate);
    Schedule(rate, 0.0f, DCM::kRunDynamicFrameRate, std::nanf(""));
    EXPECT_EQ(2u, log.Count());
    EXPECT_EQ(1, delay.cleanups);
    EXPECT_EQ(1, rate.cleanups);
    EXPECT_EQ(0u, m_Manager->GetCallCount());
}

TEST_F(DelayedCallTest, DelayedCallOfABehaviour)
{
    // The object a call names may be any loaded object, here a behaviour on an active game object.
    GameObject* go = scenetest::CreateTestGameObject("Host");
    TestBehaviour* behaviour = scenetest::AddTestBehaviour(*go);
    Probe probe{"b"};
    Schedule(probe, -10.0f, 7, 0.0f, &RecordCall, behaviour);
    m_Manager->Update(DCM::kRunStartupFrame);
    EXPECT_EQ(behaviour, probe.seenObject);
    scenetest::DestroyTestGameObject(go);
}

// A headless frame driven the way the player loop drives the scene runtime:
// time, input, the delayed-call passes 4, 1 (after each fixed step), 2, 2
// and 32, and the update lists, with destruction during an update.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/InputManager.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Tests/TestBehaviour.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"

namespace
{
scenetest::SceneTestClass<Behaviour> s_behaviour;
scenetest::SceneTestClass<TestBehaviour> s_testBehaviour;
scenetest::SceneTestClass<Transform> s_transform;
scenetest::SceneTestClass<TimeManager> s_timeManager;
scenetest::SceneTestClass<InputManager> s_inputManager;
scenetest::SceneTestClass<DelayedCallManager> s_delayedCallManager;

double s_FrameClock = 0.0;
double FrameClock() { return s_FrameClock; }

std::vector<std::string> s_FrameJournal;
std::string s_Pass; // the step of the frame in progress

void RunDelayedPass(int mask, const char* name)
{
    s_Pass = name;
    GetDelayedCallManager().Update(mask);
}

// One frame in the player's order, as far as the scene runtime takes part.
void RunFrame()
{
    s_Pass = "time";
    GetTimeManager().Update();
    s_Pass = "input";
    GetInputManager().UpdateInput();
    RunDelayedPass(DelayedCallManager::kRunStartupFrame, "delayed 4");
    while (GetTimeManager().StepFixedTime())
    {
        s_Pass = "fixed";
        GetFixedBehaviourManager().Update();
        RunDelayedPass(DelayedCallManager::kRunFixedFrameRate, "delayed 1");
    }
    s_Pass = "update";
    GetBehaviourManager().Update();
    RunDelayedPass(DelayedCallManager::kRunDynamicFrameRate, "delayed 2 after update");
    s_Pass = "late update";
    GetLateBehaviourManager().Update();
    RunDelayedPass(DelayedCallManager::kRunDynamicFrameRate, "delayed 2 after late update");
    s_Pass = "update manager";
    GetUpdateManager().Update();
    // (rendering)
    RunDelayedPass(32, "delayed 32");
    GetInputManager().InputEndFrame();
    s_FrameClock += 0.05;
}

void RecordFrameCall(Object*, void* userData)
{
    s_FrameJournal.push_back(std::string(static_cast<const char*>(userData)) + " in " + s_Pass);
}

// A game object with a transform and a test behaviour; Update records.
TestBehaviour* MakeActor(const char* name, int order)
{
    GameObject* go = CreateObjectFromCode<GameObject>();
    go->SetName(name);
    go->AttachComponent(*CreateObjectFromCode<Transform>());
    TestBehaviour* behaviour = CreateObjectFromCode<TestBehaviour>();
    behaviour->executionOrder = order;
    go->AttachComponent(*behaviour);
    go->Activate();
    behaviour->onUpdate = [](TestBehaviour& self) { s_FrameJournal.push_back(std::string("Update ") + self.GetName()); };
    behaviour->onFixedUpdate = [](TestBehaviour& self) { s_FrameJournal.push_back(std::string("FixedUpdate ") + self.GetName()); };
    behaviour->onLateUpdate = [](TestBehaviour& self) { s_FrameJournal.push_back(std::string("LateUpdate ") + self.GetName()); };
    return behaviour;
}

size_t Count(const std::string& entry)
{
    size_t n = 0;
    for (const std::string& line : s_FrameJournal)
        n += line == entry;
    return n;
}

class SceneFrameTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        scenetest::SceneTest::SetUp();
        s_FrameClock = 100.0;
        SetTimeSinceStartupOverride(&FrameClock);
        GetTimeManager().ResetTime();
        GetInputManager().ResetInputAxes();
        s_FrameJournal.clear();
    }
    void TearDown() override
    {
        for (SInt32 id : m_Actors)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        SetTimeSinceStartupOverride(nullptr);
    }
    TestBehaviour* Actor(const char* name, int order = 0)
    {
        TestBehaviour* behaviour = MakeActor(name, order);
        m_Actors.push_back(behaviour->GetGameObject()->GetInstanceID());
        return behaviour;
    }
    std::vector<SInt32> m_Actors;
};
} // namespace

TEST_F(SceneFrameTest, PassesRunInThePlayersOrder)
{
    TestBehaviour* a = Actor("A");
    // Due at once: each runs at the first pass of its mode.
    DelayedCallManager& calls = GetDelayedCallManager();
    calls.CallDelayed(&RecordFrameCall, a, 0.0f, (void*)"end of frame", 0.0f, nullptr, 32);
    calls.CallDelayed(&RecordFrameCall, a, 0.0f, (void*)"after updates", 0.0f, nullptr, 2);
    calls.CallDelayed(&RecordFrameCall, a, 0.0f, (void*)"after fixed step", 0.0f, nullptr, 1);
    calls.CallDelayed(&RecordFrameCall, a, 0.0f, (void*)"before fixed steps", 0.0f, nullptr, 4);
    // Scheduled from the after-Update pass: runs in the pass after LateUpdate.
    calls.CallDelayed([](Object* object, void*) {
        GetDelayedCallManager().CallDelayed(&RecordFrameCall, object, 0.0f, (void*)"rescheduled", 0.0f, nullptr, 2);
    }, a, 0.0f, nullptr, 0.0f, nullptr, 2);

    RunFrame();

    const std::vector<std::string> expected = {
        "before fixed steps in delayed 4",
        "FixedUpdate A",
        "after fixed step in delayed 1",
        "Update A",
        "after updates in delayed 2 after update",
        "LateUpdate A",
        "rescheduled in delayed 2 after late update",
        "end of frame in delayed 32",
    };
    EXPECT_EQ(s_FrameJournal, expected);
}

TEST_F(SceneFrameTest, FixedStepsFollowTheClockAndCarryOver)
{
    TestBehaviour* a = Actor("A");
    // Frame 1 keeps time 0 (one fixed step at 0), frame 2 advances by one
    // 0.02 step, then each frame follows the 0.05 s clock: 2 or 3 fixed
    // steps, the remainder carried over so the total matches the time.
    for (int frame = 0; frame < 12; ++frame)
        RunFrame();
    const double time = GetTimeManager().GetCurTime();
    EXPECT_NEAR(time, 0.02 + 10 * 0.05, 1e-6);
    EXPECT_EQ(a->fixedUpdateCount, 1 + static_cast<int>(time / 0.02 + 1e-6));
    EXPECT_EQ(a->updateCount, 12);
    EXPECT_EQ(a->lateUpdateCount, 12);
}

TEST_F(SceneFrameTest, InputIsSeenForOneFrame)
{
    TestBehaviour* a = Actor("A");
    std::vector<bool> seen;
    a->onUpdate = [&seen](TestBehaviour&) { seen.push_back(GetInputManager().GetButtonDown("Jump")); };
    GetInputManager().SetKeyState(KeyNameToKeyCode(EngineString("space")), true);
    RunFrame();
    RunFrame();
    GetInputManager().SetKeyState(KeyNameToKeyCode(EngineString("space")), false);
    RunFrame();
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
}

TEST_F(SceneFrameTest, DestructionDuringAnUpdate)
{
    TestBehaviour* first = Actor("First", -1);
    TestBehaviour* later = Actor("Later", 0);
    TestBehaviour* delayed = Actor("Delayed", 0);
    const SInt32 laterID = later->GetGameObject()->GetInstanceID();
    const SInt32 delayedID = delayed->GetGameObject()->GetInstanceID();
    first->onUpdate = [laterID, delayedID](TestBehaviour& self) {
        s_FrameJournal.push_back("Update First");
        DestroyObjectChecked(Object::IDToPointer(laterID));
        DestroyObjectDelayed(Object::IDToPointer(delayedID), 0.0f);
        self.onUpdate = nullptr;
    };

    RunFrame();

    // The later behaviour was destroyed before its turn; the delayed one
    // still updates, then goes in the pass after Update, before LateUpdate.
    EXPECT_EQ(Object::IDToPointer(laterID), nullptr);
    EXPECT_EQ(Object::IDToPointer(delayedID), nullptr);
    EXPECT_EQ(Count("Update Later"), 0u);
    EXPECT_EQ(Count("Update Delayed"), 1u);
    EXPECT_EQ(Count("LateUpdate Delayed"), 0u);
    EXPECT_EQ(Count("LateUpdate First"), 1u);

    RunFrame();
    EXPECT_EQ(Count("Update First"), 1u);
    EXPECT_EQ(first->updateCount, 2);
}

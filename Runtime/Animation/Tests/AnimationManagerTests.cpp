/*
 * Checks the manager that updates Animation components, and what the module sets up when it
 * starts. Components sit in one of two lists, for normal updates or for fixed steps, and the tests
 * tell which were updated by comparing the time of their first state before and after. Other tests
 * stop and restart the class, change the lists from an event method in the middle of a pass, and
 * look up the declared classes. The last one sends animation states through the network provider
 * as byte records.
 */
#include "Runtime/Animation/Tests/AnimationStateTestSupport.h"
#include <cstring>
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace animstatetest
{
namespace
{
class AnimationManagerTest : public AnimationStateTest
{
protected:
    // A game object whose Animation plays a looping clip with an event every 0.05 s.
    Animation& MakePlaying(const char* name, bool animatePhysics = false)
    {
        GameObject& go = MakeGameObject(name);
        Animation& animation = AddComponent<Animation>(go);
        AddComponent<StateTestScript>(go);
        AnimationClip& clip = MakeClip(0, 1);
        clip.SetName("loop");
        clip.SetWrapMode(kWrapModeLoop);
        // The events lie at 0.025, 0.075 and so on up to 0.975, evenly spaced across the loop as
        // well, so a playing component meets one within a few frames.
        for (int i = 0; i < 20; ++i)
            clip.AddEvent(cliptest::MakeEvent(0.025f + 0.05f * float(i), "Tick"));
        animation.SetAnimatePhysics(animatePhysics);
        animation.AddClip(clip);
        animation.Play("loop", Animation::kStopSameLayer);
        return animation;
    }

    // State time moves only when the component is updated, so the tests use it as the sign that an
    // update took place.
    static double TimeOf(Animation& animation) { return animation.GetStateAtIndex(0)->GetTime(); }

    // Lists the owners in list order, which is also the order of updating that the tests rely on.
    static std::vector<Animation*> Members(AnimationManager::AnimationList& list)
    {
        std::vector<Animation*> out;
        for (AnimationManager::AnimationNode& node : list)
            out.push_back(node.GetOwner());
        return out;
    }
};

TEST_F(AnimationManagerTest, TheClassStartInstallsTheHookAndTheProviderAndItsEndRemovesThem)
{
    ASSERT_NE(GetAnimationManagerPtr(), nullptr);
    Animation& a = MakePlaying("a");
    ASSERT_TRUE(a.GetManagerNode().IsInList());
    EXPECT_NE(GetModuleHookTable().AnimationUpdate, nullptr);
    EXPECT_NE(GetIAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(AnimationClip::GetDidModifyClipCallback(), &AnimationState::ClipChangedCallback);
    EXPECT_NE(GetFireAnimationEventFunction(), nullptr);

    // Ending the class unlinks components that are still alive, so their nodes do not point into a
    // manager that is gone.
    CleanupAnimationClass();
    EXPECT_EQ(GetAnimationManagerPtr(), nullptr);
    EXPECT_FALSE(a.GetManagerNode().IsInList());
    EXPECT_EQ(GetModuleHookTable().AnimationUpdate, nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(AnimationClip::GetDidModifyClipCallback(), nullptr);
    EXPECT_EQ(GetFireAnimationEventFunction(), nullptr);

    InitializeAnimationClass();
    InitializeAnimationManager(); // a second start keeps the first manager
    ASSERT_NE(GetAnimationManagerPtr(), nullptr);
    // A new manager starts empty and does not look for existing components: each has to be added
    // again, as is done for a below.
    EXPECT_TRUE(GetAnimationManager().GetAnimations().IsEmpty());
    EXPECT_NE(GetModuleHookTable().AnimationUpdate, nullptr);
    a.AddToManager();
    EXPECT_TRUE(a.GetManagerNode().IsInList());

    const struct
    {
        const char* current;
        const char* stored;
    } renames[] = {{"m_AnimatePhysics", "m_PlayFixedFrameRate"}, {"m_AnimateOnlyIfVisible", "m_AnimateIfVisible"}};
    // The class has now been started again, and each field must still have exactly one stored
    // name: a repeated start must not register it twice.
    for (const auto& r : renames)
    {
        const std::vector<const char*> names = GetRenamedFieldNames("Animation", r.current);
        ASSERT_EQ(names.size(), 1u) << r.current;
        EXPECT_STREQ(names[0], r.stored);
    }
}

TEST_F(AnimationManagerTest, ComponentsJoiningDuringThePassWaitAndLeavingOnesAreSkipped)
{
    Animation& a = MakePlaying("a");
    Animation& b = MakePlaying("b");
    Animation& c = MakePlaying("c");
    // c is taken out first so that the event method can add it while a pass is running.
    c.RemoveFromManager();
    RunFrames(3);
    // MakePlaying adds the Animation and then the script, which puts the script at index 2, after
    // the component the object starts with.
    const SInt32 aScript = a.GetGameObject()->GetComponentPtrAtIndex(2)->GetInstanceID();
    bool done = false;
    m_Hooks.actions["Tick"] = [&](Component& behaviour, AnimationEvent&) {
        // Acts once, and only for a's script. As a comes first in the list, b is removed before
        // its turn and c is added while the pass is still under way.
        if (done || behaviour.GetInstanceID() != aScript)
            return;
        done = true;
        b.RemoveFromManager();
        c.AddToManager();
    };
    const double bBefore = TimeOf(b), cBefore = TimeOf(c), aBefore = TimeOf(a);
    for (int i = 0; i < 4 && !done; ++i)
        RunFrame();
    ASSERT_TRUE(done);
    EXPECT_GT(TimeOf(a), aBefore);
    // b left before its turn and c joined too late for this pass, so neither time has moved,
    // although the list already holds a and c.
    EXPECT_EQ(TimeOf(b), bBefore);
    EXPECT_EQ(TimeOf(c), cBefore);
    EXPECT_EQ(Members(GetAnimationManager().GetAnimations()), (std::vector<Animation*>{&a, &c}));

    // The next pass takes in c, while b stays out.
    RunFrame();
    EXPECT_GT(TimeOf(c), cBefore);
    EXPECT_EQ(TimeOf(b), bBefore);
}

TEST_F(AnimationManagerTest, AnAnimatePhysicsComponentIsUpdatedOnlyInsideFixedSteps)
{
    Animation& normal = MakePlaying("normal");
    Animation& physics = MakePlaying("physics", true);
    EXPECT_EQ(Members(GetAnimationManager().GetFixedAnimations()), (std::vector<Animation*>{&physics}));
    EXPECT_EQ(Members(GetAnimationManager().GetAnimations()), (std::vector<Animation*>{&normal}));
    RunFrames(3);

    TimeManager& time = GetTimeManager();
    // The clock is moved by hand instead of through RunFrame, so that the test can call the
    // manager itself inside each fixed step.
    scenetest::s_FrameClock += 0.1;
    time.Update();
    int fixedSteps = 0;
    while (time.StepFixedTime())
    {
        const double normalBefore = TimeOf(normal), physicsBefore = TimeOf(physics);
        // The same call serves both lists: inside a fixed step it updates the fixed list only, and
        // after the loop, with no step active, only the normal one.
        GetAnimationManager().Update();
        EXPECT_EQ(TimeOf(normal), normalBefore);
        EXPECT_GT(TimeOf(physics), physicsBefore);
        ++fixedSteps;
    }
    // Without this check the test would pass even if no fixed step had been due and the loop body
    // had never run.
    EXPECT_GT(fixedSteps, 0);
    const double normalBefore = TimeOf(normal), physicsBefore = TimeOf(physics);
    GetAnimationManager().Update();
    EXPECT_GT(TimeOf(normal), normalBefore);
    EXPECT_EQ(TimeOf(physics), physicsBefore);
}

TEST_F(AnimationManagerTest, TheModuleDeclaresItsClassesWithTheirNamesAndBases)
{
    const struct
    {
        int classID;
        const char* name;
        int baseClassID;
        bool isAbstract;
    } classes[] = {
        {kAnimationClassID, "Animation", kBehaviourClassID, false},
        {kAnimationClipClassID, "AnimationClip", kMotionClassID, false},
        {kRuntimeAnimatorControllerClassID, "RuntimeAnimatorController", kNamedObjectClassID, true},
        {kAvatarClassID, "Avatar", kNamedObjectClassID, false},
        {kMotionClassID, "Motion", kNamedObjectClassID, true},
        {kAnimatorOverrideControllerClassID, "AnimatorOverrideController", kRuntimeAnimatorControllerClassID, false},
    };
    // The base is compared by class ID, so each class must be linked to its direct parent, such as
    // AnimationClip to Motion and not to NamedObject.
    for (const auto& c : classes)
    {
        const ClassInfo* info = FindClassInfo(c.classID);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->className, c.name);
        ASSERT_NE(info->base, nullptr) << c.name;
        EXPECT_EQ(info->base->classID, c.baseClassID) << c.name;
        EXPECT_EQ(info->isAbstract, c.isAbstract) << c.name;
    }
}

// The count passed to the provider, the number of records it must really exchange, and whether it
// must log an error. The component has two states, so 3 is cut to 2 and -1 to 0, both with an
// error.
struct NetworkCountCase
{
    int count;
    int applied;
    bool error;
};

TEST_F(AnimationManagerTest, TheNetworkProviderExchangesTwelveByteRecordsAndClampsTheCount)
{
    IAnimationStateNetworkProvider& provider = *GetIAnimationStateNetworkProvider();
    const NetworkCountCase cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 2, true}, {-1, 0, true}};
    for (const NetworkCountCase& c : cases)
    {
        SCOPED_TRACE(c.count);
        GameObject& go = MakeGameObject("net");
        Animation& animation = AddComponent<Animation>(go);
        animation.AddClip(MakeClip(0, 2));
        AnimationClip& second = MakeClip(0, 3);
        second.SetName("second");
        animation.AddClip(second);
        ASSERT_EQ(provider.GetNetworkAnimationStateCount(animation), 2);
        AnimationState& s0 = *animation.GetStateAtIndex(0);
        AnimationState& s1 = *animation.GetStateAtIndex(1);
        // The weights and times have exact float values, so they can be compared for equality even
        // though the state takes its time as a double and the record holds a float.
        s0.SetEnabled(true);
        s0.SetWeight(0.25f);
        s0.SetTime(1.5);
        s1.SetEnabled(false);
        s1.SetWeight(0.75f);
        s1.SetTime(0.5);

        // There is room for three records though only two states exist. The 0xEE filling shows
        // which bytes the provider wrote, so a write past the clamped count would be noticed.
        UInt8 buffer[3 * 12];
        std::memset(buffer, 0xEE, sizeof(buffer));
        LogCapture log;
        provider.GetNetworkAnimationState(animation, buffer, c.count);
        const float expectedWeights[] = {0.25f, 0.75f};
        const float expectedTimes[] = {1.5f, 0.5f};
        for (int i = 0; i < 3; ++i)
        {
            // In each 12-byte record, byte 0 is the enabled flag, bytes 1 to 3 are left untouched,
            // the weight is a float at offset 4 and the time a float at offset 8.
            const UInt8* record = buffer + 12 * i;
            if (i >= c.applied)
            {
                EXPECT_EQ(record[0], 0xEE) << i;
                continue;
            }
            float weight, t;
            // Copied out because a byte buffer need not be aligned for floats.
            std::memcpy(&weight, record + 4, 4);
            std::memcpy(&t, record + 8, 4);
            EXPECT_EQ(record[0], i == 0 ? 1 : 0);
            EXPECT_EQ(record[1], 0xEE);
            EXPECT_EQ(record[3], 0xEE);
            EXPECT_EQ(weight, expectedWeights[i]);
            EXPECT_EQ(t, expectedTimes[i]);
        }

        // Back the other way: the first records swapped.
        UInt8 in[3 * 12] = {};
        // The third entries, 9, belong to a record that has no state, so they must not turn up
        // anywhere.
        const float weights[] = {0.5f, 1.0f, 9.0f};
        const float times[] = {0.25f, 2.5f, 9.0f};
        for (int i = 0; i < 3; ++i)
        {
            in[12 * i] = i == 1 ? 1 : 0;
            std::memcpy(in + 12 * i + 4, &weights[i], 4);
            std::memcpy(in + 12 * i + 8, &times[i], 4);
        }
        provider.SetNetworkAnimationState(animation, in, c.count);
        // The log has been open since before the reading call, so a bad count gives two entries:
        // one from reading and one from writing.
        EXPECT_EQ(log.Entries().size(), c.error ? 2u : 0u);
        AnimationState* states[] = {&s0, &s1};
        for (int i = 0; i < 2; ++i)
        {
            const bool applied = i < c.applied;
            // Applied records turn state 0 off and state 1 on, the reverse of the setup. With a
            // count of 1, state 0 changes while state 1 keeps its flag, weight and time.
            EXPECT_EQ(states[i]->GetEnabled(), applied ? i == 1 : i == 0) << i;
            EXPECT_EQ(states[i]->GetWeight(), applied ? weights[i] : expectedWeights[i]) << i;
            EXPECT_EQ(states[i]->GetTime(), applied ? times[i] : expectedTimes[i]) << i;
        }
    }
}
} // namespace
} // namespace animstatetest

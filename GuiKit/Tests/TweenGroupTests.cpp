// The tween group on playables of our own (PlayableTestSupport.h): both modes' runs frame by frame, stop, reset and
// a new play, members addressed by name, the automatic start.
#include "GuiKit/Markup/Tweens/dfTweenGroup.h"
#include "GuiKit/Markup/Tweens/dfTweenTypes.h"
#include "GuiKit/Tests/PlayableTestSupport.h"

#include <string>
#include <vector>

namespace tweengrouptests {

using namespace GuiKit;
using managed::Ref;
using playabletest::StepPlayable;
using Entries = std::vector<std::string>;

// What the typed tweens of a group move.
class GroupGauge : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", GroupGauge, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Level, Fade)

public:
    float Level = -1.0f;
    float Fade = -1.0f;
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<GroupGauge>(image);
});

class TweenGroup : public playabletest::PlayableTest
{
protected:
    // A member of a case: frames its run lasts (0: it ends inside its Play); -1 a null entry.
    struct Member
    {
        int frames;
        bool enabled = true;
    };

    // Group "G" with members "A", "B", ... in list order, listened to.
    Ref<dfTweenGroup> MakeGroup(dfTweenGroupMode mode, const std::vector<Member>& members)
    {
        Ref<dfTweenGroup> group = AddOn<dfTweenGroup>("G");
        group->Mode = mode;
        char name = 'A';
        for (const Member& member : members)
        {
            if (member.frames < 0)
            {
                group->Tweens->Add(nullptr);
                ++name;
                continue;
            }
            Ref<StepPlayable> playable = AddPlayable(std::string(1, name++), member.frames);
            playable->set_enabled(member.enabled);
            group->Tweens->Add(Ref<dfTweenPlayableBase>(playable));
        }
        Listen(group);
        return group;
    }
};

// Each run from Play to completion: what happens inside Play (frame 0) and in each frame after, the message to
// the group's object before its event, started and completed once.
TEST_F(TweenGroup, RunsEachModeToOneCompletion)
{
    const dfTweenGroupMode kConcurrent = dfTweenGroupMode::Concurrent;
    const dfTweenGroupMode kSequence = dfTweenGroupMode::Sequence;
    const Entries kStarted = {"0:msg TweenStarted G", "0:event Started G"};
    struct Case
    {
        const char* name;
        dfTweenGroupMode mode;
        std::vector<Member> members;
        Entries expected;  // after kStarted
    };
    const Case cases[] = {
        {"empty, concurrent: completed a frame later", kConcurrent, {}, {"1:msg TweenCompleted G", "1:event Completed G"}},
        {"empty, sequence: completed inside Play", kSequence, {}, {"0:msg TweenCompleted G", "0:event Completed G"}},
        {"sequence, the second disabled: the third follows the first's end",
         kSequence,
         {{2}, {1, false}, {1}},
         {"0:play A", "2:end A", "2:play C", "3:end C", "3:msg TweenCompleted G", "3:event Completed G"}},
        {"sequence, the first ends inside its Play: the next starts at once",
         kSequence,
         {{0}, {1, false}, {1}},
         {"0:play A", "0:end A", "0:play C", "1:end C", "1:msg TweenCompleted G", "1:event Completed G"}},
        {"sequence, every member ends inside its Play: completed inside the group's",
         kSequence,
         {{0}, {-1}, {0}},
         {"0:play A", "0:end A", "0:play C", "0:end C", "0:msg TweenCompleted G", "0:event Completed G"}},
        {"concurrent, delayed members: completed after the last ended",
         kConcurrent,
         {{2}, {4}, {-1}, {3}},
         {"0:play A", "0:play B", "0:play D", "2:end A", "3:end D", "4:end B", "4:msg TweenCompleted G",
          "4:event Completed G"}},
        {"concurrent, a disabled member is not played",
         kConcurrent,
         {{1, false}, {1}},
         {"0:play B", "1:end B", "1:msg TweenCompleted G", "1:event Completed G"}},
        {"concurrent, every member ends inside its Play: completed a frame later",
         kConcurrent,
         {{0}, {0}},
         {"0:play A", "0:end A", "0:play B", "0:end B", "1:msg TweenCompleted G", "1:event Completed G"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLog();
        Ref<dfTweenGroup> group = MakeGroup(c.mode, c.members);
        playabletest::Log().frame = 0;
        group->Play();
        Frames(6);
        Entries expected = kStarted;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(expected, Seen());
        EXPECT_FALSE(group->get_IsPlaying());
    }
}

// Stop, Reset and a new Play on a playing group, and on one whose members are all idle.
TEST_F(TweenGroup, StopsResetsAndReplays)
{
    struct Case
    {
        const char* name;
        bool startFirst;
        void (*act)(dfTweenGroup&);
        Entries expected;  // from the act on, up to 6 frames later
    };
    const Case cases[] = {
        {"Stop on a playing group: every member stopped, stopped raised, no completion",
         true,
         [](dfTweenGroup& g) { g.Stop(); },
         {"1:stop A", "1:stop B", "1:msg TweenStopped G", "1:event Stopped G"}},
        {"Reset on a playing group: every member reset, reset raised, no completion",
         true,
         [](dfTweenGroup& g) { g.Reset(); },
         {"1:reset A", "1:reset B", "1:msg TweenReset G", "1:event WasReset G"}},
        {"Play on a playing group: stopped, then started, then one completion",
         true,
         [](dfTweenGroup& g) { g.Play(); },
         {"1:stop A", "1:stop B", "1:msg TweenStopped G", "1:event Stopped G", "1:msg TweenStarted G",
          "1:event Started G", "1:play A", "1:play B", "3:end A", "4:end B", "4:msg TweenCompleted G",
          "4:event Completed G"}},
        {"Stop on an idle group: nothing", false, [](dfTweenGroup& g) { g.Stop(); }, {}},
        {"Reset on an idle group: nothing", false, [](dfTweenGroup& g) { g.Reset(); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<dfTweenGroup> group = MakeGroup(dfTweenGroupMode::Concurrent, {{2}, {3}});
        playabletest::Log().frame = 0;
        if (c.startFirst)
        {
            group->Play();
            Frames(1);
        }
        ClearLog();
        c.act(*group);
        Frames(6);
        EXPECT_EQ(c.expected, Seen());
        EXPECT_FALSE(group->get_IsPlaying());
    }
}

// A group's playing state is its members': after the last member of a sequence ended and before the routine
// notices, Stop does nothing and the completion still comes.
TEST_F(TweenGroup, StopBetweenTheEndAndTheRoutineDoesNothing)
{
    Ref<dfTweenGroup> group = MakeGroup(dfTweenGroupMode::Sequence, {{1}});
    Ref<StepPlayable> member = managed::As<StepPlayable>((*group->Tweens)[0]);
    group->Play();
    member->Stop();  // the member ends; the group's routine has not looked yet
    ClearLog();
    EXPECT_FALSE(group->get_IsPlaying());
    group->Stop();
    Frames(2);
    EXPECT_EQ((Entries{"1:msg TweenCompleted G", "1:event Completed G"}), Seen());
}

// EnableTween matches a member's tween name, DisableTween its game object's name; only the first match.
TEST_F(TweenGroup, AddressesMembersByTweenNameOrObjectName)
{
    Ref<dfTweenGroup> group = MakeGroup(dfTweenGroupMode::Concurrent, {{1}, {1}});
    Ref<StepPlayable> a = managed::As<StepPlayable>((*group->Tweens)[0]);
    Ref<StepPlayable> b = managed::As<StepPlayable>((*group->Tweens)[1]);
    a->tweenName = managed::String::FromUtf8("Fade");
    b->tweenName = managed::String::FromUtf8("Fade");
    struct Op
    {
        bool enable;
        const char* name;
        bool aEnabled, bEnabled;
    };
    const Op steps[] = {
        {false, "Fade", true, true},   // no game object of that name
        {false, "B", true, false},     // the object's name
        {true, "B", true, false},      // no tween of that name
        {false, "A", false, false},
        {true, "Fade", true, false},   // the first of the two
        {true, "Fade", true, false},
        {true, "fade", true, false},   // ordinal
        {false, "Missing", true, false},
    };
    for (const Op& step : steps)
    {
        SCOPED_TRACE(std::string(step.enable ? "EnableTween " : "DisableTween ") + step.name);
        if (step.enable)
            group->EnableTween(managed::String::FromUtf8(step.name));
        else
            group->DisableTween(managed::String::FromUtf8(step.name));
        EXPECT_EQ(step.aEnabled, a->get_enabled());
        EXPECT_EQ(step.bEnabled, b->get_enabled());
    }
}

// AutoStart plays the group on its Start message, once; without it nothing plays.
TEST_F(TweenGroup, AutoStartPlaysOnStart)
{
    for (bool autoStart : {true, false})
    {
        SCOPED_TRACE(autoStart ? "AutoStart" : "no AutoStart");
        Ref<dfTweenGroup> group = MakeGroup(dfTweenGroupMode::Sequence, {{1}});
        group->set_AutoStart(autoStart);
        playabletest::Log().frame = 0;
        ClearLog();
        Frames(4);
        const Entries expected = autoStart ? Entries{"1:msg TweenStarted G", "1:event Started G", "1:play A",
                                                     "2:end A", "2:msg TweenCompleted G", "2:event Completed G"}
                                           : Entries{};
        EXPECT_EQ(expected, Seen());
    }
}

// A sequence of two float tweens, the first delayed, on the fake clock (a frame each 0.25 s): each member's own
// messages go to its own game object, the second starts in the frame the first completes, the group completes
// with the second.
TEST_F(TweenGroup, PlaysTypedTweensInSequence)
{
    playabletest::Log().frameTime = 0.25;
    Ref<GroupGauge> gauge = AddOn<GroupGauge>("Gauge");
    const auto tween = [&](const char* name, const char* member, float from, float to, float delay) {
        Ref<dfTweenFloat> t = AddOn<dfTweenFloat>(name);
        t->set_Target(managed::New<dfMemberRef>(Ref<VelmoEngine::Component>(gauge), managed::String::FromUtf8(member)));
        t->set_StartValue(from);
        t->set_EndValue(to);
        t->set_Duration(0.5f);
        t->set_Delay(delay);
        Listen(t);
        return t;
    };
    Ref<dfTweenFloat> move = tween("Move", "Level", 0.0f, 10.0f, 0.25f);
    Ref<dfTweenFloat> fade = tween("Fade", "Fade", 1.0f, 0.5f, 0.0f);
    Ref<dfTweenGroup> group = AddOn<dfTweenGroup>("G");
    group->Mode = dfTweenGroupMode::Sequence;
    group->Tweens->Add(Ref<dfTweenPlayableBase>(move));
    group->Tweens->Add(Ref<dfTweenPlayableBase>(fade));
    Listen(group);
    group->Play();
    std::vector<std::pair<float, float>> values = {{gauge->Level, gauge->Fade}};
    for (int i = 0; i < 6; ++i)
    {
        Frames(1);
        values.push_back({gauge->Level, gauge->Fade});
    }
    EXPECT_EQ((Entries{"0:msg TweenStarted G", "0:event Started G", "0:msg TweenStarted Move", "0:event Started Move",
                       "3:msg TweenCompleted Move", "3:event Completed Move", "3:msg TweenStarted Fade",
                       "3:event Started Fade", "5:msg TweenCompleted Fade", "5:event Completed Fade",
                       "5:msg TweenCompleted G", "5:event Completed G"}),
              Seen());
    // The delay holds the start value; the second member's first value comes inside its Play.
    const std::vector<std::pair<float, float>> expected = {{0.0f, -1.0f}, {0.0f, -1.0f}, {5.0f, -1.0f}, {10.0f, 1.0f},
                                                           {10.0f, 0.75f}, {10.0f, 0.5f}, {10.0f, 0.5f}};
    EXPECT_EQ(expected, values);
}

// Real tweens of duration 0 in a sequence end inside their Play, so the group completes inside its own; delayed
// ones in a concurrent group complete the group only after the longest delay.
TEST_F(TweenGroup, CompletesWithTypedTweens)
{
    playabletest::Log().frameTime = 0.25;
    Ref<GroupGauge> gauge = AddOn<GroupGauge>("Gauge");
    for (dfTweenGroupMode mode : {dfTweenGroupMode::Sequence, dfTweenGroupMode::Concurrent})
    {
        SCOPED_TRACE(mode == dfTweenGroupMode::Sequence ? "sequence, duration 0" : "concurrent, delays 0.25 and 0.75");
        const bool sequence = mode == dfTweenGroupMode::Sequence;
        Ref<dfTweenGroup> group = AddOn<dfTweenGroup>("G");
        group->Mode = mode;
        for (float delay : {0.25f, 0.75f})
        {
            Ref<dfTweenFloat> t = AddOn<dfTweenFloat>("T");
            t->set_Target(managed::New<dfMemberRef>(Ref<VelmoEngine::Component>(gauge), managed::String::FromUtf8("Level")));
            t->set_Duration(sequence ? 0.0f : 0.25f);
            t->set_Delay(sequence ? 0.0f : delay);
            group->Tweens->Add(Ref<dfTweenPlayableBase>(t));
        }
        Listen(group);
        playabletest::Log().frame = 0;
        ClearLog();
        group->Play();
        Frames(6);
        const Entries expected = sequence ? Entries{"0:msg TweenStarted G", "0:event Started G",
                                                    "0:msg TweenCompleted G", "0:event Completed G"}
                                          : Entries{"0:msg TweenStarted G", "0:event Started G",
                                                    "4:msg TweenCompleted G", "4:event Completed G"};
        EXPECT_EQ(expected, Seen());
    }
}

} // namespace tweengrouptests

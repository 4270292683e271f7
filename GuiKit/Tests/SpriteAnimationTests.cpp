// The sprite animation on the fake real-time clock: which sprite name shows when, in each direction and loop mode,
// its notifications, pause, stop, reset and the frame setter, and what it does without a sprite or frames.
#include "GuiKit/Markup/Tweens/dfSpriteAnimation.h"
#include "GuiKit/Tests/PlayableTestSupport.h"

#include "GuiKit/Controls/dfSprite.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace spriteanimationtests {

using namespace GuiKit;
using managed::Ref;
using managed::String;
using playabletest::Note;
using Entries = std::vector<std::string>;

class SpriteAnimation : public playabletest::PlayableTest
{
protected:
    void SetUp() override
    {
        PlayableTest::SetUp();
        playabletest::Log().realtime = 10.0;
        playabletest::Log().frameTime = 0.05;
        m_Sprite = AddOn<dfSprite>("Sprite");
        m_Clip = AddOn<dfFrameClip>("Clip");
        m_Animation = AddOn<dfSpriteAnimation>("Anim");
        m_Animation->set_Clip(m_Clip);
        m_Animation->set_Sprite(m_Sprite);
        m_Animation->set_LoopType(dfTweenRepeatMode::Once);
        SetFrames({"f0", "f1", "f2", "f3", "f4"});
        m_Animation->get_gameObject()->AddComponent(managed::TypeOf<playabletest::NotificationListener>());
        auto handler = [](const char* what) {
            return dfTweenNotification::FromCallable([what](Ref<dfTweenPlayableBase> sender) {
                Note(std::string("event ") + what + " " + playabletest::NameOf(sender));
            });
        };
        m_Animation->add_Started(handler("Started"));
        m_Animation->add_Completed(handler("Completed"));
    }

    void SetFrames(std::initializer_list<const char*> names)
    {
        m_Clip->get_Frames()->Clear();
        for (const char* name : names)
            m_Clip->get_Frames()->Add(String::FromUtf8(name));
    }

    // Notes the sprite's name whenever it changed since the last look.
    void Look()
    {
        const Ref<String> name = m_Sprite->get_SpriteName();
        const std::string text = name ? name->ToUtf8() : "null";
        if (text != m_Shown)
            Note("show " + text);
        m_Shown = text;
    }
    void Play()
    {
        m_Animation->Play();
        Look();
    }
    void Watch(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frames(1);
            Look();
        }
    }
    void Restart()
    {
        m_Animation->Stop();
        m_Sprite->set_SpriteName(String::FromUtf8("none"));
        m_Shown = "none";
        playabletest::Log().frame = 0;
        ClearLog();
    }

    Ref<dfSprite> m_Sprite;
    Ref<dfFrameClip> m_Clip;
    Ref<dfSpriteAnimation> m_Animation;
    std::string m_Shown;
};

const Entries kStarted = {"0:msg AnimationStarted Anim", "0:event Started Anim"};
Entries Then(Entries first, const Entries& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Five frames over 1 s: the index is round(share x 4), halves to even, so frames 1 to 4 show first at 0.15, 0.4,
// 0.65 and 0.9 s (a frame each 0.05 s). A single frame shows frame 0 and ends after the length.
TEST_F(SpriteAnimation, ShowsEachFrameWhenItsIndexComes)
{
    struct Case
    {
        const char* name;
        dfTweenRepeatMode mode;
        bool reverse;
        double frameTime;
        std::vector<const char*> frames;
        int steps;
        Entries expected;  // after the started notification
    };
    const Case cases[] = {
        {"forwards, once", dfTweenRepeatMode::Once, false, 0.05, {"f0", "f1", "f2", "f3", "f4"}, 24,
         {"0:show f0", "3:show f1", "8:show f2", "13:show f3", "18:show f4", "20:msg AnimationCompleted Anim",
          "20:event Completed Anim"}},
        {"backwards, once: from the last frame", dfTweenRepeatMode::Once, true, 0.05, {"f0", "f1", "f2", "f3", "f4"},
         24,
         {"0:show f4", "3:show f3", "8:show f2", "13:show f1", "18:show f0", "20:msg AnimationCompleted Anim",
          "20:event Completed Anim"}},
        {"one frame, once: frame 0, the end after the length", dfTweenRepeatMode::Once, false, 0.05, {"only"}, 24,
         {"0:show only", "20:msg AnimationCompleted Anim", "20:event Completed Anim"}},
        {"loop: frame 0 again at each pass's end, no notification", dfTweenRepeatMode::Repeat, false, 0.25,
         {"f0", "f1", "f2", "f3", "f4"}, 8,
         {"0:show f0", "1:show f1", "2:show f2", "3:show f3", "4:show f0", "5:show f1", "6:show f2", "7:show f3",
          "8:show f0"}},
        {"ping-pong: the direction turns at each pass's end", dfTweenRepeatMode::PingPong, false, 0.25,
         {"f0", "f1", "f2", "f3", "f4"}, 8,
         {"0:show f0", "1:show f1", "2:show f2", "3:show f3", "4:show f4", "5:show f3", "6:show f2", "7:show f1",
          "8:show f0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        m_Clip->get_Frames()->Clear();
        for (const char* frame : c.frames)
            m_Clip->get_Frames()->Add(String::FromUtf8(frame));
        m_Animation->set_LoopType(c.mode);
        m_Animation->set_Direction(c.reverse ? dfPlayDirection::Reverse : dfPlayDirection::Forward);
        playabletest::Log().frameTime = c.frameTime;
        Play();
        EXPECT_TRUE(m_Animation->get_IsPlaying());
        Watch(c.steps);
        EXPECT_EQ(Then(kStarted, c.expected), Seen());
        EXPECT_EQ(c.mode != dfTweenRepeatMode::Once, m_Animation->get_IsPlaying());
    }
}

// Pause holds the frame while real time runs on (the next frame after the resume is the one the time gives);
// Stop leaves the frame, Reset goes back to frame 0; SetFrame clamps to the list; PlayReverse restarts from the
// other end. Each from a forward run 0.4 s in (f2 shown).
TEST_F(SpriteAnimation, PausesStopsResetsAndSetsFrames)
{
    struct Case
    {
        const char* name;
        std::function<void(dfSpriteAnimation&)> act;
        int steps;
        Entries expected;  // from the act on
        bool playingAfter;
    };
    const Case cases[] = {
        {"pause: nothing moves", [](dfSpriteAnimation& a) { a.Pause(); }, 6, {}, true},
        {"pause, then resume 0.3 s later: the frame of 0.75 s", [](dfSpriteAnimation& a) { a.Pause(); }, 6,
         {"15:show f3"}, true},
        {"stop: the frame stays, no notification", [](dfSpriteAnimation& a) { a.Stop(); }, 4, {}, false},
        {"reset: frame 0", [](dfSpriteAnimation& a) { a.Reset(); }, 4, {"8:show f0"}, false},
        {"frame past the end: the last", [](dfSpriteAnimation& a) {
             a.Stop();
             a.SetFrame(9);
         }, 2, {"8:show f4"}, false},
        {"frame before the start: the first", [](dfSpriteAnimation& a) {
             a.Stop();
             a.SetFrame(-3);
         }, 2, {"8:show f0"}, false},
        {"play reverse: started again from the last frame", [](dfSpriteAnimation& a) { a.PlayReverse(); }, 3,
         {"8:msg AnimationStarted Anim", "8:event Started Anim", "8:show f4", "11:show f3"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        m_Animation->set_Direction(dfPlayDirection::Forward);
        Play();
        Watch(8);
        ClearLog();
        c.act(*m_Animation);
        Look();
        Watch(c.steps);
        if (std::string(c.name).find("resume") != std::string::npos)
        {
            EXPECT_TRUE(m_Animation->get_IsPaused());
            m_Animation->Resume();
            Watch(1);
        }
        EXPECT_EQ(c.expected, Seen());
        EXPECT_EQ(c.playingAfter, m_Animation->get_IsPlaying());
    }
}

// Without a sprite, without a clip or list, with an empty list, disabled or on an inactive object: nothing is
// raised or shown, and it does not play; an auto-run animation starts by itself once.
TEST_F(SpriteAnimation, PlaysNothingWithoutSpriteOrFrames)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        bool plays;
    };
    const Case cases[] = {
        {"none: it plays", [] {}, true},
        {"no sprite", [&] { m_Animation->set_Sprite(nullptr); }, false},
        {"no clip", [&] { m_Animation->set_Clip(nullptr); }, false},
        {"no list", [&] { m_Clip->set_Frames(nullptr); }, false},
        {"an empty list", [&] { SetFrames({}); }, false},
        {"disabled", [&] { m_Animation->set_enabled(false); }, false},
        {"an inactive game object", [&] { m_Animation->get_gameObject()->SetActive(false); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        m_Animation->get_gameObject()->SetActive(true);
        m_Animation->set_enabled(true);
        m_Clip->set_Frames(managed::New<dfFrameClip::FrameList>());
        SetFrames({"f0", "f1"});
        m_Animation->set_Clip(m_Clip);
        m_Animation->set_Sprite(m_Sprite);
        c.spoil();
        Play();
        Watch(2);
        EXPECT_EQ(c.plays, m_Animation->get_IsPlaying());
        EXPECT_EQ(c.plays, !Seen().empty());
    }
}

// Scene data may hold a length below the shortest, or none: it counts as the shortest (0.03 s).
TEST_F(SpriteAnimation, ALengthBelowTheShortestCountsAsTheShortest)
{
    for (const float length : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(length);
        Restart();
        m_Animation->length = length;
        Play();
        Watch(3);
        EXPECT_EQ(Then(kStarted, {"0:show f0", "1:msg AnimationCompleted Anim", "1:event Completed Anim"}), Seen());
    }
    m_Animation->set_Length(0.01f);
    EXPECT_FLOAT_EQ(0.03f, m_Animation->get_Length());
}

TEST_F(SpriteAnimation, AutoRunStartsOnce)
{
    Ref<dfSpriteAnimation> automatic = AddOn<dfSpriteAnimation>("Auto");
    automatic->get_gameObject()->SetActive(false);
    automatic->set_Clip(m_Clip);
    automatic->set_Sprite(m_Sprite);
    automatic->set_AutoRun(true);
    automatic->set_LoopType(dfTweenRepeatMode::Once);
    automatic->get_gameObject()->SetActive(true);
    Watch(1);
    EXPECT_TRUE(automatic->get_IsPlaying());
    EXPECT_TRUE(automatic->wasAutoStarted);
    Watch(30);
    EXPECT_FALSE(automatic->get_IsPlaying());
    automatic->Start();
    EXPECT_FALSE(automatic->get_IsPlaying());
}

} // namespace spriteanimationtests

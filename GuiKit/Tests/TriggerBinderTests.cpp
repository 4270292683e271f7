// The trigger binder on a button and a float tween: hidden event bindings made per configured event, what makes a
// binder invalid, and its start-up and disabling.
#include "GuiKit/Controls/dfButton.h"
#include "GuiKit/Markup/Tweens/dfTweenTriggerBinder.h"
#include "GuiKit/Markup/Tweens/dfTweenTypes.h"
#include "GuiKit/Tests/PlayableTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace triggerbindertests {

using namespace GuiKit;
using managed::Ref;
using managed::String;
using Entries = std::vector<std::string>;

// What the tween moves.
class Gauge : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Gauge, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, Level)

public:
    float Level = -1.0f;
};

monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<Gauge>(image);
});

class TriggerBinder : public playabletest::PlayableTest
{
protected:
    void SetUp() override
    {
        PlayableTest::SetUp();
        playabletest::Log().frameTime = 0.25;
        m_Button = AddControl<dfButton>(nullptr, "Button");
        m_Gauge = AddOn<Gauge>("Gauge");
        m_Tween = AddOn<dfTweenFloat>("Tween");
        m_Tween->set_Target(managed::New<dfMemberRef>(Ref<VelmoEngine::Component>(m_Gauge), String::FromUtf8("Level")));
        m_Tween->set_StartValue(0.0f);
        m_Tween->set_EndValue(10.0f);
        m_Tween->set_Duration(1.0f);
        Listen(m_Tween);
        m_Binder = AddOn<dfTweenTriggerBinder>("Binder");
    }

    // The binder's configuration; its Start message (the next frame) binds.
    void Configure(const char* start, const char* stop = "", const char* reset = "")
    {
        m_Binder->Tween = m_Tween;
        m_Binder->EventSource = m_Button;
        m_Binder->StartEvent = String::FromUtf8(start);
        m_Binder->StopEvent = String::FromUtf8(stop);
        m_Binder->ResetEvent = String::FromUtf8(reset);
    }

    // The event bindings on the binder's game object, in the order they were added.
    std::vector<Ref<dfEventBinding>> Bindings()
    {
        std::vector<Ref<dfEventBinding>> found;
        Ref<VelmoEngine::ObjectArray> all = m_Binder->get_gameObject()->GetComponents(managed::TypeOf<dfEventBinding>());
        for (int32_t i = 0; all && i < all->GetLength(); ++i)
            found.push_back(managed::As<dfEventBinding>(all->GetObjectAt(i)));
        return found;
    }

    Ref<dfMouseEventArgs> Mouse()
    {
        return managed::New<dfMouseEventArgs>(Ref<dfControl>(m_Button), dfMouseButtons::Left, 1, VelmoEngine::Ray(),
                                              VelmoEngine::Vector2(0.0f, 0.0f), 0.0f);
    }

    Ref<dfButton> m_Button;
    Ref<Gauge> m_Gauge;
    Ref<dfTweenFloat> m_Tween;
    Ref<dfTweenTriggerBinder> m_Binder;
};

// Only StartEvent: one hidden binding from the button's click to the tween's Play; a click plays it to its end.
TEST_F(TriggerBinder, PlaysTheTweenOnAClick)
{
    Configure("Click");
    Frames(1);
    const std::vector<Ref<dfEventBinding>> bindings = Bindings();
    ASSERT_EQ(1u, bindings.size());
    EXPECT_TRUE(bindings[0]->IsBound());
    EXPECT_EQ(15, static_cast<int32_t>(bindings[0]->get_hideFlags()));
    EXPECT_FALSE(m_Binder->stopEventBinding);
    EXPECT_FALSE(m_Binder->resetEventBinding);
    EXPECT_FALSE(m_Tween->get_IsPlaying());
    ClearLog();
    m_Button->OnClick(Mouse());
    EXPECT_TRUE(m_Tween->get_IsPlaying());
    EXPECT_EQ(0.0f, m_Gauge->Level);
    Frames(2);
    EXPECT_EQ(5.0f, m_Gauge->Level);
    Frames(2);
    EXPECT_EQ(10.0f, m_Gauge->Level);
    EXPECT_EQ((Entries{"1:msg TweenStarted Tween", "1:event Started Tween", "5:msg TweenCompleted Tween",
                       "5:event Completed Tween"}),
              Seen());
}

// The three events on the button: click plays, double click stops, mouse down resets to the start value.
TEST_F(TriggerBinder, StopsAndResetsOnTheirEvents)
{
    Configure("Click", "DoubleClick", "MouseDown");
    Frames(1);
    EXPECT_EQ(3u, Bindings().size());
    ClearLog();
    m_Button->OnClick(Mouse());
    Frames(1);
    m_Button->OnDoubleClick(Mouse());
    EXPECT_EQ(2.5f, m_Gauge->Level);
    m_Button->OnClick(Mouse());
    Frames(2);
    m_Button->OnMouseDown(Mouse());
    EXPECT_EQ(0.0f, m_Gauge->Level);
    EXPECT_FALSE(m_Tween->get_IsPlaying());
    EXPECT_EQ((Entries{"1:msg TweenStarted Tween", "1:event Started Tween", "2:msg TweenStopped Tween",
                       "2:event Stopped Tween", "2:msg TweenStarted Tween", "2:event Started Tween",
                       "4:msg TweenReset Tween", "4:event WasReset Tween"}),
              Seen());
}

// Each way of being invalid: nothing bound, no hidden binding made, a click plays nothing.
TEST_F(TriggerBinder, BindsNothingWhenInvalid)
{
    struct Case
    {
        const char* name;
        std::function<void(dfTweenTriggerBinder&)> spoil;
    };
    const Case cases[] = {
        {"a name that is no field of the source", [](dfTweenTriggerBinder& b) { b.StopEvent = String::FromUtf8("Clack"); }},
        {"a property's name, not a field's", [](dfTweenTriggerBinder& b) { b.StopEvent = String::FromUtf8("Text"); }},
        {"no event names", [](dfTweenTriggerBinder& b) { b.StartEvent = String::FromUtf8(""); }},
        {"no source", [](dfTweenTriggerBinder& b) { b.EventSource = nullptr; }},
        {"no tween", [](dfTweenTriggerBinder& b) { b.Tween = nullptr; }},
        {"a tween that is no member tween", [](dfTweenTriggerBinder& b) { b.Tween = b.EventSource; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Binder->set_enabled(false);
        Configure("Click");
        EXPECT_TRUE(m_Binder->get_IsValid());
        c.spoil(*m_Binder);
        EXPECT_FALSE(m_Binder->get_IsValid());
        m_Binder->set_enabled(true);
        Frames(1);
        EXPECT_FALSE(m_Binder->isBound);
        EXPECT_TRUE(Bindings().empty());
        m_Button->OnClick(Mouse());
        EXPECT_FALSE(m_Tween->get_IsPlaying());
    }
}

// The enabling and start messages of one activation bind once; disabling unbinds, and enabling again adds new
// bindings beside the old, unbound ones.
TEST_F(TriggerBinder, BindsOncePerActivation)
{
    Configure("Click");
    m_Binder->set_enabled(false);
    m_Binder->set_enabled(true);  // enabled: bound now
    EXPECT_EQ(1u, Bindings().size());
    Frames(1);                    // start: bound already
    EXPECT_EQ(1u, Bindings().size());
    m_Binder->set_enabled(false);
    EXPECT_FALSE(Bindings()[0]->IsBound());
    EXPECT_FALSE(m_Binder->startEventBinding);
    m_Binder->set_enabled(true);
    std::vector<Ref<dfEventBinding>> bindings = Bindings();
    ASSERT_EQ(2u, bindings.size());
    EXPECT_FALSE(bindings[0]->IsBound());
    EXPECT_TRUE(bindings[1]->IsBound());
    ClearLog();
    m_Button->OnClick(Mouse());
    EXPECT_EQ((Entries{"1:msg TweenStarted Tween", "1:event Started Tween"}), Seen());
}

} // namespace triggerbindertests

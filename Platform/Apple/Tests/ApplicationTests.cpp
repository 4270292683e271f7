/*
 * Drives an Application through its life cycle and checks after each event whether it was
 * accepted, which delegate calls it made and which state it left. The steps run in order on a
 * single application, so each row of the table starts from the state the row before it ended in.
 * The recording delegate turns the calls into a text that is compared with the row.
 */
#include <gtest/gtest.h>
#include <string>
#include "Platform/Apple/Application.h"

namespace
{
class RecordingDelegate : public apple::ApplicationDelegate
{
public:
    bool DidFinishLaunching(apple::Application&, const apple::PropertyValue&) override { return Note("launch"); }
    void DidBecomeActive(apple::Application&) override { Note("active"); }
    void WillResignActive(apple::Application&) override { Note("resign"); }
    void DidEnterBackground(apple::Application&) override { Note("background"); }
    void WillEnterForeground(apple::Application&) override { Note("foreground"); }
    void DidReceiveMemoryWarning(apple::Application&) override { Note("memory"); }
    void WillTerminate(apple::Application&) override { Note("terminate"); }
    // Joins the events with single spaces, so a resign followed by a background reads "resign
    // background". The result serves as the answer of DidFinishLaunching, which accepts the
    // launch.
    bool Note(const char* event)
    {
        log += log.empty() ? event : std::string(" ") + event;
        return true;
    }
    std::string log;
};
} // namespace

TEST(Application, KeepsThePlatformsOrderOfDelegateCalls)
{
    struct Step { const char* event; bool accepted; const char* calls; apple::Application::State state; };
    using A = apple::Application;
    // A refused event must make no call and keep the state. Going to the background from active
    // passes through resign first, and activating from the background passes through foreground
    // first, while foreground alone stops at inactive. New rows have to fit the state left by the
    // row above.
    const Step steps[] = {
        {"activate", false, "", A::kNotRunning},
        {"launch", true, "launch", A::kInactive},
        {"launch", false, "", A::kInactive},
        {"activate", true, "active", A::kActive},
        {"activate", false, "", A::kActive},
        {"resign", true, "resign", A::kInactive},
        {"resign", false, "", A::kInactive},
        {"activate", true, "active", A::kActive},
        {"background", true, "resign background", A::kBackground},
        {"memwarn", true, "memory", A::kBackground},
        {"activate", true, "foreground active", A::kActive},
        {"background", true, "resign background", A::kBackground},
        {"foreground", true, "foreground", A::kInactive},
        {"foreground", false, "", A::kInactive},
        {"terminate", true, "terminate", A::kTerminated},
        {"activate", false, "", A::kTerminated},
        {"memwarn", false, "", A::kTerminated},
    };
    A application;
    RecordingDelegate delegate;
    application.SetDelegate(&delegate);
    for (const Step& step : steps)
    {
        // Each row lists only the calls of its own step.
        delegate.log.clear();
        const std::string event = step.event;
        // A name that is not listed here ends up in Terminate, so a new kind of event needs its
        // own branch.
        const bool accepted = event == "launch"       ? application.Launch()
                              : event == "activate"   ? application.Activate()
                              : event == "resign"     ? application.Resign()
                              : event == "background" ? application.EnterBackground()
                              : event == "foreground" ? application.EnterForeground()
                              : event == "memwarn"    ? application.ReceiveMemoryWarning()
                                                      : application.Terminate();
        EXPECT_EQ(step.accepted, accepted) << event;
        EXPECT_EQ(step.calls, delegate.log) << event;
        EXPECT_EQ(step.state, application.GetState()) << event;
    }
    // Starts from the terminated state the table ends in, which no event in it leaves.
    application.Reset();
    EXPECT_EQ(A::kNotRunning, application.GetState());
    EXPECT_EQ(nullptr, application.GetDelegate());
    EXPECT_TRUE(application.Launch()); // no delegate: state only
}

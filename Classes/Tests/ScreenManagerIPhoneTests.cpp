// The platform screen manager: resolution and orientation requests turned to
// fit the orientation, the view's reports, the idle timer and the refused
// direct orientation set.
#include <gtest/gtest.h>
#include "Classes/Velmo/DeviceInfo.h"
#include "Classes/Velmo/ScreenManagerIPhone.h"
#include "Runtime/Core/Tests/LogCapture.h"

namespace
{
// Each test drives the global manager and then reads the screen state, which lives outside the
// manager and is reached through free functions. A request is stored, turned if its shape does not
// fit the orientation, and turned again when the view reports a new one. The fixture clears that
// shared state before the manager is created and after it is released, so no request or
// orientation passes from one test to the next.
class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScreenState();
        InitScreenManager(CreateScreenManagerIPhone());
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        ResetScreenState();
    }
    ScreenManager& manager() { return GetScreenManager(); }
};

TEST_F(ScreenManagerIPhoneTest, ResolutionRequestIsTurnedToFitTheOrientation)
{
    struct Case
    {
        int viewW, viewH, viewOrientation, requestedOrientation, width, height, storedW, storedH;
    };
    const Case cases[] = {
        {640, 960, 1, 1, 480, 320, 320, 480},   // upright device, landscape request
        {640, 960, 1, 1, 320, 480, 320, 480},   // already fits
        {960, 640, 3, 3, 320, 480, 480, 320},   // landscape device
        {960, 640, 3, 1, 480, 320, 320, 480},   // the requested orientation wins over the view
        {960, 640, 3, 5, 320, 480, 480, 320},   // automatic rotation: the current orientation
        {640, 960, 1, 0, 480, 320, 480, 320},   // nothing requested yet: kept
        {640, 960, 1, 1, 0, 320, 0, 320},       // no width: stored unchanged
        {640, 960, 1, 1, 480, -1, 480, -1},
    };
    for (const Case& c : cases)
    {
        // The manager stays the same for all rows, so the state is cleared here; otherwise an
        // orientation requested by one row would still decide the next, and the row with nothing
        // requested would not test that case.
        ResetScreenState();
        SetSurfaceSizeAndOrientation(c.viewW, c.viewH, c.viewOrientation);
        if (c.requestedOrientation != 0)
            manager().RequestOrientation(c.requestedOrientation);
        // First row: orientation 1 is upright and 480x320 is wider than high, so the sides are
        // swapped and 320x480 is stored. The last two rows have a side that is zero or negative,
        // and such a pair is never swapped.
        manager().RequestResolution(c.width, c.height, 1, -1);
        EXPECT_EQ(GetScreenState().requestedW, c.storedW) << c.width << "x" << c.height << " in " << c.viewOrientation;
        EXPECT_EQ(GetScreenState().requestedH, c.storedH) << c.width << "x" << c.height << " in " << c.viewOrientation;
    }
}

TEST_F(ScreenManagerIPhoneTest, ScreenSizeFollowsTheRequestElseTheView)
{
    SetSurfaceSizeAndOrientation(640, 960, 1);
    EXPECT_EQ(manager().GetWidth(), 640);
    EXPECT_EQ(manager().GetHeight(), 960);

    // Each side falls back on its own: the zero width reads as the view's 640 while the height is
    // the requested 320.
    manager().RequestResolution(0, 320, 1, -1);
    SetSurfaceSizeAndOrientation(640, 960, 1);
    EXPECT_EQ(manager().GetWidth(), 640);
    EXPECT_EQ(manager().GetHeight(), 320);

    manager().RequestResolution(480, 320, 1, -1);
    // By the time the size is read, after the upright view's report, the 480x320 request has
    // become 320x480. The system surface keeps the view's own 640x960.
    SetSurfaceSizeAndOrientation(640, 960, 1);
    EXPECT_EQ(manager().GetWidth(), 320);
    EXPECT_EQ(manager().GetHeight(), 480);
    int w = 0, h = 0;
    GetRequestedRenderingSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 480);
    GetSystemSurfaceSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 960);

    // The rendering size after a rebuild is what the scripts see.
    SetRenderingSize(300, 200);
    const Resolution current = manager().GetCurrentResolution();
    EXPECT_EQ(current.width, 300);
    EXPECT_EQ(current.height, 200);
    EXPECT_EQ(current.refreshRate, 60);
}

TEST_F(ScreenManagerIPhoneTest, ViewOrientationIsCorrectedToTheViewsShape)
{
    // The correction does not simply swap pairs: 1 becomes 3 on a wide view, but 3 becomes 2 on a
    // tall one. A report that already matches the shape is kept, and so is one for a square view.
    const int cases[][4] = {
        // w, h, reported, stored
        {1136, 640, 1, 3}, {1136, 640, 2, 4}, {640, 1136, 3, 2}, {640, 1136, 4, 1},
        {640, 1136, 1, 1}, {1136, 640, 4, 4}, {640, 640, 1, 1},
    };
    for (const auto& c : cases)
    {
        SetSurfaceSizeAndOrientation(c[0], c[1], c[2]);
        EXPECT_EQ(manager().GetScreenOrientation(), c[3]) << c[0] << "x" << c[1] << " reported " << c[2];
    }
}

TEST_F(ScreenManagerIPhoneTest, OrientationRequestTurnsAStoredRequest)
{
    manager().RequestResolution(320, 480, 1, -1);
    manager().RequestOrientation(3);
    EXPECT_EQ(GetRequestedOrientation(), 3);
    EXPECT_EQ(manager().GetRequestedOrientation(), 3);
    EXPECT_EQ(GetScreenState().requestedW, 480);
    EXPECT_EQ(GetScreenState().requestedH, 320);

    // Going from 3 to automatic rotation leaves the stored 480x320 alone; only the upright report
    // below turns it.
    manager().RequestOrientation(5);
    EXPECT_EQ(GetScreenState().requestedW, 480);
    EXPECT_EQ(GetScreenState().requestedH, 320);

    // The view's report turns it too.
    SetSurfaceSizeAndOrientation(640, 960, 1);
    EXPECT_EQ(GetScreenState().requestedW, 320);
    EXPECT_EQ(GetScreenState().requestedH, 480);
}

TEST_F(ScreenManagerIPhoneTest, IdleTimerIsOffOnlyForMinusOne)
{
    // The flag is put back by hand at the end. The checks use EXPECT, which does not leave the
    // test early, so the last line is reached even after a failure.
    const bool wasEnabled = IsIdleTimerEnabled();
    manager().SetScreenTimeout(-1);
    EXPECT_FALSE(IsIdleTimerEnabled());
    EXPECT_EQ(manager().GetScreenTimeout(), -1);
    for (int value : {-2, 0, 30})
    {
        // Switching the timer off first makes sure that the value under test turned it on, not the
        // row before. The value itself is not kept: -2, 0 and 30 all read back as 15.
        manager().SetScreenTimeout(-1);
        manager().SetScreenTimeout(value);
        EXPECT_TRUE(IsIdleTimerEnabled()) << value;
        EXPECT_EQ(manager().GetScreenTimeout(), 15) << value;
    }
    SetIdleTimerEnabled(wasEnabled);
}

TEST_F(ScreenManagerIPhoneTest, DirectOrientationSetIsRefusedAndRequestsArePrinted)
{
    LogCapture log;
    SetSurfaceSizeAndOrientation(640, 960, 1);
    manager().SetScreenOrientation(3);
    EXPECT_TRUE(log.Contains("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"));
    EXPECT_EQ(manager().GetScreenOrientation(), 1);

    manager().RequestOrientation(1);
    // The log shows the size as it was asked for, 480x320, while the state holds it already turned
    // to 320x480.
    RequestScreenResolution(480, 320);
    EXPECT_TRUE(log.Contains("Requesting Resolution: 480x320\n"));
    EXPECT_EQ(GetScreenState().requestedW, 320);
    EXPECT_EQ(GetScreenState().requestedH, 480);
}

TEST_F(ScreenManagerIPhoneTest, FixedAnswersAndAllowedBits)
{
    EXPECT_TRUE(manager().SetResolutionImmediate(1, 2, true, 60));
    EXPECT_TRUE(manager().GetResolutions().empty());
    EXPECT_TRUE(manager().GetShowPointer());
    EXPECT_FALSE(manager().GetLockPointer());
    EXPECT_TRUE(manager().GetPointerInsideScreen());

    manager().EnableOrientationsFromPlayerSettings(false, false, true, true);
    // These arguments are bits (1, 2, 4, 8), not the orientation numbers used elsewhere, so 4 and
    // 8 belong to the last two flags.
    EXPECT_FALSE(IsAutorotationAllowed(1));
    EXPECT_FALSE(IsAutorotationAllowed(2));
    EXPECT_TRUE(IsAutorotationAllowed(4));
    EXPECT_TRUE(IsAutorotationAllowed(8));
}
} // namespace

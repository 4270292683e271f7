/*
 * Checks the screen manager through a subclass that turns platform calls into strings, so a test
 * can compare a whole ordered call list without touching a display. The usual path is to set
 * requests or pointer state on a manager local to the test, trigger the manager, then compare the
 * list and the getters. The process-instance test and the cursor test work on global state
 * instead, so each puts that state into a known condition before its first check.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Scene/Cursor.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"

namespace
{
// Records the platform calls the base makes.
class RecordingScreenManager final : public ScreenManager
{
public:
    // Reports success but stores neither the size nor the full-screen state; a test that needs
    // full screen sets it with SetFullscreenFlag.
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        calls.push_back("resolution " + std::to_string(width) + "x" + std::to_string(height) + " " +
                        std::to_string(fullscreen) + " " + std::to_string(refreshRate));
        return true;
    }
    void SetShowPointer(bool show) override { calls.push_back("show " + std::to_string(show)); }
    void SetLockPointer(bool lock) override { calls.push_back("lock " + std::to_string(lock)); }
    // Logs the mask as it stands at the moment of the call, which shows that the bit was changed
    // before the rotation was attempted.
    void AttemptRotationToDeviceOrientation() override { calls.push_back("rotate " + std::to_string(GetAllowedOrientations())); }
    // Writes the base's flag directly, so a case can begin in full screen without a resolution
    // call in its log.
    void SetFullscreenFlag(bool fullscreen) { m_IsFullscreen = fullscreen; }

    std::vector<std::string> calls;
};
} // namespace

TEST(ScreenManager, StartsWithoutRequestsInPortrait)
{
    RecordingScreenManager screen;
    EXPECT_FALSE(screen.UpdateResolutionRequests());
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    EXPECT_EQ(screen.GetAllowedOrientations(), 0);
    EXPECT_TRUE(screen.GetAllowPointerLock());
    EXPECT_FALSE(screen.GetPointerInsideScreen());
    EXPECT_EQ(screen.GetScreenTimeout(), -1);
}

TEST(ScreenManager, ResolutionRequestsApplyOnceAndOnlyWithBothSizes)
{
    struct Case
    {
        int width, height, fullscreen, refreshRate;
        bool alreadyFullscreen;
        bool expectedResult;
        std::vector<std::string> expectedCalls;
    };
    // A size or full-screen value of -1 makes no request for that part. In the third row the
    // missing width drops the height and the 60 as well, so the call carries 0x0 and rate 0.
    const Case cases[] = {
        {640, 480, 1, 60, false, true, {"resolution 640x480 1 60"}},
        {640, 480, 2, 0, false, true, {"resolution 640x480 0 0"}}, // full screen only for 1
        {-1, 480, 1, 60, false, true, {"resolution 0x0 1 0"}},     // the full-screen part still applies
        {-1, 480, 1, 60, true, true, {}},                          // already full screen: no mode change
        {640, -1, -1, 60, false, false, {}},
    };
    for (const Case& c : cases)
    {
        RecordingScreenManager screen;
        screen.SetFullscreenFlag(c.alreadyFullscreen);
        screen.RequestResolution(c.width, c.height, c.fullscreen, c.refreshRate);
        // The result tells that a request was handled, not that the mode changed: the fourth row
        // expects true with an empty call list.
        EXPECT_EQ(screen.UpdateResolutionRequests(), c.expectedResult) << c.width << " " << c.height;
        EXPECT_EQ(screen.calls, c.expectedCalls) << c.width << " " << c.height;
        screen.calls.clear();
        // Applied requests are gone; a width-less one stays unapplied.
        screen.UpdateResolutionRequests();
        EXPECT_TRUE(screen.calls.empty());
    }
}

TEST(ScreenManager, ALaterRequestOverwritesAnEarlierOne)
{
    RecordingScreenManager screen;
    screen.RequestResolution(640, 480, 0, 30);
    // The new size and rate replace 640x480 at 30, while -1 leaves the full-screen request alone.
    // The next line then turns that request from 0 to 1, so one update makes a single call with
    // the latest values.
    screen.RequestResolution(800, 600, -1, 60);
    screen.RequestSetFullscreen(1);
    EXPECT_TRUE(screen.UpdateResolutionRequests());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"resolution 800x600 1 60"}));
}

TEST(ScreenManager, DefaultOrientationSettingsMapToOrientations)
{
    const int expected[] = {1, 2, 4, 3, 0, 0}; // settings 0..5; 0 = nothing requested
    for (int setting = 0; setting < 6; ++setting)
    {
        // A new manager for each setting, so the 0 expected for settings 4 and 5 cannot be hidden
        // by the request of setting 3.
        ScreenManager screen;
        screen.RequestDefaultOrientation(setting);
        EXPECT_EQ(screen.GetRequestedOrientation(), expected[setting]) << setting;
    }
}

TEST(ScreenManager, AllowedOrientationBitsThenTheRotationAttempt)
{
    RecordingScreenManager screen;
    screen.EnableOrientationsFromPlayerSettings(true, false, true, true);
    // Each of the four flags leads to a rotation attempt, even the false one: 1, still 1, 1 + 8 =
    // 9, then 9 + 4 = 13.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"rotate 1", "rotate 1", "rotate 9", "rotate 13"}));
    screen.SetAllowedOrientation(kAutorotateToLandscapeLeft, 0);
    EXPECT_EQ(screen.GetAllowedOrientations(), 9);
    screen.SetAllowedOrientation(kAutorotateToPortraitUpsideDown, 2); // only 1 enables
    EXPECT_EQ(screen.GetAllowedOrientations(), 9);
}

TEST(ScreenManager, ScreenSizeRoundsHalvesUp)
{
    ScreenManager screen;
    // Adding a half and dropping the fraction gives 319.5 -> 320 and 479.4 -> 479.
    screen.SetScreenSize(319.5f, 479.4f);
    EXPECT_EQ(screen.GetWidth(), 320);
    EXPECT_EQ(screen.GetHeight(), 479);
    EXPECT_EQ(screen.GetCurrentResolution().width, 320);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 0);
}

TEST(ScreenManager, PointerResetsOfPauseAndQuit)
{
    RecordingScreenManager screen;
    screen.SetPointerInsideScreen(true);
    EXPECT_TRUE(screen.GetPointerInsideScreen());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"show 1"}));

    screen.calls.clear();
    screen.ResetCursorStateOnPause();
    EXPECT_FALSE(screen.GetPointerInsideScreen());
    EXPECT_FALSE(screen.GetAllowPointerLock());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"show 1", "lock 0"}));

    screen.calls.clear();
    screen.ResetCursorStateOnQuit();
    // The exact list fixes both the repetition and the order: the two show calls come before the
    // two lock calls.
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"show 1", "show 1", "lock 0", "lock 0"}));

    screen.calls.clear();
    screen.SetAllowPointerLock(true);
    EXPECT_TRUE(screen.calls.empty());
}

TEST(ScreenManager, TheProcessInstanceIsThePlatformsOrABaseOne)
{
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    // The reference getter creates a base instance when the slot is empty, whereas the pointer
    // getter just reported null.
    ScreenManager& fallback = GetScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), &fallback);

    // The fallback is still installed at this point, so this also covers replacing an instance; do
    // not use the fallback reference after it. The raw pointer is handed over and not deleted by
    // the test.
    auto* platform = new RecordingScreenManager();
    InitScreenManager(platform);
    EXPECT_EQ(&GetScreenManager(), platform);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);

    InitScreenManager(nullptr);
    // Must stop the test on null: dynamic_cast of a null pointer also gives null, so the next
    // check would pass with no instance at all.
    ASSERT_NE(GetScreenManagerPtr(), nullptr);
    EXPECT_EQ(dynamic_cast<RecordingScreenManager*>(GetScreenManagerPtr()), nullptr);
    ReleaseScreenManager();
}

// Any object stands in for the texture: the record keeps only its instance ID.
class DefaultCursor : public scenetest::SceneTest
{
};

TEST_F(DefaultCursor, ATextureBecomesCurrentAndDefaultANullOneChangesNothing)
{
    CursorRecord& record = GetCursorRecord();
    // The record is global and outlives a test, so it is reset before the checks for 0 and
    // unchanged.
    record = CursorRecord();
    SetDefaultCursor(nullptr, 3.0f, 4.0f);
    EXPECT_EQ(record.defaultTexture, 0);
    EXPECT_FALSE(record.changed);

    GameObject* texture = static_cast<GameObject*>(ProduceObject(kGameObjectClassID, 0, kMemBaseObject, 0));
    ASSERT_NE(texture, nullptr);
    SetDefaultCursor(texture, 3.0f, 4.0f);
    EXPECT_EQ(record.currentTexture, texture->GetInstanceID());
    EXPECT_EQ(record.defaultTexture, texture->GetInstanceID());
    EXPECT_EQ(record.currentHotspot.x, 3.0f);
    EXPECT_EQ(record.defaultHotspot.y, 4.0f);
    EXPECT_TRUE(record.changed);

    // Cleared by hand so the last check can tell whether the null call sets it again. That call
    // must also ignore its 9.0 hotspot.
    record.changed = false;
    SetDefaultCursor(nullptr, 9.0f, 9.0f);
    EXPECT_EQ(record.defaultTexture, texture->GetInstanceID());
    EXPECT_EQ(record.currentHotspot.x, 3.0f);
    EXPECT_FALSE(record.changed);
    DeleteObject(texture);
}

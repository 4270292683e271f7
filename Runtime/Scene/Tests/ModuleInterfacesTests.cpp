/*
 * Exercises the process-wide hooks other modules plug into the scene runtime, and the segment and
 * box helpers used with raycasts. The slot tests install a local fake or a manager made from code,
 * query through the public getter, then take it out again, because a slot outlives the test that
 * filled it. The geometry tests need no installed module: they pass small arrays and compare exact
 * results, including empty lists and boxes that just touch.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Scene/ActiveColorSpace.h"
#include "Runtime/Scene/AnimationInterface.h"
#include "Runtime/Scene/AudioInterface.h"
#include "Runtime/Scene/Physics2DInterface.h"
#include "Runtime/Scene/RaycastInterface.h"
#include "Runtime/Scene/TerrainInterface.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"

// A manager to stand in slot 0 (the player settings) for the colour-space query.
class ColorSpaceTestManager : public GlobalGameManager
{
    // SceneTestClass keys its declarations by this class ID with emplace, so if two test classes
    // shared an ID, just the first one constructed would be declared.
    DECLARE_OBJECT_CLASS(ColorSpaceTestManager, GlobalGameManager, 99)
public:
    ColorSpaceTestManager(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
};
IMPLEMENT_OBJECT_CLASS_INLINE(ColorSpaceTestManager)

static scenetest::SceneTestClass<ColorSpaceTestManager> s_ColorSpaceTestManagerClass;

namespace
{
class ModuleInterfacesTest : public scenetest::SceneTest
{
};

class FakeRaycast : public IRaycast
{
};
// The empty overrides make the class concrete; the test compares the address and calls none of
// them.
class FakeAudio : public IAudio
{
    void SetPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
};

TEST_F(ModuleInterfacesTest, SlotsHoldWhatWasInstalled)
{
    // No module is part of the scene runtime.
    EXPECT_EQ(GetRaycastInterface(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetITerrainManager(), nullptr);
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);

    FakeRaycast raycast;
    FakeAudio audio;
    // Unlike the raycast slot, which was just seen to be null, the audio slot may already be
    // filled, so its content is kept and put back.
    IAudio* previousAudio = GetIAudio();
    SetRaycastInterface(&raycast);
    SetIAudio(&audio);
    EXPECT_EQ(GetRaycastInterface(), &raycast);
    EXPECT_EQ(GetIAudio(), &audio);
    // Both fakes live on this stack frame, so they must leave the slots before the test returns or
    // later callers would get dangling pointers.
    SetRaycastInterface(nullptr);
    SetIAudio(previousAudio);
    EXPECT_EQ(GetRaycastInterface(), nullptr);
}

struct FakeColorSpace final : ActiveColorSpaceHooks
{
    bool srgb = false;
    int player = 0;
    bool HasSRGBSupport() override { return srgb; }
    int GetPlayerColorSpace() override { return player; }
};

TEST_F(ModuleInterfacesTest, ActiveColorSpace)
{
    // Put back at the end, so that later tests in the process find the slot as it was.
    GameManager* previous = GetManagerPtrFromContext(kPlayerSettingsSlot);
    SetManagerPtrInContext(kPlayerSettingsSlot, nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1); // before the player settings are loaded

    ColorSpaceTestManager* settings = CreateObjectFromCode<ColorSpaceTestManager>();
    SetManagerPtrInContext(kPlayerSettingsSlot, settings);
    SetActiveColorSpaceHooks(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), 0); // no graphics device: no sRGB

    FakeColorSpace hooks;
    SetActiveColorSpaceHooks(&hooks);
    struct Case
    {
        bool srgb;
        int player;
        int expected;
    };
    // The player's choice counts only with sRGB support: a choice of 1 gives 0 without it and 1
    // with it, while a choice of 0 stays 0.
    const Case cases[] = {{false, 1, 0}, {true, 1, 1}, {true, 0, 0}};
    for (const Case& c : cases)
    {
        hooks.srgb = c.srgb;
        hooks.player = c.player;
        EXPECT_EQ(GetActiveColorSpace(), c.expected) << c.srgb << " " << c.player;
    }

    SetActiveColorSpaceHooks(nullptr);
    DeleteObject(settings); // empties the slot
    SetManagerPtrInContext(kPlayerSettingsSlot, previous);
}

SegmentRecord Segment(Vector3f a, Vector3f b) { return SegmentRecord{0.0f, a, b}; }

TEST_F(ModuleInterfacesTest, SegmentListBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The empty result is an inverted box, the neutral start for a running min and max: the first
    // point added replaces both corners.
    const SegmentBounds empty = SegmentListBounds(nullptr, 0);
    EXPECT_EQ(empty.min, Vector3f(inf, inf, inf));
    EXPECT_EQ(empty.max, Vector3f(-inf, -inf, -inf));

    // Each corner mixes several endpoints. The x values 1, -1, 4, 0 give -1 to 4, the y values 2,
    // 5, -2, 0 give -2 to 5, and the z values 3, 0, 1, 9 give 0 to 9.
    const SegmentRecord segments[] = {Segment({1, 2, 3}, {-1, 5, 0}), Segment({4, -2, 1}, {0, 0, 9})};
    const SegmentBounds bounds = SegmentListBounds(segments, 2);
    EXPECT_EQ(bounds.min, Vector3f(-1, -2, 0));
    EXPECT_EQ(bounds.max, Vector3f(4, 5, 9));
}

TEST_F(ModuleInterfacesTest, SegmentOverlapsAnyBox)
{
    // The segment's box: centre (1, 0, 0), half-sizes (1, 0, 0).
    const SegmentRecord segment = Segment({0, 0, 0}, {2, 0, 0});
    struct Case
    {
        AABB box;
        bool expected;
    };
    // Boxes overlap when, on each axis, the centre distance is at most the sum of the half-sizes.
    // Moving the first box to 4.01 makes the x distance 3.01 against 3; in the last case z has 2.5
    // against 0 + 2.
    const Case cases[] = {
        {AABB({4, 0, 0}, {2, 1, 1}), true},       // touches: |3| == 1 + 2
        {AABB({4.01f, 0, 0}, {2, 1, 1}), false},  // just apart
        {AABB({1, 3, 0}, {1, 3, 1}), true},       // touches on y
        {AABB({1, 0, -2.5f}, {1, 1, 2}), false},  // apart on z only
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentOverlapsAnyBox(segment, &c.box, 1), c.expected) << c.box.m_Center.x;

    // The first box misses (x distance 8 against 1 + 1) and the second hits, so the answer depends
    // on how many entries the count lets in.
    const AABB list[] = {AABB({9, 9, 9}, {1, 1, 1}), AABB({1, 0, 0}, {0.1f, 0.1f, 0.1f})};
    EXPECT_TRUE(SegmentOverlapsAnyBox(segment, list, 2));
    EXPECT_FALSE(SegmentOverlapsAnyBox(segment, list, 1));
    EXPECT_FALSE(SegmentOverlapsAnyBox(segment, list, 0));
}
} // namespace

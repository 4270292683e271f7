// The trail renderer: which positions it records and forgets, what it draws
// into the recording device's streaming buffer for the current camera, its
// bounds, the autodestruction, its life while inactive, the draw's point copy
// and its serialized fields.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Particles/Tests/ParticleFixture.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/CameraView.h"

namespace trailrenderertests
{
// The current camera: 10 units up the z axis, looking down -z (world z = 0 at camera z = -10).
class TrailCamera : public CameraViews
{
public:
    TrailCamera()
    {
        view.cameraID = 1;
        // The two matrices are set by hand as inverses of each other, so a change to one needs the
        // matching change to the other. World (3, 0, 0) becomes camera (3, 0, -10), which is where
        // the -10 in the expected vertices comes from.
        view.worldToCamera.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
        view.cameraToWorld.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    }
    // Without a camera, out is overwritten with a default view as well as false being returned, so
    // a caller cannot go on with the view of an earlier call.
    bool GetCurrentView(CameraView& out) override
    {
        out = rendering ? view : CameraView();
        return rendering;
    }

    CameraView view;
    // Cleared by a test to act out a draw with no current camera.
    bool rendering = true;
};

// Recording and drawing are driven separately here: Frame() makes the trails record and forget
// points, while the tests call Render() themselves and read the result from the recording device.
// A test can therefore change a trail between the two steps.
class TrailRendererTest : public particletest::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        // The defaults, whatever the process started with.
        gGraphicsCaps = GraphicsCaps();
        // Registers the fixture's own member, so a test changes what the draw sees by changing
        // m_Camera.
        SetCameraViews(&m_Camera);
    }

    // Leaves the trail without a point: the first one comes with the next Frame() or a direct
    // UpdateSceneNode(). Beyond the time, the fields keep what AddComponent leaves, and the tests
    // count on a minimum distance of 0.1 from it.
    TrailRenderer& MakeTrail(const Vector3f& position = Vector3f(0, 0, 0), float time = 5.0f)
    {
        GameObject& go = MakeGameObject("Trail", position);
        TrailRenderer& trail = AddComponent<TrailRenderer>(go);
        trail.m_Time = time;
        return trail;
    }
    // At the origin with the widths (recording reads them), its first point recorded.
    TrailRenderer& StartTrail(float startWidth, float endWidth)
    {
        TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0));
        trail.m_StartWidth = startWidth;
        trail.m_EndWidth = endWidth;
        Frame();
        return trail;
    }
    static Transform& TransformOfTrail(TrailRenderer& trail) { return TransformOf(*trail.GetGameObject()); }
    // Narrowed to float like the recorded point times, so that the tests can compare the two
    // exactly.
    static float Now() { return static_cast<float>(GetTimeManager().GetCurTime()); }

    // One frame: the clock moves by dt and the pending renderers update (the trails record and forget).
    static void Frame(float dt = 0.05f)
    {
        // The order matters: the clock moves first, the time manager then takes up the new time,
        // and the renderers update last, so a point recorded in this frame carries this frame's
        // time.
        scenetest::s_FrameClock += dt;
        GetTimeManager().Update();
        Renderer::UpdateAllPendingRenderers();
    }
    // Frames of at most 0.25 s until the time manager's time reaches t.
    static void AdvanceTo(double t)
    {
        // The 1e-6 of slack ends the loop when narrowing the step to float leaves the time a hair
        // short of t. Going from 10 to 15 takes about 20 steps of 0.25, and the pending trails
        // update in each of them.
        while (GetTimeManager().GetCurTime() < t - 1e-6)
            Frame(static_cast<float>(std::min(0.25, t - GetTimeManager().GetCurTime())));
    }
    // Moves the trail's object and runs a frame.
    static void MoveTo(TrailRenderer& trail, const Vector3f& position, float dt = 0.05f)
    {
        // The position is set before the frame so that this frame's update already measures from
        // it. Tests that want the object away from its newest point use SetPositionSilently and
        // run no frame.
        TransformOfTrail(trail).SetPosition(position);
        Frame(dt);
    }

    // Points into the device's own storage, read as trail vertices. Fetch it again after a
    // Render(), since a new draw may refill or move that storage.
    const TrailStripVertex* Vertices()
    {
        return reinterpret_cast<const TrailStripVertex*>(Device().GetRecordingDynamicVBO().vertices.data());
    }

    TrailCamera m_Camera;
    ChannelAssigns m_Channels;
};

TEST_F(TrailRendererTest, AStillObjectRecordsOnePointAndDrawsNothing)
{
    TrailRenderer& trail = MakeTrail(Vector3f(1, 2, 3));
    // The first frame records the point because there is none yet; the other four find the object
    // at distance 0 from it. The 0.25 s in total is far below the 5 s a point lives, so nothing
    // ages out either.
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_EQ(trail.GetPointCount(), 1u);
    EXPECT_EQ(trail.GetPoints().front(), Vector3f(1, 2, 3));
    EXPECT_TRUE(trail.IsInPendingList()); // back on the list every frame
    // Drops whatever the frames caused on the device, so the count below belongs to Render()
    // alone.
    Device().ClearCalls();
    trail.Render(0, m_Channels);
    EXPECT_EQ(Device().GetCalls().size(), 0u);
}

TEST_F(TrailRendererTest, APointIsRecordedOnlyFartherThanTheMinimumDistance)
{
    struct Case
    {
        const char* name;
        Vector3f move;
        size_t points;
    };
    // The comparison is strict: a move of exactly 0.1 records nothing. The diagonal moves only
    // 0.08 on each axis but is about 0.113 long, so it passes only if the distance is the length
    // of the move and not its largest component.
    const Case cases[] = {
        {"exactly the distance", Vector3f(0.1f, 0, 0), 1},
        {"just below", Vector3f(0, 0.0999f, 0), 1},
        {"just beyond", Vector3f(0, 0, 0.1001f), 2},
        {"diagonal beyond", Vector3f(0.08f, 0.08f, 0), 2},
    };
    for (const Case& c : cases)
    {
        TrailRenderer& trail = MakeTrail();
        Frame();
        ASSERT_EQ(trail.GetPointCount(), 1u) << c.name;
        MoveTo(trail, c.move);
        EXPECT_EQ(trail.GetPointCount(), c.points) << c.name;
        // Expected in every row: after the frame's update the flag is down even when the move was
        // too short to record a point.
        EXPECT_FALSE(trail.GetMoved()) << c.name;
    }
    // Each new point is measured from the newest one, not from the object's last position.
    TrailRenderer& trail = MakeTrail();
    Frame();
    // Starting at 0, the moves to 0.06 and 0.09 are too short, 0.12 is recorded, 0.18 is only 0.06
    // from it, and 0.23 is 0.11 from it and is recorded: three points. No single step is longer
    // than 0.06, so measuring from the last position would record none of them.
    for (float x : {0.06f, 0.09f, 0.12f, 0.18f, 0.23f})
        MoveTo(trail, Vector3f(x, 0, 0));
    ASSERT_EQ(trail.GetPointCount(), 3u);
    EXPECT_EQ(trail.GetPoints().front(), Vector3f(0.23f, 0, 0));
}

TEST_F(TrailRendererTest, APointLivesForItsTimeAfterItWasRecorded)
{
    AdvanceTo(10.0);
    TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0), 5.0f);
    // Called directly rather than through Frame(), which would move the clock on before the point
    // is recorded.
    trail.UpdateSceneNode(); // recorded at the time of now
    ASSERT_EQ(trail.GetPointCount(), 1u);
    const float recorded = trail.GetPointTimes().front();
    EXPECT_NEAR(recorded, 10.0f, 1e-3f);

    AdvanceTo(15.0);
    // Kept while now is not above time + the point's time (as floats): set the time to meet now exactly.
    trail.m_Time = Now() - recorded;
    // Subtracting and adding back in floats can round, so this makes sure the limit falls exactly
    // on now before the boundary itself is tested.
    ASSERT_EQ(trail.m_Time + recorded, Now());
    trail.UpdateSceneNode(); // the same time again (a frame always moves the time on)
    EXPECT_EQ(trail.GetPointCount(), 1u);
    Frame(0.01f);
    // Zero and not one: the update that forgets the last point does not record the resting
    // object's position in its place.
    EXPECT_EQ(trail.GetPointCount(), 0u);
    // Points and times are kept in two parallel containers, so whatever removes a point has to
    // remove its time too.
    EXPECT_TRUE(trail.GetPointTimes().empty());
}

TEST_F(TrailRendererTest, TheOldestPointsGoFirstAndTimesFollowThePoints)
{
    TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0), 1.0f);
    Frame();
    for (int i = 1; i <= 4; ++i)
        MoveTo(trail, Vector3f(float(i), 0, 0), 0.3f);
    // Recorded at 0, 0.3, 0.6, 0.9, 1.2 s after the first: the first is older than 1 s.
    ASSERT_EQ(trail.GetPointCount(), 4u);
    // New points go in at the front, so the back is the oldest. At 1.2 s the point from 0 s is
    // past its 1 s, while the one from 0.3 s lasts until 1.3 s and is now the last.
    EXPECT_EQ(trail.GetPoints().back(), Vector3f(1, 0, 0));
    EXPECT_EQ(trail.GetPoints().front(), Vector3f(4, 0, 0));
    ASSERT_EQ(trail.GetPointTimes().size(), 4u);
    EXPECT_GT(trail.GetPointTimes().front(), trail.GetPointTimes().back());
}

TEST_F(TrailRendererTest, TwoPointsDrawFourVerticesFromTheObjectToTheOldestPoint)
{
    TrailRenderer& trail = StartTrail(2.0f, 0.0f);
    // Records the second point at x = 2. The draw puts the object's position in place of this
    // newest point instead of adding to it, so two points stay two pairs of vertices.
    MoveTo(trail, Vector3f(2, 0, 0));
    ASSERT_EQ(trail.GetPointCount(), 2u);
    // Moved without a frame: the strip still starts at the object.
    TransformOfTrail(trail).SetPositionSilently(Vector3f(3, 0, 0));

    Device().ClearCalls();
    trail.Render(0, m_Channels);
    // The vertices are written and the chunk released before the world matrix is set and the chunk
    // drawn.
    EXPECT_EQ(Device().GetCallNames(),
              "DynamicVBO.GetChunk|DynamicVBO.ReleaseChunk|SetWorldMatrix|BeforeDrawCall|DynamicVBO.DrawChunk");
    EXPECT_EQ(Device().GetCalls().front().arguments, "13, 4, 0, 1");
    const RecordingDynamicVBO& vbo = Device().GetRecordingDynamicVBO();
    EXPECT_EQ(vbo.releasedVertices, 4u);
    EXPECT_EQ(vbo.mode, kDrawTriangleStrip);
    // The world matrix is the camera-to-world matrix: the vertices are in camera space.
    EXPECT_EQ(std::memcmp(Device().GetWorldMatrix(), m_Camera.view.cameraToWorld.GetPtr(), 16 * sizeof(float)), 0);

    const TrailStripVertex* v = Vertices();
    // Each point gives two vertices, v = 1 and then v = 0, half the width to either side of it:
    // width 2 at the head puts them at y = 1 and y = -1. At the tail the width is 0, so both fall
    // on the point. u runs from 0 at the head to 1 at the tail.
    struct Expected
    {
        Vector3f position;
        float u, v;
        UInt8 alpha;
    };
    // Head (t 0): width 2 at (3, 0), its side (0, -1) from the segment towards the tail; tail (t 1): width 0
    // at (0, 0); default colours: alpha 255 to 0.
    const Expected expected[4] = {{Vector3f(3, 1, -10), 0, 1, 255},
                                  {Vector3f(3, -1, -10), 0, 0, 255},
                                  {Vector3f(0, 0, -10), 1, 1, 0},
                                  {Vector3f(0, 0, -10), 1, 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position, expected[i].position);
        EXPECT_EQ(v[i].uv.x, expected[i].u);
        EXPECT_EQ(v[i].uv.y, expected[i].v);
        EXPECT_EQ(v[i].color.a, expected[i].alpha);
        EXPECT_EQ(v[i].color.r, 255);
    }
}

TEST_F(TrailRendererTest, TheDrawnBoundsCoverThePointsWidenedByHalfTheLargerWidth)
{
    // The end width is the larger one here, which shows that the margin comes from the larger of
    // the two, 3 / 2 = 1.5, and not from the start width.
    TrailRenderer& trail = StartTrail(1.0f, 3.0f);
    MoveTo(trail, Vector3f(4, 2, 0));
    MoveTo(trail, Vector3f(6, -1, 1));
    // Recording grows the bounds by each new point +- 1.5 (from the origin they started at).
    EXPECT_EQ(trail.GetBoundsMin(), Vector3f(-1.5f, -2.5f, -1.5f));
    // x reaches 6 + 1.5 and y 2 + 1.5, while the lowest y is -1 - 1.5 from the third point.
    EXPECT_EQ(trail.GetBoundsMax(), Vector3f(7.5f, 3.5f, 2.5f));

    // The draw replaces them by the strip's points +- 1.5.
    TransformOfTrail(trail).SetPositionSilently(Vector3f(5, 0, 0));
    // The head at (5, 0, 0) takes the place of the newest point (6, -1, 1), so the box shrinks:
    // the largest x goes from 7.5 to 6.5, the lowest y from -2.5 to -1.5 and the largest z from
    // 2.5 to 1.5.
    trail.Render(0, m_Channels);
    EXPECT_EQ(trail.GetBoundsMin(), Vector3f(-1.5f, -1.5f, -1.5f));
    EXPECT_EQ(trail.GetBoundsMax(), Vector3f(6.5f, 3.5f, 1.5f));
    EXPECT_TRUE(trail.IsBoundsDirty());

    // World box: the stored bounds; local box: that box in the object's unscaled frame.
    Transform& transform = TransformOfTrail(trail);
    // The scale is there to prove that it plays no part: if it did, the local extents below would
    // come out halved.
    transform.SetLocalScale(Vector3f(2, 2, 2));
    transform.SetRotation(EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
    const AABB& world = trail.GetWorldBounds();
    // Half way between the stored corners: x is (-1.5 + 6.5) / 2 = 2.5 with an extent of 4, y is
    // (-1.5 + 3.5) / 2 = 1 with an extent of 2.5.
    EXPECT_EQ(world.m_Center, Vector3f(2.5f, 1.0f, 0.0f));
    EXPECT_EQ(world.m_Extent, Vector3f(4.0f, 2.5f, 1.5f));
    const AABB& local = trail.GetLocalBounds();
    // Brought into the frame at (5, 0, 0) turned 90 degrees about z: x' = y, y' = 5 - x.
    EXPECT_NEAR(local.m_Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.m_Center.y, 2.5f, 1e-5f);
    // The quarter turn swaps the x and y extents of the world box. The comparisons are near ones
    // because the angle is a rounded half pi.
    EXPECT_NEAR(local.m_Extent.x, 2.5f, 1e-5f);
    EXPECT_NEAR(local.m_Extent.y, 4.0f, 1e-5f);
    EXPECT_NEAR(local.m_Extent.z, 1.5f, 1e-5f);
}

TEST_F(TrailRendererTest, NothingIsDrawnWithoutTwoPointsACameraOrAChunk)
{
    struct Case
    {
        const char* name;
        bool secondPoint, camera, chunk;
        const char* calls;
    };
    // The first three rows each take away one thing the draw needs; the last is the control that
    // has all of them.
    const Case cases[] = {
        {"one point", false, true, true, ""},
        {"no current camera", true, false, true, ""},
        {"chunk refused", true, true, false, "DynamicVBO.GetChunk"},
        {"all there", true, true, true, "DynamicVBO.GetChunk|DynamicVBO.ReleaseChunk|SetWorldMatrix|BeforeDrawCall|DynamicVBO.DrawChunk"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrailRenderer& trail = MakeTrail();
        Frame();
        if (c.secondPoint)
            MoveTo(trail, Vector3f(1, 0, 0));
        const Vector3f boundsMin = trail.GetBoundsMin();
        m_Camera.rendering = c.camera;
        Device().GetRecordingDynamicVBO().failChunks = !c.chunk;
        // Trails of earlier rows still exist and update in Frame(), so the calls are cleared after
        // the frames. From here on only this row's trail is drawn.
        Device().ClearCalls();
        LogCapture log;
        trail.Render(0, m_Channels);
        EXPECT_EQ(Device().GetCallNames(), c.calls);
        // These are ordinary states of a trail, so the draw gives up silently, unlike for values
        // that are not finite.
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(trail.GetPointCount(), c.secondPoint ? 2u : 1u);
        // A draw that ends early for want of a camera or a chunk must leave the bounds from
        // recording in place. In the last row the draw replaces them, so they are not compared
        // there.
        if (c.chunk == false || !c.camera)
        {
            EXPECT_EQ(trail.GetBoundsMin(), boundsMin);
        }
    }
    m_Camera.rendering = true;
    Device().GetRecordingDynamicVBO().failChunks = false;
}

TEST_F(TrailRendererTest, ATrailThatIsNotFiniteDrawsNothingAndSaysSoOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // Plain function pointers cannot carry captures, so the two values are handed in as
        // arguments.
        void (*spoil)(TrailRenderer&, float nan, float inf);
        void (*mend)(TrailRenderer&); // null: the bad point stays until it ages out
    };
    const Case cases[] = {
        {"the head",
         [](TrailRenderer& t, float nan, float) { TransformOfTrail(t).SetPositionSilently(Vector3f(nan, 0, 0)); },
         [](TrailRenderer& t) { TransformOfTrail(t).SetPositionSilently(Vector3f(1, 0, 0)); }},
        {"the start width", [](TrailRenderer& t, float nan, float) { t.m_StartWidth = nan; },
         [](TrailRenderer& t) { t.m_StartWidth = 1.0f; }},
        {"the end width", [](TrailRenderer& t, float, float inf) { t.m_EndWidth = -inf; },
         [](TrailRenderer& t) { t.m_EndWidth = 1.0f; }},
        {"a point recorded at infinity",
         [](TrailRenderer& t, float, float inf) {
             // The object goes to infinity for one frame and then back to a finite place. The head
             // is then finite and only a recorded point is bad, which makes four points: x = 0, 1,
             // infinity and 2.
             MoveTo(t, Vector3f(inf, 0, 0));
             MoveTo(t, Vector3f(2, 0, 0));
             EXPECT_EQ(t.GetPointCount(), 4u);
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrailRenderer& trail = MakeTrail();
        Frame();
        MoveTo(trail, Vector3f(1, 0, 0));
        c.spoil(trail, nan, inf);
        const size_t pointCount = trail.GetPointCount();
        Device().ClearCalls();
        LogCapture log;
        for (int frame = 0; frame < 3; ++frame)
            trail.Render(0, m_Channels);
        // Not even a chunk is asked for, so the values are checked before the device is touched.
        EXPECT_EQ(Device().GetCallNames(), "");
        // Three draws give one message, and each row's new trail gives its own, so what has been
        // reported is remembered per trail.
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("not finite"));
        EXPECT_EQ(trail.GetPointCount(), pointCount);
        if (c.mend != nullptr)
        {
            c.mend(trail);
            // The report does not switch the trail off: once the value is finite again the next
            // draw goes through, without a further message.
            trail.Render(0, m_Channels);
            EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 1u);
            EXPECT_EQ(log.Count(), 1u);
        }
    }
}

TEST_F(TrailRendererTest, AutodestructionWaitsForATrailThatHadTwoPoints)
{
    struct Case
    {
        const char* name;
        bool autodestruct, moves;
        bool destroyed;
    };
    const Case cases[] = {
        {"never two points", true, false, false},
        {"two points, then run out", true, true, true},
        {"without autodestruct", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0), 0.5f);
        trail.m_Autodestruct = c.autodestruct;
        GameObject* go = trail.GetGameObject();
        // The object may be destroyed below, and go and trail with it, so its life is followed
        // through the instance ID alone.
        const SInt32 id = go->GetInstanceID();
        Frame();
        if (c.moves)
        {
            MoveTo(trail, Vector3f(1, 0, 0));
            // Two points at once are what sets this flag. A trail with one point also runs empty
            // in the end, but must not take its object with it.
            EXPECT_TRUE(trail.GetHadTrail());
        }
        // Run out: every point older than 0.5 s.
        for (int i = 0; i < 4; ++i)
        {
            Frame(0.25f);
            // The destruction is carried out by the delayed calls, not within the renderer's
            // update, so they have to be run after each frame.
            GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
            if (Object::IDToPointer(id) == nullptr)
                break;
        }
        EXPECT_EQ(Object::IDToPointer(id) == nullptr, c.destroyed);
    }
}

TEST_F(TrailRendererTest, ReadingTheFieldsWithoutAutodestructForgetsThatItHadATrail)
{
    TrailRenderer& trail = MakeTrail();
    trail.m_Autodestruct = true;
    Frame();
    MoveTo(trail, Vector3f(1, 0, 0));
    ASSERT_TRUE(trail.GetHadTrail());
    dynamic_array<UInt8> bytes = WriteObjectToBytes(trail);
    // The first round trip reads m_Autodestruct as true and must leave the flag alone; the second
    // reads it as false and clears it. The field's value in the stream is the only difference
    // between them.
    ReadObjectFromBytes(trail, bytes);
    EXPECT_TRUE(trail.GetHadTrail());
    trail.m_Autodestruct = false;
    bytes = WriteObjectToBytes(trail);
    ReadObjectFromBytes(trail, bytes);
    EXPECT_FALSE(trail.GetHadTrail());
    EXPECT_EQ(trail.GetPointCount(), 2u); // the points are no serialized field
}

TEST_F(TrailRendererTest, PointsStayWhileInactiveAndAgeOutOnReturn)
{
    TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0), 1.0f);
    Frame();
    MoveTo(trail, Vector3f(1, 0, 0));
    GameObject& go = *trail.GetGameObject();
    // Takes the trail off the pending list, so its points do not age out during the 3 s that
    // follow, although they live for only 1 s.
    go.Deactivate(0);
    EXPECT_FALSE(trail.IsInPendingList());
    AdvanceTo(GetTimeManager().GetCurTime() + 3.0);
    EXPECT_EQ(trail.GetPointCount(), 2u);

    go.Activate();
    // A step of 0 keeps the time where it is, so the old points must go in the first update after
    // the return, by their recorded times alone.
    Frame(0.0f);
    // The two old points are gone; at most the object's position is recorded anew.
    EXPECT_LE(trail.GetPointCount(), 1u);
    for (float time : trail.GetPointTimes())
        EXPECT_EQ(time, Now());
    EXPECT_TRUE(trail.IsInPendingList());
}

TEST_F(TrailRendererTest, TheDrawCopiesUpTo165PointsOnTheStackAndMoreOnTheHeap)
{
    struct Case
    {
        size_t count;
        bool heap;
    };
    // 165 and 166 stand on the two sides of the switch to the heap. The last element is checked to
    // show that the whole list was copied in its order.
    for (const Case& c : {Case{1, false}, Case{165, false}, Case{166, true}, Case{1000, true}})
    {
        std::list<Vector3f> points;
        for (size_t i = 0; i < c.count; ++i)
            points.push_back(Vector3f(float(i), 1, 2));
        TrailPointCopy copy(points);
        EXPECT_EQ(copy.IsOnHeap(), c.heap) << c.count;
        ASSERT_EQ(copy.Size(), c.count);
        EXPECT_EQ(copy.Data()[c.count - 1], Vector3f(float(c.count - 1), 1, 2));
    }

    // Both sides of the boundary draw the whole trail from the object.
    for (size_t count : {size_t(165), size_t(166)})
    {
        SCOPED_TRACE(count);
        TrailRenderer& trail = MakeTrail(Vector3f(0, 0, 0), 1000.0f);
        Frame();
        // Each step of one unit is well beyond the minimum distance, and the whole run lasts under
        // 2 s against a life of 1000 s, so every step adds a point and none is lost.
        for (size_t i = 1; i < count; ++i)
            MoveTo(trail, Vector3f(float(i), 0, 0), 0.01f);
        ASSERT_EQ(trail.GetPointCount(), count);
        // The head at x = count replaces the newest point at count - 1, so the next pair is at
        // count - 2. For 165 points that gives 330 vertices, with v[0] at 165, v[2] at 163 and
        // v[329] at 0.
        TransformOfTrail(trail).SetPositionSilently(Vector3f(float(count), 0, 0));
        trail.Render(0, m_Channels);
        ASSERT_EQ(Device().GetRecordingDynamicVBO().releasedVertices, 2 * count);
        const TrailStripVertex* v = Vertices();
        EXPECT_EQ(v[0].position.x, float(count));
        EXPECT_EQ(v[2].position.x, float(count - 2));
        EXPECT_EQ(v[2 * count - 1].position.x, 0.0f);
        EXPECT_EQ(v[2 * count - 1].uv.x, 1.0f);
    }
}

TEST_F(TrailRendererTest, ConstructionAndResetDefaults)
{
    // Made without a game object so that the constructor's own values can be seen: time and
    // minimum distance are 0 here and become 5 and 0.1 only through Reset().
    TrailRenderer* made = static_cast<TrailRenderer*>(ProduceObject(kTrailRendererClassID, 0, kMemBaseObject, 0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Time, 0.0f);
    EXPECT_EQ(made->m_StartWidth, 1.0f);
    EXPECT_EQ(made->m_EndWidth, 1.0f);
    EXPECT_EQ(made->m_MinVertexDistance, 0.0f);
    EXPECT_FALSE(made->m_Autodestruct);
    EXPECT_FALSE(made->GetMoved());
    EXPECT_EQ(made->GetBoundsMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(made->GetBoundsMax(), Vector3f(0, 0, 0));
    EXPECT_EQ(made->GetRendererType(), kRendererTrail);
    EXPECT_EQ(made->GetClassID(), 96);

    // Every field gets a value that is not its default, so it shows which ones Reset() writes and
    // which it leaves.
    made->m_StartWidth = 3.0f;
    made->m_EndWidth = -2.0f;
    made->m_Time = 9.0f;
    made->m_MinVertexDistance = 4.0f;
    made->m_Autodestruct = true;
    made->Reset();
    EXPECT_EQ(made->m_Time, 5.0f);
    EXPECT_EQ(made->m_StartWidth, 3.0f); // widths are not Reset's
    EXPECT_EQ(made->m_EndWidth, -2.0f);
    EXPECT_EQ(made->m_MinVertexDistance, 0.1f);
    EXPECT_FALSE(made->m_Autodestruct);
    EXPECT_TRUE(made->GetMoved());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(made->m_Colors.keys[i], ColorRGBA32(255, 255, 255, 255)) << i;
    // White with alpha 0 as the last key is what makes a default trail fade from 255 to 0 along
    // its length.
    EXPECT_EQ(made->m_Colors.keys[4], ColorRGBA32(255, 255, 255, 0));
    // No game object owns this one, so the test has to delete it.
    DeleteObject(made);
}

TEST_F(TrailRendererTest, FieldsRoundTripAndNonFiniteValuesReadAsDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Neither on a game object: the stream carries the game object reference too.
    TrailRenderer& source = *static_cast<TrailRenderer*>(ProduceObject(kTrailRendererClassID, 0, kMemBaseObject, 0));
    source.Reset();
    source.m_Time = 2.5f;
    source.m_StartWidth = -0.5f; // kept: a negative width mirrors the strip
    source.m_EndWidth = 0.25f;
    source.m_MinVertexDistance = 0.3f;
    source.m_Autodestruct = true;
    // The values differ from key to key and between channels, so swapped keys or channels would
    // show: key 2 is (20, 22, 30, 253).
    for (int i = 0; i < kTrailColorCount; ++i)
        source.m_Colors.keys[i] = ColorRGBA32(UInt8(10 * i), UInt8(20 + i), 30, UInt8(255 - i));
    // Not Reset, so it starts from the constructor's values, and the ones compared below can only
    // have come from the stream.
    TrailRenderer& read = *static_cast<TrailRenderer*>(ProduceObject(kTrailRendererClassID, 0, kMemBaseObject, 0));
    ReadObjectFromBytes(read, WriteObjectToBytes(source));
    EXPECT_EQ(read.m_Time, 2.5f);
    EXPECT_EQ(read.m_StartWidth, -0.5f);
    EXPECT_EQ(read.m_EndWidth, 0.25f);
    EXPECT_EQ(read.m_MinVertexDistance, 0.3f);
    EXPECT_TRUE(read.m_Autodestruct);
    for (int i = 0; i < kTrailColorCount; ++i)
        EXPECT_EQ(read.m_Colors.keys[i], source.m_Colors.keys[i]) << i;

    source.m_Time = nan;
    source.m_StartWidth = inf;
    source.m_EndWidth = -inf;
    source.m_MinVertexDistance = nan;
    // read still holds the finite values of the first pass, such as a time of 2.5. Finding the
    // defaults afterwards shows that a bad value is replaced and not just skipped. Time and
    // distance fall back to Reset()'s 5 and 0.1, not to the constructor's 0.
    ReadObjectFromBytes(read, WriteObjectToBytes(source));
    EXPECT_EQ(read.m_Time, 5.0f);
    EXPECT_EQ(read.m_StartWidth, 1.0f);
    EXPECT_EQ(read.m_EndWidth, 1.0f);
    EXPECT_EQ(read.m_MinVertexDistance, 0.1f);
    DeleteObject(&source);
    DeleteObject(&read);
}

TEST_F(TrailRendererTest, TheTypeTreeHoldsTheFieldsInOrderWithTheirFlags)
{
    TrailRenderer& trail = MakeTrail();
    TypeTree tree;
    GenerateTypeTree(trail, tree);
    // After the Renderer's fields, in this order.
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // Taking the last seven names below needs at least that many.
    ASSERT_GE(names.size(), 7u);
    // The first of the seven belongs to the Renderer, which pins the trail's fields directly
    // behind it without fixing the rest of the base's layout.
    const std::vector<std::string> last(names.end() - 7, names.end());
    EXPECT_EQ(last, (std::vector<std::string>{"m_SortingOrder", "m_Time", "m_StartWidth", "m_EndWidth", "m_Colors",
                                              "m_MinVertexDistance", "m_Autodestruct"}));

    struct Flag
    {
        const char* path;
        UInt32 flags;
        const char* type;
    };
    // Leaves the alignment bits out, so that the table compares only the other flags of each
    // field.
    const UInt32 mask = ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns);
    for (const Flag& f : {Flag{"m_Time", 2048, "float"}, Flag{"m_StartWidth", 2048, "float"},
                          Flag{"m_EndWidth", 2048, "float"}, Flag{"m_Colors", 2048, "Gradient"},
                          Flag{"m_MinVertexDistance", 0, "float"}, Flag{"m_Autodestruct", 0, "bool"},
                          Flag{"m_Colors.m_Color[0]", 2048, "ColorRGBA"}, Flag{"m_Colors.m_Color[4]", 2048, "ColorRGBA"}})
    {
        const TypeTree* node = TypeTree::FindByPath(tree, f.path);
        ASSERT_NE(node, nullptr) << f.path;
        EXPECT_EQ(node->m_MetaFlag & mask, f.flags) << f.path;
        EXPECT_EQ(std::string(node->m_Type.c_str()), f.type) << f.path;
    }
    // No alignment after the closing bool.
    EXPECT_EQ(TypeTree::FindByPath(tree, "m_Autodestruct")->m_MetaFlag & kFieldFlagAlignAfter, 0u);
}
} // namespace trailrenderertests

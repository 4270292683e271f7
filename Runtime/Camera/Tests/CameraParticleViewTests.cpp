// What the particle and trail renderers read of the current camera: the
// inverse view, the near clip, the viewport's width at the near plane and the
// camera's velocity, measured as it starts rendering.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using cameratest::CameraFixture;

namespace cameraparticleviewtest
{
class CameraParticleViewTest : public CameraFixture
{
protected:
    // A missing view is recorded as a failure and the default view is returned. ASSERT cannot be
    // used here, because it needs a function that returns void.
    static CameraView ViewOf(const Camera& camera)
    {
        CameraView view;
        EXPECT_TRUE(GetCameraViews().GetView(camera.GetInstanceID(), view));
        return view;
    }
};

void ExpectNear(const Vector3f& a, const Vector3f& b, float epsilon, const char* what)
{
    EXPECT_NEAR(a.x, b.x, epsilon) << what;
    EXPECT_NEAR(a.y, b.y, epsilon) << what;
    EXPECT_NEAR(a.z, b.z, epsilon) << what;
}

TEST_F(CameraParticleViewTest, ViewCarriesTheInverseViewTheNearClipAndTheNearPlaneWidth)
{
    // The manager's window is 480 x 320: an implicit aspect of 1.5.
    const float halfTan30 = std::tan(30.0f * kPI / 180.0f);
    // A perspective width is 2 x near x tan(half the angle) x aspect, in the first case 2 x 0.5 x
    // 0.577 x 1.5 = 0.866. Half the window is 240 x 320, an aspect of 0.75. An orthographic width
    // is 2 x size x aspect, 2 x 4 x 1.5 = 12, so the near clip has no part in it and may be
    // negative.
    struct Case
    {
        const char* what;
        bool orthographic;
        float fieldOfView, size, nearClip;
        Rectf viewport;
        float aspect; // 0: implicit
        float width;
    } cases[] = {
        {"perspective", false, 60.0f, 5.0f, 0.5f, Rectf(0, 0, 1, 1), 0.0f, 2.0f * 0.5f * halfTan30 * 1.5f},
        {"perspective, explicit aspect", false, 60.0f, 5.0f, 2.0f, Rectf(0, 0, 1, 1), 3.0f,
         2.0f * 2.0f * halfTan30 * 3.0f},
        {"perspective, half the window", false, 60.0f, 5.0f, 1.0f, Rectf(0, 0, 0.5f, 1), 0.0f,
         2.0f * 1.0f * halfTan30 * 0.75f},
        {"orthographic", true, 60.0f, 4.0f, 0.3f, Rectf(0, 0, 1, 1), 0.0f, 2.0f * 4.0f * 1.5f},
        {"orthographic, near clip behind the camera", true, 60.0f, 2.0f, -3.0f, Rectf(0, 0, 1, 1), 0.5f,
         2.0f * 2.0f * 0.5f},
    };
    const Vector3f position(3, -2, 7);
    // The rotation turns about three axes, so that a swapped axis or sign in the inverse view
    // shows.
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f));
    for (const Case& c : cases)
    {
        // A new camera per case keeps an explicit aspect from reaching the cases after it, which
        // rely on the implicit one.
        Camera& camera = MakeCamera(position, rotation);
        camera.SetOrthographic(c.orthographic);
        camera.SetFieldOfView(c.fieldOfView);
        camera.SetOrthographicSize(c.size);
        camera.SetNear(c.nearClip);
        camera.SetNormalizedViewportRect(c.viewport);
        if (c.aspect != 0.0f)
            camera.SetAspect(c.aspect);
        const CameraView view = ViewOf(camera);
        EXPECT_EQ(view.orthographic, c.orthographic) << c.what;
        EXPECT_EQ(view.nearClip, c.nearClip) << c.what;
        // The tolerance scales with the width, which runs from about 0.87 to 12.
        EXPECT_NEAR(view.nearPlaneViewportWidth, c.width, 1e-4f * c.width) << c.what;
        EXPECT_EQ(view.nearPlaneViewportWidth, camera.GetNearPlaneViewportWidth()) << c.what;
        // The inverse view takes the camera's origin to its position and its -z axis to its forward.
        EXPECT_TRUE(CompareApproximately(view.cameraToWorld * view.worldToCamera, Matrix4x4f(), 1e-5f))
            << c.what;
        ExpectNear(view.cameraToWorld.MultiplyPoint3(Vector3f(0, 0, 0)), position, 1e-5f, c.what);
        ExpectNear(view.cameraToWorld.MultiplyVector3(Vector3f(0, 0, -1)), RotateVectorByQuat(rotation, Vector3f(0, 0, 1)),
                   1e-5f, c.what);
    }
}

TEST_F(CameraParticleViewTest, VelocityIsTheMoveSinceTheLastRenderOverTheFrameTime)
{
    StartFrameClock(0.02f);
    TimeManager& time = GetTimeManager();
    time.ResetTime();
    time.Update();
    // After a reset the first update keeps time 0 and the second takes the nominal step. The clock
    // counts from the third, the one in the first frame.
    time.Update();
    CreateTempRenderTexturePool();
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    camera.SetRenderingPathSetting(kRenderPathForward);
    Transform& transform = TransformOf(*camera.GetGameObjectOrNull());
    // The clock moves before the update, so the frame's delta is dt by the time Render measures
    // the velocity.
    const auto frame = [&](double dt) {
        scenetest::s_FrameClock += dt;
        time.Update();
        CameraCullingResults results;
        camera.Cull(results);
        camera.Render(results, kRenderFlagSetRenderTarget);
    };
    // Joining the manager takes the position: no velocity before a move.
    EXPECT_EQ(ViewOf(camera).velocity, Vector3f(0, 0, 0));

    transform.SetPosition(Vector3f(1, 2, -10));
    frame(0.1);
    // The inverse step scales the move: 1 / 0.1 = 10 turns (1, 2, 0) into (10, 20, 0). It is
    // checked first, so that a wrong clock is not taken for a wrong velocity.
    ASSERT_NEAR(time.GetInvDeltaTime(), 10.0f, 1e-3f);
    ExpectNear(ViewOf(camera).velocity, Vector3f(10, 20, 0), 1e-3f, "moved by (1, 2, 0) in 0.1 s");
    // A move between renders shows only at the next render.
    transform.SetPosition(Vector3f(1, 2, -9));
    ExpectNear(ViewOf(camera).velocity, Vector3f(10, 20, 0), 1e-3f, "moved, not rendered yet");
    frame(0.05);
    ExpectNear(ViewOf(camera).velocity, Vector3f(0, 0, 20), 1e-2f, "moved by (0, 0, 1) in 0.05 s");
    // Two renders from the same position differ by exactly 0, so the check after this one needs no
    // tolerance.
    frame(0.05);
    ExpectNear(ViewOf(camera).velocity, Vector3f(0, 0, 0), 0.0f, "still");

    // Lent textures go back before the pool is destroyed. Clearing the clock override afterwards
    // keeps later tests off the stepped clock.
    GetTempRenderTexturePool()->ReleaseAll();
    DestroyTempRenderTexturePool();
    SetTimeSinceStartupOverride(nullptr);
}
} // namespace cameraparticleviewtest

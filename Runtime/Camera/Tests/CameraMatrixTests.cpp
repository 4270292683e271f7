// The camera's geometry: projections, view, rectangles and their rounding,
// clip distances and planes, point conversions and the device matrix routines.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Core/Geometry/FrustumGeometry.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"

using cameratest::CameraFixture;

namespace
{
class CameraMatrixTest : public CameraFixture
{
};

// The bound is inclusive, so an epsilon of 0 asks for equal components, and a NaN in either vector
// fails.
void ExpectNear(const Vector3f& a, const Vector3f& b, float epsilon, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, epsilon) << what;
    EXPECT_NEAR(a.y, b.y, epsilon) << what;
    EXPECT_NEAR(a.z, b.z, epsilon) << what;
}

// Copies the sixteen floats in storage order, without transposing, so m must point at a whole
// matrix. The copy does not change when the device is given another matrix.
Matrix4x4f FromDevice(const float* m)
{
    Matrix4x4f out;
    for (int i = 0; i < 16; ++i)
        out[i] = m[i];
    return out;
}
} // namespace

TEST_F(CameraMatrixTest, ProjectionsHaveTheirElements)
{
    Camera& camera = MakeCamera();
    camera.SetAspect(2.0f);
    camera.SetFieldOfView(90.0f);
    camera.SetNear(1.0f);
    camera.SetFar(101.0f);
    // Elements are stored column by column: p[10] is row 2 of column 2, and p[11] below it is the
    // -1 that makes w equal to -z. The tangent of half of 90 degrees is 1, so p[5] is 1 and p[0]
    // is 1 / aspect = 0.5. Near 1 and far 101 give depth the sum 102 and the difference 100.
    const Matrix4x4f& p = camera.GetProjectionMatrix();
    EXPECT_NEAR(p[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p[5], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p[10], 102.0f / -100.0f);
    EXPECT_FLOAT_EQ(p[11], -1.0f);
    EXPECT_FLOAT_EQ(p[14], 2.0f * 101.0f / -100.0f);
    EXPECT_EQ(p[15], 0.0f);
    EXPECT_FALSE(camera.IsImplicitAspect());

    camera.SetOrthographic(true);
    // The size is half the height: 4 gives a height of 8 and, at aspect 2, a width of 16. o[11] =
    // 0 and o[15] = 1 keep w at 1, so nothing shrinks with distance.
    camera.SetOrthographicSize(4.0f);
    const Matrix4x4f& o = camera.GetProjectionMatrix();
    EXPECT_FLOAT_EQ(o[0], 2.0f / 16.0f); // width 2 s a
    EXPECT_FLOAT_EQ(o[5], 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(o[10], -2.0f / 100.0f);
    EXPECT_FLOAT_EQ(o[14], -102.0f / 100.0f);
    EXPECT_EQ(o[15], 1.0f);
    EXPECT_EQ(o[11], 0.0f);
}

TEST_F(CameraMatrixTest, ViewLooksAlongTheTransformsZAndFollowsItsMoves)
{
    Camera& camera = MakeCamera(Vector3f(1, 2, 3));
    // The transform looks along +z but view space looks down -z, so the view flips z: a point 10
    // units ahead, at z 13 seen from z 3, lands at -10.
    ExpectNear(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(1, 2, 13)), Vector3f(0, 0, -10), 1e-5f);
    // A quarter turn about y: +z of the transform becomes world +x.
    TransformOf(*camera.GetGameObjectOrNull())
        .SetPositionAndRotation(Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0, kPI * 0.5f, 0)));
    ExpectNear(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(5, 0, 0)), Vector3f(0, 0, -5), 1e-5f);
    ExpectNear(camera.GetPosition(), Vector3f(0, 0, 0), 0);
    // With column vectors the view acts first, so it stands on the right of the product.
    const Matrix4x4f vp = camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix();
    EXPECT_TRUE(CompareApproximately(camera.GetViewProjectionMatrix(), vp, 1e-6f));
}

TEST_F(CameraMatrixTest, ExplicitProjectionStaysAndAnObliqueOneKeepsTheSkyboxMatrix)
{
    Camera& camera = MakeCamera();
    Matrix4x4f straight;
    straight.SetPerspective(40.0f, 1.0f, 0.5f, 50.0f);
    camera.SetProjectionMatrix(straight);
    camera.SetFieldOfView(80.0f);
    EXPECT_TRUE(CompareApproximately(camera.GetProjectionMatrix(), straight, 1e-9f));
    EXPECT_FALSE(camera.IsImplicitNonObliqueProjection());
    // The camera's own clip distances have not been set yet, so 0.5 and 50 have to come out of the
    // matrix. Element 10 lies only about 0.02 from -1, so rounding weighs more on far, which gets
    // the wider tolerance.
    EXPECT_NEAR(camera.GetProjectionNear(), 0.5f, 1e-4f);
    EXPECT_NEAR(camera.GetProjectionFar(), 50.0f, 1e-2f);

    Matrix4x4f oblique = straight;
    // Element 2 is row 2 of column 0: it mixes view x into depth and so tilts the clip planes. The
    // camera keeps the matrix set before this one as its non-oblique projection, which is why
    // straight has to be set first.
    oblique[2] = 0.25f;
    camera.SetProjectionMatrix(oblique);
    EXPECT_TRUE(CompareApproximately(camera.GetNonObliqueProjectionMatrix(), straight, 1e-9f));
    // Off-diagonal terms: the members answer.
    EXPECT_EQ(camera.GetProjectionNear(), camera.GetNear());
    EXPECT_EQ(camera.GetProjectionFar(), camera.GetFar());

    // The skybox projection from the kept matrix at near n.
    camera.SetNear(0.5f);
    camera.SetFar(50.0f);
    Matrix4x4f sky;
    // The current projection is still the oblique one. An expected matrix with 40 degrees and no
    // tilt shows that the sky comes from the kept matrix, not from the current one or from the
    // field of view of 80.
    camera.CalculateSkyboxProjection(0.005f, sky);
    Matrix4x4f expected;
    expected.SetPerspective(40.0f, 1.0f, 0.005f, 50.0f);
    EXPECT_TRUE(CompareApproximately(sky, expected, 1e-4f));

    // A degenerate explicit projection has no planes to measure, and the
    // skybox falls back to the camera's own projection.
    Matrix4x4f zero;
    zero.SetZero();
    camera.SetProjectionMatrix(zero);
    EXPECT_EQ(camera.GetProjectionNear(), camera.GetNear());
    EXPECT_EQ(camera.GetProjectionFar(), camera.GetFar());
    camera.CalculateSkyboxProjection(0.005f, sky);
    Matrix4x4f own;
    camera.CalculateProjectionForRange(0.005f, 50.0f, own);
    EXPECT_TRUE(CompareApproximately(sky, own, 1e-6f));
}

TEST_F(CameraMatrixTest, PixelRectanglesFollowTheViewportAndTheWindow)
{
    struct Case
    {
        const char* what;
        Rectf viewport;
        bool zeroOrigin;
        Rectf pixels;
    };
    // Viewports are fractions of the 480 x 320 window at (10, 20). The right half runs from 240 to
    // 720 and is cut at 480, leaving 240. The one outside left runs from -960 to -480, so its
    // width falls to 0 while its height stays 320. A quarter of the height is 80.
    const Case cases[] = {
        {"whole window", Rectf(0, 0, 1, 1), false, Rectf(10, 20, 480, 320)},
        {"whole window, zero origin", Rectf(0, 0, 1, 1), true, Rectf(0, 0, 480, 320)},
        {"right half clipped", Rectf(0.5f, 0, 1, 1), true, Rectf(240, 0, 240, 320)},
        {"outside left", Rectf(-2, 0, 1, 1), true, Rectf(0, 0, 0, 320)},
        {"bottom quarter", Rectf(0, 0, 1, 0.25f), false, Rectf(10, 20, 480, 80)},
    };
    Camera& camera = MakeCamera();
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(camera.GetPixelRect(c.zeroOrigin), c.pixels) << c.what;
    }
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.5f);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f); // zero height
    // A new window rectangle updates the implicit aspect.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    GetCameraManager().SetWindowRect(Rectf(0, 0, 200, 400));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 0.5f);
    EXPECT_EQ(camera.GetRenderRectangle(), Rectf(0, 0, 200, 400));
}

TEST_F(CameraMatrixTest, RoundingRectanglesSaturates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Rectf in;
        RectInt out;
    };
    // The edges are rounded and the size is their difference: 10.4 to 30.6 becomes 10 to 31, a
    // width of 21, where rounding 20.2 would give 20. Halves go up: -1.5 becomes -1 and 2.5
    // becomes 3, a width of 4. A right edge of -8 counts as 0, so from -10 the width is 10. NaN
    // gives 0 and 1e20 stops at the largest int.
    const Case cases[] = {
        {"edges round on their own", Rectf(10.4f, 10.6f, 20.2f, 20.2f), RectInt{10, 11, 21, 20}},
        {"negative x rounds down", Rectf(-0.6f, 0, 10, 10), RectInt{-1, 0, 10, 10}},
        {"exact negative integer sum", Rectf(-1.5f, 0, 4, 4), RectInt{-1, 0, 4, 4}},
        {"negative right edge is 0", Rectf(-10, -10, 2, 2), RectInt{-10, -10, 10, 10}},
        {"NaN", Rectf(nan, nan, nan, nan), RectInt{0, 0, 0, 0}},
        {"huge", Rectf(0, 0, 1e20f, 1e20f), RectInt{0, 0, 2147483647, 2147483647}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundRectToInt(c.in), c.out) << c.what;
}

TEST_F(CameraMatrixTest, IntersectingRectanglesClipsToTheSecond)
{
    struct Case
    {
        Rectf r, clip, out;
    };
    // Spans 0 to 10 and 5 to 15 share 5 to 10. Rectangles that do not meet give an empty one at
    // the clip's corner, with sizes of 0 rather than negative ones.
    const Case cases[] = {
        {Rectf(0, 0, 10, 10), Rectf(5, 5, 10, 10), Rectf(5, 5, 5, 5)},
        {Rectf(0, 0, 10, 10), Rectf(20, 20, 5, 5), Rectf(20, 20, 0, 0)},
        {Rectf(2, 3, 4, 5), Rectf(0, 0, 100, 100), Rectf(2, 3, 4, 5)},
    };
    for (const Case& c : cases)
    {
        Rectf r = c.r;
        IntersectRects(r, c.clip);
        EXPECT_EQ(r, c.out);
    }
}

TEST_F(CameraMatrixTest, WorldAndScreenPointsConvert)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    bool ok = false;
    const Vector3f centre = camera.WorldToScreenPoint(Vector3f(0, 0, 0), &ok);
    EXPECT_TRUE(ok);
    // Screen points count from the window's own corner, so the centre is (240, 160) although the
    // window starts at (10, 20). z is the distance along the view axis, here 10.
    ExpectNear(centre, Vector3f(240, 160, 10), 1e-3f);
    // Behind the camera: negative z.
    EXPECT_LT(camera.WorldToScreenPoint(Vector3f(1, 1, -20)).z, 0.0f);
    // On the camera plane: nothing.
    const Vector3f none = camera.WorldToScreenPoint(Vector3f(3, 0, -10), &ok);
    // The first call left ok true, so false here shows that a failing conversion writes the flag
    // too.
    EXPECT_FALSE(ok);
    ExpectNear(none, Vector3f(0, 0, 0), 0);

    const Vector3f world(2, -1, 5);
    const Vector3f screen = camera.WorldToScreenPoint(world);
    ExpectNear(camera.ScreenToWorldPoint(screen), world, 1e-3f, "screen");
    const Vector3f viewport = camera.WorldToViewportPoint(world);
    ExpectNear(viewport, Vector3f(screen.x / 480.0f, screen.y / 320.0f, screen.z), 1e-5f);
    ExpectNear(camera.ScreenToViewportPoint(screen), viewport, 1e-5f);
    ExpectNear(camera.ViewportToWorldPoint(viewport), world, 1e-3f, "viewport");

    const Ray ray = camera.ScreenPointToRay(Vector2f(240, 160));
    ExpectNear(ray.GetDirection(), Vector3f(0, 0, 1), 1e-4f);
    // The ray starts on the near plane, 0.3 ahead of the camera, not at the camera itself.
    ExpectNear(ray.GetOrigin(), Vector3f(0, 0, -10 + 0.3f), 1e-3f);
    ExpectNear(camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 7)), Vector3f(0, 0, 7), 1e-4f);

    // 2 far tan(30 degrees) aspect 1.5.
    EXPECT_NEAR(camera.GetFarPlaneWorldWidth(), 2.0f * 1000.0f * std::tan(kPI / 6.0f) * 1.5f, 0.5f);
}

// The camera keeps its inverse view between calls: each change after a first
// projection must give what a camera made afresh in the new state answers.
TEST_F(CameraMatrixTest, ScreenPointsFollowEveryChangeAfterAFirstProjection)
{
    // before prepares the state that the first projection sees, and change alters it afterwards.
    // The parent is passed so that a case can move the camera without touching its own transform.
    struct Case
    {
        const char* name;
        std::function<void(Camera&)> before;
        std::function<void(Camera&, Transform& parent)> change;
    };
    const auto none = [](Camera&) {};
    Matrix4x4f explicitView;
    explicitView.SetTranslate(Vector3f(1.0f, -2.0f, -12.0f));
    const Case cases[] = {
        {"moved", none,
         [](Camera& c, Transform&) { TransformOf(*c.GetGameObjectOrNull()).SetPosition(Vector3f(3, 1, -8)); }},
        {"turned", none,
         [](Camera& c, Transform&) {
             TransformOf(*c.GetGameObjectOrNull()).SetRotation(EulerToQuaternion(Vector3f(0, 0.3f, 0.1f)));
         }},
        {"parent moved", none, [](Camera&, Transform& parent) { parent.SetPosition(Vector3f(-2, 4, 1)); }},
        {"field of view", none, [](Camera& c, Transform&) { c.SetFieldOfView(35.0f); }},
        {"orthographic size", [](Camera& c) { c.SetOrthographic(true); },
         [](Camera& c, Transform&) { c.SetOrthographicSize(9.0f); }},
        {"made orthographic", none, [](Camera& c, Transform&) { c.SetOrthographic(true); }},
        {"pixel rect", none,
         [](Camera& c, Transform&) { c.SetNormalizedViewportRect(Rectf(0.25f, 0.1f, 0.5f, 0.6f)); }},
        {"window", none, [](Camera&, Transform&) { GetCameraManager().SetWindowRect(Rectf(0, 0, 200, 400)); }},
        {"explicit view", none, [&](Camera& c, Transform&) { c.SetWorldToCameraMatrix(explicitView); }},
        {"explicit view undone", [&](Camera& c) { c.SetWorldToCameraMatrix(explicitView); },
         [](Camera& c, Transform&) { c.ResetWorldToCameraMatrix(); }},
    };
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(2, -1, 5), Vector3f(-3, 2, 20)};
    for (const Case& c : cases)
    {
        // The window belongs to the shared manager and the "window" case leaves it at 200 x 400.
        // Without this line the cases after it would start from that size.
        GetCameraManager().SetWindowRect(Rectf(10.0f, 20.0f, 480.0f, 320.0f));
        Transform& parent = TransformOf(MakeGameObject("Parent"));
        GameObject& go = MakeGameObject("Camera", Vector3f(0, 0, -10), Quaternionf::identity(), &parent);
        Camera& camera = AddComponent<Camera>(go);
        c.before(camera);
        // These projections make the camera fill in the inverse it keeps. Without them there would
        // be no old value for the change to leave behind.
        Vector3f first[3];
        for (int i = 0; i < 3; ++i)
            first[i] = camera.WorldToScreenPoint(points[i]);
        c.change(camera, parent);

        Transform& moved = TransformOf(go);
        // The reference camera is built after the change, from the world position and rotation and
        // without a parent, so it has no earlier state. The settings that the cases vary are
        // copied to it.
        Camera& fresh = MakeCamera(moved.GetPosition(), moved.GetRotation());
        fresh.SetFieldOfView(camera.GetFieldOfView());
        fresh.SetOrthographic(camera.GetOrthographic());
        fresh.SetOrthographicSize(camera.GetOrthographicSize());
        fresh.SetNormalizedViewportRect(camera.GetNormalizedViewportRect());
        // In the "explicit view undone" case this is skipped, so the fresh camera takes its view
        // from the transform, as the tested one must after its reset.
        if (!camera.IsImplicitWorldToCameraMatrix())
            fresh.SetWorldToCameraMatrix(camera.GetWorldToCameraMatrix());
        bool changed = false;
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f now = camera.WorldToScreenPoint(points[i]);
            ExpectNear(now, fresh.WorldToScreenPoint(points[i]), 1e-3f, c.name);
            // At least one point has to move by more than 0.01. Otherwise a change without effect
            // would pass, since both cameras would still agree.
            changed = changed || Magnitude(now - first[i]) > 0.01f;
        }
        EXPECT_TRUE(changed) << c.name;
    }
}

TEST_F(CameraMatrixTest, OrthographicScreenPointsLieAtTheirDistanceFromTheCameraPlane)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    camera.SetOrthographic(true);
    // A size of 2 makes the view 4 units high over 320 pixels, so a unit is 80 pixels and the
    // edge, 240 pixels from the centre, lies 3 units out. The z of 5 counts from the camera at
    // -10, giving -5.
    camera.SetOrthographicSize(2.0f);
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(240, 160, 5)), Vector3f(0, 0, -5), 1e-3f);
    // The right edge of the window is s a = 3 units off the axis.
    ExpectNear(camera.ScreenToWorldPoint(Vector3f(480, 160, 5)), Vector3f(3, 0, -5), 1e-3f);
}

TEST_F(CameraMatrixTest, UnprojectingFailsWithoutAViewportAndTheRayFallsBack)
{
    Camera& camera = MakeCamera(Vector3f(4, 5, 6));
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.00001f, 0.00001f)); // rounds to no pixels
    Matrix4x4f inverse;
    InvertMatrix4x4Full(camera.GetViewProjectionMatrix(), inverse);
    // The nines show that a failed call sets out to zero instead of leaving it as it was.
    Vector3f out(9, 9, 9);
    EXPECT_FALSE(CameraUnProject(Vector3f(1, 1, 1), camera.GetCameraToWorldMatrix(), inverse, RectInt{0, 0, 0, 0}, out));
    ExpectNear(out, Vector3f(0, 0, 0), 0);
    // With no pixels to convert from, the ray starts at the camera's position instead of the near
    // plane and points along its forward axis.
    const Ray ray = camera.ScreenPointToRay(Vector2f(1, 1));
    ExpectNear(ray.GetOrigin(), Vector3f(4, 5, 6), 0);
    ExpectNear(ray.GetDirection(), Vector3f(0, 0, 1), 0);
}

TEST_F(CameraMatrixTest, FrustumPlanesPointInwardAndADegenerateRowStaysFinite)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 1, 10);
    Plane planes[6];
    FrustumPlanesFromMatrix(ortho, planes);
    // left, right, bottom, top, near, far of x, y in [-1, 1], z in [-10, -1].
    const Vector3f inside(0, 0, -5);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_GT(planes[i].GetDistanceToPoint(inside), 0.0f) << i;
        EXPECT_NEAR(Magnitude(planes[i].normal), 1.0f, 1e-6f) << i;
    }
    // A point on a face has distance 0, which ties each index to its side: with left and right
    // swapped this distance would be 2.
    EXPECT_NEAR(planes[0].GetDistanceToPoint(Vector3f(-1, 0, -5)), 0.0f, 1e-6f);
    EXPECT_NEAR(planes[3].GetDistanceToPoint(Vector3f(0, 1, -5)), 0.0f, 1e-6f);
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-6f);
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0, 0, -10)), 0.0f, 1e-5f);

    Matrix4x4f zero;
    // The rows of a zero matrix give normals of length 0, and dividing by that length would bring
    // in infinities or NaN.
    zero.SetZero();
    FrustumPlanesFromMatrix(zero, planes);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(planes[i].normal.x) && std::isfinite(planes[i].distance)) << i;
}

TEST_F(CameraMatrixTest, CullingPlanesUseTheCameraAxisForNearAndFar)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 2));
    Plane planes[6];
    float base = 0.0f;
    // The far plane comes from the distance 50, not from the projection. Points of a plane satisfy
    // normal . p + distance = 0: near, at z 2 + 0.3, gives -2.3, and far, which faces back from z
    // 2 + 50, gives 52. base is the camera's position along its axis, 2, which is also 52 - 50.
    camera.CalculateFrustumPlanes(planes, camera.GetViewProjectionMatrix(), 50.0f, base, false);
    EXPECT_FLOAT_EQ(base, 2.0f);
    ExpectNear(planes[4].normal, Vector3f(0, 0, 1), 1e-6f);
    EXPECT_NEAR(planes[4].distance, -2.3f, 1e-5f);
    ExpectNear(planes[5].normal, Vector3f(0, 0, -1), 1e-6f);
    EXPECT_NEAR(planes[5].distance, 52.0f, 1e-5f);

    // An explicit view keeps the matrix planes; the base is the far plane's d less the distance.
    camera.SetWorldToCameraMatrix(camera.GetWorldToCameraMatrix());
    // The view was set to the value it already had, so being explicit is what changes the result,
    // not the matrix.
    camera.CalculateFrustumPlanes(planes, camera.GetViewProjectionMatrix(), 50.0f, base, false);
    EXPECT_FLOAT_EQ(base, planes[5].distance - 50.0f);
}

TEST_F(CameraMatrixTest, ViewportsFromRectanglesRoundAndSaturate)
{
    struct Case
    {
        Rectf in;
        int x, y, width, height;
    };
    // The edges round as in RoundRectToInt: 10.4 to 110.9 becomes 10 to 111, a width of 101. A
    // negative or NaN size ends as 0, and 1e20 as the largest int.
    const Case cases[] = {
        {Rectf(10.4f, 20.6f, 100.5f, 50.2f), 10, 21, 101, 50},
        {Rectf(-0.6f, 0, -5, 8), -1, 0, 0, 8},
        {Rectf(0, 0, std::numeric_limits<float>::quiet_NaN(), 1e20f), 0, 0, 0, 2147483647},
    };
    for (const Case& c : cases)
    {
        SetViewportFromRect(c.in);
        int v[4];
        device.GetViewport(v);
        EXPECT_EQ(v[0], c.x);
        EXPECT_EQ(v[1], c.y);
        EXPECT_EQ(v[2], c.width);
        EXPECT_EQ(v[3], c.height);
    }
}

TEST_F(CameraMatrixTest, ScreenRectanglesFlipOnlyForAnInvertedProjection)
{
    GetScreenManager().SetScreenSize(480.0f, 320.0f);
    RectInt r{0, 10, 100, 50};
    FlipScreenRectIfNeeded(device, r);
    EXPECT_EQ(r, (RectInt{0, 10, 100, 50}));
    device.SetInvertProjectionMatrix(true);
    // The rectangle is measured from the opposite edge of the screen: 320 - (10 + 50) = 260.
    FlipScreenRectIfNeeded(device, r);
    EXPECT_EQ(r, (RectInt{0, 260, 100, 50}));
    device.SetInvertProjectionMatrix(false);
}

TEST_F(CameraMatrixTest, DeviceRoutinesLoadAndRestoreMatrices)
{
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetScale(Vector3f(1, 1, -1));
    projection.SetPerspective(60, 1, 1, 100);
    device.SetWorldMatrix(world.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    device.SetProjectionMatrix(projection.GetPtr());
    {
        // The constructor saves the matrices and the closing brace puts them back, so the loads
        // must stay inside this block and the checks of the restored matrices after it.
        DeviceMVPMatricesState saved(device);
        LoadPixelMatrix(Rectf(0, 0, 64, 32), device, true, false);
        Matrix4x4f pixel;
        pixel.SetOrtho(0, 64, 0, 32, -1, 100);
        EXPECT_TRUE(CompareApproximately(FromDevice(device.GetProjectionMatrix()), pixel, 1e-6f));
        EXPECT_TRUE(CompareApproximately(FromDevice(device.GetViewMatrix()), Matrix4x4f(), 1e-9f));
        LoadFullScreenOrthoMatrix(-1, 1, false, device);
        Matrix4x4f full;
        full.SetOrtho(0, 1, 0, 1, -1, 1);
        EXPECT_TRUE(CompareApproximately(FromDevice(device.GetProjectionMatrix()), full, 1e-6f));
        device.SetWorldMatrix(Matrix4x4f().GetPtr());
    }
    EXPECT_TRUE(CompareApproximately(FromDevice(device.GetProjectionMatrix()), projection, 1e-9f));
    EXPECT_TRUE(CompareApproximately(FromDevice(device.GetViewMatrix()), view, 1e-9f));
    // The restore ends with the clip planes of projection x view.
    Plane planes[6];
    FrustumPlanesFromMatrix(projection * view, planes);
    // The planes are read at six consecutive indices from this one. The ASSERT stops the test
    // before a failed lookup is used as an index.
    const int first = FindBuiltinVectorParam("velmo_CameraWorldClipPlanes0");
    ASSERT_GE(first, 0);
    for (int i = 0; i < 6; ++i)
    {
        const Vector4f& v = device.GetBuiltinParamValues().GetVectorParam(first + i);
        EXPECT_FLOAT_EQ(v.w, planes[i].distance) << i;
        EXPECT_FLOAT_EQ(v.z, planes[i].normal.z) << i;
    }
    // No half-texel offset on these devices.
    float x = 1, y = 1;
    // x and y start at 1, so the zeros can only come from the call.
    GetTexelOffset(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

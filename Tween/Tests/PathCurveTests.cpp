/*
 * Checks the curve evaluation that path tweens rest on: path points are padded into control
 * points, and a fraction t is turned into a position on one of the sections between them. Most
 * tests build control points with MakeControlPoints, sample them with CurvePoint and compare the
 * result with expected points worked out by the small vector helpers. The spline object is held to
 * the same results as CurvePoint. Refused input is judged by its return value together with the
 * shared error log, whose order the fault test depends on.
 */
#include "Tween/Tests/TweenTestSupport.h"

#include <cmath>
#include <limits>

using managed::Ref;
using Tween::Tweener;
using Tween::Tests::LoggedErrors;
using Tween::Tests::TweenTest;
using VelmoEngine::Vector3;
using Points = Tweener::Vector3Array;

namespace {

// Nothing clamps t, and the tests rely on that: t = 2 gives 2b - a, the mirror of a through b, and
// t = 1.5 gives the expected point past the end of a line.
Vector3 PathLerp(const Vector3& a, const Vector3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 PathMinus(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The curve's direction at t from one side (h > 0 after t, h < 0 before it), to second order in h.
Vector3 OneSidedTangent(const Ref<Points>& c, float t, float h)
{
    // The weights cancel the quadratic term: for a curve at² + bt from this point, near is ah² +
    // bh and far is 4ah² + 2bh, so 4 near - far = 2bh, and dividing by 2h leaves b. A negative h
    // makes k negative too, so the result still points in the direction of travel. Sampling on one
    // side keeps t inside the path at both ends.
    const Vector3 at = Tweener::CurvePoint(c, t);
    const Vector3 near = PathMinus(Tweener::CurvePoint(c, t + h), at);
    const Vector3 far = PathMinus(Tweener::CurvePoint(c, t + 2.0f * h), at);
    const float k = 1.0f / (2.0f * h);
    return {(4.0f * near.x - far.x) * k, (4.0f * near.y - far.y) * k, (4.0f * near.z - far.z) * k};
}

// The engine's approximate equality, with the vectors printed when it fails.
::testing::AssertionResult PathNear(const Vector3& actual, const Vector3& expected)
{
    if (Vector3::op_Equality(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

} // namespace

TEST_F(TweenTest, TwoPointPathIsAStraightLine)
{
    // The mirrored ends work out as (-2, 6, 1) and (7, -6, 7), so the four control points lie on
    // one line at equal spacing. That is why position is proportional to t below.
    const Vector3 p0(1.0f, 2.0f, 3.0f), p1(4.0f, -2.0f, 5.0f);
    Ref<Points> c = Tweener::MakeControlPoints(Points::Create({p0, p1}));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->GetLength(), 4);
    EXPECT_TRUE(PathNear((*c)[0], PathLerp(p1, p0, 2.0f)));  // 2p0 - p1
    EXPECT_TRUE(PathNear((*c)[1], p0));
    EXPECT_TRUE(PathNear((*c)[2], p1));
    EXPECT_TRUE(PathNear((*c)[3], PathLerp(p0, p1, 2.0f)));  // 2p1 - p0
    for (int i = 0; i <= 10; ++i)
    {
        const float t = static_cast<float>(i) / 10.0f;
        EXPECT_TRUE(PathNear(Tweener::CurvePoint(c, t), PathLerp(p0, p1, t))) << "t " << t;
    }
    // Past the end the last section goes on along the line.
    EXPECT_TRUE(PathNear(Tweener::CurvePoint(c, 1.5f), PathLerp(p0, p1, 1.5f)));
    // The sample at t = 1.5 counts here too: running past the end is allowed and must not log.
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(TweenTest, CurvePassesThroughEveryPathPoint)
{
    // Four points become six control points and three sections, so path point i is reached at t =
    // i / 3.
    const Vector3 path[] = {{0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {3.0f, 3.0f, 1.0f}, {6.0f, 2.0f, -1.0f}};
    Ref<Points> c = Tweener::MakeControlPoints(Points::Create(std::span<const Vector3>(path)));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->GetLength(), 6);
    // The open path's ends are mirrored.
    EXPECT_TRUE(PathNear((*c)[0], PathLerp(path[1], path[0], 2.0f)));
    // The mirror of path[2] through path[3], here (9, 1, -3).
    EXPECT_TRUE(PathNear((*c)[5], PathLerp(path[2], path[3], 2.0f)));
    // Section i starts at path point i; t = 1 holds the last section at its end.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(PathNear(Tweener::CurvePoint(c, static_cast<float>(i) / 3.0f), path[i])) << "point " << i;
    EXPECT_TRUE(PathNear(Tweener::CurvePoint(c, 1.0f), path[3]));
}

TEST_F(TweenTest, ClosedPathRunsThroughTheJointWithoutAKink)
{
    // A rectangle of sides 4 and 3, so that the two sides meeting at the joint p0 are
    // perpendicular and a kink there would be plain to see.
    const Vector3 p0(0.0f, 0.0f, 0.0f), p1(4.0f, 0.0f, 0.0f), p2(4.0f, 0.0f, 3.0f), p3(0.0f, 0.0f, 3.0f);
    // The last point closes the loop within the engine's equality.
    const Vector3 closing(0.0f, 1e-6f, 0.0f);
    Ref<Points> c = Tweener::MakeControlPoints(Points::Create({p0, p1, p2, p3, closing}));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->GetLength(), 7);
    // A closed path takes its extra control points from across the joint instead of mirroring.
    // Both sides of the joint then see the neighbours p3 and p1, and the curve passes it along p1
    // - p3 = (4, 0, -3).
    EXPECT_TRUE(PathNear((*c)[0], p3));  // the point before the joint
    EXPECT_TRUE(PathNear((*c)[6], p1));  // the point after it
    const Vector3 leaving = OneSidedTangent(c, 0.0f, 1e-3f);
    const Vector3 arriving = OneSidedTangent(c, 1.0f, -1e-3f);
    // Mirrored ends, as for an open path, would turn a right angle here.
    EXPECT_LT(Vector3::Angle(leaving, arriving), 0.1f);
    // Equal direction is not enough: the speed must match as well, or a looping tween would change
    // pace at the joint.
    EXPECT_NEAR(leaving.get_magnitude() / arriving.get_magnitude(), 1.0f, 0.02f);
}

TEST_F(TweenTest, SplineKeepsItsOwnCopyAndMatchesCurvePoint)
{
    Ref<Points> c = Tweener::MakeControlPoints(
        Points::Create({{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f}, {3.0f, 2.0f, 2.0f}, {5.0f, 0.0f, 1.0f}}));
    ASSERT_TRUE(c);
    // The constructor is given padded control points, not the raw path, which is what makes its
    // results comparable with CurvePoint on the same array.
    Ref<Tweener::CRSpline> spline = managed::New<Tweener::CRSpline>(c);
    ASSERT_EQ(c->GetLength(), 6);
    Ref<Tweener::CRSpline> listed = managed::New<Tweener::CRSpline>(
        std::initializer_list<Vector3>{(*c)[0], (*c)[1], (*c)[2], (*c)[3], (*c)[4], (*c)[5]});
    // The last value lies past the end, so the spline has to extend its last section the same way
    // CurvePoint does.
    for (float t : {0.0f, 0.2f, 0.5f, 0.77f, 1.0f, 1.2f})
    {
        const Vector3 expected = Tweener::CurvePoint(c, t);
        EXPECT_TRUE(spline->Interp(t).Equals(expected)) << "t " << t;
        EXPECT_TRUE(listed->Interp(t).Equals(expected)) << "t " << t;
    }
    // The sample must depend on the point changed next. With three sections, t = 0.5 falls at 1.5,
    // in section 1, which uses control points 1 to 4 and so includes point 2.
    const Vector3 before = spline->Interp(0.5f);
    (*c)[2] = Vector3(100.0f, 100.0f, 100.0f);
    EXPECT_TRUE(spline->Interp(0.5f).Equals(before));
    EXPECT_NE(spline->points.Get(), c.Get());
}

// Faults are refused with one error each, never read out of bounds.
TEST_F(TweenTest, PathFaultsAreLoggedAndRefused)
{
    // One point, no points and a null array: each returns null and adds one error, which the count
    // below confirms.
    EXPECT_FALSE(Tweener::MakeControlPoints(Points::Create({{1.0f, 1.0f, 1.0f}})));
    EXPECT_FALSE(Tweener::MakeControlPoints(Points::Create(0)));
    EXPECT_FALSE(Tweener::MakeControlPoints(nullptr));
    ASSERT_EQ(LoggedErrors().size(), 3u);
    EXPECT_NE(LoggedErrors()[0].find("at least 2 points"), std::string::npos) << LoggedErrors()[0];

    // The indices checked further down count from here: errors 0 to 4 come from the bad t values,
    // 5 from the array of three points, 6 from the null array, and 7 and 8 from the two splines
    // without points.
    LoggedErrors().clear();
    Ref<Points> c = Tweener::MakeControlPoints(Points::Create({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity is refused although a finite t past 1 is not, because neither it nor NaN can be
    // turned into a section index.
    for (float t : {-0.01f, -1.0f, nan, inf, -inf})
        EXPECT_TRUE(Tweener::CurvePoint(c, t).Equals(Vector3::get_zero())) << "t " << t;
    EXPECT_TRUE(Tweener::CurvePoint(Points::Create(3), 0.5f).Equals(Vector3::get_zero()));
    EXPECT_TRUE(Tweener::CurvePoint(nullptr, 0.5f).Equals(Vector3::get_zero()));
    EXPECT_TRUE(managed::New<Tweener::CRSpline>()->Interp(0.5f).Equals(Vector3::get_zero()));
    EXPECT_TRUE(managed::New<Tweener::CRSpline>(Ref<Points>())->Interp(0.5f).Equals(Vector3::get_zero()));
    ASSERT_EQ(LoggedErrors().size(), 9u);
    EXPECT_NE(LoggedErrors()[0].find("Tweener.CurvePoint"), std::string::npos) << LoggedErrors()[0];
    EXPECT_NE(LoggedErrors()[5].find("at least 4 control points"), std::string::npos) << LoggedErrors()[5];
    EXPECT_NE(LoggedErrors()[7].find("Tweener+CRSpline.Interp"), std::string::npos) << LoggedErrors()[7];

    // Minus zero is no fault: it is the start.
    LoggedErrors().clear();
    // -0.0f compares equal to 0, so a test for t < 0 does not catch it.
    EXPECT_TRUE(PathNear(Tweener::CurvePoint(c, -0.0f), Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(LoggedErrors().empty());
}

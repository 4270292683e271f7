// Recoil rotation and scale steps on a fake transform: the swing per axis, its mirror for negative amplitudes,
// the space of the turn, the rigid-body hand-over and the return to the start pose.

#include "Tween/Tests/FollowTestSupport.h"

#include "Tween/TweenNames.h"

#include "Platform/Managed/Box.h"

namespace Tween::Tests {
namespace {

using VelmoEngine::Quaternion;
using VelmoEngine::Space;
using VelmoEngine::Vector3;

// Same rotation (q and -q alike).
void ExpectSameRotation(const Quaternion& a, const Quaternion& b)
{
    // For unit quaternions the dot product is 1 or -1 exactly when they describe the same
    // rotation, so only its size is compared.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

class RecoilTest : public FollowSceneTest
{
protected:
    // A launched recoil's record: the table holds the amplitude under "extent".
    FollowFakeObject& Recoiled(Vector3 amplitude, bool rotation)
    {
        // The preparation reads the table, so the arguments must be filled before it runs. The
        // rotation, space and physics flag are set by the tests afterwards, because the step reads
        // them when it runs.
        FollowFakeObject& o = AddObject();
        Host(o);
        tween->arguments = managed::New<managed::Hashtable>();
        tween->arguments->Set(managed::Ref<managed::Object>(managed::String::FromUtf8(Params::kExtent)),
                          managed::BoxRecord(amplitude));
        if (rotation)
            tween->PrepareRecoilRotation();
        else
            tween->PrepareRecoilScale();
        return o;
    }

    void StepAt(float progress)
    {
        // The step is a member pointer chosen by the preparation, so one of the prepare methods
        // must have run before this call.
        tween->fraction = progress;
        (tween.Get()->*(tween->applyStep))();
    }
};

TEST_F(RecoilTest, ScaleSwingsPerAxisAndMirrorsNegativeAmplitudes)
{
    // Three different start values and the amplitudes 1.5, 0 and -1.5 keep the axes apart: x must
    // gain the swing, y must stay at 3 and z must lose the same swing.
    FollowFakeObject& o = AddObject();
    o.scale = Vector3(2.0f, 3.0f, 4.0f);
    Host(o);
    tween->arguments = managed::New<managed::Hashtable>();
    tween->arguments->Set(managed::Ref<managed::Object>(managed::String::FromUtf8(Params::kExtent)),
                      managed::BoxRecord(Vector3(1.5f, 0.0f, -1.5f)));
    tween->PrepareRecoilScale();
    ASSERT_EQ(tween->applyStep, &Tweener::StepRecoilScale);
    ASSERT_EQ(tween->vectorValues->GetCount(), 3);
    ExpectVector((*tween->vectorValues)[0], Vector3(2.0f, 3.0f, 4.0f));

    for (float p : {0.05f, 0.2f, 0.45f, 0.8f})
    {
        StepAt(p);
        const float swing = tween->recoilCurve(1.5f, p);
        // At a zero crossing of the curve the checks below would hold even for a step that does
        // nothing, so the sampled points must lie off it.
        ASSERT_NE(swing, 0.0f) << p;
        EXPECT_EQ(o.scale.x, 2.0f + swing) << p;
        EXPECT_EQ(o.scale.y, 3.0f) << p;
        EXPECT_EQ(o.scale.z, 4.0f - swing) << p;
    }
    StepAt(1.0f);
    ExpectVector(o.scale, Vector3(2.0f, 3.0f, 4.0f));
}

TEST_F(RecoilTest, RotationTurnsAboutTheAxesOfItsSpace)
{
    struct Case
    {
        Space space;
        bool aboutWorld;
    };
    // A world-space turn multiplies from the left, a self-space turn from the right. With the
    // object already turned by 90 degrees about y the two products differ, so a mixed-up order
    // shows.
    for (Case c : {Case{Space::World, true}, Case{Space::Self, false}})
    {
        FollowFakeObject& o = Recoiled(Vector3(20.0f, 0.0f, 0.0f), true);
        ASSERT_EQ(tween->applyStep, &Tweener::StepRecoilRotation);
        // Turned a quarter about y first: its own x axis is the world's -z.
        const Quaternion turned = Quaternion::Euler(0.0f, 90.0f, 0.0f);
        o.rotation = turned;
        tween->translateSpace = c.space;
        StepAt(0.1f);
        const Quaternion swing = Quaternion::Euler(tween->recoilCurve(20.0f, 0.1f), 0.0f, 0.0f);
        ExpectSameRotation(o.rotation, c.aboutWorld ? Quaternion::op_Multiply(swing, turned)
                                                    : Quaternion::op_Multiply(turned, swing));
        // After a step slot 3 has caught up with slot 2, the offset just applied.
        ExpectVector((*tween->vectorValues)[3], (*tween->vectorValues)[2]);
    }
}

TEST_F(RecoilTest, RotationComesBackToItsStartAndLeavesZeroAxesAlone)
{
    FollowFakeObject& o = Recoiled(Vector3(0.0f, -30.0f, 0.0f), true);
    o.rotation = Quaternion::Euler(10.0f, 40.0f, 0.0f);
    const Quaternion start = o.rotation;
    tween->translateSpace = Space::World;
    float lastY = 0.0f;
    // The steps run one after another on the same object. All their turns are about the world's y
    // axis, so they commute and their angles simply add up.
    for (float p : {0.1f, 0.25f, 0.5f, 0.7f})
    {
        StepAt(p);
        // The negative amplitude's mirror image, and x never gets an offset.
        EXPECT_EQ((*tween->vectorValues)[2].y, -tween->recoilCurve(30.0f, p));
        EXPECT_EQ((*tween->vectorValues)[2].x, 0.0f);
        lastY = (*tween->vectorValues)[2].y;
    }
    // The object must still be turned away here, or the return to the start below would prove
    // nothing.
    EXPECT_NE(lastY, 0.0f);
    StepAt(1.0f);
    ExpectSameRotation(o.rotation, start);
}

TEST_F(RecoilTest, RotationWithPhysicsIsHandedToTheRigidBody)
{
    FollowFakeObject& o = Recoiled(Vector3(0.0f, 0.0f, 25.0f), true);
    o.hasRigidbody = true;
    tween->usesPhysics = true;
    tween->translateSpace = Space::World;
    const Quaternion before = o.rotation;
    StepAt(0.1f);
    // The transform keeps its old rotation; the turned one shows up only in movedRotation.
    ExpectSameRotation(o.rotation, before);
    ASSERT_TRUE(o.movedRotation.has_value());
    ExpectSameRotation(*o.movedRotation, Quaternion::Euler(0.0f, 0.0f, tween->recoilCurve(25.0f, 0.1f)));
    ExpectVector(tween->positionBefore, Vector3(0.0f, 0.0f, 0.0f));
    const float swing = tween->recoilCurve(25.0f, 0.1f);
    ASSERT_NE(swing, 0.0f);
    // Euler angles are read back in 0..360, so a swing of -5 is expected as 355. The position
    // fields hold angles here.
    EXPECT_NEAR(tween->positionAfter.z, swing < 0.0f ? swing + 360.0f : swing, 1e-3f);
}

TEST_F(RecoilTest, AWorkArrayTooShortIsRefused)
{
    FollowFakeObject& o = AddObject();
    o.scale = Vector3(1.0f, 1.0f, 1.0f);
    Host(o);
    tween->fraction = 0.2f;
    for (int32_t count : {0, 2})
    {
        // A count of 0 stands for no array at all, and 2 for one that lacks the slot at index 2
        // where the current value goes.
        tween->vectorValues = count ? Tweener::Vector3Array::Create(count) : nullptr;
        LoggedErrors().clear();
        tween->StepRecoilScale();
        tween->StepRecoilRotation();
        // One error from each of the two steps. The list is cleared in every pass, so the count
        // does not carry over.
        EXPECT_EQ(LoggedErrors().size(), 2u) << count;
        ExpectVector(o.scale, Vector3(1.0f, 1.0f, 1.0f));
        ExpectSameRotation(o.rotation, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    }
}

} // namespace
} // namespace Tween::Tests

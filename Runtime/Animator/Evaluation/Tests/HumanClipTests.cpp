/*
 * Tests how a human clip turns its sampled curves into a pose and into root motion. A test builds
 * a small clip from linear curves, evaluates it for a current and a previous normalized time, and
 * compares the result with transforms composed by hand from the same curves. Evaluation runs in a
 * fixed order: the previous root and feet are stored in the motion output, the curves are sampled
 * at the current time, and then the motion frame, the delta and the pose are worked out. The
 * motion frame comes from motion curves when the clip has them, and otherwise from the root and
 * feet as shaped by the import settings. Helpers near the top supply the clips, the expected
 * transforms and a pose filled with marker values that shows which fields were written.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Animator/Evaluation/ClipSampling.h"
#include "Runtime/Animator/Evaluation/ClipTime.h"
#include "Runtime/Animator/Evaluation/HumanClip.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/MotionOutput.h"
#include "Runtime/Animator/Evaluation/MuscleBindingNames.h"
#include "Runtime/Animator/Evaluation/Tests/ClipSamplingTestSupport.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace humancliptest
{
using namespace tavrin::animation;
using tavrin::math::float4;
using tavrin::math::xform;
using xformtest::ExpectNear;

const float kDegree = 3.14159265f / 180.0f;

// The axis must have unit length, or the result is not a unit quaternion. For example, a quarter
// turn about y gives (0, 0.7071, 0, 0.7071).
float4 Turn(float x, float y, float z, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return float4(x * s, y * s, z * s, std::cos(radians * 0.5f));
}

// Scale is left at the default of xform, so transforms built here differ in position and rotation
// alone. Positions keep w at 0.
xform X(const float4& t, const float4& q = float4(0, 0, 0, 1))
{
    xform x;
    x.t = t;
    x.q = q;
    return x;
}

// Reflects across the plane x = 0: a turn about x is kept, while turns about y and z reverse.
// Scale is untouched, and mirroring twice gives back the input.
xform Mirrored(const xform& x)
{
    xform m = x;
    m.t.x = -m.t.x;
    m.q.y = -m.q.y;
    m.q.z = -m.q.z;
    return m;
}

// The weighted transform, written out here: translation scaled, rotation
// scaled toward the identity, scale raised to the weight.
xform Weighted(const xform& x, float w)
{
    xform r;
    r.t = xmath::Scale(x.t, w);
    // Leaving w unscaled multiplies the tangent of the half angle by the weight, not the angle
    // itself. Weight 1 returns the rotation, and weight 0 gives the identity as long as w is above
    // 0.
    r.q = xformtest::Normalized(float4(w * x.q.x, w * x.q.y, w * x.q.z, x.q.w));
    r.s = xmath::SignedPower(x.s, w);
    return r;
}

// Read it as b given in the frame of a: Then(root, foot) places a root-relative foot in the world,
// and Then(Inv(a), b) is b as seen from a. The order matters as soon as a rotation is involved.
xform Then(const xform& a, const xform& b) { return xmath::Compose(a, b); }
xform Inv(const xform& a) { return xmath::Inverse(a); }

// The tolerance applies to position, rotation and scale alike. The target tests pass 2e-5, since
// their expected values come from longer chains of products.
void ExpectXform(const xform& expected, const xform& actual, const std::string& what, float tolerance = 1e-5f)
{
    ExpectNear(expected.t, actual.t, (what + ": position").c_str(), tolerance);
    ExpectNear(expected.q, actual.q, (what + ": rotation").c_str(), tolerance);
    ExpectNear(expected.s, actual.s, (what + ": scale").c_str(), tolerance);
}

// One curve of a binding, linear from its value at normalized 0 to its value at 1.
struct Curve
{
    // Index into the clip's binding table, not the number of the curve. The curve number is the
    // entry's place in the list given to TestClip.
    UInt32 binding;
    float first, last;
};

// The seven curves of a transform's bindings from binding first (T, then Q).
std::vector<Curve> TransformCurves(UInt32 first, const xform& a, const xform& b)
{
    // The component order here must match the binding order, x, y, z of the position and then x,
    // y, z, w of the rotation. Scale has no curve. Rotation components are interpolated one by
    // one, so a value between the ends is shorter than a unit quaternion until it is normalised.
    const float from[7] = {a.t.x, a.t.y, a.t.z, a.q.x, a.q.y, a.q.z, a.q.w};
    const float to[7] = {b.t.x, b.t.y, b.t.z, b.q.x, b.q.y, b.q.z, b.q.w};
    std::vector<Curve> curves;
    for (UInt32 i = 0; i < 7; ++i)
        curves.push_back({first + i, from[i], to[i]});
    return curves;
}

// Appends b behind a, so the curves of a keep their numbers and those of b follow on. If a binding
// were listed twice, the later curve would win when TestClip fills the index table.
std::vector<Curve> operator+(std::vector<Curve> a, const std::vector<Curve>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A clip over [0, 1] (clip time = normalized time) whose curves are two
// dense frames, curve i for the i-th binding listed. Derived motion is
// plain: no import setting is on.
class TestClip
{
public:
    // Builds the muscle constant first, then the clip memory, and last the motion start and stop,
    // because reading those needs both of the others.
    explicit TestClip(const std::vector<Curve>& curves)
    {
        blobtest::MuscleContents contents;
        // Samples are laid out frame by frame, not curve by curve. Two curves running 1 to 2 and 3
        // to 4 are stored as 1, 3, 2, 4.
        for (int frame = 0; frame < 2; ++frame)
            for (const Curve& c : curves)
                contents.dense.push_back(frame == 0 ? c.first : c.last);
        contents.denseCurves = UInt32(curves.size());
        m_Constant = blobtest::MakeMuscleConstant(m_Allocator, contents);
        // At one sample per second the two frames lie at times 0 and 1, which is what makes clip
        // time equal normalized time.
        m_Constant->m_Clip->m_DenseClip.m_SampleRate = 1.0f;
        for (size_t i = 0; i < curves.size(); ++i)
            m_Constant->m_IndexArray[curves[i].binding] = SInt32(i);
        // Switched off so that a derived frame keeps the root's own height. Tests that want the
        // height measured from the start root turn it back on.
        m_Constant->m_KeepOriginalPositionY = false;
        m_Memory = CreateClipMemory(*m_Constant->m_Clip, UInt32(curves.size()), m_Allocator);
        // Start and stop are read from the curves themselves, so a wrap through them joins up with
        // what the curves give at 0 and 1. Clips without motion curves skip this, and their start
        // and stop come from the root and feet.
        if (HasMotionCurves(*m_Constant))
        {
            m_Constant->m_MotionStartX = MotionAt(0.0f);
            m_Constant->m_MotionStopX = MotionAt(1.0f);
        }
    }
    // A copy would hold the same clip memory pointer and destroy it a second time.
    TestClip(const TestClip&) = delete;
    TestClip& operator=(const TestClip&) = delete;
    // The memory goes back to the allocator that made it. The destructor body runs before the
    // members are destroyed, so the allocator is still alive here.
    ~TestClip() { DestroyClipMemory(m_Memory, m_Allocator); }

    // Hands out the live constant so that a test can change settings after construction. The
    // motion start and stop are not recomputed by such a change.
    ClipMuscleConstant& Constant() { return *m_Constant; }

    // What the clip's curve readers give at a clip time (their own tests pin them).
    xform MotionAt(float time)
    {
        xform x;
        GetMotionXFromCurves(x, *m_Constant, *m_Memory, time);
        return x;
    }
    xform RootAt(float time)
    {
        xform x;
        GetRootXFromCurves(x, *m_Constant, *m_Memory, time);
        return x;
    }
    // Goals 0 to 3 are left foot, right foot, left hand and right hand, and the result is relative
    // to the root. A target index is the goal number plus 2, because targets 0 and 1 are the
    // motion and the root.
    xform GoalAt(SInt32 goal, float time)
    {
        xform x;
        GetGoalXFromCurves(x, *m_Constant, *m_Memory, time, goal);
        return x;
    }

    // Takes a clip time that has already been wrapped or clamped, not a playback time. Returns one
    // value per curve in curve order, so the binding table indexes straight into it; a clip
    // without curves gives an empty vector.
    std::vector<float> Samples(float clipTime)
    {
        std::vector<float> values(CountClipCurves(*m_Constant));
        ClipOutput output{values.data(), UInt32(values.size())};
        EvaluateClip(*m_Constant->m_Clip, clipTime, *m_Memory, output);
        return values;
    }

    // The root motion alone, from the given root and feet; out's previous
    // transforms are the caller's.
    HumanClipMotion Motion(const ClipPlaybackInput& input, MotionOutput& out, const xform& root = xform(),
                           const xform& leftFoot = xform(), const xform& rightFoot = xform())
    {
        HumanClipMotion result;
        // The root and feet are those at the current time, with the feet relative to the root. The
        // previous feet in out are replaced in place by their view from the previous motion frame,
        // so a second call on the same out would start from changed feet.
        ComputeHumanClipMotion(*m_Constant, input, root, leftFoot, rightFoot, out, *m_Memory, result);
        return result;
    }

    // The whole clip evaluation the state evaluation runs: the previous root
    // and feet, the samples at the current clip time, then the clip.
    void Evaluate(const ClipPlaybackInput& input, MotionOutput& out, HumanPose& pose)
    {
        // Must come first, because the motion step inside the clip evaluation reads the previous
        // root and feet from out to form the delta.
        EvaluatePreviousRootAndFeet(*m_Constant, input, out, *m_Memory);
        // The playback time may lie past the first cycle, so it is mapped to a clip time before
        // the curves are sampled.
        const std::vector<float> values = Samples(ComputeClipTime(*m_Constant, input, input.time));
        EvaluateHumanClip(*m_Constant, input, values.data(), UInt32(values.size()), out, pose, *m_Memory);
    }

private:
    cliptest::SeparateAllocator m_Allocator;
    ClipMuscleConstant* m_Constant = nullptr;
    ClipMemory* m_Memory = nullptr;
};

// Both times are normalized and may pass 1: on a looping clip 1.1 is a tenth into the second
// cycle. Other inputs such as mirror, offsets and target keep their defaults until a test sets
// them.
ClipPlaybackInput Input(float time, float previous)
{
    ClipPlaybackInput input;
    input.time = time;
    input.previousTime = previous;
    return input;
}

// A pose whose every field holds something other than its default.
HumanPose FilledPose()
{
    // Serves as a marker pose. A field the clip writes must change from these values, even if just
    // to zero or the identity, and a field it leaves alone must still hold them exactly.
    HumanPose pose;
    pose.m_RootX = X(float4(7, 7, 7, 0), Turn(1, 0, 0, 1));
    pose.m_LookAtPosition = float4(1, 2, 3, 0);
    pose.m_LookAtWeight = float4(0.1f, 0.2f, 0.3f, 0.4f);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = X(float4(5, 5, 5, 0), Turn(0, 0, 1, 1));
        // A goal's scale is one of the parts the clip pose leaves alone, so it gets a value other
        // than 1 to show if it is overwritten.
        goal.m_X.s = float4(2, 2, 2, 2);
        goal.m_WeightT = 0.25f;
        goal.m_WeightR = 0.75f;
    }
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        hand->m_GrabX = X(float4(3, 0, 0, 0));
        // Muscles and fingers without a curve must be reset to 0, and starting from 0.9 tells a
        // reset from a value that was skipped.
        for (float& dof : hand->m_DoFArray)
            dof = 0.9f;
        hand->m_Override = 0.5f;
        hand->m_CloseOpen = 0.6f;
        hand->m_InOut = 0.7f;
        hand->m_Grab = 0.8f;
    }
    for (float& dof : pose.m_DoFArray)
        dof = 0.9f;
    return pose;
}

// The fields the clip pose never writes kept what FilledPose put there.
void ExpectUnwrittenFieldsKept(const HumanPose& pose, const char* what)
{
    // Valid only for a pose that began as FilledPose, since the expected values are rebuilt from
    // it. Equality is exact because untouched fields have no rounding to allow for.
    const HumanPose filled = FilledPose();
    EXPECT_TRUE(pose.m_LookAtPosition == filled.m_LookAtPosition) << what;
    EXPECT_TRUE(pose.m_LookAtWeight == filled.m_LookAtWeight) << what;
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        // FilledPose gives the goals the same scale, so goal 0 can stand as the reference for the
        // others. The grab transform of the left hand serves both hands below in the same way.
        EXPECT_TRUE(goal.m_X.s == filled.m_GoalArray[0].m_X.s) << what;
        EXPECT_EQ(goal.m_WeightT, 0.25f) << what;
        EXPECT_EQ(goal.m_WeightR, 0.75f) << what;
    }
    for (const HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        EXPECT_TRUE(hand->m_GrabX == filled.m_LeftHandPose.m_GrabX) << what;
        EXPECT_EQ(hand->m_Override, 0.5f) << what;
        EXPECT_EQ(hand->m_CloseOpen, 0.6f) << what;
        EXPECT_EQ(hand->m_InOut, 0.7f) << what;
        EXPECT_EQ(hand->m_Grab, 0.8f) << what;
    }
}

// ---- clip pose ----

TEST(HumanClipPose, BindingsFillRootGoalsMusclesAndFingers)
{
    // Starts with no curves, so the test can point bindings at hand-made values without sampling a
    // clip.
    TestClip clip(std::vector<Curve>{});
    ClipMuscleConstant& constant = clip.Constant();
    // Curve c holds the value c + 1 (curve 0 unused: it reads 1).
    std::vector<float> values(200);
    for (size_t c = 0; c < values.size(); ++c)
        values[c] = float(c + 1);
    // Points a binding at a curve. A curve of -1, or one at or past the number of values, reads as
    // missing.
    auto bind = [&](UInt32 binding, SInt32 curve) { constant.m_IndexArray[binding] = curve; };
    // Root: T from curves 2, 3, 4; Q from curves of values 0, 0, 0, 2 (a rotation of length 2).
    values[60] = 0.0f;
    values[61] = 2.0f;
    bind(kRootTBinding, 1);
    bind(kRootTBinding + 1, 2);
    bind(kRootTBinding + 2, 3);
    // Three bindings share curve 60, which shows that a curve may feed several components.
    for (UInt32 a = 0; a < 3; ++a)
        bind(kRootQBinding + a, 60);
    bind(kRootQBinding + 3, 61);
    // Goal 2: position (10, 0, 0), rotation (3, 0, 0, w missing → 1) normalised.
    bind(kGoalBinding + 14, 9);
    // A goal takes seven bindings, so goal 2 starts at 14 and its Q.x is 3 further on. Curve 2
    // holds 3, and with w missing the rotation before normalising is (3, 0, 0, 1).
    bind(kGoalBinding + 14 + 3, 2);
    // Muscle 5, left finger DoF 7, right finger DoF 19.
    bind(kMuscleBinding + 5, 40);
    bind(kLeftFingerBinding + 7, 41);
    bind(kRightFingerBinding + 19, 42);
    // A binding whose curve is past the values reads as missing.
    bind(kMuscleBinding + 6, 500);
    bind(kGoalBinding + 7 + 6, 500); // goal 1's Q.w: 1

    HumanPose pose = FilledPose();
    HumanPoseFromClipValues(constant, values.data(), UInt32(values.size()), pose);
    ExpectXform(X(float4(2, 3, 4, 0)), pose.m_RootX, "root: its rotation (0, 0, 0, 2) normalised");
    ExpectNear(float4(10, 0, 0, 0), pose.m_GoalArray[2].m_X.t, "goal 2");
    ExpectNear(xformtest::Normalized(float4(3, 0, 0, 1)), pose.m_GoalArray[2].m_X.q, "goal 2");
    ExpectNear(float4(0, 0, 0, 1), pose.m_GoalArray[1].m_X.q, "goal 1");
    // Curve 40 holds 41, which reaches muscle 5 unchanged. The other muscles, including number 6
    // with its curve out of range, must have been set from 0.9 to 0.
    for (UInt32 m = 0; m < kMuscleCount; ++m)
        EXPECT_EQ(pose.m_DoFArray[m], m == 5 ? 41.0f : 0.0f) << "muscle " << m;
    for (UInt32 j = 0; j < HandPose::kDoFCount; ++j)
    {
        EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[j], j == 7 ? 42.0f : 0.0f) << "left finger " << j;
        EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[j], j == 19 ? 43.0f : 0.0f) << "right finger " << j;
    }
    ExpectUnwrittenFieldsKept(pose, "from values");

    // RootQ.x alone (3): the missing RootQ.w reads 1, not 0.
    for (UInt32 a = 1; a < 4; ++a)
        bind(kRootQBinding + a, -1);
    // Curve 2 holds 3. Were the missing w read as 0, the result would be a half turn about x
    // instead of the normalised (3, 0, 0, 1).
    bind(kRootQBinding, 2);
    HumanPoseFromClipValues(constant, values.data(), UInt32(values.size()), pose);
    ExpectNear(xformtest::Normalized(float4(3, 0, 0, 1)), pose.m_RootX.q, "RootQ.x alone");

    // The motion bindings are not the root's.
    TestClip motionOnly(TransformCurves(kMotionTBinding, X(float4(1, 2, 3, 0)), X(float4(1, 2, 3, 0))));
    const std::vector<float> samples = motionOnly.Samples(0.5f);
    // The pose still holds the root written by the previous call, so the identity expected next
    // proves that a root without curves is reset and not skipped.
    HumanPoseFromClipValues(motionOnly.Constant(), samples.data(), UInt32(samples.size()), pose);
    ExpectXform(xform(), pose.m_RootX, "motion curves only");
}

// A missing or unusable input must still produce a full pose: identity root and goals, zero
// muscles and fingers, and the marker values elsewhere.
TEST(HumanClipPose, NoCurvesGiveIdentitiesAndZerosAndKeepTheRest)
{
    TestClip clip(std::vector<Curve>{});
    // No curves, no values, and a zero rotation: identities (a zero rotation cannot be normalised).
    TestClip zeroRotation(TransformCurves(kRootTBinding, X(float4(0, 0, 0, 0), float4(0, 0, 0, 0)),
                                          X(float4(0, 0, 0, 0), float4(0, 0, 0, 0))));
    const std::vector<float> zeros = zeroRotation.Samples(0.5f);
    // Rotations too short to normalise (their squared length below the smallest normal float).
    const xform tiny = X(float4(0, 0, 0, 0), float4(1e-20f, 0, 0, 1e-20f));
    // Covers the root and goal 0. The squared length is about 2e-40, where the smallest normal
    // float is about 1.2e-38, so dividing by the length is not an option and the identity is
    // expected.
    TestClip tinyRotation(TransformCurves(kRootTBinding, tiny, tiny) + TransformCurves(kGoalBinding, tiny, tiny));
    const std::vector<float> tinies = tinyRotation.Samples(0.5f);
    struct Case
    {
        const char* name;
        ClipMuscleConstant& constant;
        const float* values;
        UInt32 count;
    };
    // The null values pointer comes with a count of 0 and must not be read. In the case cut short,
    // the bindings do name curves, but a count of 0 puts them out of range, so they read as
    // missing.
    const Case cases[] = {
        {"no curves", clip.Constant(), nullptr, 0},
        {"zero rotation", zeroRotation.Constant(), zeros.data(), UInt32(zeros.size())},
        {"values cut short", zeroRotation.Constant(), zeros.data(), 0},
        {"rotations too short to normalise", tinyRotation.Constant(), tinies.data(), UInt32(tinies.size())},
    };
    for (const Case& c : cases)
    {
        // A fresh marker pose for each case, so that one case cannot hide what the next fails to
        // write.
        HumanPose pose = FilledPose();
        HumanPoseFromClipValues(c.constant, c.values, c.count, pose);
        ExpectXform(xform(), pose.m_RootX, c.name);
        for (const HumanGoal& goal : pose.m_GoalArray)
        {
            ExpectNear(float4(0, 0, 0, 0), goal.m_X.t, c.name);
            ExpectNear(float4(0, 0, 0, 1), goal.m_X.q, c.name);
        }
        for (float dof : pose.m_DoFArray)
            EXPECT_EQ(dof, 0.0f) << c.name;
        for (UInt32 j = 0; j < HandPose::kDoFCount; ++j)
        {
            EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[j], 0.0f) << c.name;
            EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[j], 0.0f) << c.name;
        }
        ExpectUnwrittenFieldsKept(pose, c.name);
    }
}

TEST(HumanClipPose, StartValuesReadTheDeltaEntryOfTheBindingsCurve)
{
    blobtest::MuscleContents contents;
    contents.constants.resize(8);
    // Entry i starts at 10 times i, so a result shows which entry was read. The second field is -1
    // throughout and would show up if it were taken by mistake.
    for (UInt32 i = 0; i < 8; ++i)
        contents.deltas.push_back(ValueDelta{float(i) * 10.0f, -1.0f});
    cliptest::SeparateAllocator allocator;
    ClipMuscleConstant& constant = *blobtest::MakeMuscleConstant(allocator, contents);
    constant.m_IndexArray[kRootTBinding] = 5;      // RootT.x: entry 5, not 7
    constant.m_IndexArray[kRootTBinding + 1] = 7;  // RootT.y
    constant.m_IndexArray[kMuscleBinding] = 2;     // muscle 0
    constant.m_IndexArray[kMuscleBinding + 1] = 8; // past the deltas: missing
    HumanPose pose = FilledPose();
    // Reads the entry numbered by the binding's curve, not by the binding. Here RootT.x takes
    // entry 5 and gives 50, RootT.y takes entry 7 and gives 70, and curve 8 is one past the last
    // entry, so muscle 1 becomes 0.
    HumanPoseFromClipStartValues(constant, pose);
    ExpectNear(float4(50, 70, 0, 0), pose.m_RootX.t, "root from the start values");
    EXPECT_EQ(pose.m_DoFArray[0], 20.0f);
    EXPECT_EQ(pose.m_DoFArray[1], 0.0f);
    ExpectUnwrittenFieldsKept(pose, "from start values");
}

TEST(HumanClipPose, CurveCountAddsStreamedDenseAndConstantCurves)
{
    blobtest::MuscleContents contents;
    contents.streamedCurves = 3;
    contents.denseCurves = 10;
    // Twenty samples are two frames of ten curves. The count adds the ten curves, not the samples:
    // 3 + 10 + 4 = 17.
    contents.dense.resize(20);
    contents.constants.resize(4);
    cliptest::SeparateAllocator allocator;
    EXPECT_EQ(CountClipCurves(*blobtest::MakeMuscleConstant(allocator, contents)), 17u);
}

// ---- root motion ----

TEST(HumanClipMotion, MotionCurvesAreAnyOfTheFirstSevenBindings)
{
    // Here -1 means that no binding is set. Bindings 0 and 6 are the ends of the range that
    // counts, and 7 is the first one outside it.
    for (SInt32 binding : {-1, 0, 3, 6, 7, 13})
    {
        ClipMuscleConstant constant;
        // Curve number 0 is a real curve, so a check for a nonzero entry would miss it.
        if (binding >= 0)
            constant.m_IndexArray[binding] = 0;
        EXPECT_EQ(HasMotionCurves(constant), binding >= 0 && binding <= 6) << binding;
    }
}

TEST(HumanClipMotion, MulInverseUndoesTheSecondTransform)
{
    // Both transforms carry a rotation and a scale other than 1, so leaving out either part of the
    // inverse or swapping the order would show once b is composed back on.
    xform a = X(float4(1, 2, 3, 0), Turn(0, 1, 0, 0.7f));
    a.s = float4(2, 2, 2, 1);
    xform b = X(float4(-0.5f, 0.25f, 4, 0), xformtest::Normalized(float4(0.2f, -0.4f, 0.1f, 0.9f)));
    b.s = float4(0.5f, 0.5f, 0.5f, 1);
    xform out;
    MulInverse(out, a, b);
    ExpectXform(a, Then(out, b), "a ∘ b⁻¹ ∘ b");
}

// x by 2 and a turn of 0.5 radian about y per unit of normalized time.
std::vector<Curve> MovingTurningMotion()
{
    // Moving and turning together makes the order of composition visible. With movement alone, a
    // delta composed the wrong way round would still match.
    return TransformCurves(kMotionTBinding, xform(), X(float4(2, 0, 0, 0), Turn(0, 1, 0, 0.5f)));
}

TEST(HumanClipMotion, MotionCurvesGiveTheDeltaWithTheWrapRule)
{
    // Names the path the expected delta takes: straight from before to now, through the end of the
    // cycle, through its start, or none at all.
    enum Kind { kPlain, kPastEnd, kPastStart, kIdentity };
    struct Case
    {
        const char* name;
        bool loop, reverse;
        float time, previous;
        Kind kind;
        float now, before; // the positions within the cycle the curves are read at
        float clipOffset = 0.0f, inputOffset = 0.0f;
    };
    // The wrap is chosen from the two positions within the cycle. From 0.9 to 0.1 the difference
    // is -0.8, below -0.5, so the delta runs over the end; from 0.3 to 0.9 it is 0.6, above 0.5,
    // so it runs back over the start; exactly -0.5 is no wrap. Reversed play reads time 0.3 at
    // 0.7. With offsets adding up to 0.5, time 0.6 becomes 1.1 and is read at 0.1.
    const Case cases[] = {
        {"plain", true, false, 0.5f, 0.25f, kPlain, 0.5f, 0.25f},
        {"forward over the end", true, false, 1.1f, 0.9f, kPastEnd, 0.1f, 0.9f},
        {"forward over the end in one step", true, false, 0.35f, 0.9f, kPastEnd, 0.35f, 0.9f},
        {"backward over the start", true, false, 0.9f, 0.3f, kPastStart, 0.9f, 0.3f},
        {"exactly half a cycle back is no wrap", true, false, 0.25f, 0.75f, kPlain, 0.25f, 0.75f},
        {"a whole cycle is no motion", true, false, 1.5f, 0.5f, kIdentity, 0.5f, 0.5f},
        {"clamped at the end", false, false, 1.5f, 1.2f, kIdentity, 1.0f, 1.0f},
        {"once, still", false, false, 0.4f, 0.4f, kIdentity, 0.4f, 0.4f},
        {"reversed", false, true, 0.3f, 0.2f, kPlain, 0.7f, 0.8f},
        {"over the end through both cycle offsets", true, false, 0.6f, 0.4f, kPastEnd, 0.1f, 0.9f, 0.25f, 0.25f},
        {"the cycle offsets count only when looping", false, false, 0.6f, 0.4f, kPlain, 0.6f, 0.4f, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own clip, so the loop flag and cycle offset of one do not reach the
        // next.
        TestClip clip(MovingTurningMotion());
        clip.Constant().m_LoopTime = c.loop;
        clip.Constant().m_CycleOffset = c.clipOffset;
        ClipPlaybackInput input = Input(c.time, c.previous);
        input.reverse = c.reverse;
        input.cycleOffset = c.inputOffset;
        MotionOutput out;
        const HumanClipMotion motion = clip.Motion(input, out);

        const xform now = clip.MotionAt(c.now), before = clip.MotionAt(c.before);
        const xform start = clip.Constant().m_MotionStartX, stop = clip.Constant().m_MotionStopX;
        xform expected;
        switch (c.kind)
        {
        case kPlain: expected = Then(Inv(before), now); break;
        // Two pieces are joined: from before to the stop, then from the start to now. Composing
        // before with now directly would run back across the whole clip and give a jump in the
        // wrong direction.
        case kPastEnd: expected = Then(Then(Inv(before), stop), Then(Inv(start), now)); break;
        case kPastStart: expected = Then(Then(Inv(before), start), Then(Inv(stop), now)); break;
        // The default xform is the identity, so there is nothing to assign.
        case kIdentity: break;
        }
        ExpectXform(expected, out.m_DX, std::string(c.name) + " m_DX");
        ExpectXform(now, out.m_MotionX, std::string(c.name) + " m_MotionX");
        ExpectXform(now, motion.now, std::string(c.name) + " the frame handed on");
        EXPECT_FLOAT_EQ(motion.normalizedNow, c.now) << c.name;
        // When looping, equal positions must give the identity bit for bit, since composing an
        // inverse with its original may leave rounding behind. The cases that do not loop are held
        // to the tolerance alone.
        if (c.kind == kIdentity && c.loop)
        {
            EXPECT_TRUE(out.m_DX == xform()) << c.name << ": exactly the identity";
        }
    }
}

TEST(HumanClipMotion, MotionCurvesAreUsedAsReadWhateverTheImportSettings)
{
    // A tilted, turning motion.
    const xform last = X(float4(2, 0.5f, 1, 0), xformtest::Normalized(float4(0.3f, 0.4f, 0, 0.8f)));
    TestClip clip(TransformCurves(kMotionTBinding, xform(), last));
    ClipMuscleConstant& constant = clip.Constant();
    // These settings shape a frame derived from the root. Here they are set to values that would
    // visibly shift or turn the result if they were applied to motion curves too.
    constant.m_OrientationOffsetY = 30.0f;
    constant.m_Level = 0.25f;
    constant.m_HeightFromFeet = true;
    constant.m_KeepOriginalOrientation = constant.m_KeepOriginalPositionY = constant.m_KeepOriginalPositionXZ = true;
    constant.m_LoopBlendOrientation = constant.m_LoopBlendPositionY = constant.m_LoopBlendPositionXZ = true;
    MotionOutput out;
    // The root at (9, 9, 9) is a decoy: it would show in the motion frame if the clip fell back to
    // deriving it.
    clip.Motion(Input(0.6f, 0.2f), out, X(float4(9, 9, 9, 0)));
    ExpectXform(clip.MotionAt(0.6f), out.m_MotionX, "motion");
    ExpectXform(Then(Inv(clip.MotionAt(0.2f)), clip.MotionAt(0.6f)), out.m_DX, "delta");
}

// A clip without motion curves: the frame comes from the root and feet.
class DerivedMotion : public ::testing::Test
{
protected:
    // With no curves at all, none of the first seven bindings is set, which selects the derived
    // path.
    DerivedMotion() : m_Clip(std::vector<Curve>{})
    {
        ClipMuscleConstant& c = m_Clip.Constant();
        // Start root and feet are the reference for the settings that bake a value or measure from
        // the start. The feet are relative to the root, so their heights are 0.9 - 0.85 = 0.05 and
        // 0.9 - 0.8 = 0.1, and the lower one counts.
        c.m_StartX = X(float4(0.2f, 0.9f, 0.5f, 0), Turn(0, 1, 0, 10 * kDegree));
        c.m_LeftFootStartX = X(float4(-0.1f, -0.85f, 0, 0));
        c.m_RightFootStartX = X(float4(0.1f, -0.8f, 0, 0));
    }

    TestClip m_Clip;
};

TEST_F(DerivedMotion, FrameKeepsTheTurnAndIsShapedByTheImportSettings)
{
    using Set = std::function<void(ClipMuscleConstant&)>;
    struct Case
    {
        const char* name;
        Set set;
        // The tilt must not reach the motion frame. The cases with feet use 0, because a tilt
        // would swing the feet and change their heights.
        float tilt;                  // of the root about x
        float leftHeight, rightHeight; // of the feet below the root
        float4 position;
        float turnDegrees;
    };
    const float4 plain(0.8f, 1.1f, -0.3f, 0);
    // Measuring from the start subtracts: height 1.1 - 0.9 = 0.2, horizontal (0.8 - 0.2, -0.3 -
    // 0.5) = (0.6, -0.8), turn 4.53 - 10 degrees. Baking puts the start's value in place of the
    // current one, so using both leaves 0. Height from feet takes the lowest of root and feet: 1.1
    // - 0.27 = 0.83, and from the start's lowest point 0.83 - 0.05 = 0.78. Feet above the root
    // change nothing.
    const Case cases[] = {
        {"plain", [](ClipMuscleConstant&) {}, 0.2f, 0, 0, plain, 4.53f},
        {"bake height", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionY = true; }, 0.2f, 0, 0,
         float4(0.8f, 0.9f, -0.3f, 0), 4.53f},
        {"height from the start", [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionY = true; }, 0.2f, 0, 0,
         float4(0.8f, 0.2f, -0.3f, 0), 4.53f},
        {"both on the height, and a level",
         [](ClipMuscleConstant& c) {
             c.m_KeepOriginalPositionY = c.m_LoopBlendPositionY = true;
             // Added after the height has been worked out: baked and measured from the start it is
             // 0, so 0.25 remains.
             c.m_Level = 0.25f;
         },
         0.2f, 0, 0, float4(0.8f, 0.25f, -0.3f, 0), 4.53f},
        {"horizontal from the start", [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionXZ = true; }, 0.2f, 0, 0,
         float4(0.6f, 1.1f, -0.8f, 0), 4.53f},
        {"bake horizontal", [](ClipMuscleConstant& c) { c.m_LoopBlendPositionXZ = true; }, 0.2f, 0, 0,
         float4(0.2f, 1.1f, 0.5f, 0), 4.53f},
        {"both on the horizontal",
         [](ClipMuscleConstant& c) { c.m_KeepOriginalPositionXZ = c.m_LoopBlendPositionXZ = true; }, 0.2f, 0, 0,
         float4(0, 1.1f, 0, 0), 4.53f},
        {"turn from the start", [](ClipMuscleConstant& c) { c.m_KeepOriginalOrientation = true; }, 0.2f, 0, 0,
         plain, 4.53f - 10.0f},
        {"bake the turn", [](ClipMuscleConstant& c) { c.m_LoopBlendOrientation = true; }, 0.2f, 0, 0, plain, 10.0f},
        {"both on the turn",
         [](ClipMuscleConstant& c) { c.m_KeepOriginalOrientation = c.m_LoopBlendOrientation = true; }, 0.2f, 0, 0,
         plain, 0.0f},
        {"orientation offset", [](ClipMuscleConstant& c) { c.m_OrientationOffsetY = 30.0f; }, 0.2f, 0, 0, plain,
         34.53f},
        {"an offset past 180 acts as 180", [](ClipMuscleConstant& c) { c.m_OrientationOffsetY = 200.0f; }, 0.2f, 0, 0,
         plain, 184.53f},
        {"height from the lower foot", [](ClipMuscleConstant& c) { c.m_HeightFromFeet = true; }, 0, -0.27f, -0.2f,
         float4(0.8f, 0.83f, -0.3f, 0), 4.53f},
        {"feet above the root", [](ClipMuscleConstant& c) { c.m_HeightFromFeet = true; }, 0, 0.1f, 0.2f, plain,
         4.53f},
        {"height from feet, measured from the start's lowest foot",
         [](ClipMuscleConstant& c) { c.m_HeightFromFeet = c.m_KeepOriginalPositionY = true; }, 0, -0.27f, -0.2f,
         float4(0.8f, 0.78f, -0.3f, 0), 4.53f},
    };
    for (const Case& c : cases)
    {
        ClipMuscleConstant& constant = m_Clip.Constant();
        // The clip is shared by the cases, so its settings are saved here and put back at the end
        // of each round. Otherwise the settings would pile up from case to case.
        const ClipMuscleConstant saved = constant;
        c.set(constant);
        // The tilt is applied inside the turn, so taking the turn about y out of the product must
        // give back 4.53 degrees and leave the tilt behind.
        const xform root =
            X(plain, xmath::QuatMul(Turn(0, 1, 0, 4.53f * kDegree), Turn(1, 0, 0, c.tilt)));
        MotionOutput out;
        m_Clip.Motion(Input(0.5f, 0.25f), out, root, X(float4(0.05f, c.leftHeight, 0.1f, 0)),
                      X(float4(-0.05f, c.rightHeight, 0, 0)));
        ExpectNear(c.position, out.m_MotionX.t, c.name);
        ExpectNear(Turn(0, 1, 0, c.turnDegrees * kDegree), out.m_MotionX.q, c.name);
        // Exactly 0 and not merely near it: the frame's rotation is built from y and w alone, so
        // no small tilt may be left over from rounding.
        EXPECT_EQ(out.m_MotionX.q.x, 0.0f) << c.name << ": no tilt";
        EXPECT_EQ(out.m_MotionX.q.z, 0.0f) << c.name << ": no tilt";
        ExpectNear(float4(1, 1, 1, 1), out.m_MotionX.s, c.name);
        constant = saved;
    }
}

TEST_F(DerivedMotion, AHalfTurnAboutAHorizontalAxisHasNoTurn)
{
    // Exactly half a turn, and one whose turn about y is too short to normalise.
    for (const float4& q : {float4(1, 0, 0, 0), float4(1, 1e-20f, 0, 1e-20f), float4(0, 1e-19f, 1, 0)})
    {
        MotionOutput out;
        // The turn about y is made from the y and w of the quaternion. In these three both are 0
        // or so small that their squares sum to less than the smallest normal float, so the turn
        // falls back to the identity. Previous and current root share the rotation, and the delta
        // is the plain move of 1 - 0.5 = 0.5 along x.
        out.m_PrevRootX = X(float4(0.5f, 1, 1, 0), q);
        m_Clip.Motion(Input(0.5f, 0.25f), out, X(float4(1, 1, 1, 0), q));
        ExpectXform(X(float4(1, 1, 1, 0)), out.m_MotionX, "the identity turn");
        ExpectXform(X(float4(0.5f, 0, 0, 0)), out.m_DX, "the delta moves only");
    }
}

TEST_F(DerivedMotion, OrientationOffsetTurnsTheDeltaPositionBack)
{
    const xform root = X(float4(0.8f, 1.1f, -0.3f, 0), Turn(0, 1, 0, 0.4f));
    // Runs the same step with a given offset and a fresh output, so the two deltas differ by the
    // offset alone.
    auto delta = [&](float offset) {
        m_Clip.Constant().m_OrientationOffsetY = offset;
        MotionOutput out;
        out.m_PrevRootX = X(float4(0.3f, 1.0f, 0.1f, 0), Turn(0, 1, 0, 20 * kDegree));
        m_Clip.Motion(Input(0.5f, 0.25f), out, root);
        return out.m_DX;
    };
    const xform plain = delta(0.0f), turned = delta(30.0f);
    const xform offset = X(float4(0, 0, 0, 0), Turn(0, 1, 0, 30 * kDegree));
    // The offset is appended to both frames: with P and N the frames without it, (P ∘ O)⁻¹ ∘ (N ∘
    // O) = O⁻¹ ∘ (P⁻¹ ∘ N) ∘ O.
    ExpectXform(Then(Then(Inv(offset), plain), offset), turned, "O⁻¹ ∘ m_DX ∘ O");
    // Both roots turn about y, as does the offset, and such turns commute. The offset therefore
    // cancels in the rotation and changes just the direction of the movement.
    ExpectNear(plain.q, turned.q, "the delta keeps its rotation");
}

TEST_F(DerivedMotion, WrapRunsThroughTheStopRootAndMirrorMirrorsTheDelta)
{
    // The root moves from the start (identity) to (2, 0, 0): the delta pose holds the start seen from the stop.
    ClipMuscleConstant& c = m_Clip.Constant();
    c.m_StartX = xform();
    c.m_LeftFootStartX = c.m_RightFootStartX = xform();
    // The stop root is the start root composed with the inverse of this delta, so (-2, 0, 0)
    // places the stop at (2, 0, 0).
    c.m_DeltaPose.m_RootX = X(float4(-2, 0, 0, 0));
    c.m_LoopTime = true;
    for (bool mirror : {false, true})
    {
        ClipPlaybackInput input = Input(1.1f, 0.9f);
        input.mirror = mirror;
        MotionOutput out;
        // The delta runs from 1.8 to the stop at 2, then from the start at 0 to 0.2, which gives
        // 0.2 + 0.2 = 0.4. Without the wrap it would be 0.2 - 1.8 = -1.6.
        out.m_PrevRootX = X(float4(1.8f, 0, 0, 0));
        m_Clip.Motion(input, out, X(float4(0.2f, 0, 0, 0)));
        ExpectXform(X(float4(mirror ? -0.4f : 0.4f, 0, 0, 0)), out.m_DX, mirror ? "mirrored" : "forward wrap");
        ExpectXform(X(float4(0.2f, 0, 0, 0)), out.m_MotionX, "the motion frame is never mirrored");
    }
    // The clip's own mirror flag undoes the input's.
    c.m_Mirror = true;
    ClipPlaybackInput input = Input(1.1f, 0.9f);
    input.mirror = true;
    MotionOutput out;
    out.m_PrevRootX = X(float4(1.8f, 0, 0, 0));
    // The result reports the combined state of the two mirror flags, so two set flags count as no
    // mirror and the delta keeps its sign.
    EXPECT_FALSE(m_Clip.Motion(input, out, X(float4(0.2f, 0, 0, 0))).mirror);
    ExpectXform(X(float4(0.4f, 0, 0, 0)), out.m_DX, "mirrored twice");
}

TEST_F(DerivedMotion, PreviousFeetAreSeenFromThePreviousMotionFrame)
{
    ClipMuscleConstant& c = m_Clip.Constant();
    c.m_KeepOriginalPositionY = true; // the frame's height is measured from the start's 0.9
    const xform left = X(float4(0.1f, -0.8f, 0, 0), Turn(1, 0, 0, 0.1f));
    const xform right = X(float4(-0.1f, -0.8f, 0.05f, 0), Turn(0, 0, 1, 0.2f));
    for (bool mirror : {false, true})
    {
        ClipPlaybackInput input = Input(0.5f, 0.25f);
        input.mirror = mirror;
        MotionOutput out;
        // The frame's height is the root's 0.9 less the start's 0.9, so 0, and its turn is the
        // root's 90 degrees. Seen from it the root is unturned at height 0.9, and a foot 0.8 below
        // the root ends up at 0.1.
        out.m_PrevRootX = X(float4(1, 0.9f, 2, 0), Turn(0, 1, 0, 90 * kDegree));
        out.m_PrevLeftFootX = left;
        out.m_PrevRightFootX = right;
        m_Clip.Motion(input, out);
        // The previous root sits 0.9 above its frame, unturned.
        const xform seenLeft = X(float4(0.1f, 0.1f, 0, 0), left.q);
        const xform seenRight = X(float4(-0.1f, 0.1f, 0.05f, 0), right.q);
        const float4 halfY(0, 1, 0, 0);
        if (!mirror)
        {
            ExpectXform(seenLeft, out.m_PrevLeftFootX, "left");
            ExpectXform(seenRight, out.m_PrevRightFootX, "right");
        }
        else
        {
            // Mirroring also swaps the sides: the left slot receives the reflected right foot and
            // the right slot the reflected left one.
            xform expectedLeft = Mirrored(seenRight), expectedRight = Mirrored(seenLeft);
            // A mirrored foot needs a further half turn about y, appended on the right so that it
            // acts in the foot's own frame.
            expectedLeft.q = xmath::QuatMul(expectedLeft.q, halfY);
            expectedRight.q = xmath::QuatMul(expectedRight.q, halfY);
            ExpectXform(expectedLeft, out.m_PrevLeftFootX, "mirrored left: the right foot");
            ExpectXform(expectedRight, out.m_PrevRightFootX, "mirrored right: the left foot");
        }
        ExpectXform(X(float4(1, 0.9f, 2, 0), Turn(0, 1, 0, 90 * kDegree)), out.m_PrevRootX, "the previous root stays");
    }
}

TEST(HumanClipMotion, LoopBlendWeighsThePreviousFeetByThePreviousTime)
{
    // Motion curves that stay at the identity: identity motion frames.
    TestClip clip(TransformCurves(kMotionTBinding, xform(), xform()));
    ClipMuscleConstant& c = clip.Constant();
    c.m_LoopTime = c.m_LoopBlend = true;
    // The previous feet take the share for the previous time 0.1, so 0.3 × 0.1 = 0.03. Using the
    // current time 0.4 would give 0.12.
    c.m_DeltaPose.m_RootX = X(float4(0.3f, 0, 0, 0));
    MotionOutput out;
    const HumanClipMotion motion = clip.Motion(Input(0.4f, 0.1f), out);
    ExpectXform(X(float4(0.03f, 0, 0, 0)), out.m_PrevLeftFootX, "the root delta weighted by 0.1");
    ExpectXform(X(float4(0.03f, 0, 0, 0)), out.m_PrevRightFootX, "the root delta weighted by 0.1");
    EXPECT_TRUE(motion.loopBlend);
    // The delta handed on is the full one. The weight is applied where it is used, because the
    // previous feet and the current pose need different shares.
    ExpectXform(X(float4(0.3f, 0, 0, 0)), motion.rootDelta, "Dr");

    c.m_LoopBlend = false;
    MotionOutput plain;
    EXPECT_FALSE(clip.Motion(Input(0.4f, 0.1f), plain).loopBlend);
    ExpectXform(xform(), plain.m_PrevLeftFootX, "no loop blend");
}

// A looping clip with motion, root and four goal curves.
class Target : public ::testing::Test
{
protected:
    static std::vector<Curve> Curves()
    {
        // The goals follow at steps of seven bindings, in the order left foot, right foot, left
        // hand, right hand. They differ from each other, so picking the wrong goal would fail a
        // case.
        return MovingTurningMotion() +
               TransformCurves(kRootTBinding, X(float4(0.5f, 1, 0.2f, 0), Turn(1, 0, 0, 0.1f)),
                               X(float4(2.5f, 1.1f, 0.4f, 0), Turn(0, 1, 0, 0.6f))) +
               TransformCurves(kGoalBinding, X(float4(-0.1f, -0.9f, 0.1f, 0)), X(float4(-0.1f, -0.8f, 0.3f, 0))) +
               TransformCurves(kGoalBinding + 7, X(float4(0.1f, -0.9f, 0, 0)), X(float4(0.1f, -0.7f, -0.2f, 0))) +
               TransformCurves(kGoalBinding + 14, X(float4(-0.6f, 0.3f, 0, 0), Turn(0, 0, 1, 0.3f)),
                               X(float4(-0.5f, 0.5f, 0.1f, 0))) +
               TransformCurves(kGoalBinding + 21, X(float4(0.6f, 0.3f, 0, 0)),
                               X(float4(0.5f, 0.4f, -0.1f, 0), Turn(1, 0, 0, 0.4f)));
    }

    Target() : m_Clip(Curves())
    {
        ClipMuscleConstant& c = m_Clip.Constant();
        c.m_LoopTime = true;
        c.m_StartX = m_Clip.RootAt(0.0f);
        // The start seen from the stop. Composing the start with the inverse of this delta gives
        // back the root at time 1, so the stop root agrees with the curves.
        c.m_DeltaPose.m_RootX = Then(Inv(m_Clip.RootAt(1.0f)), c.m_StartX);
        // Set by hand and not derived from the curves, so the left hand shows whether its goal
        // delta is blended in.
        c.m_DeltaPose.m_GoalArray[2].m_X = X(float4(0.1f, 0, 0, 0), Turn(0, 1, 0, 0.2f));
    }

    TestClip m_Clip;
};

TEST_F(Target, AimsAtTheMotionRootOrGoalAtTheTargetTime)
{
    ClipMuscleConstant& c = m_Clip.Constant();
    const xform start = c.m_MotionStartX, stop = c.m_MotionStopX;
    const xform stopRoot = Then(c.m_StartX, Inv(c.m_DeltaPose.m_RootX));
    // The loop-blend root delta: the start root from the start frame against the stop root from the stop frame.
    const xform rootDelta = Then(Inv(Then(Inv(stop), stopRoot)), Then(Inv(start), c.m_StartX));
    // Motion over a whole cycle, as seen from the start. Appending it on the right once per cycle
    // carries a motion transform that many cycles ahead.
    const xform cycle = Then(Inv(start), stop);
    // Mirrored feet get a half turn about y and mirrored hands one about z.
    const float4 halfY(0, 1, 0, 0), halfZ(0, 0, 1, 0);
    TestClip& clip = m_Clip;
    struct Case
    {
        const char* name;
        bool loopBlend, mirror;
        // 0 is the motion frame, 1 the root, and 2 to 5 are left foot, right foot, left hand and
        // right hand. A larger index acts as 5.
        SInt32 index;
        float time, targetTime;
        std::function<xform()> target; // seen from the world; the test takes now's frame out
        float4 halfTurn;               // appended after the mirror; (0, 0, 0, 1) for none
        float clipOffset = 0.0f, inputOffset = 0.0f;
    };
    const float4 none(0, 0, 0, 1);
    // Cycles ahead are the whole cycles at the target less those at now, and they count with loop
    // blend alone. From 0.3 to 1.7 that is 1, and from 0.3 to 2.7 it is 2; from 2.3 to 1.7 the
    // difference is negative and none is added. A target time of exactly 1 means the stop, not the
    // beginning of another cycle.
    const Case cases[] = {
        {"motion one cycle ahead", true, false, 0, 0.3f, 1.7f, [&] { return Then(clip.MotionAt(0.7f), cycle); }, none},
        {"motion two cycles ahead", true, false, 0, 0.3f, 2.7f,
         [&] { return Then(Then(clip.MotionAt(0.7f), cycle), cycle); }, none},
        {"no cycle when now has as many whole cycles", true, false, 0, 2.3f, 1.7f, [&] { return clip.MotionAt(0.7f); },
         none},
        {"no cycle without loop blend", false, false, 0, 0.3f, 1.7f, [&] { return clip.MotionAt(0.7f); }, none},
        // With both offsets (0.5 in all): 0.8 now, 1.2 at the target, so one whole cycle between them.
        {"one cycle ahead through the cycle offsets", true, false, 0, 0.3f, 0.7f,
         [&] { return Then(clip.MotionAt(0.2f), cycle); }, none, 0.25f, 0.25f},
        // 1.1 now, 1.4 at the target: the offsets carry now into the same cycle.
        {"no cycle when the offsets carry now as far", true, false, 0, 0.6f, 0.9f, [&] { return clip.MotionAt(0.4f); },
         none, 0.25f, 0.25f},
        {"motion at the stop", false, false, 0, 0.3f, 1.0f, [&] { return stop; }, none},
        {"root at the stop", false, false, 1, 0.3f, 1.0f, [&] { return stopRoot; }, none},
        {"root at the stop, loop-blended", true, false, 1, 0.3f, 1.0f, [&] { return Then(stopRoot, rootDelta); },
         none},
        {"root", false, false, 1, 0.3f, 0.6f, [&] { return clip.RootAt(0.6f); }, none},
        {"right foot", false, false, 3, 0.3f, 0.6f, [&] { return Then(clip.RootAt(0.6f), clip.GoalAt(1, 0.6f)); },
         none},
        {"left hand, loop-blended", true, false, 4, 0.2f, 0.6f,
         [&] {
             // Root and goal are both blended with the target's own position in the cycle, 0.6,
             // and not with the current 0.2.
             return Then(Then(clip.RootAt(0.6f), Weighted(rootDelta, 0.6f)),
                         Then(clip.GoalAt(2, 0.6f), Weighted(c.m_DeltaPose.m_GoalArray[2].m_X, 0.6f)));
         },
         none},
        {"mirrored left foot reads the right", false, true, 2, 0.3f, 0.7f,
         [&] { return Then(clip.RootAt(0.7f), clip.GoalAt(1, 0.7f)); }, halfY},
        {"mirrored right hand reads the left", false, true, 5, 0.3f, 0.7f,
         [&] { return Then(clip.RootAt(0.7f), clip.GoalAt(2, 0.7f)); }, halfZ},
        {"mirrored motion", false, true, 0, 0.3f, 0.7f, [&] { return clip.MotionAt(0.7f); }, none},
        {"mirrored root", false, true, 1, 0.3f, 0.7f, [&] { return clip.RootAt(0.7f); }, none},
        {"an index past the targets is the last", false, false, 9, 0.3f, 0.7f,
         [&] { return Then(clip.RootAt(0.7f), clip.GoalAt(3, 0.7f)); }, none},
    };
    for (const Case& k : cases)
    {
        // The clip is shared by the cases, so the settings a case depends on are assigned in each
        // round, including those at their defaults.
        c.m_LoopBlend = k.loopBlend;
        c.m_CycleOffset = k.clipOffset;
        ClipPlaybackInput input = Input(k.time, 0.1f);
        input.targetIndex = k.index;
        input.targetTime = k.targetTime;
        input.mirror = k.mirror;
        input.cycleOffset = k.inputOffset;
        MotionOutput out;
        m_Clip.Motion(input, out);
        float v = 0.0f;
        // Finds where now lies within the cycle once both offsets are added: time 0.3 with 0.25 +
        // 0.25 gives 0.8. The motion at that point is the frame the target is seen from.
        ComputeClipTime(k.time, 0.0f, 1.0f, k.clipOffset + k.inputOffset, true, false, &v, nullptr);
        xform expected = Then(Inv(clip.MotionAt(v)), k.target());
        if (k.mirror)
        {
            // The target is mirrored after it has been brought into the current frame, and the
            // half turn follows. Changing that order would change the result.
            expected = Mirrored(expected);
            expected.q = xmath::QuatMul(expected.q, k.halfTurn);
        }
        ExpectXform(expected, out.m_TargetX, k.name, 2e-5f);
    }

    // A target time absurdly far ahead takes a few steps, not one per cycle; the turning motion keeps it finite.
    c.m_LoopBlend = true;
    c.m_CycleOffset = 0.0f;
    ClipPlaybackInput input = Input(0.3f, 0.1f);
    input.targetTime = 1e30f;
    MotionOutput out;
    m_Clip.Motion(input, out);
    EXPECT_TRUE(std::isfinite(out.m_TargetX.t.x) && std::isfinite(out.m_TargetX.q.w));
}

// The motion frame of a root and its feet (feet relative to the root) with no import setting on, written out:
// the root's position and turn about y, the height the lowest of the three with height from feet.
xform PlainFrame(const xform& root, const xform& left, const xform& right, bool heightFromFeet)
{
    // The feet are composed with the root before their heights are compared, so the root's tilt
    // counts. The root's own height takes part too, so feet above it do not raise the frame.
    float y = root.t.y;
    if (heightFromFeet)
        y = std::fmin(y, std::fmin(Then(root, left).t.y, Then(root, right).t.y));
    // Keeps y and w and normalises them. It needs a root for which these are not both zero, and
    // the roots used with it meet that.
    return X(float4(root.t.x, y, root.t.z, 0), xformtest::Normalized(float4(0, root.q.y, 0, root.q.w)));
}

// Without motion curves the target's motion frame comes from the target root and the feet at the target time.
TEST(HumanClipMotion, DerivedTargetFrameIsTheTargetRootOnTheFeetAtTheTargetTime)
{
    // The left foot reaches lowest at the stop, the right one at 0.6.
    TestClip clip(TransformCurves(kRootTBinding,
                                  X(float4(0.5f, 1, 0.2f, 0), xmath::QuatMul(Turn(0, 1, 0, 0.2f), Turn(1, 0, 0, 0.1f))),
                                  X(float4(2.5f, 1.1f, 0.4f, 0), Turn(0, 1, 0, 0.6f))) +
                  TransformCurves(kGoalBinding, X(float4(-0.1f, -0.9f, 0.1f, 0)), X(float4(-0.1f, -1.3f, 0.3f, 0))) +
                  TransformCurves(kGoalBinding + 7, X(float4(0.1f, -1.6f, 0, 0)), X(float4(0.1f, -1.0f, -0.2f, 0))));
    ClipMuscleConstant& c = clip.Constant();
    c.m_LoopTime = true;
    c.m_StartX = clip.RootAt(0.0f);
    // A delta pose that does not meet the curves at the stop, and stop feet above the root.
    c.m_DeltaPose.m_RootX = X(float4(0.3f, 0, 0.1f, 0), Turn(0, 1, 0, 0.1f));
    // These feet belong to the start and stop frames of the cycle. They differ from the feet the
    // curves give at time 1, so a case fails if one pair is used for the other.
    c.m_LeftFootStartX = X(float4(-0.1f, 0.2f, 0, 0));
    c.m_RightFootStartX = X(float4(0.1f, 0.1f, 0, 0));
    const xform stopRoot = Then(c.m_StartX, Inv(c.m_DeltaPose.m_RootX));
    // The feet now stand apart from the curves' feet at any target time.
    const xform root = clip.RootAt(0.3f), leftNow = X(float4(0, -0.3f, 0, 0)), rightNow = X(float4(0, -0.2f, 0, 0));

    struct Case
    {
        const char* name;
        SInt32 index;
        float targetTime;
        bool loopBlend, heightFromFeet;
    };
    // At 0.6 the curves put the left foot at -0.9 - 0.24 = -1.14 and the right at -1.6 + 0.36 =
    // -1.24 relative to the root, so the right one is lower. At 1 they stand at -1.3 and -1.0, and
    // the left one is lower.
    const Case cases[] = {
        {"motion", 0, 0.6f, false, false},
        {"motion on the lower foot", 0, 0.6f, false, true},
        {"motion at the stop", 0, 1.0f, false, false},
        {"motion at the stop on the curves' lower foot", 0, 1.0f, false, true},
        {"motion a cycle ahead", 0, 1.6f, true, true},
        {"root a cycle ahead", 1, 1.6f, true, true},
        {"root a cycle ahead, the root's height", 1, 1.6f, true, false},
    };
    for (const Case& k : cases)
    {
        c.m_LoopBlend = k.loopBlend;
        c.m_HeightFromFeet = k.heightFromFeet;
        ClipPlaybackInput input = Input(0.3f, 0.1f);
        input.targetIndex = k.index;
        input.targetTime = k.targetTime;
        MotionOutput out;
        clip.Motion(input, out, root, leftNow, rightNow);

        const bool atStop = k.targetTime == 1.0f;
        // The stop has to be kept at 1, because its fraction would be 0 and lead to the start of
        // the clip. A time of 1.6 gives 0.6.
        const float v = atStop ? 1.0f : k.targetTime - std::floor(k.targetTime);
        const xform targetRoot = atStop ? stopRoot : clip.RootAt(v);
        // The target frame uses the feet from the curves at the target time, even at the stop,
        // where the root itself comes from the delta pose.
        const xform targetMotion = PlainFrame(targetRoot, clip.GoalAt(0, v), clip.GoalAt(1, v), k.heightFromFeet);
        const xform now = PlainFrame(root, leftNow, rightNow, k.heightFromFeet);
        const xform start = PlainFrame(c.m_StartX, c.m_LeftFootStartX, c.m_RightFootStartX, k.heightFromFeet);
        const xform stop = PlainFrame(stopRoot, c.m_LeftFootStartX, c.m_RightFootStartX, k.heightFromFeet);
        xform carry, aimed = k.index == 0 ? targetMotion : targetRoot;
        if (k.loopBlend)
        {
            // Written as a move in the world: carry composed with the target motion equals the
            // target motion followed by one cycle. In this form the same move can be applied to
            // the root as well.
            carry = Then(Then(targetMotion, Then(Inv(start), stop)), Inv(targetMotion));
            const xform rootDelta = Then(Inv(Then(Inv(stop), stopRoot)), Then(Inv(start), c.m_StartX));
            if (k.index == 1)
                aimed = Then(targetRoot, Weighted(rootDelta, v));
        }
        ExpectXform(now, out.m_MotionX, std::string(k.name) + ": now");
        ExpectXform(Then(Then(Inv(now), carry), aimed), out.m_TargetX, k.name, 2e-5f);
    }
}

// ---- the whole clip ----

TEST(HumanClipEvaluation, PoseIsSeenFromTheMotionFrame)
{
    // The motion turns from the identity to half a turn about y while moving 2 along x: at 0.5 it stands at
    // (1, 0, 0) turned a quarter.
    const xform root = X(float4(0.5f, 1, 0.2f, 0), Turn(1, 0, 0, 0.3f));
    const xform foot = X(float4(0.1f, -0.9f, 0, 0), Turn(0, 0, 1, 0.2f));
    // Halfway between (0, 0, 0, 1) and (0, 1, 0, 0) the rotation curves give (0, 0.5, 0, 0.5),
    // which is a quarter turn once normalised.
    TestClip clip(TransformCurves(kMotionTBinding, xform(), X(float4(2, 0, 0, 0), float4(0, 1, 0, 0))) +
                  TransformCurves(kRootTBinding, root, root) + TransformCurves(kGoalBinding, foot, foot));
    MotionOutput out;
    HumanPose pose = FilledPose();
    clip.Evaluate(Input(0.5f, 0.25f), out, pose);
    const float4 quarterBack = Turn(0, 1, 0, -90 * kDegree);
    // Taking out the motion at (1, 0, 0) leaves (-0.5, 1, 0.2), and turning that back by 90
    // degrees about y gives (-0.2, 1, -0.5).
    ExpectNear(float4(-0.2f, 1, -0.5f, 0), pose.m_RootX.t, "root moved back by the motion and turned back");
    ExpectNear(xmath::QuatMul(quarterBack, root.q), pose.m_RootX.q, "root rotation");
    // Goals in the evaluated pose are relative to the motion frame and not to the root, so the
    // foot curve is composed onto the root as seen from that frame.
    const xform seen = Then(X(float4(-0.2f, 1, -0.5f, 0), xmath::QuatMul(quarterBack, root.q)), foot);
    ExpectNear(seen.t, pose.m_GoalArray[0].m_X.t, "left foot goal");
    ExpectNear(seen.q, pose.m_GoalArray[0].m_X.q, "left foot goal");
    ExpectUnwrittenFieldsKept(pose, "evaluated");
}

TEST(HumanClipEvaluation, WithoutMotionCurvesTheRootKeepsOnlyItsTilt)
{
    // Turn outside, tilt inside. The derived frame takes up the position and the turn of 0.7, so
    // the pose is left with the tilt at the origin.
    const xform root = X(float4(0.8f, 1.1f, -0.3f, 0), xmath::QuatMul(Turn(0, 1, 0, 0.7f), Turn(1, 0, 0, 0.3f)));
    TestClip clip(TransformCurves(kRootTBinding, root, root));
    clip.Constant().m_KeepOriginalPositionY = true; // as clips come: the height from the start's (0 here)
    MotionOutput out;
    HumanPose pose;
    clip.Evaluate(Input(0.5f, 0.25f), out, pose);
    ExpectXform(X(float4(0, 0, 0, 0), Turn(1, 0, 0, 0.3f)), pose.m_RootX, "the tilt only");
}

TEST(HumanClipEvaluation, LoopBlendMovesThePoseTowardTheStartByThePlayedShare)
{
    struct Case
    {
        float time, muscle, finger;
    };
    // Muscle 0 samples 0.42 with a delta of 0.5; left finger 3 samples 0.1 with a delta of -0.2.
    const Case cases[] = {{0.3f, 0.57f, 0.04f}, {0.0f, 0.42f, 0.1f}, {1.3f, 0.57f, 0.04f}};
    for (const Case& k : cases)
    {
        TestClip clip(std::vector<Curve>{{kMuscleBinding, 0.42f, 0.42f}, {kLeftFingerBinding + 3, 0.1f, 0.1f}});
        ClipMuscleConstant& c = clip.Constant();
        c.m_LoopTime = c.m_LoopBlend = true;
        c.m_DeltaPose.m_DoFArray[0] = 0.5f;
        c.m_DeltaPose.m_LeftHandPose.m_DoFArray[3] = -0.2f;
        MotionOutput out;
        HumanPose pose;
        clip.Evaluate(Input(k.time, 0.0f), out, pose);
        EXPECT_NEAR(pose.m_DoFArray[0], k.muscle, 1e-6f) << k.time;
        EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[3], k.finger, 1e-6f) << k.time;
        c.m_LoopBlend = false;
        clip.Evaluate(Input(k.time, 0.0f), out, pose);
        EXPECT_NEAR(pose.m_DoFArray[0], 0.42f, 1e-6f) << k.time << " without loop blend";
    }
}

TEST(HumanClipEvaluation, LoopBlendCarriesTheRootByTheRootDelta)
{
    // Motion curves fixed at the identity keep the motion frame still. A frame derived from the
    // root could take up part of the root's movement itself.
    TestClip clip(TransformCurves(kMotionTBinding, xform(), xform()));
    ClipMuscleConstant& c = clip.Constant();
    c.m_LoopTime = c.m_LoopBlend = true;
    c.m_DeltaPose.m_RootX = X(float4(0.3f, 0, 0, 0));
    MotionOutput out;
    HumanPose pose;
    clip.Evaluate(Input(0.25f, 0.1f), out, pose);
    // The root has no curves and reads as the identity, so the result is the weighted delta
    // itself: 0.3 × 0.25 = 0.075 along x.
    ExpectXform(X(float4(0.075f, 0, 0, 0)), pose.m_RootX, "a quarter of the delta");
}

TEST(HumanClipEvaluation, LoopBlendCarriesTheGoalsByTheirDeltas)
{
    // Identity motion frames, start and root: the goals are seen from the identity.
    const xform left = X(float4(0.1f, -0.9f, 0.2f, 0), Turn(1, 0, 0, 0.3f));
    const xform right = X(float4(-0.1f, -0.8f, 0, 0), Turn(0, 0, 1, 0.2f));
    TestClip clip(TransformCurves(kMotionTBinding, xform(), xform()) + TransformCurves(kGoalBinding, left, left) +
                  TransformCurves(kGoalBinding + 7, right, right));
    ClipMuscleConstant& c = clip.Constant();
    c.m_LoopTime = c.m_LoopBlend = true;
    const xform leftDelta = X(float4(0.2f, 0.1f, 0, 0), Turn(0, 1, 0, 0.8f));
    const xform rightDelta = X(float4(0, 0, -0.3f, 0), Turn(1, 0, 0, -0.5f));
    c.m_DeltaPose.m_GoalArray[0].m_X = leftDelta;
    c.m_DeltaPose.m_GoalArray[1].m_X = rightDelta;
    // The weighted delta is composed on the right, in the foot's own frame, so its movement
    // follows the foot's rotation. The root delta is the identity here and adds nothing.
    const xform blendedLeft = Then(left, Weighted(leftDelta, 0.3f));
    const xform blendedRight = Then(right, Weighted(rightDelta, 0.3f));
    for (bool mirror : {false, true})
    {
        ClipPlaybackInput input = Input(0.3f, 0.1f);
        input.mirror = mirror;
        MotionOutput out;
        HumanPose pose;
        clip.Evaluate(input, out, pose);
        xform expectedLeft = blendedLeft, expectedRight = blendedRight;
        if (mirror)
        {
            // Blending comes before mirroring: each foot is blended with the delta of its own
            // side, and the results then change sides.
            expectedLeft = Mirrored(blendedRight);
            expectedRight = Mirrored(blendedLeft);
            expectedLeft.q = xmath::QuatMul(expectedLeft.q, float4(0, 1, 0, 0));
            expectedRight.q = xmath::QuatMul(expectedRight.q, float4(0, 1, 0, 0));
        }
        const std::string what = mirror ? "mirrored " : "";
        ExpectNear(expectedLeft.t, pose.m_GoalArray[0].m_X.t, (what + "left foot").c_str());
        ExpectNear(expectedLeft.q, pose.m_GoalArray[0].m_X.q, (what + "left foot").c_str());
        ExpectNear(expectedRight.t, pose.m_GoalArray[1].m_X.t, (what + "right foot").c_str());
        ExpectNear(expectedRight.q, pose.m_GoalArray[1].m_X.q, (what + "right foot").c_str());
        ExpectXform(xform(), pose.m_RootX, what + "root");
    }
}

TEST(HumanClipEvaluation, MirrorIsThePoseMirroredAndLeavesTheMotionFrame)
{
    // The clip has motion, root, one foot, one hand, muscles and a finger, and the two sides
    // differ, so a swap that was left out would show.
    TestClip clip(MovingTurningMotion() +
                  TransformCurves(kRootTBinding, X(float4(0.5f, 1, 0.2f, 0), Turn(1, 0, 0, 0.1f)),
                                  X(float4(2.5f, 1.1f, 0.4f, 0), Turn(0, 1, 0, 0.6f))) +
                  TransformCurves(kGoalBinding, X(float4(-0.1f, -0.9f, 0.1f, 0)), X(float4(-0.1f, -0.8f, 0.3f, 0))) +
                  TransformCurves(kGoalBinding + 21, X(float4(0.6f, 0.3f, 0, 0)), X(float4(0.5f, 0.4f, -0.1f, 0))) +
                  std::vector<Curve>{{kMuscleBinding + 1, 0.2f, 0.6f},
                                     {kMuscleBinding + 20, 0.3f, -0.3f},
                                     {kLeftFingerBinding, 0.5f, 0.1f}});
    clip.Constant().m_LoopTime = true;
    // Separate outputs, because an evaluation stores its previous root and feet in the output it
    // is given.
    MotionOutput plainOut, mirroredOut;
    HumanPose plain = FilledPose(), mirrored = FilledPose();
    ClipPlaybackInput input = Input(0.6f, 0.3f);
    clip.Evaluate(input, plainOut, plain);
    input.mirror = true;
    clip.Evaluate(input, mirroredOut, mirrored);

    // Mirrors the plain pose in place once both evaluations are done. The clip's own mirroring
    // must agree with this separate operation on root, goals, muscles and fingers.
    HumanPoseMirror(plain);
    ExpectXform(plain.m_RootX, mirrored.m_RootX, "root");
    for (UInt32 g = 0; g < kGoalCount; ++g)
        ExpectXform(plain.m_GoalArray[g].m_X, mirrored.m_GoalArray[g].m_X, "goal " + std::to_string(g));
    for (UInt32 m = 0; m < kMuscleCount; ++m)
        EXPECT_FLOAT_EQ(plain.m_DoFArray[m], mirrored.m_DoFArray[m]) << "muscle " << m;
    for (UInt32 j = 0; j < HandPose::kDoFCount; ++j)
    {
        EXPECT_FLOAT_EQ(plain.m_LeftHandPose.m_DoFArray[j], mirrored.m_LeftHandPose.m_DoFArray[j]) << j;
        EXPECT_FLOAT_EQ(plain.m_RightHandPose.m_DoFArray[j], mirrored.m_RightHandPose.m_DoFArray[j]) << j;
    }
    ExpectXform(plainOut.m_MotionX, mirroredOut.m_MotionX, "the motion frame is the same");
    // Mirroring reaches the movement but not the frame it is measured in, so the frame can be
    // compared between mirrored and plain play.
    ExpectXform(Mirrored(plainOut.m_DX), mirroredOut.m_DX, "the delta is mirrored");
}

} // namespace humancliptest

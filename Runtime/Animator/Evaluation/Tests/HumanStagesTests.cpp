/*
 * Checks the humanoid evaluation stages, either against hand-worked numbers or against the same
 * pose functions run on copies. The stages hand data on through shared records: human poses sit in
 * the output record, RetargetStage turns them into workspace pose A, StabilizeFoot limits the foot
 * goals of the second pose, IKStage bends pose A and keeps the feet in the memory for the next
 * frame, and HumanToAvatarSkeleton writes pose A onto the avatar's nodes. StageRig builds these
 * records anew for each case, while the fixture's human and avatar are shared by the cases of a
 * test.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Runtime/Animator/Evaluation/AvatarStages.h"
#include "Runtime/Animator/Evaluation/ControllerRuntime.h"
#include "Runtime/Animator/Evaluation/HumanIK.h"
#include "Runtime/Animator/Evaluation/HumanPoseOps.h"
#include "Runtime/Animator/Evaluation/HumanSkeleton.h"
#include "Runtime/Animator/Evaluation/SkeletonPoseOps.h"
#include "Runtime/Animator/Evaluation/Tests/EvaluationTestSupport.h"
#include "Runtime/Animator/Evaluation/Tests/HumanFixture.h"
#include "Runtime/Animator/Evaluation/Tests/XformTestSupport.h"
#include "Runtime/Animator/Evaluation/XformMath.h"

namespace humanstagestest
{
using namespace humantest;
using evaltest::CountingAllocator;
using xformtest::ExpectNear;

// A quarter turn in radians.
constexpr float kQuarter = 1.5707964f;

// The stage records of one humanoid avatar, and a controller of a given layer count.
struct StageRig
{
    // Keeps a reference to the avatar, so the avatar must outlive the rig. The layers are created
    // before the controller because their pointer array is an argument of its creation.
    explicit StageRig(const AvatarConstant& a, UInt32 layerCount = 1) : avatar(a)
    {
        workspace = CreateAvatarWorkspace(avatar, allocator);
        output = CreateAvatarOutput(avatar, true, allocator);
        for (UInt32 i = 0; i < layerCount; ++i)
            layers.push_back(CreateLayerConstant(0, 0, allocator));
        controller = CreateControllerConstant(layerCount, layers.data(), 0, nullptr, nullptr, nullptr, allocator);
        EXPECT_TRUE(workspace != nullptr && output != nullptr && controller != nullptr);
    }
    // Returns every record to the allocator that made it and then expects no live blocks, so each
    // case is also a leak check. A test that swaps a pointer or count inside a record has to
    // restore it before the rig goes out of scope.
    ~StageRig()
    {
        DestroyControllerConstant(controller, allocator);
        for (LayerConstant* layer : layers)
            DestroyLayerConstant(layer, allocator);
        DestroyAvatarOutput(output, allocator);
        DestroyAvatarWorkspace(workspace, allocator);
        EXPECT_EQ(0u, allocator.Live());
    }
    StageRig(const StageRig&) = delete;
    StageRig& operator=(const StageRig&) = delete;

    // First is the base output pose and Second the other output pose. The foot, retarget and IK
    // tests read their results from Second, because the stages change it in place.
    HumanPose& First() { return *output->m_HumanPoseBaseOutput; }
    HumanPose& Second() { return *output->m_HumanPoseOutput; }
    SkeletonPose& A() { return *workspace->m_BodySkeletonPoseA; }
    SkeletonPose& B() { return *workspace->m_BodySkeletonPoseB; }

    const AvatarConstant& avatar;
    // Declared ahead of the record pointers and owned by the rig, so it is still alive while the
    // destructor body frees the records.
    CountingAllocator allocator;
    AvatarInput input;
    AvatarMemory memory;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    std::vector<LayerConstant*> layers;
    ControllerConstant* controller = nullptr;
};

// Compares two rotations by the angle between them, with a tolerance of a thousandth of a radian,
// rather than component by component.
void ExpectSameRotation(const float4& expected, const float4& actual, const char* what)
{
    EXPECT_LT(RotationAngleBetween(expected, actual), 1e-3f) << what;
}

// ---- foot stabilisation ----

TEST(HumanStages, StabilizeFootHoldsAFootToTheSpeedItMoves)
{
    HumanFixture fixture;
    // With the goal 0.2 away and a step of 0.1 s, the foot's measured speed is 2 per second at
    // unit scale. The allowed speed is the clip's foot speed plus the avatar frame's own speed,
    // and the goal keeps the fraction allowed / measured of its displacement. For a foot speed of
    // 0.5 that is 0.2 * 0.5 / 2 = 0.05. A speed of 1.2 is doubled to 2.4, which exceeds 2, so the
    // goal is left at 0.2.
    struct Case
    {
        const char* what;
        bool left;
        bool firstEval;
        bool stabilize;
        float dt;
        float footSpeed;       // the stabilised foot's, in clip units; the other foot moves at 5
        float avatarMove;      // the evaluated avatar frame ahead of m_AvatarX, along x (world units)
        float humanScale;      // the human's m_Scale
        float avatarScale;     // m_AvatarX's scale
        float expectedX;       // the previous foot at 0, the new goal at 0.2 (world units)
    };
    const Case cases[] = {
        {"first evaluation: only the weights", true, true, true, 0.1f, 0.0f, 0.0f, 1.0f, 1.0f, 0.2f},
        {"a foot slower than 0.1 is held", true, false, true, 0.1f, 0.09f, 0.0f, 1.0f, 1.0f, 0.0f},
        {"the allowed speed scales the displacement", true, false, true, 0.1f, 0.5f, 0.0f, 1.0f, 1.0f,
         0.2f * 0.5f / 2.0f},
        {"the avatar frame's own speed counts", true, false, true, 0.1f, 0.05f, 0.01f, 1.0f, 1.0f, 0.2f * 0.15f / 2.0f},
        {"a fast foot may move twice its speed", true, false, true, 0.1f, 1.2f, 0.0f, 1.0f, 1.0f, 0.2f},
        {"just below doubling", true, false, true, 0.1f, 0.9f, 0.0f, 1.0f, 1.0f, 0.2f * 0.9f / 2.0f},
        {"without the flag the foot moves freely", true, false, false, 0.1f, 0.0f, 0.0f, 1.0f, 1.0f, 0.2f},
        {"no time passed: nothing to measure", true, false, true, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.2f},
        {"the right foot reads its own speed", false, false, true, 0.1f, 0.5f, 0.0f, 1.0f, 1.0f, 0.2f * 0.5f / 2.0f},
        // The goal moved 0.2 world units, 0.1 of the clip's: 1 per second against 0.5.
        {"a big human's distance in its clip units", true, false, true, 0.1f, 0.5f, 0.0f, 2.0f, 1.0f, 0.2f * 0.5f},
        {"the avatar frame's scale as well", true, false, true, 0.1f, 0.5f, 0.0f, 0.5f, 4.0f, 0.2f * 0.5f},
        // 4 per second in clip units; allowed 0.05 plus the frame's 0.01 / 0.5 / 0.1 = 0.2.
        {"a small human's avatar frame in its units", true, false, true, 0.1f, 0.05f, 0.01f, 0.5f, 1.0f,
         0.2f * 0.25f / 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The human belongs to the fixture and is shared by all cases, so each case has to set its
        // scale; otherwise the previous case's value would carry over.
        fixture.human->m_Scale = c.humanScale;
        StageRig rig(*fixture.avatar);
        rig.input.m_StabilizeFeet = c.stabilize;
        rig.input.m_DeltaTime = c.dt;
        rig.memory.m_FirstEval = c.firstEval;
        rig.memory.m_AvatarX.s = float4(c.avatarScale, c.avatarScale, c.avatarScale, 1);
        // The other foot gets 5, which is fast enough to let the goal through unchanged. A limited
        // case that read the wrong foot's speed would therefore end at 0.2 instead of its expected
        // value.
        rig.workspace->m_LeftFootSpeedT = c.left ? c.footSpeed : 5.0f;
        rig.workspace->m_RightFootSpeedT = c.left ? 5.0f : c.footSpeed;
        // The memory's avatar frame stays at the origin, so this offset is the whole motion of the
        // frame during the step: 0.01 over 0.1 s adds 0.1 per second to the allowed speed.
        rig.workspace->m_AvatarX.t = float4(c.avatarMove, 0, 0, 0);
        HumanGoal& goal = rig.Second().m_GoalArray[c.left ? 0 : 1];
        goal.m_X.t = float4(0.2f, 0, 0, 0);
        StabilizeFoot(c.left, *fixture.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
        // Both weights are expected to be 1 in every case, including those where the position is
        // not limited at all.
        EXPECT_EQ(1.0f, goal.m_WeightT);
        EXPECT_EQ(1.0f, goal.m_WeightR);
        ExpectNear(float4(c.expectedX, 0, 0, 0), goal.m_X.t, "position", 1e-5f);
        // The other goal is not touched.
        EXPECT_EQ(0.0f, rig.Second().m_GoalArray[c.left ? 1 : 0].m_WeightT);
    }
}

// Frame after frame through the stabilisation and the IK stage that keeps the
// feet: the kept foot carries its spacing, which must not be added again.
TEST(HumanStages, StabilizedFeetKeepTheirPlaceOverFramesWithTheirSpacing)
{
    HumanFixture fixture;
    // Spacing is in clip units and is multiplied by the human's scale, so each foot is pushed out
    // by 0.05 * 2 = 0.1 world units.
    fixture.human->m_FeetSpacing = 0.05f;
    fixture.human->m_Scale = 2.0f;
    const float dt = 0.1f;
    struct Case
    {
        const char* what;
        float speed;     // the feet's clip speed along z (world speed twice as much)
        float4 rotation; // of both foot goals
    };
    const Case cases[] = {
        {"held feet stay put", 0.0f, float4(0, 0, 0, 1)},
        {"held feet turned about y stay put", 0.0f, Turn(0, 1, 0, 0.6f)},
        {"feet moving at their speed keep up", 0.5f, Turn(0, 1, 0, 0.6f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StageRig rig(*fixture.avatar);
        // IKStage works on pose A, and the stabilised goals reach it with weights of 1, so the
        // pose must be a real skeleton pose before the first frame.
        CopySkeletonPose(*fixture.referencePose, rig.A());
        rig.input.m_StabilizeFeet = true;
        rig.input.m_DeltaTime = dt;
        rig.workspace->m_LeftFootSpeedT = rig.workspace->m_RightFootSpeedT = c.speed;
        // The turn is about y, so the side stays horizontal and keeps its full length of 0.1. The
        // left foot is moved against it and the right foot along it.
        const float4 side = xmath::Rotate(c.rotation, float4(0.1f, 0, 0, 0)); // spacing 0.05 × scale 2
        for (int frame = 0; frame < 5; ++frame)
        {
            SCOPED_TRACE(frame);
            // The clip's feet, as the retarget leaves them (world units).
            const float z = 2.0f * c.speed * dt * float(frame);
            const float4 feet[2] = {float4(-0.1f, 0.05f, z, 0), float4(0.1f, 0.05f, z, 0)};
            for (UInt32 g = 0; g < 2; ++g)
            {
                rig.Second().m_GoalArray[g].m_X.t = feet[g];
                rig.Second().m_GoalArray[g].m_X.q = c.rotation;
            }
            StabilizeFoot(true, *fixture.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
            StabilizeFoot(false, *fixture.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
            // Stores the spaced feet in the memory, where the next frame's StabilizeFoot finds
            // them as the previous feet. If the spacing were counted twice, the held feet would
            // drift away from the expected place over the five frames.
            IKStage(*fixture.avatar, rig.input, *rig.output, rig.memory, *rig.workspace, rig.controller);
            ExpectNear(xmath::Sub(feet[0], side), rig.memory.m_LeftFootX.t, "left foot", 1e-5f);
            ExpectNear(xmath::Add(feet[1], side), rig.memory.m_RightFootX.t, "right foot", 1e-5f);
            // Cleared only after a full pass, because the memory holds no foot from an earlier
            // frame until IKStage has stored one.
            rig.memory.m_FirstEval = false;
        }
    }
}

TEST(HumanStages, StabilizeFootLimitsTheTurnToTheAngularSpeed)
{
    HumanFixture fixture;
    // The step lasts one second, so the goal's angle is also its measured speed. Speeds below 10
    // degrees (about 0.175 radians) a second hold the foot, and those above 100 degrees (about
    // 1.745) are doubled. In the last case 1.0 + 0.8 = 1.8 passes that mark and becomes 3.6, more
    // than the 3.0 asked for, so the goal is reached in full.
    struct Case
    {
        const char* what;
        float footSpeed;   // radians per second
        float avatarTurn;  // the evaluated avatar frame turned ahead of m_AvatarX about y
        float goalTurn;    // the new goal's angle from the previous foot
        float expected;    // and where the goal ends
    };
    const Case cases[] = {
        {"the allowed speed scales the turn", 0.5f, 0.0f, kQuarter, 0.5f},
        {"slower than 10 degrees a second is held", 0.17f, 0.0f, kQuarter, 0.0f},
        {"below 100 degrees a second, not doubled", 1.0f, 0.0f, kQuarter, 1.0f},
        // 1.8 undoubled would stop it short.
        {"with the avatar frame's turn above 100 degrees, doubled", 1.0f, 0.8f, 3.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StageRig rig(*fixture.avatar);
        rig.input.m_StabilizeFeet = true;
        rig.input.m_DeltaTime = 1.0f;
        rig.memory.m_FirstEval = false;
        rig.workspace->m_LeftFootSpeedQ = c.footSpeed;
        rig.workspace->m_AvatarX.q = Turn(0, 1, 0, c.avatarTurn);
        HumanGoal& goal = rig.Second().m_GoalArray[0];
        goal.m_X.q = Turn(0, 1, 0, c.goalTurn);
        StabilizeFoot(true, *fixture.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
        ExpectSameRotation(Turn(0, 1, 0, c.expected), goal.m_X.q, "about y from the previous foot");
        // The position was never moved from the previous foot, so limiting the turn must not shift
        // it.
        ExpectNear(float4(0, 0, 0, 0), goal.m_X.t, "not moved");
    }
}

TEST(HumanStages, FeetSpacingMovesTheFeetApartAlongTheirHorizontalSide)
{
    HumanFixture fixture;
    fixture.human->m_FeetSpacing = 0.05f;
    fixture.human->m_Scale = 2.0f;
    // The push is 0.05 * 2 = 0.1 along the foot's own x axis, negative for the left foot. A
    // quarter turn about y takes x to -z, so the left foot goes to +z. A roll of 60 degrees leaves
    // 0.1 * cos(60°) = 0.05 horizontally, and the height it would gain is dropped.
    struct Case
    {
        const char* what;
        bool left;
        float4 rotation;
        float4 expected;
    };
    const Case cases[] = {
        {"left foot toward -x", true, float4(0, 0, 0, 1), float4(-0.1f, 0, 0, 0)},
        {"right foot toward +x", false, float4(0, 0, 0, 1), float4(0.1f, 0, 0, 0)},
        {"turned a quarter about y, along z", true, Turn(0, 1, 0, kQuarter), float4(0, 0, 0.1f, 0)},
        // The side's vertical part is dropped, not the rest rescaled.
        {"rolled 60 degrees, half of it", false, Turn(0, 0, 1, 1.0471976f), float4(0.05f, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StageRig rig(*fixture.avatar);
        HumanGoal& goal = rig.Second().m_GoalArray[c.left ? 0 : 1];
        goal.m_X.q = c.rotation;
        // Also on the first evaluation.
        StabilizeFoot(c.left, *fixture.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
        ExpectNear(c.expected, goal.m_X.t, "position");
    }
}

// ---- retarget ----

TEST(HumanStages, RetargetTakesTheSecondPoseFromTheLayersOrTheCopyFlag)
{
    HumanFixture fixture;
    // Varies root height, root turn, two muscles and a foot goal together, so that the first and
    // second pose differ in every part the conversion could take from the wrong one.
    const auto makePose = [](float rootY, float spine, float footZ) {
        HumanPose pose;
        pose.m_RootX.t = float4(0, rootY, 0.1f, 0);
        pose.m_RootX.q = Turn(0, 1, 0, spine);
        pose.m_DoFArray[0] = spine;
        pose.m_DoFArray[20] = -spine;
        pose.m_GoalArray[0].m_X.t = float4(-0.1f, -0.9f, footZ, 0);
        return pose;
    };
    const HumanPose first = makePose(0.9f, 0.2f, 0.0f), second = makePose(0.95f, -0.3f, 0.25f);
    struct Case
    {
        const char* what;
        UInt32 layers;
        bool copyFlag;
        bool ikOnFeet;
    };
    const Case cases[] = {
        {"one layer: the first pose alone", 1, false, false},
        {"two layers: the second pose's goals and muscles", 2, false, false},
        {"the copy flag: the second pose alone", 2, true, false},
        {"IK on the feet raises the foot goal weights", 1, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StageRig rig(*fixture.avatar, c.layers);
        rig.memory.m_AvatarX.t = float4(1, 0, 2, 0);
        rig.memory.m_AvatarX.q = Turn(0, 1, 0, 0.4f);
        // Assigned as copies because the stage writes to the output poses; first and second stay
        // intact for the comparison below.
        rig.First() = first;
        rig.Second() = second;
        rig.workspace->m_IKOnFeet = c.ikOnFeet ? 1 : 0;
        rig.input.m_CopySecondHumanPose = c.copyFlag;
        RetargetStage(*fixture.avatar, rig.input, *rig.output, rig.memory, *rig.workspace, rig.controller);

        // The same conversion on copies, with the arguments the case calls for.
        HumanPose work, extra = second;
        SkeletonPose* local = fixture.NewPose();
        SkeletonPose* global = fixture.NewPose();
        // Mirrors the choice the stage has to make. With the copy flag the second pose is the base
        // and nothing is laid over it, even though there are two layers; otherwise the first pose
        // is the base, and the second is passed along only when there are at least two layers.
        const HumanPose& base = c.copyFlag ? second : first;
        HumanPoseToSkeletonPose(*fixture.human, base, c.layers >= 2 && !c.copyFlag ? &extra : nullptr,
                                rig.memory.m_AvatarX, work, *local, *global);
        for (UInt32 i = 0; i < kHumanNodeCount; ++i)
        {
            ExpectNear(local->m_X[i].t, rig.A().m_X[i].t, "local position");
            ExpectNear(local->m_X[i].q, rig.A().m_X[i].q, "local rotation");
        }
        // The second output pose became the work pose: root and goals in the avatar's frame.
        ExpectNear(work.m_RootX.t, rig.Second().m_RootX.t, "root");
        for (UInt32 g = 0; g < 4; ++g)
            ExpectNear(work.m_GoalArray[g].m_X.t, rig.Second().m_GoalArray[g].m_X.t, "goal");
        EXPECT_EQ(work.m_DoFArray[0], rig.Second().m_DoFArray[0]);
        if (c.copyFlag)
        {
            // The copy flag also replaces the first output pose, so its muscle 0 now reads -0.3
            // instead of 0.2.
            EXPECT_EQ(second.m_DoFArray[0], rig.First().m_DoFArray[0]);
        }
        // Goals 0 and 1 are the feet. Goal 2 is checked to show that the flag raises no weight
        // beyond them.
        const float footWeight = c.ikOnFeet ? 1.0f : 0.0f;
        EXPECT_EQ(footWeight, rig.Second().m_GoalArray[0].m_WeightT);
        EXPECT_EQ(footWeight, rig.Second().m_GoalArray[1].m_WeightR);
        EXPECT_EQ(0.0f, rig.Second().m_GoalArray[2].m_WeightT);
    }
}

// ---- IK ----

TEST(HumanStages, IKStageSolvesOnlyForWeightsAboveZeroAndAlwaysKeepsTheFeet)
{
    HumanFixture fixture;
    struct Case
    {
        const char* what;
        float4 lookAt;
        float goalT, goalR; // of goal 3, the right hand
        bool solves;
        bool moves; // the solve turns some bone (the fixture has no eyes)
    };
    const Case cases[] = {
        {"zero weights skip the solve", float4(0, 0, 0, 0), 0.0f, 0.0f, false, false},
        {"negative weights count as none", float4(-1, -1, -1, -1), -0.5f, -0.5f, false, false},
        {"an eyes weight alone", float4(0, 0, 0, 0.5f), 0.0f, 0.0f, true, false},
        {"a head weight alone", float4(0, 0, 0.5f, 0), 0.0f, 0.0f, true, true},
        {"a hand's rotation weight alone", float4(0, 0, 0, 0), 0.0f, 0.3f, true, true},
        {"a hand's position weight alone", float4(0, 0, 0, 0), 0.6f, 0.0f, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StageRig rig(*fixture.avatar);
        CopySkeletonPose(*fixture.referencePose, rig.A());
        HumanPose& pose = rig.Second();
        pose.m_RootX.t = float4(0.5f, 1, 0, 0);
        pose.m_RootX.q = Turn(0, 1, 0, 0.3f);
        pose.m_LookAtWeight = c.lookAt;
        pose.m_LookAtPosition = float4(1.5f, 1.8f, 1.0f, 0);
        pose.m_GoalArray[0].m_X.t = float4(-0.1f, 0.05f, 0.2f, 0);
        pose.m_GoalArray[1].m_X.t = float4(0.1f, 0.05f, -0.2f, 0);
        // In the negative case this puts a second negative weight on a foot, so a test for weights
        // that are merely different from zero would wrongly start the solve.
        pose.m_GoalArray[1].m_WeightT = c.goalT < 0.0f ? c.goalT : 0.0f;
        pose.m_GoalArray[3].m_X.t = float4(0.9f, 1.2f, 0.4f, 0);
        pose.m_GoalArray[3].m_X.q = Turn(0, 0, 1, 0.8f);
        pose.m_GoalArray[3].m_WeightT = c.goalT;
        pose.m_GoalArray[3].m_WeightR = c.goalR;
        // Copied before the stage runs, because the stage clears the weights that the expected
        // solve below still needs.
        const HumanPose given = pose;
        const float4 untouched(9, 9, 9, 0);
        // A marker in global pose B. It survives only if the stage never builds the global pose,
        // which is how a skipped solve is told from one that turned nothing, as with the eyes
        // weight.
        rig.B().m_X[kHips].t = untouched;
        IKStage(*fixture.avatar, rig.input, *rig.output, rig.memory, *rig.workspace, rig.controller);

        // The same pass on copies: the reference pose under the pose's root, solved when weighted.
        SkeletonPose* local = fixture.NewPose();
        SkeletonPose* global = fixture.NewPose();
        SkeletonPose* scratch = fixture.NewPose();
        CopySkeletonPose(*fixture.referencePose, *local);
        // The stage is expected to take the root from the human pose whether or not it solves, so
        // the copy gets it before the weights matter.
        local->m_X[0] = given.m_RootX;
        SkeletonPoseComputeGlobal(*fixture.skeleton, *local, *global);
        // Read before HumanIK is given the global copy, so this is the hips' place from the plain
        // forward pass.
        const float4 hips = c.solves ? global->m_X[kHips].t : untouched;
        if (c.solves)
            HumanIK(*fixture.human, given, *local, *global, *scratch);
        bool moved = false;
        for (UInt32 i = 0; i < kHumanNodeCount; ++i)
        {
            ExpectNear(local->m_X[i].t, rig.A().m_X[i].t, "local position");
            ExpectSameRotation(local->m_X[i].q, rig.A().m_X[i].q, "local rotation");
            // The root is left out because it takes the pose's own turn of 0.3, which would count
            // as movement even when nothing was solved.
            if (i > 0)
                moved = moved || RotationAngleBetween(fixture.referencePose->m_X[i].q, rig.A().m_X[i].q) > 1e-3f;
        }
        EXPECT_EQ(c.moves, moved) << "a bone turned by the solve";
        ExpectNear(hips, rig.B().m_X[kHips].t, "the global pose is made only to solve");
        // Expected in every case, including those that skip the solve.
        ExpectNear(pose.m_GoalArray[0].m_X.t, rig.memory.m_LeftFootX.t, "left foot kept");
        ExpectNear(pose.m_GoalArray[1].m_X.t, rig.memory.m_RightFootX.t, "right foot kept");
        // All weights end at zero, the negative ones too, so none of them carries over into
        // another pass.
        EXPECT_EQ(float4(0, 0, 0, 0), pose.m_LookAtWeight);
        for (const HumanGoal& goal : pose.m_GoalArray)
            EXPECT_TRUE(goal.m_WeightT == 0.0f && goal.m_WeightR == 0.0f);
    }
}

// ---- the human skeleton into the avatar's ----

// The fixture's avatar with one more node above the human root: avatar node 0
// is its own root, node 1 the human root (5 ahead, turned), the rest follow.
struct RerootedAvatar
{
    // Each fixture bone i becomes avatar node i + 1, and its parent index shifts by one as well,
    // so the human root's parent of -1 becomes the new node 0. Skeleton and pose come from the
    // fixture's allocator, which is why the destructor releases only the avatar and the fixture
    // must outlive this object.
    explicit RerootedAvatar(HumanFixture& fixture)
    {
        const std::vector<FixtureBone>& bones = FixtureBones();
        std::vector<SInt32> parents = {-1};
        std::vector<UInt32> ids = {0xA0A0u};
        for (UInt32 i = 0; i < kAvatarNodeCount; ++i)
        {
            parents.push_back(bones[i].parent + 1);
            ids.push_back(FixturePathHash(i));
        }
        skeleton = blobtest::MakeSkeleton(fixture.allocator, parents, ids);
        pose = blobtest::MakePose(fixture.allocator, ids.size());
        pose->m_X[0] = xform();
        pose->m_X[1] = xform();
        pose->m_X[1].t = float4(0, 0, 5, 0);
        pose->m_X[1].q = Turn(0, 1, 0, 1.0f);
        for (UInt32 i = 1; i < kAvatarNodeCount; ++i)
        {
            pose->m_X[i + 1] = xform();
            pose->m_X[i + 1].t = bones[i].position;
        }
        avatar = CreateAvatarConstant(skeleton, pose, pose, fixture.human, nullptr, -1, xform(), allocator);
    }
    ~RerootedAvatar() { DestroyAvatarConstant(avatar, allocator); }
    RerootedAvatar(const RerootedAvatar&) = delete;
    RerootedAvatar& operator=(const RerootedAvatar&) = delete;

    CountingAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
    AvatarConstant* avatar = nullptr;
};

TEST(HumanStages, HumanBonesLandOnTheirAvatarNodesWhereTheHumanPosePutsThem)
{
    HumanFixture fixture;
    RerootedAvatar rerooted(fixture);
    ASSERT_NE(nullptr, rerooted.avatar);
    // Makes sure the human root really maps to node 1; without that offset the loop would run the
    // same layout twice.
    ASSERT_EQ(1, rerooted.avatar->m_HumanSkeletonIndexArray[0]);
    for (const AvatarConstant* avatar : {static_cast<const AvatarConstant*>(fixture.avatar),
                                         static_cast<const AvatarConstant*>(rerooted.avatar)})
    {
        const SInt32* map = avatar->m_HumanSkeletonIndexArray.Get();
        const SInt32 h = map[0];
        SCOPED_TRACE(h);
        StageRig rig(*avatar);
        SkeletonPose& a = rig.A();
        CopySkeletonPose(*fixture.referencePose, a);
        // The human root and the avatar frame set below are deliberately different. Node 0 must
        // become the avatar frame and the human root's node keeps its own pose, so the bones below
        // have to absorb the difference to stay where the human pose puts them.
        a.m_X[0].t = float4(1, 0.1f, 2, 0);
        a.m_X[0].q = Turn(0, 1, 0, 0.7f);
        a.m_X[kHips].q = Turn(1, 0, 0, 0.2f);
        a.m_X[kSpine].q = Turn(0, 0, 1, 0.3f);
        a.m_X[kLeftLowerArm].q = Turn(1, 0, 0, 0.8f); // twist about the bone, for the hand-off
        a.m_X[kLeftHand].q = Turn(0, 1, 0, 0.4f);
        a.m_X[kRightUpperLeg].q = Turn(0.6f, 0.8f, 0, 0.5f);
        rig.memory.m_AvatarX.t = float4(0.5f, 0, 1, 0);
        rig.memory.m_AvatarX.q = Turn(0, 1, 0, 0.2f);
        const UInt32 prop = avatar->m_AvatarSkeleton->nodeCount - 1;
        // The last node is played by no human bone. The marker shows that the stage actually
        // writes the avatar's own pose there rather than leaving the old value.
        rig.output->m_SkeletonPoseOutput->m_X[prop].t = float4(7, 7, 7, 0);
        HumanToAvatarSkeleton(*avatar, rig.input, *rig.output, rig.memory, *rig.workspace);

        const SkeletonPose& out = *rig.output->m_SkeletonPoseOutput;
        EXPECT_TRUE(out.m_X[0] == rig.memory.m_AvatarX) << "node 0 is the avatar frame";
        EXPECT_TRUE(out.m_X[prop] == avatar->m_AvatarSkeletonPose->m_X[prop]) << "a node no human bone plays keeps its pose";
        if (h != 0)
        {
            ExpectNear(avatar->m_AvatarSkeletonPose->m_X[h].t, out.m_X[h].t, "the human root's node keeps its place");
            ExpectNear(avatar->m_AvatarSkeletonPose->m_X[h].q, out.m_X[h].q, "and its rotation");
        }

        // Every human bone sits in the world where the human pose puts it; the
        // limb segments hand part of their twist down (about their own axis).
        SkeletonPose* humanWorld = fixture.NewPose();
        SkeletonPose* avatarWorld = blobtest::MakePose(fixture.allocator, out.count);
        SkeletonPoseComputeGlobal(*fixture.skeleton, a, *humanWorld);
        SkeletonPoseComputeGlobal(*avatar->m_AvatarSkeleton, out, *avatarWorld);
        const std::vector<UInt32> segments = {kLeftUpperLeg, kLeftLowerLeg, kRightUpperLeg, kRightLowerLeg,
                                              kLeftUpperArm, kLeftLowerArm, kRightUpperArm, kRightLowerArm};
        // Starts at 1 because the human root's node does not follow the human pose: it is either
        // the avatar frame itself or a node that keeps its place.
        for (UInt32 i = 1; i < kHumanNodeCount; ++i)
        {
            SCOPED_TRACE(FixtureBones()[i].name);
            ExpectNear(humanWorld->m_X[i].t, avatarWorld->m_X[map[i]].t, "world position", 1e-4f);
            if (std::find(segments.begin(), segments.end(), i) == segments.end())
                ExpectSameRotation(humanWorld->m_X[i].q, avatarWorld->m_X[map[i]].q, "world rotation");
        }
        // The forearm keeps half its twist of 0.8 (the human's own fraction).
        EXPECT_NEAR(0.4f, RotationAngleBetween(humanWorld->m_X[kLeftLowerArm].q, avatarWorld->m_X[map[kLeftLowerArm]].q),
                    1e-3f);
    }
}

// ---- records missing or short ----

TEST(HumanStages, StagesWithoutTheirRecordsDoNothing)
{
    HumanFixture fixture;
    // The same human without its right foot is not a human avatar.
    Human* lacking = blobtest::NewRecords<Human>(fixture.allocator, 1);
    *lacking = *fixture.human;
    lacking->m_HumanBoneIndex[6] = -1;
    // Lives in the fixture's blocks, as the fixture's own avatar does.
    AvatarConstant* lackingAvatar = CreateAvatarConstant(fixture.allocator);
    *lackingAvatar = *fixture.avatar;
    lackingAvatar->m_Human = lacking;

    enum Fault { kNoPoseC, kShortPoseA, kNoController, kLackingBone };
    struct Case
    {
        const char* what;
        Fault fault;
    };
    const Case cases[] = {
        {"workspace pose C missing", kNoPoseC},
        {"workspace pose A short", kShortPoseA},
        {"no controller", kNoController},
        {"a human lacking a required bone", kLackingBone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StageRig rig(*fixture.avatar);
        // The rig is built from the complete avatar in every case, so its records have their
        // normal size and only the stage calls see the lacking one.
        const AvatarConstant& avatar = c.fault == kLackingBone ? *lackingAvatar : *fixture.avatar;
        // Kept so that it can be put back; the rig's destructor must find it to free it.
        SkeletonPose* poseC = rig.workspace->m_BodySkeletonPoseC;
        if (c.fault == kNoPoseC)
            rig.workspace->m_BodySkeletonPoseC = nullptr;
        if (c.fault == kShortPoseA)
            rig.A().count = 3;
        const ControllerConstant* controller = c.fault == kNoController ? nullptr : rig.controller;
        const float4 mark(7, 7, 7, 0);
        rig.A().m_X[kSpine].t = mark;
        rig.output->m_SkeletonPoseOutput->m_X[kSpine].t = mark;
        // This and the next two lines give the stages something to do: the retarget would raise
        // the foot weights, and the IK stage would solve for goal 2 and then clear its weight.
        // Unchanged values therefore mean that the stages returned early.
        rig.Second().m_RootX.t = float4(0, 1, 0, 0);
        rig.Second().m_GoalArray[2].m_WeightT = 0.5f;
        rig.workspace->m_IKOnFeet = 1;

        RetargetStage(avatar, rig.input, *rig.output, rig.memory, *rig.workspace, controller);
        IKStage(avatar, rig.input, *rig.output, rig.memory, *rig.workspace, controller);
        if (c.fault != kNoController) // the placement takes no controller
            HumanToAvatarSkeleton(avatar, rig.input, *rig.output, rig.memory, *rig.workspace);
        EXPECT_EQ(mark, rig.A().m_X[kSpine].t);
        EXPECT_EQ(mark, rig.output->m_SkeletonPoseOutput->m_X[kSpine].t);
        EXPECT_EQ(0.5f, rig.Second().m_GoalArray[2].m_WeightT);
        EXPECT_EQ(0.0f, rig.Second().m_GoalArray[0].m_WeightT) << "no foot stabilised";
        EXPECT_TRUE(rig.memory.m_LeftFootX == xform());

        // Undoes the faults before the rig is destroyed, so that its records are released whole
        // and the count of live blocks returns to zero.
        rig.workspace->m_BodySkeletonPoseC = poseC;
        rig.A().count = kHumanNodeCount;
    }
}

} // namespace humanstagestest

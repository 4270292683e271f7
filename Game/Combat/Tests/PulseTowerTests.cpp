// The pulse tower: the damage one pulse deals to an enemy inside throughout (damage × growTime), an enemy reached
// only as the disc grows, the disc's scale from its first build and its rest position after a pulse, and a pause
// that halts a pulse.
#include "Game/Combat/Tests/TowerKindsTestSupport.h"

#include "Game/Combat/Towers/Kinds/PulseTower.h"

#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Game::BaseEnemy;
using Game::PulseTower;
using managed::Ref;
using VelmoEngine::Vector3;

class PulseTowerTest : public Game::Tests::TowerKindsTest
{
protected:
    static constexpr float kRange = 3.0f;
    // Not 0, so the rest position can be told from the 0 to which the build moves the disc.
    static constexpr float kDiscRestZ = 0.5f;

    // The disc's mesh has its rim vertex 1 from its centre, so the full disc is scaled by the range.
    Ref<PulseTower> MakePulseTower()
    {
        // The callback runs before the build, which needs the disc and its mesh to work out the
        // scale: right after MakeTower the scale is already the range.
        return MakeTower<PulseTower>(4, {0.0f, 0.0f, 0.0f}, [this](const Ref<PulseTower>& tower) {
            tower->areaObject = Child(tower->get_gameObject(), "Disc");
            tower->areaObject->get_transform()->set_localPosition({0.0f, 0.0f, kDiscRestZ});
            const Ref<VelmoEngine::Mesh> disc = VelmoEngine::Mesh::Create();
            const Ref<managed::Array<Vector3>> rim = managed::Array<Vector3>::Create(
                {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f)});
            disc->set_vertices(rim);
            Add<VelmoEngine::MeshFilter>(tower->areaObject)->set_mesh(disc);
            tower->spinObject = Child(tower->get_gameObject(), "Spin");
            tower->spinAmount = 90.0f;
        });
    }

    // Frames until the running pulse has ended (at most a few seconds).
    void StepPulse(const Ref<PulseTower>& tower)
    {
        // The limit of 10 s of frames makes a pulse that doesn't end fail the assertion below and
        // not loop for ever. A failed assertion leaves this helper alone, and the calling test
        // goes on.
        for (int32_t i = 0; i < 10 * FramesPerSecond() && tower->get_IsPulsing(); ++i)
            Step();
        ASSERT_FALSE(tower->get_IsPulsing());
    }
};

TEST_F(PulseTowerTest, APulseDealsTheDamageTimesTheGrowTimeToAnEnemyInsideThroughout)
{
    for (const float growTime : {1.5f, 1.0f, 0.75f})
    {
        SCOPED_TRACE(growTime);
        // The enemy and the tower of the last round are taken out, here and by RemoveNow, so that
        // one tower pulses at one enemy. The damage is a rate: with growTime 1.5 the enemy loses
        // 1.5 x kPulseDamage, with 0.75 three quarters of it.
        enemies->liveEnemies->Clear();
        const Ref<BaseEnemy> inside = Standing("Inside", {0.5f, 0.0f, 0.0f});
        const Ref<PulseTower> tower = MakePulseTower();
        tower->growTime = growTime;
        Step();
        ASSERT_TRUE(tower->get_IsPulsing()) << "an enemy in range starts a pulse";
        EXPECT_TRUE(tower->areaObject->get_activeSelf());
        StepPulse(tower);
        EXPECT_NEAR(Lost(inside), kPulseDamage * growTime, 1e-3f);
        EXPECT_FALSE(tower->areaObject->get_activeSelf());
        tower->RemoveNow();
    }
}

TEST_F(PulseTowerTest, AnEnemyPastTheStartingRadiusIsReachedLaterOneOutsideTheRangeNever)
{
    // With range 3 the disc starts at 0.4 x 3 = 1.2. The enemy at 0.5 is covered from the start,
    // the one at 2.0 once the growth passes 2 / 3, and the one at 3.5 stays outside.
    const Ref<BaseEnemy> inside = Standing("Inside", {0.5f, 0.0f, 0.0f});
    // Past 0.4 of the range, inside the range.
    const Ref<BaseEnemy> later = Standing("Later", {0.0f, 2.0f, 0.0f});
    const Ref<BaseEnemy> outside = Standing("Outside", {0.0f, -3.5f, 0.0f});
    const Ref<PulseTower> tower = MakePulseTower();
    Step(2);
    EXPECT_GT(Lost(inside), 0.0f);
    EXPECT_EQ(Lost(later), 0.0f) << "the disc starts at 0.4 of the range";
    StepPulse(tower);
    EXPECT_GT(Lost(later), 0.0f);
    EXPECT_LT(Lost(later), Lost(inside));
    EXPECT_EQ(Lost(outside), 0.0f);
}

TEST_F(PulseTowerTest, TheFirstBuildScalesTheDiscToTheRangeALaterBuildKeepsIt)
{
    const Ref<PulseTower> tower = MakePulseTower();
    EXPECT_NEAR(tower->get_AreaScale().x, kRange, 1e-4f);
    EXPECT_NEAR(tower->areaObject->get_transform()->get_localScale().x, kRange, 1e-4f);
    EXPECT_FALSE(tower->areaObject->get_activeSelf());

    tower->RemoveNow();
    tower->get_gameObject()->SetActive(true);
    tower->areaObject->get_transform()->set_localScale({1.0f, 1.0f, 1.0f});
    // Neither the new range of 10 nor the scale of 1 may count: the 3 worked out by the first
    // build is kept, so a later change of range doesn't resize the disc.
    tower->range = 10.0f;
    tower->Build(nullptr, nullptr);
    EXPECT_NEAR(tower->get_AreaScale().x, kRange, 1e-4f) << "the scale of the first build";
}

TEST_F(PulseTowerTest, AfterAPulseTheDiscIsBackAtItsRestPosition)
{
    const Ref<PulseTower> tower = MakePulseTower();
    // The build put the disc at the kind's depth step (pool position 0 here).
    EXPECT_EQ(tower->areaObject->get_transform()->get_localPosition().z, 0.0f);
    // The enemy is added after the build was looked at, since one in range starts a pulse on the
    // next step.
    Standing("Inside", {0.5f, 0.0f, 0.0f});
    Step();
    ASSERT_TRUE(tower->get_IsPulsing());
    StepPulse(tower);
    EXPECT_EQ(tower->areaObject->get_transform()->get_localPosition().z, kDiscRestZ);
    EXPECT_NEAR(tower->areaObject->get_transform()->get_localScale().x, kRange, 1e-4f);
}

TEST_F(PulseTowerTest, TheDiscFadesOutPastFadeStartOfItsGrowth)
{
    Ref<VelmoEngine::Material> material;
    const Ref<PulseTower> tower = MakeTower<PulseTower>(4, {0.0f, 0.0f, 0.0f}, [&](const Ref<PulseTower>& made) {
        made->areaObject = Child(made->get_gameObject(), "Disc");
        material = GiveMaterial(made->areaObject);
    });
    // Started and grown by hand, without an enemy or a frame, so a row sets the growth exactly.
    tower->StartPulse();
    EXPECT_FLOAT_EQ(material->get_color().a, 1.0f);
    // The fade begins at 0.88 and ends at 1: at 0.94 the alpha is (1 - 0.94) / (1 - 0.88) = 0.5.
    const std::pair<float, float> rows[] = {{0.4f, 1.0f}, {0.7f, 1.0f}, {0.88f, 1.0f}, {0.94f, 0.5f}, {1.0f, 0.0f}};
    for (const auto& [g, alpha] : rows)
    {
        SCOPED_TRACE(g);
        // Back to opaque, so a row's alpha doesn't build on the row before.
        material->set_color(VelmoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
        tower->GrowPulse(g);
        EXPECT_NEAR(material->get_color().a, alpha, 1e-4f);
        EXPECT_NEAR(tower->areaObject->get_transform()->get_localScale().x, tower->get_AreaScale().x * g, 1e-5f);
    }
    tower->EndPulse();
}

TEST_F(PulseTowerTest, APausedPulseHaltsWithItsDiscShownAndDealsNoDamage)
{
    const Ref<BaseEnemy> inside = Standing("Inside", {0.5f, 0.0f, 0.0f});
    const Ref<PulseTower> tower = MakePulseTower();
    Step(5);
    ASSERT_TRUE(tower->get_IsPulsing());
    tower->Pause();
    const float lost = Lost(inside);
    const float growth = tower->get_Growth();
    // Growth and loss are compared exactly, as a halted pulse must not move at all. After Resume
    // the total equals that of an unbroken pulse, so the pause neither costs nor adds damage.
    Step(3 * FramesPerSecond());
    EXPECT_EQ(Lost(inside), lost);
    EXPECT_EQ(tower->get_Growth(), growth);
    EXPECT_TRUE(tower->get_IsPulsing());
    EXPECT_TRUE(tower->areaObject->get_activeSelf());
    tower->Resume();
    StepPulse(tower);
    EXPECT_NEAR(Lost(inside), kPulseDamage * tower->growTime, 1e-3f) << "the pulse goes on where it stopped";
}

TEST_F(PulseTowerTest, APulseThroughAPowerUpThatDisablesTheTowerDealsNothingMeanwhile)
{
    const Ref<BaseEnemy> inside = Standing("Inside", {0.5f, 0.0f, 0.0f});
    const Ref<PulseTower> tower = MakePulseTower();
    Step(5);
    ASSERT_TRUE(tower->get_IsPulsing());
    // Unlike Pause, this lets the growth go on: the pulse has ended after the 3 s, but its damage
    // is left out from here to the end.
    tower->OnPowerUpStarted();
    const float lost = Lost(inside);
    Step(3 * FramesPerSecond());
    EXPECT_EQ(Lost(inside), lost) << "the growth ran on without damage, and its end dealt nothing";
    EXPECT_FALSE(tower->get_IsPulsing());
}

TEST_F(PulseTowerTest, RemovingTheTowerEndsTheRunningPulse)
{
    Standing("Inside", {0.5f, 0.0f, 0.0f});
    const Ref<PulseTower> tower = MakePulseTower();
    Step(5);
    ASSERT_TRUE(tower->get_IsPulsing());
    // The removal comes in the middle of a pulse, and the disc has to be hidden at once, with no
    // step after.
    tower->RemoveNow();
    EXPECT_FALSE(tower->get_IsPulsing());
    EXPECT_FALSE(tower->areaObject->get_activeSelf());
}

} // namespace

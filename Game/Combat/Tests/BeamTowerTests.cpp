// The beam tower: the damage along the line toward the nearest enemy, the beam turned that way and hidden after
// its time, the fire timer keeping its excess, the width from the level, and what a pause and a removal do.
#include "Game/Combat/Tests/LinkTestSupport.h"
#include "Game/Combat/Tests/TowerKindsTestSupport.h"

#include "Game/Combat/Towers/Kinds/BeamTower.h"
#include "Game/Combat/Towers/Kinds/LinkTower.h"
#include "Game/Combat/Weapons/DamageLinkWeapon.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/TileSlotController.h"

#include "ScriptApi/Core/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Game::BaseEnemy;
using Game::BeamTower;
using Game::TowerBeam;
using managed::Ref;
using VelmoEngine::Vector3;

// Fixture for beam towers of kind 7; the enemies and the expected damage and width come from the
// base fixture.
class BeamTowerTest : public Game::Tests::TowerKindsTest
{
protected:
    static constexpr float kBeamTime = 0.25f;
    static constexpr float kPeriod = 0.5f; // two shots a second

    // The callback equips the tower before its build, which already sizes the beam:
    // TheWidthFollowsTheLevel reads the scale without taking a step.
    Ref<BeamTower> MakeBeamTower(Vector3 at = {0.0f, 0.0f, 0.0f})
    {
        return MakeTower<BeamTower>(7, at, [this](const Ref<BeamTower>& tower) {
            tower->beamObject = Child(tower->get_gameObject(), "Beam");
            Add<TowerBeam>(tower->beamObject);
            tower->beamTime = kBeamTime;
        });
    }
};

// The nearest enemy, 2 away on the x axis, sets the line. Behind lies only 0.1 off it and is hit
// too. Aside is 2.5 away at a right angle, which shows that being in range is not enough.
TEST_F(BeamTowerTest, AShotDamagesTheEnemiesOnTheLineTowardTheNearestAndNoOtherInRange)
{
    const Ref<BaseEnemy> nearest = Standing("Nearest", {2.0f, 0.0f, 0.0f});
    const Ref<BaseEnemy> behind = Standing("Behind", {4.0f, 0.1f, 0.0f});
    const Ref<BaseEnemy> aside = Standing("Aside", {0.0f, 2.5f, 0.0f});
    const Ref<BaseEnemy> far = Standing("Far", {0.0f, -6.0f, 0.0f});
    const Ref<BeamTower> tower = MakeBeamTower();
    Step();
    EXPECT_EQ(tower->GetTarget().Get(), nearest.Get());
    EXPECT_FLOAT_EQ(Lost(nearest), kBeamDamage);
    EXPECT_FLOAT_EQ(Lost(behind), kBeamDamage) << "stacked along the line";
    EXPECT_EQ(Lost(aside), 0.0f) << "in range, off the line";
    EXPECT_EQ(Lost(far), 0.0f);
    EXPECT_FLOAT_EQ(tower->get_BeamWidth(), kBeamWidth);
    ASSERT_TRUE(tower->beamObject->get_activeSelf());
    EXPECT_EQ(tower->beamObject->GetComponent<TowerBeam>()->owner.Get(), tower.Get());
}

// The tower stands off the origin, so an aim taken from the target's position alone would fail.
// For the first place the offset is (1.5, -0.5), its length about 1.58, and the beam's up axis has
// to be about (0.95, -0.32).
TEST_F(BeamTowerTest, TheBeamTurnsTowardTheTargetAndHidesAfterItsTime)
{
    const Vector3 places[] = {{2.0f, 0.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, {-1.5f, -1.5f, 0.0f}, {1.0f, 1.5f, 0.0f},
                              {-2.0f, 0.5f, 0.0f}};
    for (const Vector3& place : places)
    {
        SCOPED_TRACE(testing::Message() << place.x << ", " << place.y);
        // Removes the previous round's target, which could otherwise be the nearest.
        enemies->liveEnemies->Clear();
        Standing("Target", place);
        const Ref<BeamTower> tower = MakeBeamTower({0.5f, 0.5f, 0.0f});
        Step();
        ASSERT_TRUE(tower->beamObject->get_activeSelf());
        const Vector3 up = tower->beamObject->get_transform()->get_up();
        const float dx = place.x - 0.5f;
        const float dy = place.y - 0.5f;
        const float length = std::sqrt(dx * dx + dy * dy);
        EXPECT_NEAR(up.x, dx / length, 1e-4f);
        EXPECT_NEAR(up.y, dy / length, 1e-4f);
        // Two extra frames cover the rounding down and the frame of the shot, yet end before the
        // next shot at 0.5 seconds could show the beam again. At 60 frames a second this is 15 + 2
        // = 17 frames.
        Step(static_cast<int32_t>(kBeamTime * static_cast<float>(FramesPerSecond())) + 2);
        EXPECT_FALSE(tower->beamObject->get_activeSelf()) << "hidden after the beam time";
        tower->RemoveNow();
    }
}

TEST_F(BeamTowerTest, TheFireTimerKeepsItsExcessOverThePeriod)
{
    const Ref<BaseEnemy> target = Standing("Target", {2.0f, 0.0f, 0.0f});
    const Ref<BeamTower> tower = MakeBeamTower();
    const float dt = VelmoEngine::Time::get_deltaTime();
    // The first shot after a pass that found nobody: the timer was 0 plus one frame.
    Step();
    ASSERT_FLOAT_EQ(Lost(target), kBeamDamage);
    // The early shot is charged a full period too, so the timer goes negative: with frames of 0.02
    // seconds it is 0.02 - 0.5 = -0.48.
    EXPECT_NEAR(tower->fireTimer, dt - kPeriod, 1e-5f);
    EXPECT_FALSE(tower->searchEveryFrame);

    // A late frame: what is past the period carries over to the next shot.
    tower->fireTimer = kPeriod + 0.07f - dt;
    // The step adds dt, so the timer reaches 0.57, passes the period of 0.5 and keeps 0.07.
    Step();
    EXPECT_FLOAT_EQ(Lost(target), 2.0f * kBeamDamage);
    EXPECT_NEAR(tower->fireTimer, 0.07f, 1e-5f);

    // So the shots keep their mean rate: three seconds more give six shots.
    const float before = Lost(target);
    // Starts from a known value: 3 seconds at a period of 0.5 make six shots.
    tower->fireTimer = 0.0f;
    Step(3 * FramesPerSecond());
    EXPECT_NEAR(Lost(target) - before, 6.0f * kBeamDamage, 1e-3f);
}

// An enemy 5.5 away is out of range. With the search running every frame, the first enemy to
// arrive need not wait for a period, as the first step of the timer test shows.
TEST_F(BeamTowerTest, WithNobodyInRangeTheTimerRestartsAndTheSearchRunsEveryFrame)
{
    Standing("Far", {0.0f, 5.5f, 0.0f});
    const Ref<BeamTower> tower = MakeBeamTower();
    Step(3);
    EXPECT_EQ(tower->fireTimer, 0.0f);
    EXPECT_TRUE(tower->searchEveryFrame);
    EXPECT_FALSE(tower->beamObject->get_activeSelf());
}

TEST_F(BeamTowerTest, WithoutAFireRateTheTowerNeverFires)
{
    const Ref<BaseEnemy> target = Standing("Target", {2.0f, 0.0f, 0.0f});
    const Ref<BeamTower> tower = MakeBeamTower();
    // Set before the first step, since a tower with a target in range otherwise fires in that very
    // step.
    tower->fireRate = 0.0f;
    Step(5);
    EXPECT_EQ(Lost(target), 0.0f);
    EXPECT_FALSE(tower->beamObject->get_activeSelf());
}

// As built, at level -1, the width is one kBeamWidth; level 0 has two and level 1 three. The width
// and the beam object's x scale have to change together.
TEST_F(BeamTowerTest, TheWidthFollowsTheLevel)
{
    const Ref<BeamTower> tower = MakeBeamTower();
    EXPECT_FLOAT_EQ(tower->beamObject->get_transform()->get_localScale().x, kBeamWidth);
    tower->SetLevel(0);
    EXPECT_FLOAT_EQ(tower->get_BeamWidth(), 2.0f * kBeamWidth);
    EXPECT_FLOAT_EQ(tower->beamObject->get_transform()->get_localScale().x, 2.0f * kBeamWidth);
    // The level rises from 0 to 1, so the 5 is not the level to reach.
    tower->Upgrade(5);
    EXPECT_EQ(tower->get_Level(), 1);
    EXPECT_FLOAT_EQ(tower->get_BeamWidth(), 3.0f * kBeamWidth);
}

// The texture index is the level plus one: the build at -1 shows 0, the upgrade to level 0 shows
// 1.
TEST_F(BeamTowerTest, AnUpgradeShowsTheLevelsBeamTextureSetLevelLeavesIt)
{
    Ref<VelmoEngine::Material> material;
    const Ref<BeamTower> tower = MakeTower<BeamTower>(7, {0.0f, 0.0f, 0.0f}, [&](const Ref<BeamTower>& made) {
        made->beamObject = Child(made->get_gameObject(), "Beam");
        material = GiveMaterial(made->beamObject);
        made->beamTextures = BeamTower::TextureArray::Create(
            {VelmoEngine::Texture2D::Create(2, 2), VelmoEngine::Texture2D::Create(2, 2),
             VelmoEngine::Texture2D::Create(2, 2)});
    });
    // Compares object identity, as the three textures have the same size and nothing else tells
    // them apart here.
    const auto shown = [&] { return material->get_mainTexture().Get(); };
    const auto texture = [&](int32_t i) { return static_cast<managed::Object*>((*tower->beamTextures)[i].Get()); };
    EXPECT_EQ(static_cast<managed::Object*>(shown()), texture(0)) << "the build shows level -1's";
    tower->Upgrade(5);
    EXPECT_EQ(static_cast<managed::Object*>(shown()), texture(1));
    // Level 1 would be texture 2, so finding texture 1 unchanged proves that SetLevel left it
    // alone.
    tower->SetLevel(1);
    EXPECT_EQ(static_cast<managed::Object*>(shown()), texture(1)) << "SetLevel changes the width only";
    EXPECT_FLOAT_EQ(tower->get_BeamWidth(), 3.0f * kBeamWidth);
}

TEST_F(BeamTowerTest, LinksAreKeptAsBeamTowersOnlyAndTheBuildStartsTheLinkCountdown)
{
    const Ref<BeamTower> tower = MakeBeamTower();
    ASSERT_TRUE(tower->linkTimer) << "made by the build when it runs before the start";
    EXPECT_TRUE(tower->linkTimer->get_IsRunning());
    EXPECT_NEAR(tower->linkTimer->get_RemainingTime(), 0.33f, 1e-5f);

    const Ref<BeamTower> partner = MakeBeamTower({1.5f, 0.0f, 0.0f});
    const Ref<Game::BaseTower> other = MakeTower<Game::BaseTower>(0, {3.0f, 0.0f, 0.0f});
    // Goes through the base type, so the beam tower's own link handling has to be reached without
    // naming its class.
    const Ref<Game::BaseTower> asBase(tower);
    asBase->AddLink(partner);
    asBase->AddLink(other);
    EXPECT_TRUE(asBase->IsLinkedTo(partner));
    EXPECT_FALSE(asBase->IsLinkedTo(other)) << "only beam towers are partners";
    EXPECT_EQ(tower->get_LinkedTowers()->GetCount(), 1);
    // Adding the same partner again makes a second entry: the count goes 1, 2, 1, and only the
    // second removal ends the link.
    asBase->AddLink(partner);
    asBase->RemoveLink(partner);
    EXPECT_EQ(tower->get_LinkedTowers()->GetCount(), 1) << "the first occurrence goes";
    asBase->RemoveLink(partner);
    EXPECT_FALSE(tower->HasLink(partner));

    tower->RemoveNow();
    EXPECT_FALSE(tower->linkTimer->get_IsRunning()) << "no linking after the removal";
}

// Round 0 pauses, round 1 resumes and round 2 removes, each with a beam just shown by a shot. The
// beam timer has to stop as well as the beam being hidden.
TEST_F(BeamTowerTest, PauseResumeAndRemoveHideTheBeam)
{
    Standing("Target", {2.0f, 0.0f, 0.0f});
    for (int32_t step = 0; step < 3; ++step)
    {
        SCOPED_TRACE(step);
        const Ref<BeamTower> tower = MakeBeamTower();
        Step();
        ASSERT_TRUE(tower->beamObject->get_activeSelf());
        if (step == 0)
            tower->Pause();
        else if (step == 1)
        {
            tower->Pause();
            // Pause has already hidden the beam; showing it by hand proves that Resume hides it
            // too.
            tower->beamObject->SetActive(true);
            tower->Resume();
        }
        else
            tower->RemoveNow();
        EXPECT_FALSE(tower->beamObject->get_activeSelf());
        EXPECT_FALSE(tower->beamTimer->get_IsRunning());
        if (step < 2)
            tower->RemoveNow();
    }
}

// ---- Links, on the link fixture: three slots on the tile, 1 the neighbour of 0 and 2 ----

class BeamLinkTest : public Game::Tests::LinkTest
{
protected:
    // The base set-up comes first because the slots hang under the tile it provides.
    void SetUp() override
    {
        LinkTest::SetUp();
        controller = Add<Game::TileSlotController>(tile->get_gameObject());
        const Vector3 places[] = {{-1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, -1.5f, 0.0f}};
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<VelmoEngine::GameObject> go = MakeGameObject("slot" + std::to_string(i));
            go->get_transform()->set_parent(tile->get_transform());
            go->get_transform()->set_position(places[i]);
            slots.push_back(Add<Game::BuildSlot>(go));
        }
        // Each slot lists only its own neighbours, so every pair is entered from both sides; 0 and
        // 2 are no pair.
        slots[0]->neighbours = Game::BuildSlot::SlotArray::Create({slots[1]});
        slots[1]->neighbours = Game::BuildSlot::SlotArray::Create({slots[0], slots[2]});
        slots[2]->neighbours = Game::BuildSlot::SlotArray::Create({slots[1]});
        // Two weapons although one link is expected: a surplus link would find the second one free
        // and raise MountedCount.
        for (int32_t i = 0; i < 2; ++i)
            pool.push_back(MakeWeapon<Game::DamageLinkWeapon>(kDamageKind));
        Step();
        log.Clear();
    }

    // A started beam tower placed and built on a slot, as the slot controller builds it.
    Ref<BeamTower> BeamOn(int32_t slot, const std::string& name)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(name);
        go->get_transform()->set_parent(tile->get_transform());
        Ref<BeamTower> tower = Add<BeamTower>(go);
        tower->kind = 7;
        tower->linkKind = kDamageKind;
        // Lets the tower start before PlaceTower builds it, whereas MakeBeamTower's towers are
        // built before their start.
        Step();
        slots[slot]->PlaceTower(tower);
        return tower;
    }

    // Counts the pool's active weapons; a link should mount one in all, not one for each end.
    int32_t MountedCount() const
    {
        int32_t mounted = 0;
        for (const Ref<Game::TowerWeaponBase>& weapon : pool)
            mounted += weapon->IsActive() ? 1 : 0;
        return mounted;
    }

    Ref<Game::TileSlotController> controller;
    std::vector<Ref<Game::BuildSlot>> slots;
    std::vector<Ref<Game::TowerWeaponBase>> pool;
};

// The link tower shares kDamageKind and stands next to the second beam tower, so only its class
// rules it out. The first tower's countdown runs out alone during the second before the other is
// placed. After 0.25 seconds more nothing is linked yet; at 0.35 the countdown of 0.33 has passed.
TEST_F(BeamLinkTest, NeighbouringBeamTowersLinkOnce033SecondsAfterTheSecondBuildAndALinkTowerIsNoPartner)
{
    const Ref<Game::LinkTower> other = MakeTower("Other", {}, kDamageKind, false);
    slots[2]->PlaceTower(other);
    const Ref<BeamTower> first = BeamOn(0, "First");
    StepGameSeconds(1.0);
    const Ref<BeamTower> second = BeamOn(1, "Second");
    StepGameSeconds(0.25);
    EXPECT_EQ(second->get_LinkedTowers()->GetCount(), 0) << "the countdown runs";
    EXPECT_EQ(MountedCount(), 0);
    StepGameSeconds(0.1);
    ASSERT_EQ(first->get_LinkedTowers()->GetCount(), 1);
    ASSERT_EQ(second->get_LinkedTowers()->GetCount(), 1);
    EXPECT_TRUE(first->IsLinkedTo(second) && second->IsLinkedTo(first));
    EXPECT_FALSE(second->IsLinkedTo(other));
    EXPECT_EQ(MountedCount(), 1) << "one weapon between the beam towers, none toward the link tower";
}

// A countdown that ignored the pause would end within the paused second, well past 0.33. After the
// resume, 0.4 seconds cover the whole countdown, however little of it had run before.
TEST_F(BeamLinkTest, APausedBeamTowersLinkCountdownWaitsForTheResume)
{
    const Ref<BeamTower> first = BeamOn(0, "First");
    StepGameSeconds(1.0);
    const Ref<BeamTower> second = BeamOn(1, "Second");
    second->Pause();
    StepGameSeconds(1.0);
    EXPECT_EQ(second->get_LinkedTowers()->GetCount(), 0);
    second->Resume();
    StepGameSeconds(0.4);
    EXPECT_EQ(second->get_LinkedTowers()->GetCount(), 1);
    EXPECT_EQ(first->get_LinkedTowers()->GetCount(), 1);
}

} // namespace

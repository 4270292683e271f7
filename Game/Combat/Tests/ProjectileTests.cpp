/*
 * Checks how a tower's shot flies, hits and returns to its tower, and how a damage area hits what
 * enters it. The fixture builds one tower at the origin and enemies with 1000 health; a test makes
 * an inactive shot under the tower, fires it and steps the scene. A hit is read from the enemy, as
 * damage source and lost health, the end of a flight from the shot, which is then inactive. A shot
 * that runs out of time and one that is called back leave different traces in the target and the
 * tower's in-flight list.
 */
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Projectiles/FreezeProjectile.h"
#include "Game/Combat/Projectiles/Projectile.h"
#include "Game/Combat/Projectiles/TowerDamageTrigger.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/TowerManager.h"

#include "ScriptApi/Physics/Physics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Game::BaseEnemy;
using Game::BaseTower;
using Game::FreezeProjectile;
using Game::Projectile;
using managed::Ref;
using VelmoEngine::Vector3;

class ProjectileTest : public Game::Tests::GameLevelTest
{
protected:
    // A hit records the tower kind as the enemy's damage source.
    static constexpr int32_t kTowerKind = 3;
    static bool WasHit(const Ref<BaseEnemy>& enemy) { return enemy->lastDamageSource == kTowerKind; }

    void SetUp() override
    {
        GameLevelTest::SetUp();
        towerObject = MakeGameObject("Tower");
        towerObject->get_transform()->set_position(Vector3(0.0f, 0.0f, 0.0f));
        tower = Add<BaseTower>(towerObject);
        tower->kind = kTowerKind;
        tower->level = -1;
        tower->built = true;
        enemy = MakeEnemy("Enemy", Vector3(20.0f, 0.0f, 0.0f));
        Step();  // the tower's start
        // A shot whose tower isn't built goes back without a hit, so the flag has to be true once
        // the tower's start has run.
        tower->built = true;
        ASSERT_TRUE(tower->get_ProjectilesInFlight());
    }

    Ref<BaseEnemy> MakeEnemy(const std::string& name, Vector3 at)
    {
        Ref<VelmoEngine::GameObject> go = MakeGameObject(name);
        go->get_transform()->set_position(at);
        // The aim point sits on the enemy's own position, so distances in the tests can be taken
        // from the enemy alone.
        Ref<VelmoEngine::GameObject> aim = MakeChild(go, name + "Aim");
        aim->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        Ref<BaseEnemy> made = Add<BaseEnemy>(go);
        made->targetPoint = aim;
        made->maxHealth = 1000.0f;
        made->health = 1000.0f;
        made->alive = true;
        made->dead = false;
        return made;
    }

    // A projectile of the tower's pool: an inactive child, activated for the shot as the tower does.
    template <class T = Projectile>
    Ref<T> MakeProjectile()
    {
        Ref<VelmoEngine::GameObject> go = MakeChild(towerObject, "Shot");
        go->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        Ref<T> shot = Add<T>(go);
        shot->scale = 1.0f;
        go->SetActive(false);
        return shot;
    }

    void Fire(const Ref<Projectile>& shot, const Ref<BaseEnemy>& at, float speed)
    {
        tower->get_ProjectilesInFlight()->Add(shot);
        shot->get_gameObject()->SetActive(true);
        shot->Launch(tower, at, towerObject->get_transform()->get_position(), speed);
    }

    static bool Flying(const Ref<Projectile>& shot) { return shot->get_gameObject()->get_activeSelf(); }

    Ref<VelmoEngine::GameObject> towerObject;
    Ref<BaseTower> tower;
    Ref<BaseEnemy> enemy;
};

TEST_F(ProjectileTest, AStraightFlightLastsTheDistanceOverTheSpeedAndHitsOnlyANearTarget)
{
    struct Case
    {
        float moveBy;  // how far the enemy walks away during the flight
        bool hit;
    };
    // The shot flies 20 / 4 = 5 s to where the enemy stood at the launch. Moved 10 from there the
    // enemy is still hit, moved 11 it isn't, so the limit lies between; at 4.9 s the shot is in
    // the air and at 5.1 s it is done.
    for (const Case& c : {Case{0.0f, true}, Case{10.0f, true}, Case{11.0f, false}})
    {
        const Ref<BaseEnemy> at = MakeEnemy("Enemy" + std::to_string(c.moveBy), Vector3(20.0f, 0.0f, 0.0f));
        const Ref<Projectile> shot = MakeProjectile();
        Fire(shot, at, 4.0f);
        EXPECT_NEAR(shot->get_TimeLeft(), 5.0f, 1e-4f);
        EXPECT_FALSE(shot->get_transform()->get_parent()) << "detached for the flight";
        at->get_transform()->set_position(Vector3(20.0f + c.moveBy, 0.0f, 0.0f));
        StepSeconds(4.9);
        EXPECT_TRUE(Flying(shot)) << c.moveBy;
        EXPECT_FALSE(WasHit(at));
        StepSeconds(0.2);
        EXPECT_FALSE(Flying(shot)) << c.moveBy;
        EXPECT_EQ(WasHit(at), c.hit) << c.moveBy;
        EXPECT_FLOAT_EQ(at->get_Health(), c.hit ? 1000.0f - Projectile::HitDamage(tower, at) : 1000.0f);
        EXPECT_EQ(tower->get_ProjectilesInFlight()->IndexOf(shot), 0) << "a time-out stays on the in-flight list";
        // Cleared by hand because a time-out leaves its entry; otherwise the next case's shot
        // would be at index 1 and the check for 0 would fail.
        tower->get_ProjectilesInFlight()->Clear();
        EXPECT_EQ(shot->get_transform()->get_parent().Get(), towerObject->get_transform().Get()) << "parked";
        EXPECT_EQ(shot->get_Target().Get(), at.Get()) << "a time-out keeps its target";
    }
}

TEST_F(ProjectileTest, ATargetAtTheLaunchPointIsHitOnTheNextFrame)
{
    const Ref<BaseEnemy> at = MakeEnemy("Close", Vector3(0.0f, 0.0f, 0.0f));
    const Ref<Projectile> shot = MakeProjectile();
    Fire(shot, at, 4.0f);
    EXPECT_FLOAT_EQ(shot->get_TimeLeft(), 0.0f);
    // At distance 0 there is no direction to work out, so it has to be zero and not NaN, which
    // would spoil the position. The flight time is 0 / 4 = 0, and the first step ends it with a
    // hit.
    EXPECT_FLOAT_EQ(shot->direction.x, 0.0f);
    EXPECT_FLOAT_EQ(shot->direction.y, 0.0f);
    Step();
    EXPECT_FALSE(Flying(shot));
    EXPECT_TRUE(WasHit(at));
}

TEST_F(ProjectileTest, ADeadTargetOrAnUnbuiltTowerSendsItBackWithoutAHit)
{
    for (bool sold : {false, true})
    {
        const Ref<BaseEnemy> at = MakeEnemy(sold ? "Sold" : "Dying", Vector3(20.0f, 0.0f, 0.0f));
        tower->built = true;
        const Ref<Projectile> shot = MakeProjectile();
        Fire(shot, at, 4.0f);
        // Three frames are far short of the 5 s flight, so the shot ends in the next step because
        // of the changed flag and not of its time.
        Step(3);
        if (sold)
            tower->built = false;
        else
            at->alive = false;
        Step();
        EXPECT_FALSE(Flying(shot)) << sold;
        // Unlike a time-out, this return drops the target and takes the shot off the in-flight
        // list.
        EXPECT_FALSE(shot->get_Target()) << sold;
        EXPECT_EQ(shot->get_transform()->get_parent().Get(), towerObject->get_transform().Get());
        const Vector3 local = shot->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(local.x, 0.0f);
        EXPECT_FALSE(WasHit(at));
        EXPECT_EQ(tower->get_ProjectilesInFlight()->IndexOf(shot), -1) << "off the in-flight list";
    }
}

TEST_F(ProjectileTest, APauseOrAFreezeHoldsTheFlightWithItsTimeLeft)
{
    for (bool freeze : {false, true})
    {
        const Ref<Projectile> shot = MakeProjectile();
        Fire(shot, enemy, 4.0f);
        StepSeconds(1.0);
        freeze ? shot->OnFreezeStarted() : shot->Pause();
        const float left = shot->get_TimeLeft();
        const Vector3 where = shot->get_transform()->get_position();
        StepSeconds(2.0);
        EXPECT_FLOAT_EQ(shot->get_TimeLeft(), left);
        EXPECT_FLOAT_EQ(shot->get_transform()->get_position().x, where.x);
        freeze ? shot->OnFreezeEnded() : shot->Resume();
        StepSeconds(0.5);
        // About 4 s are left after the first second. The held 2 s must not be taken off, so 0.5 s
        // later about 3.5 s remain; 0.05 allows for whole frames.
        EXPECT_NEAR(shot->get_TimeLeft(), left - 0.5f, 0.05f);
    }
}

TEST_F(ProjectileTest, TheFreezeShotHitsThenFreezes)
{
    const Ref<BaseEnemy> at = MakeEnemy("Cold", Vector3(0.0f, 0.0f, 0.0f));
    const Ref<FreezeProjectile> shot = MakeProjectile<FreezeProjectile>();
    EXPECT_FLOAT_EQ(shot->tweenTime, 2.0f);
    Fire(shot, at, 4.0f);
    Step();
    EXPECT_TRUE(WasHit(at));
    // The freeze gets the shot's own tweenTime, while its length is worked out from the tower.
    EXPECT_FLOAT_EQ(at->freezeTweenTime, 2.0f);
    EXPECT_FLOAT_EQ(at->freezeDuration, FreezeProjectile::FreezeDuration(tower));
}

TEST_F(ProjectileTest, TheDamageTriggerHitsAnEnemyThatEntersIt)
{
    Ref<VelmoEngine::GameObject> area = MakeChild(towerObject, "Area");
    const Ref<Game::TowerDamageTrigger> trigger = Add<Game::TowerDamageTrigger>(area);
    trigger->SetTower(tower);
    const Ref<VelmoEngine::BoxCollider> enemyCollider = Add<VelmoEngine::BoxCollider>(enemy->get_gameObject());
    const Ref<VelmoEngine::BoxCollider> other = Add<VelmoEngine::BoxCollider>(MakeGameObject("Rock"));
    // The handler is called directly, without physics. A collider with no enemy on it and a null
    // one must pass without effect; then the enemy's own collider brings one hit's damage.
    trigger->OnTriggerEnter(other);
    trigger->OnTriggerEnter(nullptr);
    EXPECT_FLOAT_EQ(enemy->get_Health(), 1000.0f);
    EXPECT_FALSE(WasHit(enemy));
    trigger->OnTriggerEnter(enemyCollider);
    EXPECT_TRUE(WasHit(enemy));
    EXPECT_FLOAT_EQ(enemy->get_Health(), 1000.0f - Projectile::HitDamage(tower, enemy));
}

} // namespace

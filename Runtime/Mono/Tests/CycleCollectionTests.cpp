/*
 * Checks that the collector frees managed objects that hold each other, and only once nothing
 * outside holds them. The scripts build three kinds of cycle: through a field and an event
 * handler, through the locals of a suspended coroutine, and through an object array made by the
 * engine. Each test reads a class's live count while the cycle is still held and again after the
 * holder is gone.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/GC.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "ScriptApi/ScriptClass.h"

using managed::IEnumerator;
using managed::Ref;
using namespace behaviourtest;

namespace
{
class Enemy : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Enemy, VelmoEngine::MonoBehaviour)
    VELMO_FIELD_AS(managed::kFieldNotSerialized, m_OnDeath, "OnDeath")
    VELMO_EVENTS(OnDeath)
    VELMO_METHODS(Die)
    using DeathHandler = managed::Func<void(Ref<Enemy>)>;
    void add_OnDeath(Ref<DeathHandler> handler) { m_OnDeath.Add(handler); }
    void remove_OnDeath(Ref<DeathHandler> handler) { m_OnDeath.Remove(handler); }
    // The handlers get an owning reference to the enemy itself.
    void Die() { m_OnDeath.Raise(Ref<Enemy>(this)); }

    managed::EventField<void(Ref<Enemy>)> m_OnDeath;
};

// Holds its target and listens for its death: the pair holds each other.
class Tower : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Tower, VelmoEngine::MonoBehaviour)
    VELMO_FIELD_AS(managed::kFieldPublic, m_Target, "target")
    VELMO_FIELD_AS(managed::kFieldPublic, m_Kills, "kills")
    VELMO_METHODS(Aim, OnEnemyDied)
    void Aim(Ref<Enemy> enemy)
    {
        m_Target = enemy;
        // The bound handler owns a reference to this tower. With m_Target set, the tower holds the
        // enemy, the enemy's event holds the handler, and the handler holds the tower.
        enemy->add_OnDeath(Enemy::DeathHandler::Bind<&Tower::OnEnemyDied>(Ref<Tower>(this)));
    }
    void OnEnemyDied(Ref<Enemy>) { ++m_Kills; }

    Ref<Enemy> m_Target;
    int32_t m_Kills = 0;
};

// The smallest object that can form a cycle. Its reference is declared as a field as well as a
// member, so the runtime knows about it.
struct Link : managed::Object
{
    VELMO_SCRIPT("", Link, managed::Object)
    VELMO_FIELD_AS(0, m_Next, "next")
    Ref<Link> m_Next;
};

// Holds an object array the engine made (the kind object searches return); the array holds the holder back.
struct ArrayHolder : managed::Object
{
    VELMO_SCRIPT("", ArrayHolder, managed::Object)
    VELMO_FIELD_AS(0, m_Found, "found")
    Ref<VelmoEngine::ObjectArray> m_Found;
};

// A coroutine whose locals hold a cycle for two frames.
class Keeper : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", Keeper, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(HoldLinks)
    Ref<IEnumerator> HoldLinks()
    {
        Ref<Link> first = managed::New<Link>();
        first->m_Next = managed::New<Link>();
        // Closes the ring: the first link holds the second and the second holds the first. Only
        // the local refers to the ring from outside.
        first->m_Next->m_Next = first;
        // Two yields keep the local alive across two resumes; the second resume runs to the end
        // and destroys it.
        co_yield nullptr;
        co_yield nullptr;
    }
};

monotest::ScriptImageRegistration s_CycleCollectionScripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<Enemy, Tower, Link, ArrayHolder, Keeper>(image);
});

// Gives the managed script behind a component, or null when it is of another class.
template <class T>
T* ScriptOf(MonoBehaviour* behaviour)
{
    return dynamic_cast<T*>(behaviour->GetInstance());
}

class CycleCollectionTest : public monotest::MonoTest
{
};
} // namespace

TEST_F(CycleCollectionTest, TowersAndEnemiesHoldingEachOtherAreFreedOnceTheirGameObjectsAreGone)
{
    managed::Class* towerClass = managed::ClassOf<Tower>();
    managed::Class* enemyClass = managed::ClassOf<Enemy>();
    ASSERT_EQ(towerClass, monotest::FindScriptClass("Tower"));
    ASSERT_EQ(enemyClass, monotest::FindScriptClass("Enemy"));
    // Live counts cover the whole class, so leftovers from elsewhere would spoil the exact numbers
    // below.
    ASSERT_EQ(towerClass->GetLiveCount(), 0);
    ASSERT_EQ(enemyClass->GetLiveCount(), 0);

    constexpr int kPairs = 100;
    std::vector<GameObject*> towers, enemies;
    Tower* firstTower = nullptr;
    for (int i = 0; i < kPairs; ++i)
    {
        towers.push_back(MakeGameObject("Tower"));
        enemies.push_back(MakeGameObject("Enemy"));
        Tower* tower = ScriptOf<Tower>(AddScript(*towers.back(), "Tower"));
        Enemy* enemy = ScriptOf<Enemy>(AddScript(*enemies.back(), "Enemy"));
        ASSERT_TRUE(tower != nullptr && enemy != nullptr);
        tower->Aim(Ref<Enemy>(enemy));
        if (firstTower == nullptr)
            firstTower = tower;
    }
    // Each enemy has only its own tower as listener, so one death gives one kill.
    firstTower->m_Target->Die();
    EXPECT_EQ(firstTower->m_Kills, 1);

    managed::GC::Collect();
    EXPECT_EQ(towerClass->GetLiveCount(), kPairs) << "held by their live game objects";
    EXPECT_EQ(enemyClass->GetLiveCount(), kPairs);

    // The enemies lose their game objects, but each is still reached from a live tower through
    // m_Target, so the collection may free none.
    for (GameObject* enemy : enemies)
        Destroy(enemy);
    managed::GC::Collect();
    EXPECT_EQ(towerClass->GetLiveCount(), kPairs);
    EXPECT_EQ(enemyClass->GetLiveCount(), kPairs) << "each still held by its live tower";

    // With the towers gone too, the 100 pairs hold only each other. Reference counts alone would
    // keep them, so reaching zero takes the collector.
    for (GameObject* tower : towers)
        Destroy(tower);
    managed::GC::Collect();
    EXPECT_EQ(towerClass->GetLiveCount(), 0);
    EXPECT_EQ(enemyClass->GetLiveCount(), 0);
}

TEST_F(CycleCollectionTest, CycleHeldByACoroutineLocalIsKeptUntilTheCoroutineEnds)
{
    managed::Class* linkClass = managed::ClassOf<Link>();
    GameObject* gameObject = MakeGameObject("Keeper");
    MonoBehaviour* keeper = AddScript(*gameObject, "Keeper");
    ASSERT_NE(keeper->StartCoroutineByName("HoldLinks", nullptr), nullptr);
    // The start has already run to the first yield, so both links exist before the first frame.
    // Collecting ahead of each RunFrame catches the coroutine suspended at its first yield, then
    // at its second.
    for (int frame = 0; frame < 2; ++frame)
    {
        managed::GC::Collect();
        EXPECT_EQ(linkClass->GetLiveCount(), 2) << "frame " << frame;
        RunFrame();
    }
    EXPECT_EQ(keeper->GetCoroutineCount(), 0);
    // The coroutine and its local are gone by now, so the two links are held only by each other.
    managed::GC::Collect();
    EXPECT_EQ(linkClass->GetLiveCount(), 0);
    Destroy(gameObject);
}

TEST_F(CycleCollectionTest, EngineMadeObjectArrayTracesItsElements)
{
    managed::Class* holderClass = managed::ClassOf<ArrayHolder>();
    {
        Ref<ArrayHolder> holder = managed::New<ArrayHolder>();
        holder->m_Found = CreateScriptingObjectArray(ToScriptingClass(holderClass), 1);
        // The holder owns the array and the array's single element owns the holder. The end of
        // this block drops the only reference from outside.
        ASSERT_TRUE(holder->m_Found->SetObjectAt(0, Ref<managed::Object>(holder.Get())));
    }
    EXPECT_EQ(holderClass->GetLiveCount(), 1) << "the array keeps its holder";
    // The collector can free the pair only if it follows the array's elements back to the holder.
    managed::GC::Collect();
    EXPECT_EQ(holderClass->GetLiveCount(), 0);
}

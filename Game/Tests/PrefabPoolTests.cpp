// The prefab pool on the real player: filling from the scene's fields, the hand-out order, pools keyed by instance
// id, pooled effects that deactivate instead of going away, and the refusals (no pool, an empty pool, none left).
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Core/EffectBehaviours.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/PrefabPool.h"

#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Light.h"

#include "Runtime/Scene/ParticleModuleHooks.h"

#include <string>
#include <string_view>
#include <vector>

namespace prefabpooltest {

using Game::PrefabPool;
using Game::Tests::GameLevelTest;
using managed::Ref;
using VelmoEngine::GameObject;
namespace GS = Game::GameStrings;

// The tests make inactive prefabs, put a pool in the scene with MakePool, step a frame so that it
// fills, and then use the static Spawn, CreatePool and DestroyPool. Results are read from the
// returned objects, from the pool's own tables and from the captured log. The static instance ties
// the calls to a pool, so it is reset on both sides of a test.
class PrefabPoolTest : public GameLevelTest
{
protected:
    void SetUp() override
    {
        GameLevelTest::SetUp();
        PrefabPool::instance.Reset();
    }
    void TearDown() override
    {
        // Reset before the scene is torn down, so the static does not go on holding this test's
        // pool.
        PrefabPool::instance.Reset();
        GameLevelTest::TearDown();
    }

    // An inactive object to pool, so its own components never run.
    Ref<GameObject> MakePrefab(const std::string& name)
    {
        const Ref<GameObject> prefab = MakeGameObject(name);
        prefab->SetActive(false);
        return prefab;
    }
    // A pool in the scene with these prefabs and counts, filled at the next frame.
    Ref<PrefabPool> MakePool(const std::vector<Ref<GameObject>>& prefabs, const std::vector<int32_t>& counts,
                             bool hide = false)
    {
        // The component is made first and its fields are set after. That works because filling
        // waits for the next frame, so no Step may come between Make and the last assignment
        // below.
        const Ref<PrefabPool> pool = Make<PrefabPool>("Pool");
        pool->prefabs = PrefabPool::PrefabArray::Create(static_cast<int32_t>(prefabs.size()));
        for (size_t i = 0; i < prefabs.size(); ++i)
            (*pool->prefabs)[static_cast<int32_t>(i)] = prefabs[i];
        // Counts pair with prefabs by index: {first, second} with {1, 2} gives one instance of the
        // first and two of the second. The two sizes are taken separately, so the caller has to
        // pass lists of equal length.
        pool->counts = PrefabPool::CountArray::Create(static_cast<int32_t>(counts.size()));
        for (size_t i = 0; i < counts.size(); ++i)
            (*pool->counts)[static_cast<int32_t>(i)] = counts[i];
        pool->hideInstances = hide;
        return pool;
    }
    // The result is null when the prefab has no pool, which is how the tests tell a forgotten pool
    // from one that exists but is empty.
    static Ref<PrefabPool::InstanceList> PoolOf(const Ref<PrefabPool>& pool, const Ref<GameObject>& prefab)
    {
        Ref<PrefabPool::InstanceList> list;
        pool->pools->TryGetValue(prefab->GetInstanceID(), list);
        return list;
    }
    // Frames with the particle systems updated after the scripts, as the player does.
    void StepWithParticles(int frames)
    {
        ParticleModuleHooks& particles = GetParticleModuleHooks();
        for (int i = 0; i < frames; ++i)
        {
            // Scripts run before the particle update, so in a given frame they see the particles
            // as the frame before left them.
            Step();
            particles.BeginParticleSystemsUpdate();
            particles.EndParticleSystemsUpdate();
            particles.SyncParticleJobs();
        }
    }
    // An entry counts if its type matches exactly and its message contains the text. The type
    // matters because the same no-pool text is logged as an error by Spawn and as a warning by
    // DestroyPool.
    size_t Lines(LogType type, std::string_view text)
    {
        size_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.type == type && entry.message.find(text) != std::string::npos)
                ++count;
        return count;
    }
    // Builds the expected message from the head, the prefab's name, the fixed middle and the
    // instance id. With the id in it, a message about another prefab of the same name does not
    // match.
    static std::string Named(std::string_view head, const Ref<GameObject>& prefab)
    {
        return std::string(head) + prefab->get_name()->ToUtf8() + std::string(GS::kPrefabPoolIdMiddle) +
               std::to_string(prefab->GetInstanceID());
    }
};

TEST_F(PrefabPoolTest, StartFillsEveryPoolAndHandsOutInTurnFromTheSecond)
{
    const Ref<GameObject> spark = MakePrefab("Spark");
    const Ref<PrefabPool> pool = MakePool({spark}, {3}, true);
    // The pool becomes the instance as soon as it is made, but it is not ready until the next
    // frame has filled it.
    EXPECT_EQ(PrefabPool::instance.Get(), pool.Get());
    EXPECT_FALSE(PrefabPool::IsReady());
    Step();
    EXPECT_TRUE(PrefabPool::IsReady());

    const Ref<PrefabPool::InstanceList> list = PoolOf(pool, spark);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetCount(), 3);
    for (const Ref<GameObject>& made : *list)
    {
        EXPECT_FALSE(made->get_activeSelf());
        EXPECT_EQ(made->get_hideFlags(), VelmoEngine::HideFlags::HideInHierarchy);
    }
    // Activated when asked; the fourth, not asked, is the first one again, still active.
    std::vector<int> order;
    std::vector<bool> active;
    for (int i = 0; i < 4; ++i)
    {
        // The calls numbered 0 and 2 ask for activation, 1 and 3 do not.
        const Ref<GameObject> handed = PrefabPool::Spawn(spark, i % 2 == 0);
        order.push_back(list->IndexOf(handed));
        active.push_back(handed->get_activeSelf());
    }
    // With three instances the place moves on before it is used: 1, 2, then round to 0, then 1
    // again. The first instance made is therefore the third handed out.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1}));
    // Spawn with false leaves an instance as it is and does not switch it off: the second call
    // returns an inactive one, while the fourth returns the one the first call activated.
    EXPECT_EQ(active, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(list->GetCount(), 3);  // the pool never grows
}

TEST_F(PrefabPoolTest, PoolsAreKeyedByInstanceIdNotByName)
{
    const Ref<GameObject> first = MakePrefab("Spark");
    const Ref<GameObject> second = MakePrefab("Spark");
    const Ref<PrefabPool> pool = MakePool({first, second}, {1, 2});
    Step();
    // Two prefabs of one name still get two pools. Keyed by name, they would have shared a single
    // entry.
    ASSERT_EQ(pool->pools->GetCount(), 2);
    EXPECT_EQ(PoolOf(pool, first)->GetCount(), 1);
    EXPECT_EQ(PoolOf(pool, second)->GetCount(), 2);
    // In a pool of one, moving on wraps straight back to index 0; in the pool of two below, the
    // first hand-out is index 1.
    EXPECT_EQ(PrefabPool::Spawn(first, false).Get(), (*PoolOf(pool, first))[0].Get());
    EXPECT_EQ(PrefabPool::Spawn(second, false).Get(), (*PoolOf(pool, second))[1].Get());
    EXPECT_FALSE(pool->hideInstances);
    EXPECT_EQ((*PoolOf(pool, first))[0]->get_hideFlags(), VelmoEngine::HideFlags::None);
}

TEST_F(PrefabPoolTest, APooledEffectDeactivatesWhenItDiesEachTimeItIsHandedOut)
{
    const Ref<GameObject> burst = MakePrefab("Burst");
    const Ref<VelmoEngine::ParticleSystem> particles = Add<VelmoEngine::ParticleSystem>(burst);
    particles->set_startLifetime(0.1f);
    particles->set_loop(false);
    Add<Game::ParticleAutoDestroy>(burst);
    const Ref<PrefabPool> pool = MakePool({burst}, {1});
    Step();
    const Ref<GameObject> made = (*PoolOf(pool, burst))[0];
    // The pool changes the instance's component and leaves the prefab's own setting alone, as the
    // next line checks.
    EXPECT_TRUE(made->GetComponent<Game::ParticleAutoDestroy>()->deactivateOnly);
    EXPECT_FALSE(burst->GetComponent<Game::ParticleAutoDestroy>()->deactivateOnly);

    // The second round shows that an instance which switched itself off can be handed out again
    // and will switch itself off again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const Ref<GameObject> handed = PrefabPool::Spawn(burst, true);
        // The pool holds one instance, so both rounds must get the same object.
        ASSERT_EQ(handed.Get(), made.Get());
        EXPECT_TRUE(handed->get_activeSelf());
        handed->get_particleSystem()->Play(true);
        StepWithParticles(2);
        EXPECT_TRUE(handed->get_activeSelf());
        handed->get_particleSystem()->Stop(true);
        StepWithParticles(30);  // the last particles' tenth of a second, then the watch's next look
        // The instance must still exist before its active flag is read: deactivated is the
        // expected end, destroyed is not.
        ASSERT_TRUE(IsSome(handed));
        EXPECT_FALSE(handed->get_activeSelf());
    }
}

TEST_F(PrefabPoolTest, APooledLightFadeNeverDestroysItsInstance)
{
    const Ref<GameObject> flash = MakePrefab("Flash");
    Add<VelmoEngine::Light>(flash);
    // The prefab asks for destruction at the end of the fade, and the pool has to turn that off on
    // its instance, since a destroyed one would leave a dead entry in the list.
    Add<Game::LightFade>(flash)->destroyWhenDone = true;
    const Ref<PrefabPool> pool = MakePool({flash}, {1});
    Step();
    const Ref<GameObject> handed = PrefabPool::Spawn(flash, true);
    EXPECT_FALSE(handed->GetComponent<Game::LightFade>()->destroyWhenDone);
    StepSeconds(1.5);
    EXPECT_TRUE(IsSome(handed));
}

TEST_F(PrefabPoolTest, RefusalsAnswerNoneWithTheirLog)
{
    const Ref<GameObject> known = MakePrefab("Known");
    const Ref<GameObject> stranger = MakePrefab("Stranger");
    const Ref<GameObject> hollow = MakePrefab("Hollow");
    const Ref<PrefabPool> pool = MakePool({known}, {2});
    Step();
    // Drops whatever was logged while the pool filled, so the counts below start from zero.
    log.Clear();

    EXPECT_FALSE(PrefabPool::Spawn(stranger, true));
    EXPECT_EQ(Lines(kLogTypeError, Named(GS::kPrefabPoolNoPoolHead, stranger)), 1u);
    PrefabPool::DestroyPool(stranger);
    EXPECT_EQ(Lines(kLogTypeWarning, Named(GS::kPrefabPoolNoPoolHead, stranger)), 1u);

    // A pool of none: the error each time, and nothing past the empty list's end.
    PrefabPool::CreatePool(hollow, 0);
    // A pool of zero is still entered in the table, which is why Spawn reports it as empty and not
    // as unknown.
    ASSERT_TRUE(PoolOf(pool, hollow));
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(PrefabPool::Spawn(hollow, true));
    EXPECT_EQ(Lines(kLogTypeError, Named(GS::kPrefabPoolEmptyHead, hollow)), 2u);

    // Creating again adds to the pool; destroying takes every instance and forgets the pool.
    PrefabPool::CreatePool(known, 1);
    // The references are copied out before DestroyPool, because afterwards the list can no longer
    // be found through the pool and each instance still has to be checked.
    const std::vector<Ref<GameObject>> made(PoolOf(pool, known)->begin(), PoolOf(pool, known)->end());
    // Two instances from the scene's fields and one from CreatePool.
    ASSERT_EQ(made.size(), 3u);
    PrefabPool::DestroyPool(known);
    // A frame passes so that the destruction has taken effect before the instances are tested.
    Step();
    for (const Ref<GameObject>& instance : made)
        EXPECT_TRUE(IsNone(instance));
    EXPECT_FALSE(PoolOf(pool, known));
    // The hand-out place goes together with the list, so nothing remains under this prefab's id.
    EXPECT_FALSE(pool->nextIndex->ContainsKey(known->GetInstanceID()));
    EXPECT_FALSE(PrefabPool::Spawn(known, false));
    EXPECT_EQ(Lines(kLogTypeError, Named(GS::kPrefabPoolNoPoolHead, known)), 1u);
}

TEST_F(PrefabPoolTest, TheNewestPoolIsTheInstanceAndTheFirstIsWarnedOf)
{
    const Ref<PrefabPool> first = Make<PrefabPool>("First");
    EXPECT_EQ(Lines(kLogTypeWarning, GS::kPrefabPoolSecondInstance), 0u);
    const Ref<PrefabPool> second = Make<PrefabPool>("Second");
    EXPECT_EQ(Lines(kLogTypeWarning, GS::kPrefabPoolSecondInstance), 1u);
    EXPECT_EQ(PrefabPool::instance.Get(), second.Get());

    // Without any pool in the scene the calls refuse.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(second->get_gameObject()));
    // The object named First is still in the scene, yet the calls below refuse: they go by the
    // static instance and do not search the scene for another pool.
    PrefabPool::instance.Reset();
    log.Clear();
    EXPECT_FALSE(PrefabPool::IsReady());
    EXPECT_FALSE(PrefabPool::Spawn(MakePrefab("Any"), true));
    EXPECT_EQ(Lines(kLogTypeError, GS::kPrefabPoolNoInstance), 1u);
}

} // namespace prefabpooltest

#pragma once
// The combat fixture with the burrowing, shielding, halting, summoning and splitting kinds: prefabs of a kind's
// component made on demand (AddKind<T>), the enemy data of every kind used ("a": speed 2, health 100, no reward),
// the effect pools the kinds play (12 to 16), and clips that end or loop when the test says so.
//
//   class MyTest : public Game::Tests::EnemyKindsBTest {};
//   TEST_F(MyTest, Shields)
//   {
//       AddKind<Game::ShieldingEnemy>(3, 3);
//       Prepare();
//       Ref<Game::ShieldingEnemy> enemy = SpawnAs<Game::ShieldingEnemy>(3);
//   }

#include "Game/Combat/Tests/CombatTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyKindEntry.h"
#include "Game/Combat/Enemies/Kinds/RelocatingMovement.h"

#include "ScriptApi/Core/Time.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Game::Tests {

class EnemyKindsBTest : public CombatTest
{
protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        enemies->kinds->Clear();
        for (int32_t kind = 12; kind <= 16; ++kind)
            AddEffectPool(effects, kind, 4);
        log.Clear();
    }

    // A kind of the scene whose prefab's root carries T (its body the relocating walk when asked, else the base
    // walk), with the base clips and every clip of these kinds.
    template <class T>
    Ref<EnemyKindEntry> AddKind(int32_t id, int32_t type, int32_t poolSize = 2, bool relocating = false)
    {
        const std::string name = "KindB" + std::to_string(id);
        namespace S = CombatStrings;
        const std::initializer_list<std::string_view> clips = {
            S::kEnemyClipWalk, S::kEnemyClipIdle, S::kEnemyClipDeath, S::kBurrowClip, S::kShieldClip, S::kHaltStopClip,
            S::kHaltClip, S::kHaltResumeClip, S::kSummonClip, S::kSplitClip, S::kJumpClip};
        if (relocating)
            MakeEnemyPrefabOf<T, RelocatingMovement>(name, type, clips);
        else
            MakeEnemyPrefabOf<T>(name, type, clips);
        const Ref<EnemyKindEntry> kind = managed::New<EnemyKindEntry>();
        kind->id = id;
        kind->type = type;
        kind->poolSize = poolSize;
        kind->prefabName = managed::String::FromUtf8(name);
        enemies->kinds->Add(kind);
        ids.push_back(id);
        return kind;
    }

    // The data of every kind added, then the pools; the lists a kind keeps beside its tuning are set afterwards.
    void Prepare()
    {
        std::string json = R"({"enemies": {"kinds": [)";
        for (size_t i = 0; i < ids.size(); ++i)
            json += std::string(i ? "," : "") + R"({"id": ")" + std::to_string(ids[i]) +
                    R"(", "stats": [{"id": "a", "health": "100", "speed": "2", "reward": "0", "growth": "1",
                    "damage": "1"}]})";
        json += "]}}";
        UseEnemyData(json);
        PrepareLevel(ids);
    }

    template <class T>
    Ref<T> SpawnAs(int32_t id, int32_t waveTag = 0)
    {
        const Ref<BaseEnemy> enemy = Spawn(id, "a", waveTag);
        return enemy ? managed::As<T>(enemy) : nullptr;
    }

    // A marker under the tile with one branch through the points.
    Ref<PathMarker> MakeMarker(const std::string& name, const Ref<RotatingTile>& under,
                               std::initializer_list<VelmoEngine::Vector3> points)
    {
        Ref<PathMarker> made = Make<PathMarker>(name);
        if (under)
            made->get_transform()->set_parent(under->get_transform());
        made->branchA = PathMarker::Branch::Create(static_cast<int32_t>(points.size()));
        int32_t i = 0;
        for (const VelmoEngine::Vector3& p : points)
        {
            (*made->branchA)[i] = Point(name + "P" + std::to_string(i), p, under);
            ++i;
        }
        return made;
    }

    // Frames until the game clock has moved on by the seconds (the frame time is the engine's, not a constant).
    void Run(float seconds)
    {
        const float until = VelmoEngine::Time::get_time() + seconds;
        for (int32_t frame = 0; frame < 100000 && VelmoEngine::Time::get_time() < until; ++frame)
            Step();
    }

    static void Finish(const Ref<BaseEnemy>& enemy) { enemy->effectController->RaiseFinished(); }
    static void Loop(const Ref<BaseEnemy>& enemy) { enemy->effectController->RaiseLooped(); }
    static std::string Clip(const Ref<BaseEnemy>& enemy)
    {
        const Ref<managed::String> name = enemy->effectController->CurrentName();
        return name ? name->ToUtf8() : std::string();
    }

    std::vector<int32_t> ids;
};

} // namespace Game::Tests

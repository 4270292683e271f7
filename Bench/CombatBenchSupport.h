#pragma once
// What the combat benchmarks share: the field, its seeded random points, the enemies' bouncing walk and a live
// enemy (with its movement on a child body) on the enemy manager's list.
#include <cmath>
#include <random>
#include <vector>

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"

namespace combat_bench {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kFieldHalfWidth = 20.0f;
constexpr float kFieldHalfHeight = 10.0f;

inline float Uniform(std::mt19937& random, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(random() % 100000) / 100000.0f;
}

// Every enemy's start on the field and its velocity, drawn in turn.
inline void AddEnemyStarts(std::mt19937& random, int count, std::vector<VelmoEngine::Vector3>& start,
                           std::vector<VelmoEngine::Vector3>& velocity)
{
    for (int i = 0; i < count; ++i)
    {
        start.emplace_back(Uniform(random, -kFieldHalfWidth, kFieldHalfWidth),
                           Uniform(random, -kFieldHalfHeight, kFieldHalfHeight), 0.0f);
        velocity.emplace_back(Uniform(random, -2.0f, 2.0f), Uniform(random, -1.0f, 1.0f), 0.0f);
    }
}

// The same walk on both sides: straight on, bouncing off the field's edges.
inline void Walk(VelmoEngine::Vector3& at, VelmoEngine::Vector3& velocity)
{
    at.x += velocity.x * kFrameTime;
    at.y += velocity.y * kFrameTime;
    if (std::fabs(at.x) > kFieldHalfWidth)
        velocity.x = -velocity.x;
    if (std::fabs(at.y) > kFieldHalfHeight)
        velocity.y = -velocity.y;
}

// A live enemy with its movement on a child body, on the manager's live list.
inline managed::Ref<Game::BaseEnemy> AddLiveEnemy(Game::EnemyManager& manager)
{
    const managed::Ref<VelmoEngine::GameObject> go =
        VelmoEngine::GameObject::Create(managed::String::FromUtf8("Enemy"));
    const managed::Ref<VelmoEngine::GameObject> body =
        VelmoEngine::GameObject::Create(managed::String::FromUtf8("Body"));
    body->get_transform()->set_parent(go->get_transform());
    const managed::Ref<Game::BaseEnemy> enemy = go->AddComponent<Game::BaseEnemy>();
    const managed::Ref<Game::BaseEnemyMovement> movement = body->AddComponent<Game::BaseEnemyMovement>();
    movement->enemy = enemy;
    enemy->movement = movement;
    enemy->alive = true;
    enemy->dead = false;
    manager.liveEnemies->Add(enemy);
    return enemy;
}

} // namespace combat_bench

#pragma once
// The look-ups the towers share: the managers when they are up, a renderer's material, an effect name by level.

#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/SoundManager.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/Cast.h"

#include <cstdint>
#include <string>

namespace Game::tower_look_ups {

inline managed::Ref<TowerManager> Towers()
{
    return TowerManager::get_IsAvailable() ? TowerManager::get_Instance() : nullptr;
}

inline managed::Ref<EnemyManager> Enemies()
{
    return EnemyManager::get_IsAvailable() ? EnemyManager::get_Instance() : nullptr;
}

inline managed::Ref<SoundManager> Sounds()
{
    return SoundManager::get_IsAvailable() ? SoundManager::get_Instance() : nullptr;
}

// The object's renderer's material, else none.
inline managed::Ref<VelmoEngine::Material> RendererMaterial(const managed::Ref<VelmoEngine::GameObject>& object)
{
    if (VelmoEngine::IsNone(object))
        return nullptr;
    const managed::Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(object->get_renderer());
    if (VelmoEngine::IsNone(renderer))
        return nullptr;
    const managed::Ref<VelmoEngine::Material> material = renderer->get_material();
    return VelmoEngine::IsSome(material) ? material : nullptr;
}

// The effect of a level: the prefix and level + 1 in decimal.
inline managed::Ref<managed::String> LevelEffectName(const managed::Ref<managed::String>& prefix, int32_t level)
{
    return managed::String::FromUtf8((prefix ? prefix->ToUtf8() : std::string()) + std::to_string(level + 1));
}

} // namespace Game::tower_look_ups

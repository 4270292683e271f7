#pragma once
// Effects in tests: a pool registered from a template with a short-lived particle system, the particle systems
// updated after a frame as the player does, and clips named on an effect controller's object.
//
//   AddEffectPool(effects, 24, 3);         // template "Effect24" under the manager, instance 0 of the pool
//   StepWithParticles();                   // a frame, then the particles (a stopped effect's die out)
//   AddClips(controller, {"walk", "die"});  // atlas clips of 8 frames at 15 fps, playing once

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Combat/Effects/MeshEffect.h"
#include "Game/Combat/Effects/SFXEffectInstance.h"
#include "Game/Combat/Effects/SFXManager.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Prelude.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Type.h"

#include "Runtime/Scene/ParticleModuleHooks.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace Game::Tests {

// Updates every particle system once, as the player does after a frame's scripts.
inline void UpdateParticles()
{
    ParticleModuleHooks& particles = GetParticleModuleHooks();
    particles.BeginParticleSystemsUpdate();
    particles.EndParticleSystemsUpdate();
    particles.SyncParticleJobs();
}

// A template of the kind (its particles live lifetime seconds) under the manager at its rest pose (the pool's
// offset is that local position), registered as a pool of size.
inline managed::Ref<VelmoEngine::GameObject> AddEffectPool(
    const managed::Ref<SFXManager>& effects, int32_t kind, int32_t size, float lifetime = 0.1f,
    VelmoEngine::Vector3 localPosition = VelmoEngine::Vector3(),
    VelmoEngine::Quaternion localRotation = VelmoEngine::Quaternion::get_identity())
{
    const managed::Ref<VelmoEngine::GameObject> go =
        VelmoEngine::GameObject::Create(managed::String::FromUtf8("Effect" + std::to_string(kind)));
    go->get_transform()->set_parent(effects->get_transform());
    go->get_transform()->set_localPosition(localPosition);
    go->get_transform()->set_localRotation(localRotation);
    const managed::Ref<VelmoEngine::ParticleSystem> system =
        managed::As<VelmoEngine::ParticleSystem>(go->AddComponent(managed::TypeOf<VelmoEngine::ParticleSystem>()));
    system->set_startLifetime(lifetime);
    const managed::Ref<SFXEffectInstance> instance =
        managed::As<SFXEffectInstance>(go->AddComponent(managed::TypeOf<SFXEffectInstance>()));
    instance->kind = kind;
    instance->poolSize = size;
    effects->AddPool(go, kind, size);
    return go;
}

// Atlas clips of the names on the controller's object: frames 0 .. lastFrame of a grid of that many columns at
// fps (15 by default); a looping one restarts at once.
inline void AddClips(const managed::Ref<EffectController>& controller, std::initializer_list<std::string> names,
                     int32_t lastFrame = 7, MeshEffectLoop loop = MeshEffectLoop::Once, float fps = 15.0f)
{
    for (const std::string& name : names)
    {
        const managed::Ref<MeshEffect> clip = managed::As<MeshEffect>(
            controller->get_gameObject()->AddComponent(managed::TypeOf<MeshEffect>()));
        clip->effectName = managed::String::FromUtf8(name);
        clip->SetMode(MeshEffectMode::Frames);
        clip->SetSource(MeshEffectSource::AtlasGrid);
        clip->columns = lastFrame + 1;
        clip->rows = 1;
        clip->firstFrame = 0;
        clip->lastFrame = lastFrame;
        clip->SetLoop(loop);
        clip->fps = fps;
        if (loop == MeshEffectLoop::Loop)
            clip->randomDelayMax = 0.0f;
    }
}

} // namespace Game::Tests

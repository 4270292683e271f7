/*
 * Registers the particle classes with the managed image, each with its member lists. The plus sign
 * in a name marks a type nested in another, as in managed reflection names.
 */
#include "ScriptApi/Particles/ParticleEmitter.h"
#include "ScriptApi/Particles/ParticleSystem.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

void DeclareParticles(managed::Image& image)
{
    managed::ClassBuilder<ParticleSystem>(image, kNs, "ParticleSystem", managed::kClassSealed)
        .Parent<Component>().Members();
    managed::ClassBuilder<ParticleSystem::Particle>(image, kNs, "ParticleSystem+Particle").Members();
    managed::ClassBuilder<ParticleEmitter>(image, kNs, "ParticleEmitter").Parent<Component>().Members();
}

} // namespace VelmoEngine

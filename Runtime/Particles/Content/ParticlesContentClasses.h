#pragma once
// The particle module's classes in the content builder: ParticleSystem (its
// main settings and sixteen module nodes, curves as key lists),
// ParticleSystemRenderer and TrailRenderer, by their field lists. The content builder's module
// list runs it (cmake/Velmo.cmake).
void RegisterParticlesContentClasses();

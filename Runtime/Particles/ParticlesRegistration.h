#pragma once
// The module's registration (its entry in the build's module list).
// Declares the particle module's classes for the engine start. Once per process;
// later calls do nothing.
void DeclareParticlesClasses();

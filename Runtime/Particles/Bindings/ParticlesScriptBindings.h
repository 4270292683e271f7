#pragma once
// The particle module's script side: the engine calls of ParticleSystem and
// ParticleEmitter (ScriptApi/Particles/*Calls.h). Every ParticleSystem call
// resolves its receiver with the null check, then waits for the particle jobs
// (ParticleSystem::SyncJobs), so a script sees and changes a system only while
// no job updates any. Main thread.

// The module's start hook (the program puts it in the module table): registers
// the calls. After the scripting runtime has started; a second call changes
// nothing.
void RegisterParticlesScriptBindings();

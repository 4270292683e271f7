#pragma once
// The 3D physics module's registration: its entry in the build's module list.
// Declares the module's classes for the engine start (RegisterPhysicsClasses).
void DeclarePhysicsClasses();

#pragma once
// The 2D physics module's registration: its entry in the build's module list.
// Declares the module's sixteen classes for the engine start, each base
// before its subclasses. Once per process; later calls do nothing.
void DeclarePhysics2DClasses();

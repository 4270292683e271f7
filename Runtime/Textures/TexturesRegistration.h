#pragma once
// The texture module's registration: its entry in the build's module list.
// Declares the module's classes for the engine start, each base before its
// subclasses. Once per process; later calls do nothing.
void DeclareTexturesClasses();
